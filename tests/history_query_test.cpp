/*
 * Runs the history view, search and count functions on small hand-made lists and compares the
 * outcome with expected values or with a second, simpler computation. The helpers build records
 * whose times differ in the seconds alone; referenceQuery filters, sorts and searches them step by
 * step, and HistoryQuery must return the same list. Most tests make a fresh HistoryQuery for a
 * case, so nothing kept from an earlier run can influence it, while one long random test
 * deliberately reuses a single object. The later tests go below HistoryQuery, to the substring
 * functions, the index of search keys and the ranges to highlight, and check them against Qt or
 * against hand-counted positions.
 */
#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/substring_search.h"
#include "history/history_query.h"
#include "history/search_matches.h"

using namespace tavelo;

namespace {

// Builds a text record from the tail of its time: "05.000" gives 2024-01-01T10:00:05.000. Times
// are compared as strings, so the tail needs two digits for the seconds and three for the
// fraction; "5.000" would sort after "10.000".
ClipboardItem text(const QString &t, const QString &second, bool pinned = false, QStringList tags = {})
{
    return ClipboardItem(
        t, QStringLiteral("2024-01-01T10:00:") + second, ClipboardItem::kTypeText, pinned, std::move(tags));
}

// The last constructor argument is true only when there is recognised text, so an image given an
// empty ocr passes false. Because that argument reads ocr, ocr itself is not moved: the order in
// which arguments are evaluated is unspecified.
ClipboardItem image(const QString &path, const QString &second, bool pinned, QStringList tags, QString ocr)
{
    return ClipboardItem(path, QStringLiteral("2024-01-01T10:00:") + second, ClipboardItem::kTypeImage, pinned,
        std::move(tags), ocr, !ocr.isEmpty());
}

// A small history in store order; createdAt is deliberately not in that order.
// T4's tag "Work" differs from "work" in case only.
const ClipboardItems &sample()
{
    // By time the order is T3 (01), T4 (02), I2 (03), I1 (04), T1 (05), T2 (06), in the labels
    // used below. The expected strings of the view cases and several counts depend on these
    // records, so a change here means working those out again.
    static const ClipboardItems items {
        text(QStringLiteral("Alpha"), QStringLiteral("05.000"), false, { QStringLiteral("work") }),
        image(QStringLiteral("/img/abc-1.png"), QStringLiteral("04.000"), true, { QStringLiteral("work") },
            QStringLiteral("Receipt ABC")),
        text(QStringLiteral("beta abc"), QStringLiteral("06.000"), true),
        image(QStringLiteral("/img/abc-2.png"), QStringLiteral("03.000"), false, { QStringLiteral("home") }, {}),
        text(QStringLiteral("Gamma"), QStringLiteral("01.000"), false,
            { QStringLiteral("home"), QStringLiteral("work") }),
        text(QStringLiteral("delta"), QStringLiteral("02.000"), true, { QStringLiteral("Work") }),
    };
    return items;
}

// Turns records into short labels so that an expected order fits in one string. A record that is
// not in the table appears under its own text, which makes an unexpected one visible in the
// failure message instead of blank.
QStringList labels(const ClipboardItems &items)
{
    static const QHash<QString, QString> names {
        { QStringLiteral("Alpha"), QStringLiteral("T1") },
        { QStringLiteral("/img/abc-1.png"), QStringLiteral("I1") },
        { QStringLiteral("beta abc"), QStringLiteral("T2") },
        { QStringLiteral("/img/abc-2.png"), QStringLiteral("I2") },
        { QStringLiteral("Gamma"), QStringLiteral("T3") },
        { QStringLiteral("delta"), QStringLiteral("T4") },
    };
    QStringList out;
    for (const ClipboardItem &item : items)
        out.append(names.value(item.text(), item.text()));
    return out;
}

// One row of the view table. The view and the tag both filter, the sort orders what is left, and
// the query then narrows that.
struct ViewCase {
    const char *name;
    SortBy view;
    SortBy sort;
    // No value means no tag filter. An empty string would still be a filter, for records carrying
    // an empty tag.
    std::optional<QString> tag;
    QString query;
    QString expected; // labels separated by blanks
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ViewCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ViewCase &c, std::ostream *os)
{
    *os << c.name;
}

// The straightforward reading: copy, filter, stable sort, lower-case and search.
ClipboardItems referenceQuery(
    const ClipboardItems &all, SortBy view, SortBy sort, const std::optional<QString> &tag, const QString &query)
{
    ClipboardItems out;
    for (const ClipboardItem &item : all) {
        // Only three views filter. Used as a view, newest, oldest and all fall through to true and
        // let each record pass.
        const bool inView = view == SortBy::pinned ? item.pinned()
            : view == SortBy::images               ? item.type() == QStringLiteral("image")
            : view == SortBy::text                 ? item.type() == QStringLiteral("String")
                                                   : true;
        if (inView && (!tag || item.tags().contains(*tag)))
            out.append(item);
    }
    // Tells whether a record belongs to the group that goes first. It treats any sort other than
    // pinned and images as text, which is right only because the branches below call it for none
    // of newest, oldest or all. The comparison built on it is true just when a is in the group and
    // b is not, so two members of one group count as equal and the stable sort keeps their order.
    const auto group = [sort](const ClipboardItem &item) {
        return sort == SortBy::pinned ? item.pinned()
            : sort == SortBy::images  ? item.type() == QStringLiteral("image")
                                      : item.type() == QStringLiteral("String");
    };
    // Both time sorts use a strict comparison, so equal times count as equal and keep their store
    // order in either direction. Oldest is therefore not simply newest reversed.
    if (sort == SortBy::newest)
        std::stable_sort(out.begin(), out.end(), [](auto &a, auto &b) { return a.createdAt() > b.createdAt(); });
    else if (sort == SortBy::oldest)
        std::stable_sort(out.begin(), out.end(), [](auto &a, auto &b) { return a.createdAt() < b.createdAt(); });
    else if (sort != SortBy::all)
        std::stable_sort(out.begin(), out.end(), [&](auto &a, auto &b) { return group(a) && !group(b); });
    if (query.isEmpty())
        return out;
    ClipboardItems found;
    // Both sides are lower-cased in full for each record, slow but easy to trust as a yardstick.
    // For an image the recognised text is searched, never the path; an image without recognised
    // text cannot match a non-empty query.
    for (const ClipboardItem &item : out) {
        const QString &searchable = item.type() == QStringLiteral("image") ? item.ocrText() : item.text();
        if (searchable.toLower().contains(query.toLower()))
            found.append(item);
    }
    // A search without a match falls back to the filtered and sorted list, not to the whole
    // history. With the tag "home" and the query "alpha", T1 matches but lacks the tag, so I2 and
    // T3 come back.
    return found.isEmpty() ? out : found;
}

} // namespace

