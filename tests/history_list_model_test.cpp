/*
 * Drives one HistoryListModel through a chain of list edits while Qt's model tester and four
 * signal spies watch it. Each table entry builds its list from the one before, so entries depend
 * on their order, and changing one shifts the rows that later ones touch. The loop takes
 * persistent indexes, calls setItems, then compares signals, rows and those indexes with what the
 * entry expects. A second, short test reads records through the role and through indexes outside
 * the rows.
 */
#include <QAbstractItemModelTester>
#include <QHash>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ui/history/history_list_model.h"

using namespace tavelo;

// The history model under Qt's model checker, through a table of list
// changes: after each, the rows are the new list, and every record that
// stays keeps its row identity unless the change resets the model. Few
// changes are row steps, many scattered ones one layout change.

namespace {

// QAbstractItemModelTester in Warning mode reports each failed check as a
// warning of "qt.modeltest"; they are collected here to fail the test.
class ModelTesterFailures {
public:
    ModelTesterFailures() { s_previous = qInstallMessageHandler(&ModelTesterFailures::handle); }
    ~ModelTesterFailures()
    {
        // The message handler is process-wide, so the earlier one has to return before later tests
        // log anything.
        qInstallMessageHandler(s_previous);
        s_failures.clear();
    }
    // Emptying the list on each call ties a failure to the step that caused it.
    QStringList take() { return std::exchange(s_failures, QStringList()); }

private:
    // Static because qInstallMessageHandler takes a plain function pointer, which is also why the
    // state below is static.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Debug and info messages of the category are not failures and go on to the previous
        // handler, as do messages of other categories.
        if (type != QtDebugMsg && type != QtInfoMsg && qstrcmp(context.category, "qt.modeltest") == 0)
            s_failures.append(message);
        else if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_failures;
    // Only one object may live at a time: a second would save handle itself here, and forwarding
    // would then recurse.
    static inline QtMessageHandler s_previous = nullptr;
};

enum class Update { steps, layout, reset };

// The fixed time lets a text that is made twice, such as "a7" below, come back with the same
// arguments.
ClipboardItem record(const QString &text)
{
    return ClipboardItem(text, QStringLiteral("2024-01-01T00:00:00.000"));
}

ClipboardItems records(const QString &prefix, int count)
{
    ClipboardItems list;
    for (int i = 0; i < count; ++i)
        list.append(record(prefix + QString::number(i)));
    return list;
}

// The same record with a text of its own string, as a list read from disk has.
ClipboardItem readAnew(const ClipboardItem &item)
{
    // Building from pointer and size copies the characters; a plain QString copy would share its
    // data with the old record.
    return ClipboardItem(QString(item.text().constData(), item.text().size()), item.createdAt(), item.type(),
        item.pinned(), item.tags(), item.ocrText(), item.ocrDone());
}

// A pinned record gets a star, so pinning shows in the comparison: "a3*,a4".
QString texts(const ClipboardItems &list)
{
    QStringList out;
    for (const ClipboardItem &item : list)
        out.append(item.text() + (item.pinned() ? QStringLiteral("*") : QString()));
    return out.join(QLatin1Char(','));
}

} // namespace

