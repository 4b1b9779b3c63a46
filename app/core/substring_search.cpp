#include "core/substring_search.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelo {

bool containsSubstring(QStringView haystack, QStringView needle)
{
    const qsizetype n = haystack.size();
    const qsizetype m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    if (m == 1)
        return haystack.indexOf(needle.front()) >= 0; // Qt's vectorised character scan

    const char16_t *h = haystack.utf16();
    const char16_t *s = needle.utf16();
    const size_t middleBytes = size_t(m - 2) * sizeof(char16_t);
    qsizetype i = 0;
#if defined(__SSE2__)
    // Block i covers the candidate positions i..i+7; it reads h[i..i+7] for the
    // first code unit and h[i+m-1..i+m+6] for the last, so it needs i+m+7 <= n.
    const __m128i first = _mm_set1_epi16(static_cast<short>(s[0]));
    const __m128i last = _mm_set1_epi16(static_cast<short>(s[m - 1]));
    for (; i + m + 7 <= n; i += 8) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(first, atFirst), _mm_cmpeq_epi16(last, atLast));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)); // two bits per code unit
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (std::memcmp(h + i + bit / 2 + 1, s + 1, middleBytes) == 0)
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    // The positions no block covered (all of them without SSE2).
    for (; i <= n - m; ++i)
        if (h[i] == s[0] && h[i + m - 1] == s[m - 1] && std::memcmp(h + i + 1, s + 1, middleBytes) == 0)
            return true;
    return false;
}

namespace {

template <typename Unit> Unit foldAscii(Unit c)
{
    return c >= Unit('A') && c <= Unit('Z') ? Unit(c | 0x20) : c;
}

template <typename Unit> bool equalFolded(const Unit *h, const Unit *s, qsizetype m)
{
    for (qsizetype k = 0; k < m; ++k)
        if (foldAscii(h[k]) != s[k])
            return false;
    return true;
}

#if defined(__SSE2__)
// One block of sixteen bytes: eight UTF-16 code units or sixteen Latin-1
// characters, with A to Z made small, and the tests on it.
struct Lanes16 {
    static constexpr int kUnits = 8;
    static constexpr int kBitsPerUnit = 2; // of the byte mask
    static __m128i splat(char16_t c) { return _mm_set1_epi16(static_cast<short>(c)); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    static __m128i folded(const char16_t *at)
    {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        const __m128i fromA = _mm_sub_epi16(units, _mm_set1_epi16('A'));
        // fromA in 0..25 (signed: units below 'A' wrap to negative numbers).
        const __m128i capital
            = _mm_and_si128(_mm_cmpgt_epi16(fromA, _mm_set1_epi16(-1)), _mm_cmplt_epi16(fromA, _mm_set1_epi16(26)));
        return _mm_or_si128(units, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
    }
};

struct Lanes8 {
    static constexpr int kUnits = 16;
    static constexpr int kBitsPerUnit = 1;
    static __m128i splat(char c) { return _mm_set1_epi8(c); }
    static __m128i equal(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    static __m128i folded(const char *at)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        // ASCII bytes are below 0x80, so the signed compares see them as they are.
        const __m128i capital = _mm_and_si128(
            _mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
        return _mm_or_si128(bytes, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
    }
};

template <typename Unit> using LanesOf = std::conditional_t<sizeof(Unit) == 1, Lanes8, Lanes16>;
#endif

// Candidates are found a block at a time by the needle's first and last
// unit together, as in containsSubstring, comparing folded units.
template <typename Unit> bool containsFolding(const Unit *h, qsizetype n, const Unit *s, qsizetype m)
{
    if (m == 0)
        return true;
    if (m > n)
        return false;
    qsizetype i = 0;
#if defined(__SSE2__)
    using Lanes = LanesOf<Unit>;
    const __m128i first = Lanes::splat(s[0]);
    const __m128i last = Lanes::splat(s[m - 1]);
    for (; i + m + Lanes::kUnits - 1 <= n; i += Lanes::kUnits) {
        const __m128i both = _mm_and_si128(
            Lanes::equal(first, Lanes::folded(h + i)), Lanes::equal(last, Lanes::folded(h + i + m - 1)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (equalFolded(h + i + bit / Lanes::kBitsPerUnit + 1, s + 1, m - 2))
                return true;
            mask &= ~(((1u << Lanes::kBitsPerUnit) - 1) << bit);
        }
    }
#endif
    for (; i <= n - m; ++i)
        if (foldAscii(h[i]) == s[0] && equalFolded(h + i + 1, s + 1, m - 1))
            return true;
    return false;
}

} // namespace

bool containsSubstringFoldingAscii(QLatin1StringView asciiHaystack, QLatin1StringView needle)
{
    return containsFolding(asciiHaystack.data(), asciiHaystack.size(), needle.data(), needle.size());
}

bool containsSubstringFoldingAscii(QStringView asciiHaystack, QStringView needle)
{
    return containsFolding(asciiHaystack.utf16(), asciiHaystack.size(), needle.utf16(), needle.size());
}

} // namespace tavelo