class HistoryViews : public ::testing::TestWithParam<ViewCase> { };

// Two independent checks: the labels compare with an order written by hand, which would expose a
// mistake shared by HistoryQuery and referenceQuery, and the second comparison covers whole
// records, not just their labels.
TEST_P(HistoryViews, FilterSortTagAndSearch)
{
    const ViewCase &c = GetParam();
    HistoryQuery query;
    const ClipboardItems result = query.run(sample(), c.view, c.sort, c.tag, c.query);
    EXPECT_EQ(labels(result).join(QLatin1Char(' ')), c.expected);
    EXPECT_EQ(result, referenceQuery(sample(), c.view, c.sort, c.tag, c.query));
}

// Each expected string follows from the sample by hand. For searchNewest, the newest order is T2
// T1 I1 I2 T4 T3; "a" occurs in all of them except I2, which has no recognised text, leaving T2 T1
// I1 T4 T3. The last argument names the tests after the rows, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryViews,
    ::testing::Values(
        // Views, unsorted: the store's order stands.
        ViewCase { "all", SortBy::all, SortBy::all, {}, {}, "T1 I1 T2 I2 T3 T4" },
        ViewCase { "pinned", SortBy::pinned, SortBy::all, {}, {}, "I1 T2 T4" },
        ViewCase { "images", SortBy::images, SortBy::all, {}, {}, "I1 I2" },
        ViewCase { "text", SortBy::text, SortBy::all, {}, {}, "T1 T2 T3 T4" },
        ViewCase { "newestAsView", SortBy::newest, SortBy::all, {}, {}, "T1 I1 T2 I2 T3 T4" },
        ViewCase { "oldestAsView", SortBy::oldest, SortBy::all, {}, {}, "T1 I1 T2 I2 T3 T4" },
        // Sorts: by createdAt, or by group keeping the order inside each group.
        ViewCase { "newest", SortBy::all, SortBy::newest, {}, {}, "T2 T1 I1 I2 T4 T3" },
        ViewCase { "oldest", SortBy::all, SortBy::oldest, {}, {}, "T3 T4 I2 I1 T1 T2" },
        ViewCase { "pinnedFirst", SortBy::all, SortBy::pinned, {}, {}, "I1 T2 T4 T1 I2 T3" },
        ViewCase { "imagesFirst", SortBy::all, SortBy::images, {}, {}, "I1 I2 T1 T2 T3 T4" },
        ViewCase { "textFirst", SortBy::all, SortBy::text, {}, {}, "T1 T2 T3 T4 I1 I2" },
        ViewCase { "imagesViewTextSort", SortBy::images, SortBy::text, {}, {}, "I1 I2" },
        ViewCase { "textViewNewest", SortBy::text, SortBy::newest, {}, {}, "T2 T1 T4 T3" },
        ViewCase { "pinnedViewOldest", SortBy::pinned, SortBy::oldest, {}, {}, "T4 I1 T2" },
        // Tags match exactly, case included.
        ViewCase { "tagWork", SortBy::all, SortBy::all, QStringLiteral("work"), {}, "T1 I1 T3" },
        ViewCase { "tagWorkCapital", SortBy::all, SortBy::all, QStringLiteral("Work"), {}, "T4" },
        ViewCase { "tagWorkOldest", SortBy::all, SortBy::oldest, QStringLiteral("work"), {}, "T3 I1 T1" },
        ViewCase { "tagInTextView", SortBy::text, SortBy::all, QStringLiteral("home"), {}, "T3" },
        ViewCase { "tagNobodyHas", SortBy::all, SortBy::all, QStringLiteral("nope"), {}, "" },
        ViewCase {
            "tagNobodyHasSearched", SortBy::all, SortBy::all, QStringLiteral("nope"), QStringLiteral("alpha"), "" },
        // Search: text of texts, recognised text of images, never paths or tags.
        ViewCase { "searchUpperCase", SortBy::all, SortBy::all, {}, QStringLiteral("ABC"), "I1 T2" },
        ViewCase { "searchInTextView", SortBy::text, SortBy::all, {}, QStringLiteral("abc"), "T2" },
        ViewCase { "searchNewest", SortBy::all, SortBy::newest, {}, QStringLiteral("a"), "T2 T1 I1 T4 T3" },
        ViewCase { "searchPathNotSearched", SortBy::images, SortBy::all, {}, QStringLiteral("abc-2"), "I1 I2" },
        ViewCase { "searchTagNotSearched", SortBy::all, SortBy::all, {}, QStringLiteral("home"), "T1 I1 T2 I2 T3 T4" },
        // No match: the view stays as filtered and sorted.
        ViewCase { "searchNoMatch", SortBy::all, SortBy::oldest, {}, QStringLiteral("zzz"), "T3 T4 I2 I1 T1 T2" },
        ViewCase {
            "searchMatchesOnlyElsewhere", SortBy::text, SortBy::all, {}, QStringLiteral("receipt"), "T1 T2 T3 T4" },
        ViewCase { "searchMatchesInImages", SortBy::images, SortBy::all, {}, QStringLiteral("receipt"), "I1" },
        ViewCase { "searchWithTagNoMatch", SortBy::all, SortBy::all, QStringLiteral("home"), QStringLiteral("alpha"),
            "I2 T3" }),
    [](const auto &info) { return std::string(info.param.name); });