TEST(HistoryListModelChecks, EveryListChangeKeepsTheModelConsistent)
{
    // Declared first and so destroyed last, which keeps the handler installed for as long as the
    // tester and the model exist.
    ModelTesterFailures failures;
    HistoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy rowSteps(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // Every other record of "a", for a narrower search and back.
    ClipboardItems withoutEveryOther;

    const struct {
        const char *change;
        std::function<ClipboardItems(ClipboardItems)> next;
        bool resets;
        // Entries that leave this out expect row steps, which includes no inserted or removed rows
        // at all.
        Update update = Update::steps;
    } steps[] = {
        { "empty to many", [](ClipboardItems) { return records(QStringLiteral("a"), 40); }, true, Update::reset },
        { "insert at the front",
            [](ClipboardItems list) {
                list.prepend(record(QStringLiteral("front")));
                return list;
            },
            false },
        { "remove from the middle",
            [](ClipboardItems list) {
                // "front" holds row 0, so rows 15 to 17 are a14, a15 and a16.
                list.remove(15, 3);
                return list;
            },
            false },
        { "pin one record",
            [](ClipboardItems list) {
                list[4] = list[4].withPinned(true);
                return list;
            },
            false },
        { "new copy in front, oldest evicted",
            [](ClipboardItems list) {
                list.prepend(record(QStringLiteral("newer")));
                list.removeLast();
                return list;
            },
            false },
        { "another sort order",
            [](ClipboardItems list) {
                // The reversal puts "newer" last, so it is the record a later removeLast drops.
                std::reverse(list.begin(), list.end());
                return list;
            },
            true, Update::reset },
        { "remove a text",
            [](ClipboardItems list) {
                list.removeIf([](const ClipboardItem &item) { return item.text() == QStringLiteral("a7"); });
                return list;
            },
            false },
        { "the removed text copied again",
            [](ClipboardItems list) {
                list.prepend(record(QStringLiteral("a7")));
                return list;
            },
            false },
        { "a narrower search: every other record gone",
            [&](ClipboardItems list) {
                // Saved before the filter runs, since the next entry returns this list to bring
                // the removed records back in their old places.
                withoutEveryOther = list;
                // Drops texts ending in an odd digit. "front" and "newer" stay, because digitValue
                // gives -1 for a letter and -1 % 2 is -1, not 1. Of 38 records 18 go, in 17
                // separate runs, as only a17 and a13 are neighbours.
                list.removeIf([](const ClipboardItem &item) { return item.text().back().digitValue() % 2 == 1; });
                return list;
            },
            false, Update::layout },
        { "the wider search again", [&](ClipboardItems) { return withoutEveryOther; }, false, Update::layout },
        { "read in anew: equal records, other strings",
            [](ClipboardItems list) {
                for (ClipboardItem &item : list)
                    item = readAnew(item);
                return list;
            },
            false },
        { "read in anew with a new copy in front, the oldest evicted, one pinned",
            [](ClipboardItems list) {
                for (ClipboardItem &item : list)
                    item = readAnew(item);
                list.prepend(record(QStringLiteral("newest")));
                list.removeLast();
                // Counted after the prepend: row 0 is "newest", row 1 a7, row 2 a38, so this pins
                // a37.
                list[3] = list[3].withPinned(true);
                return list;
            },
            false },
        { "mostly new records",
            [](ClipboardItems list) {
                ClipboardItems next = records(QStringLiteral("b"), 150);
                // One old record, a30, survives at row 70 among 150 new ones, and a reset is still
                // expected.
                next.insert(70, list[10]);
                return next;
            },
            true, Update::reset },
        { "many to empty", [](ClipboardItems) { return ClipboardItems(); }, true, Update::reset },
        { "empty to many again", [](ClipboardItems) { return records(QStringLiteral("c"), 5); }, true, Update::reset },
    };

    ClipboardItems current;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.change);
        const ClipboardItems next = step.next(current);
        QHash<QString, QPersistentModelIndex> before;
        // Keyed by text, so texts within a list must be unique; a duplicate would overwrite the
        // earlier index.
        for (int row = 0; row < model.rowCount(); ++row)
            before.insert(current.at(row).text(), QPersistentModelIndex(model.index(row)));
        const qsizetype resetsBefore = resets.size();
        const qsizetype layoutsBefore = layouts.size();
        const qsizetype stepsBefore = rowSteps.size() + removals.size();

        model.setItems(next);

        EXPECT_EQ(failures.take().join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(resets.size() > resetsBefore, step.resets);
        EXPECT_EQ(layouts.size() - layoutsBefore, step.update == Update::layout ? 1 : 0);
        // A reset or layout change must come without row signals; otherwise inserts and removals
        // together may not exceed kMaxRuns.
        if (step.update != Update::steps)
            EXPECT_EQ(rowSteps.size() + removals.size(), stepsBefore);
        else
            EXPECT_LE(rowSteps.size() + removals.size() - stepsBefore, HistoryListModel::kMaxRuns);
        EXPECT_EQ(model.lastUpdate().relaid, step.update == Update::layout);
        // The rows are the new list, read as the views read them.
        ClipboardItems shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            const std::optional<ClipboardItem> item = HistoryListModel::recordOf(model.index(row));
            // Stops the test here, because the next line dereferences the optional.
            ASSERT_TRUE(item.has_value()) << row;
            shown.append(*item);
            EXPECT_EQ(model.rowOf(item->text()), row);
        }
        // Compared as strings first for a readable message; the next check covers the whole
        // records.
        EXPECT_EQ(texts(shown).toStdString(), texts(next).toStdString());
        EXPECT_EQ(shown, next);
        current = next;
        // A row whose record stays follows it (unless the model was reset); a
        // row whose record left is gone.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const bool stays = std::any_of(
                next.cbegin(), next.cend(), [&](const ClipboardItem &item) { return item.text() == it.key(); });
            // After a reset even a surviving record's index must be invalid, as with a30 above.
            EXPECT_EQ(it.value().isValid(), stays && !step.resets) << it.key().toStdString();
            if (it.value().isValid()) {
                EXPECT_EQ(HistoryListModel::recordOf(it.value())->text().toStdString(), it.key().toStdString());
            }
        }
    }
}

TEST(HistoryListModelChecks, RecordRoleHoldsTheRecordAndNothingOutsideTheRows)
{
    HistoryListModel model;
    const ClipboardItems list { record(QStringLiteral("one")), record(QStringLiteral("two")).withPinned(true) };
    model.setItems(list);
    EXPECT_EQ(model.index(1).data(HistoryListModel::RecordRole).value<ClipboardItem>(), list[1]);
    EXPECT_EQ(model.roleNames().value(HistoryListModel::RecordRole), QByteArrayLiteral("record"));
    EXPECT_FALSE(HistoryListModel::recordOf(QModelIndex()).has_value());
    // Row 2 is one past the end of a two-record list.
    EXPECT_FALSE(HistoryListModel::recordOf(model.index(2)).has_value());
}
