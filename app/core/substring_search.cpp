#include "core/substring_search.h"

#include <cstring>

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

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c;
}

bool equalFolded(const char16_t *h, const char16_t *s, qsizetype m)
{
    for (qsizetype k = 0; k < m; ++k)
        if (foldAscii(h[k]) != s[k])
            return false;
    return true;
}

#if defined(__SSE2__)
// Eight code units with A to Z made small.
__m128i foldAscii8(const char16_t *at)
{
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i fromA = _mm_sub_epi16(units, _mm_set1_epi16('A'));
    // fromA in 0..25 (the units are ASCII, so no wrap-around reaches it).
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi16(fromA, _mm_set1_epi16(-1)),
                                          _mm_cmplt_epi16(fromA, _mm_set1_epi16(26)));
    return _mm_or_si128(units, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
}
#endif

char foldAsciiByte(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

bool equalFoldedBytes(const char *h, const char *s, qsizetype m)
{
    for (qsizetype k = 0; k < m; ++k)
        if (foldAsciiByte(h[k]) != s[k])
            return false;
    return true;
}

#if defined(__SSE2__)
// Sixteen ASCII bytes with A to Z made small.
__m128i foldAscii16(const char *at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    // ASCII bytes are below 0x80, so the signed compares see them as they are.
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(bytes, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
}
#endif

} // namespace

bool containsSubstringFoldingAscii(QLatin1StringView asciiHaystack, QLatin1StringView needle)
{
    const qsizetype n = asciiHaystack.size();
    const qsizetype m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char *h = asciiHaystack.data();
    const char *s = needle.data();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(s[0]);
    const __m128i last = _mm_set1_epi8(s[m - 1]);
    for (; i + m + 15 <= n; i += 16) {
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(first, foldAscii16(h + i)),
                                           _mm_cmpeq_epi8(last, foldAscii16(h + i + m - 1)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (equalFoldedBytes(h + i + bit + 1, s + 1, m - 2))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= n - m; ++i)
        if (foldAsciiByte(h[i]) == s[0] && equalFoldedBytes(h + i + 1, s + 1, m - 1))
            return true;
    return false;
}

bool containsSubstringFoldingAscii(QStringView asciiHaystack, QStringView needle)
{
    const qsizetype n = asciiHaystack.size();
    const qsizetype m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t *h = asciiHaystack.utf16();
    const char16_t *s = needle.utf16();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(s[0]));
    const __m128i last = _mm_set1_epi16(static_cast<short>(s[m - 1]));
    for (; i + m + 7 <= n; i += 8) {
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(first, foldAscii8(h + i)),
                                           _mm_cmpeq_epi16(last, foldAscii8(h + i + m - 1)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)); // two bits per code unit
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (equalFolded(h + i + bit / 2 + 1, s + 1, m - 2))
                return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= n - m; ++i)
        if (foldAscii(h[i]) == s[0] && equalFolded(h + i + 1, s + 1, m - 1))
            return true;
    return false;
}

} // namespace tavelo