// With no records the no-match fallback has nothing to fall back to, so the result is empty
// although a query was given.
TEST(HistoryQuery, EmptyHistoryGivesEmptyResults)
{
    HistoryQuery query;
    EXPECT_TRUE(query.run({}, SortBy::all, SortBy::newest, std::nullopt, QStringLiteral("x")).isEmpty());
    EXPECT_EQ(countHistory({}), SidebarCounts {});
    EXPECT_TRUE(countTags({}).isEmpty());
}

// "from:NAME" keeps the entries copied from a program whose name contains
// NAME; the rest of the query searches their texts.
TEST(HistoryQuery, FromNameKeepsTheEntriesOfThatProgram)
{
    // The third entry has no source, so a from: filter with a name must drop it, even when its
    // text matches the rest of the query.
    const ClipboardItems items {
        ClipboardItem(QStringLiteral("firefox link"), QStringLiteral("2024-01-03T00:00:00.000"))
            .withSource(QStringLiteral("firefox")),
        ClipboardItem(QStringLiteral("terminal line"), QStringLiteral("2024-01-02T00:00:00.000"))
            .withSource(QStringLiteral("xfce4-terminal")),
        ClipboardItem(QStringLiteral("unknown link"), QStringLiteral("2024-01-01T00:00:00.000")),
    };
    // In "link from:terminal" both conditions must hold for the same entry: the terminal entry's
    // text lacks "link", so nothing matches and the fallback shows all three. "from:term line"
    // shows that part of a program name is enough and that the remaining word is still searched. A
    // bare "from:" leaves the full list.
    const struct {
        const char *query;
        QStringList texts;
    } cases[] = {
        { "from:firefox", { QStringLiteral("firefox link") } },
        { "from:FIRE", { QStringLiteral("firefox link") } },
        { "link from:terminal",
            { QStringLiteral("firefox link"), QStringLiteral("terminal line"),
                QStringLiteral("unknown link") } }, // nothing matches: all are shown
        { "from:term line", { QStringLiteral("terminal line") } },
        { "link from:firefox", { QStringLiteral("firefox link") } },
        { "from:",
            { QStringLiteral("firefox link"), QStringLiteral("terminal line"), QStringLiteral("unknown link") } },
        { "link", { QStringLiteral("firefox link"), QStringLiteral("unknown link") } },
    };
    for (const auto &c : cases) {
        HistoryQuery query;
        QStringList texts;
        for (const ClipboardItem &item :
            query.run(items, SortBy::all, SortBy::newest, std::nullopt, QString::fromUtf8(c.query)))
            texts.append(item.text());
        EXPECT_EQ(texts, c.texts) << c.query;
    }
}

TEST(HistoryQuery, EqualTimesKeepTheStoreOrderUnderBothTimeSorts)
{
    const ClipboardItems items { text("a", "02.000"), text("b", "01.000"), text("c", "01.000"), text("d", "00.000"),
        text("e", "01.000") };
    // Makes a new HistoryQuery for each sort, so the second order is computed from the list and
    // not derived from the first.
    const auto order = [&](SortBy sort) {
        HistoryQuery query;
        QStringList out;
        for (const ClipboardItem &item : query.run(items, SortBy::all, sort, std::nullopt, {}))
            out.append(item.text());
        return out.join(QString());
    };
    // b, c and e share 01.000 and stand in that order in the list. Newest gives a, then b c e,
    // then d; oldest gives d, then b c e again, then a.
    EXPECT_EQ(order(SortBy::newest), QStringLiteral("abced"));
    EXPECT_EQ(order(SortBy::oldest), QStringLiteral("dbcea"));

    // Already in order (newest first), as the store keeps it.
    const ClipboardItems sorted { text("a", "02.000"), text("b", "01.000"), text("c", "01.000"), text("d", "00.000") };
    // For a list that is already newest first, reversing it looks like a shortcut to oldest first,
    // but it would give "dcba" and swap the equal times of b and c. The expected order is "dbca".
    HistoryQuery query;
    QStringList oldest;
    for (const ClipboardItem &item : query.run(sorted, SortBy::all, SortBy::oldest, std::nullopt, {}))
        oldest.append(item.text());
    EXPECT_EQ(oldest.join(QString()), QStringLiteral("dbca"));
}

// Lower-casing is Unicode's plain mapping without locale; nothing is folded.
struct CaseMatch {
    const char *name;
    QString recordText;
    QString query;
    // Whether the query should be found in recordText. The test turns it into a result size: 1 for
    // the match alone, 2 when the fallback returns the record and the decoy.
    bool matches;
};

void PrintTo(const CaseMatch &c, std::ostream *os)
{
    *os << c.name;
}

class SearchLowerCasing : public ::testing::TestWithParam<CaseMatch> { };

// The final check applies Qt's own toLower and contains to the same row, so a wrong expectation in
// the table shows up separately from a wrong search.
TEST_P(SearchLowerCasing, MatchesAsLowerCaseThenContains)
{
    const CaseMatch &c = GetParam();
    // A decoy that never matches tells a match from the no-match fallback.
    const ClipboardItems items { text(c.recordText, "01.000"), text(QStringLiteral("\u2603"), "00.000") };
    HistoryQuery query;
    const ClipboardItems result = query.run(items, SortBy::all, SortBy::all, std::nullopt, c.query);
    EXPECT_EQ(result.size(), c.matches ? 1 : 2);
    EXPECT_EQ(c.matches, c.recordText.toLower().contains(c.query.toLower()));
}

// İ lower-cases to i plus U+0307, so "istanbul" fails: a combining dot, not s, follows the i. The
// Kelvin sign lower-cases to a plain k, so a query may be ruled out for an ASCII text only after
// it has been lower-cased. The characters @ and [ differ from ` and { by 0x20, just as capitals
// differ from small letters; folding by that bit without a range check would make "@[AZ]" match
// "`{az}".
INSTANTIATE_TEST_SUITE_P(Cases, SearchLowerCasing,
    ::testing::Values(CaseMatch { "mixedAscii", QStringLiteral("xAbCx"), QStringLiteral("ABC"), true },
        CaseMatch { "latin1", QStringLiteral("ÄRGER"), QStringLiteral("är"), true },
        CaseMatch { "noLocaleDotlessI", QStringLiteral("DIŞ"), QStringLiteral("diş"), true },
        // Full mapping: capital I with dot above becomes i + combining dot.
        CaseMatch { "dottedCapitalI", QStringLiteral("İstanbul"), QStringLiteral("i\u0307stanbul"), true },
        CaseMatch { "dottedCapitalINotPlainI", QStringLiteral("İstanbul"), QStringLiteral("istanbul"), false },
        // Plain mapping: a final capital sigma becomes σ, not ς.
        CaseMatch { "sigmaPlain", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδοσ"), true },
        CaseMatch { "sigmaNoFinalForm", QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος"), false },
        CaseMatch { "capitalSharpS", QStringLiteral("STRAẞE"), QStringLiteral("straße"), true },
        CaseMatch { "noFoldingOfSharpS", QStringLiteral("Straße"), QStringLiteral("STRASSE"), false },
        CaseMatch { "noFoldingOfLongS", QStringLiteral("ſun"), QStringLiteral("sun"), false },
        CaseMatch { "noAccentFolding", QStringLiteral("café"), QStringLiteral("cafe"), false },
        CaseMatch { "romanNumeral", QStringLiteral("Chapter Ⅻ"), QStringLiteral("ⅻ"), true },
        CaseMatch { "supplementaryPlane", QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428X"), true },
        CaseMatch { "emojiUntouched", QStringLiteral("ok 😀 DONE"), QStringLiteral("😀 done"), true },
        // ASCII texts are searched without a lower-cased copy.
        CaseMatch { "asciiTextKelvinSignQuery", QStringLiteral("KELVIN"), QStringLiteral("\u212Aelvin"), true },
        CaseMatch { "asciiNeighboursOfCapitals", QStringLiteral("@[AZ]`"), QStringLiteral("@[az]`"), true },
        CaseMatch { "asciiNeighboursNotFolded", QStringLiteral("@[AZ]"), QStringLiteral("`{az}"), false },
        CaseMatch { "asciiTextNonAsciiQuery", QStringLiteral("STRASSE"), QStringLiteral("straße"), false }),
    [](const auto &info) { return std::string(info.param.name); });

// The kept work (order, lower-cased texts) must give exactly what computing
// from scratch gives, across changed lists, records and settings.
TEST(HistoryQuery, KeptWorkAgreesWithComputingFromScratch)
{
    // The seed is fixed so that a failing step can be repeated.
    std::mt19937 random(20240305);
    const QStringList words { QStringLiteral("Alpha"), QStringLiteral("ÄRGER"), QStringLiteral("İst"),
        QStringLiteral("ΟΔΟΣ"), QStringLiteral("straße"), QStringLiteral("abc"), QStringLiteral("x y"),
        QStringLiteral("😀"), QStringLiteral("Ⅻ"), QStringLiteral("Q") };
    // "B" and "b" are both here so that a tag filter ignoring case would give a different list
    // from the reference.
    const QStringList tags { QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b") };
    // The empty query means no search, and "zzz" occurs in none of the words, so the steps also
    // pass through the unsearched and the no-match results.
    const QStringList queries { {}, QStringLiteral("a"), QStringLiteral("ABC"), QStringLiteral("ärg"),
        QStringLiteral("i\u0307"), QStringLiteral("οδοσ"), QStringLiteral("😀"), QStringLiteral("ⅻ"),
        QStringLiteral("zzz"), QStringLiteral("x y") };
    // The list must not be empty, since its size is the divisor.
    const auto pick = [&](const QStringList &from) { return from.at(int(random() % from.size())); };
    // The number n sits between two words that contain no digits, so texts made with different
    // numbers differ. The first 40 records use 0 to 39 and later ones 100 plus the step, so no
    // text repeats.
    const auto randomRecord = [&](int n) {
        QString t = pick(words) + QString::number(n) + pick(words);
        const bool isImage = random() % 3 == 0;
        QStringList recordTags;
        for (const QString &tag : tags)
            if (random() % 3 == 0)
                recordTags.append(tag);
        // Only 20 different times exist, so the 40 starting records must share some, and the order
        // among equal times is tested all along. The seconds are padded to two digits to keep the
        // string order equal to the time order.
        const QString stamp
            = QStringLiteral("2024-01-01T10:00:%1.000").arg(int(random() % 20), 2, 10, QLatin1Char('0'));
        return isImage ? ClipboardItem(QStringLiteral("/img/") + t, stamp, ClipboardItem::kTypeImage, random() % 2,
                   recordTags, random() % 2 ? pick(words) + pick(words) : QString(), true)
                       : ClipboardItem(t, stamp, ClipboardItem::kTypeText, random() % 2, recordTags);
    };

    ClipboardItems list;
    for (int i = 0; i < 40; ++i)
        list.append(randomRecord(i));

    const QList<SortBy> sorts { SortBy::newest, SortBy::oldest, SortBy::pinned, SortBy::images, SortBy::text,
        SortBy::all };
    // One object serves all 400 steps on purpose: whatever it keeps from one run meets the next
    // list and settings. Created inside the loop, it would start empty each time and the test
    // would prove nothing about kept work.
    HistoryQuery query;
    for (int step = 0; step < 400; ++step) {
        // Change the list now and then, as the store would: a new list each time.
        switch (list.isEmpty() ? 0 : random() % 5) {
        // An empty list always comes here, because the other changes draw a position modulo the
        // list's size.
        case 0:
            list.prepend(randomRecord(100 + step));
            break;
        // Length, texts and positions stay as they were and only the pinned flag flips, so kept
        // work judged current by any of those alone would give a stale pinned view or sort.
        case 1: {
            const int i = int(random() % list.size());
            list[i] = list[i].withPinned(!list[i].pinned());
            break;
        }
        // This may hit a text record too; its recognised text must then stay out of the search,
        // which goes by its own text.
        case 2: {
            const int i = int(random() % list.size());
            list[i] = list[i].withOcr(pick(words), true);
            break;
        }
        // Each record behind the removed one moves up by one place, so anything kept by position
        // no longer fits.
        case 3:
            list.removeAt(int(random() % list.size()));
            break;
        default:
            break; // same list, other settings
        }
        // View and sort are drawn independently from the same six values, which includes pairs
        // such as a view by oldest with a sort by images.
        const SortBy view = sorts.at(int(random() % sorts.size()));
        const SortBy sort = sorts.at(int(random() % sorts.size()));
        const std::optional<QString> tag = random() % 3 == 0 ? std::optional(pick(tags)) : std::nullopt;
        const QString q = pick(queries);
        // Stops at the first difference, since later steps build on the same list and object. The
        // message gives the step and settings that led there.
        ASSERT_EQ(query.run(list, view, sort, tag, q), referenceQuery(list, view, sort, tag, q))
            << "step " << step << " view " << toString(view).toStdString() << " sort " << toString(sort).toStdString()
            << " query " << q.toStdString();
    }
}

TEST(HistoryCounts, CountsEveryKindOverTheWholeList)
{
    // A copy, so appending leaves the shared sample unchanged for the other tests. The added
    // record has an unknown type and a time that is no time.
    ClipboardItems items = sample();
    items.append(ClipboardItem(QStringLiteral("other"), QStringLiteral("t"), QStringLiteral("Rich"), true));
    // 7 records: 2 images, 5 others (the odd type counts as text), 4 pinned.
    EXPECT_EQ(countHistory(items), (SidebarCounts { 7, 2, 4, 5 }));
}

TEST(HistoryCounts, TagsAreCountedAndOrderedByCodeUnit)
{
    const ClipboardItems items {
        text(QStringLiteral("1"), "01.000", false, { QStringLiteral("b"), QStringLiteral("a") }),
        text(QStringLiteral("2"), "02.000", false, { QStringLiteral("a") }),
        text(QStringLiteral("3"), "03.000", false,
            { QStringLiteral("home"), QStringLiteral("Work"), QStringLiteral("é") }),
        text(QStringLiteral("4"), "04.000", false, { QStringLiteral("Zeta"), QStringLiteral("home") }),
    };
    // Capitals come before small letters and é (U+00E9) after them all, which a sort by language
    // rules would not give. Records 1 and 2 both carry "a" and records 3 and 4 "home", hence the
    // counts of 2; the order of tags inside a record has no influence.
    const TagCounts expected { { 1, QStringLiteral("Work") }, { 1, QStringLiteral("Zeta") }, { 2, QStringLiteral("a") },
        { 1, QStringLiteral("b") }, { 2, QStringLiteral("home") }, { 1, QStringLiteral("é") } };
    EXPECT_EQ(countTags(items), expected);
}

// The search's substring test must answer exactly as QStringView::contains,
// at every position relative to its eight-unit blocks.
TEST(SubstringSearch, AgreesWithQtOnEveryShapeOfInput)
{
    // A small alphabet makes partial matches common; a surrogate pair and a
    // code unit that differs from 'a' in the high byte only are in it too.
    const QString alphabet = QStringLiteral("ab") + QChar(0x0161) + QString::fromUcs4(U"\U0001F600") + QChar(0x6100);
    std::mt19937 random(7);
    // Picks single code units, so halves of the surrogate pair also turn up alone or in the wrong
    // order. Both functions must compare plain units there.
    const auto randomText = [&](int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += alphabet.at(int(random() % alphabet.size()));
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        // Up to 39 units, enough for several blocks with a remainder, and also for haystacks
        // shorter than one block or empty.
        const QString haystack = randomText(int(random() % 40));
        QString needle;
        if (round % 3 == 0 && !haystack.isEmpty()) { // a piece of the haystack, so it does occur
            const int from = int(random() % haystack.size());
            // The length may be 0, giving an empty needle, and mid() cuts off at the end of the
            // haystack, so a piece often lies right at the end.
            needle = haystack.mid(from, int(random() % 12));
        } else {
            needle = randomText(int(random() % 6));
        }
        ASSERT_EQ(containsSubstring(haystack, needle), QStringView(haystack).contains(needle))
            << "haystack " << haystack.toStdString() << " needle " << needle.toStdString();
    }

    // 39 times a, then b. The pair at position 38 is "ab", which occurs nowhere else, so finding
    // it means rejecting 38 near misses and still reading the last unit.
    const QString long40 = QString(39, QLatin1Char('a')) + QLatin1Char('b');
    for (int at = 0; at + 2 <= long40.size(); ++at)
        EXPECT_EQ(containsSubstring(long40, long40.mid(at, 2)), true) << at;
    // The limits of length: a needle as long as the haystack matches, one unit more cannot, and an
    // empty needle is found even in an empty haystack.
    EXPECT_TRUE(containsSubstring(long40, long40));
    EXPECT_FALSE(containsSubstring(long40, long40 + QLatin1Char('a')));
    EXPECT_FALSE(containsSubstring(long40, QStringLiteral("ba")));
    EXPECT_TRUE(containsSubstring(QString(), QString()));
    EXPECT_FALSE(containsSubstring(QString(), QStringLiteral("a")));
}

// The test on ASCII texts folds capitals as it goes: it must answer as the
// plain test on the lower-cased text, at every position relative to its
// blocks (eight code units, sixteen bytes), whatever the needle holds.
TEST(SubstringSearch, FoldingAsciiAgreesWithLowerCasingFirst)
{
    // Besides letters it holds the direct neighbours of the letter ranges: @ before A, [ after Z,
    // ` before a and { after z. A range check that is off by one would fold one of them.
    const QString alphabet = QStringLiteral("aAbBzZ@[`{ ");
    // Lower-cased, é stays outside ASCII while the Kelvin sign becomes k, a letter the haystack
    // never has. Needles with either must not be found.
    const QString needleExtras = QStringLiteral("\u00e9\u212a");
    std::mt19937 random(11);
    const auto randomText = [&](const QString &from, int length) {
        QString t;
        for (int i = 0; i < length; ++i)
            t += from.at(int(random() % from.size()));
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString haystack = randomText(alphabet, int(random() % 60));
        // The needle is lower-cased before the call because the function under test folds the
        // haystack only. A third of the rounds cut it from the haystack, so real matches are
        // common.
        QString needle = round % 3 == 0 && !haystack.isEmpty()
            ? haystack.mid(int(random() % haystack.size()), int(random() % 12)).toLower()
            : randomText(alphabet + needleExtras, int(random() % 6)).toLower();
        // The expected answer comes from containsSubstring, which the previous test holds against
        // Qt.
        const bool expected = containsSubstring(haystack.toLower(), needle);
        ASSERT_EQ(containsSubstringFoldingAscii(haystack, needle), expected)
            << "haystack " << haystack.toStdString() << " needle " << needle.toStdString();
        if (QtPrivate::isAscii(needle)) {
            // The views passed below do not own their bytes, so both arrays need names that live
            // through the call. The haystack is pure ASCII, so the conversion loses nothing.
            const QByteArray bytes = haystack.toLatin1();
            const QByteArray needleBytes = needle.toLatin1();
            ASSERT_EQ(containsSubstringFoldingAscii(QLatin1StringView(bytes), QLatin1StringView(needleBytes)), expected)
                << "haystack " << haystack.toStdString() << " needle " << needle.toStdString() << " (bytes)";
        }
    }
}

// An ASCII text's key is the record's own string (no copy in memory); any
// other text's key is its lower-cased copy.
TEST(SearchTextIndex, OnlyTextsBeyondAsciiAreCopied)
{
    const ClipboardItems items { text(QStringLiteral("Plain ASCII"), "02.000"),
        text(QStringLiteral("ÄRGER"), "01.000") };
    // The callback returns a view of bytes the record owns, not a copy. The key of an ASCII text
    // points at those bytes, so the records must outlive the use of the keys.
    SearchTextIndex index([](const ClipboardItem &item) -> QAnyStringView { return QUtf8StringView(item.textUtf8()); });
    const QList<SearchTextIndex::Key> &keys = index.keys(items);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].form, SearchTextIndex::Key::Form::asciiLatin1);
    // Compares addresses, not contents: a copy with the same letters would fail here, and that is
    // the point.
    EXPECT_EQ(keys[0].data, items[0].textUtf8().constData());
    EXPECT_EQ(keys[1].form, SearchTextIndex::Key::Form::lowered);
    // A lowered key holds UTF-16, so its data is read as QChar and its size counts code units, 5
    // for "ärger".
    EXPECT_EQ(QStringView(static_cast<const QChar *>(keys[1].data), keys[1].size), QStringLiteral("ärger"));
    // The key still reads "Plain ASCII" with its capitals, so the match relies on Needle
    // lower-casing the query and on the search folding the text as it goes. A needle with é cannot
    // occur in an ASCII text.
    EXPECT_TRUE(keys[0].contains(SearchTextIndex::Needle(QStringLiteral("ASCII"))));
    EXPECT_FALSE(keys[0].contains(SearchTextIndex::Needle(QStringLiteral("ascii\u00e9"))));
    EXPECT_TRUE(keys[1].contains(SearchTextIndex::Needle(QStringLiteral("RGE"))));
}

// The stretches of a card's text that a search matched, to highlight: every
// occurrence, case ignored as the search ignores it, joined where they
// overlap or touch, as positions in the text itself.
TEST(SearchMatchRanges, EveryOccurrenceIgnoringCase)
{
    using Ranges = QList<TextRange>;
    // Ranges are start and length in UTF-16 units of the original text. In "xaaaax", "aa" occurs
    // at 1, 2 and 3, which join into (1,4). In "xİstanbul İ" the six lower-cased units of the
    // query cover five units of the text, so the range is (1,5). The supplementary character takes
    // two units, so with the b behind it the range is (1,3).
    const struct {
        const char *name;
        QString text;
        QString query;
        Ranges ranges;
    } cases[] = {
        { "no query", QStringLiteral("abc"), QString(), {} },
        { "no occurrence", QStringLiteral("abc"), QStringLiteral("x"), {} },
        { "case ignored both ways", QStringLiteral("Hello HELLO hello"), QStringLiteral("hELLo"),
            { { 0, 5 }, { 6, 5 }, { 12, 5 } } },
        { "several words as one query", QStringLiteral("Quick brown fox, quick  brown"), QStringLiteral("quick brown"),
            { { 0, 11 } } },
        { "words apart do not match", QStringLiteral("brown quick"), QStringLiteral("quick brown"), {} },
        { "overlapping occurrences join", QStringLiteral("xaaaax"), QStringLiteral("aa"), { { 1, 4 } } },
        { "overlapping, longer query", QStringLiteral("abababx ab"), QStringLiteral("ABAB"), { { 0, 6 } } },
        { "touching occurrences join", QStringLiteral("abab-ab"), QStringLiteral("ab"), { { 0, 4 }, { 5, 2 } } },
        { "the whole text", QStringLiteral("Tavelo"), QStringLiteral("TAVELO"), { { 0, 6 } } },
        { "non-ASCII lower-cased", QStringLiteral("Der ÄRGER, der Ärger"), QStringLiteral("ärger"),
            { { 4, 5 }, { 15, 5 } } },
        // Lower-cased, İ is two code units (i and a combining dot): the
        // stretch still covers the one unit of the text.
        { "a character that grows when lower-cased", QStringLiteral("xİstanbul İ"), QStringLiteral("i\u0307stan"),
            { { 1, 5 } } },
        { "half of a grown character matches it whole", QStringLiteral("İx"), QStringLiteral("i"), { { 0, 1 } } },
        { "supplementary plane", QString::fromUcs4(U"a\U00010400b"), QString::fromUcs4(U"\U00010428B"), { { 1, 3 } } },
        { "line separators are text", QStringLiteral("one\u2028two"), QStringLiteral("TWO"), { { 4, 3 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Ranges got = searchMatchRanges(c.text, c.query);
        // Only for the failure message, where the ranges are easier to read as pairs.
        QStringList shown;
        for (const TextRange &r : got)
            shown.append(QStringLiteral("(%1,%2)").arg(r.start).arg(r.length));
        EXPECT_EQ(got, c.ranges) << shown.join(u' ').toStdString();
    }
}

// What the last run's search found, for the line above the grid.
TEST(HistoryQuery, LastSearchTellsWhatTheSearchFound)
{
    // searched counts the records left after view and tag, matches those that the query found
    // among them. The tag "work" leaves T1, I1 and T3, and "al" occurs only in "Alpha", hence 3
    // and 1. Without a query both are 0 although six records are shown. foundNothing needs records
    // that were searched in vain, so it is false for the tag nobody has.
    const struct {
        const char *name;
        std::optional<QString> tag;
        QString query;
        int searched;
        int matches;
        bool foundNothing;
    } cases[] = {
        { "no search", std::nullopt, QString(), 0, 0, false },
        { "a match in a text and in a recognised image", std::nullopt, QStringLiteral("abc"), 6, 2, false },
        { "matches only within the tag", QStringLiteral("work"), QStringLiteral("al"), 3, 1, false },
        { "nothing found", std::nullopt, QStringLiteral("zebra"), 6, 0, true },
        { "a view without records", QStringLiteral("none"), QStringLiteral("zebra"), 0, 0, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HistoryQuery query;
        // The returned list is ignored; the run matters for what lastSearch() reports afterwards,
        // so it has to come first.
        query.run(sample(), SortBy::all, SortBy::newest, c.tag, c.query);
        const HistorySearch &found = query.lastSearch();
        EXPECT_EQ(found.query, c.query);
        EXPECT_EQ(found.searched, c.searched);
        EXPECT_EQ(found.matches, c.matches);
        EXPECT_EQ(found.foundNothing(), c.foundNothing);
    }
}
