/*
 * Pins down which writes reach a cell's subscribers and when a subscription ends. Callbacks store
 * what they get in locals captured by reference, and the tests check these right after write()
 * with no event loop run, so delivery must be synchronous. Derived cells subscribe to their inputs
 * in the same way, while a resource cell delays making its object until it is read.
 */
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include "core/cell.h"

using namespace tavelo;

namespace {
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};
} // namespace

TEST(Cell, ReadHasNoSubscriptionAndWatchSeesOnlyDifferentValues)
{
    Cell<int> cell(1);
    std::vector<int> watched;
    std::vector<int> listened;
    Subscription w = cell.watch([&](int v) { watched.push_back(v); });
    Subscription l = cell.listen([&](int v) { listened.push_back(v); });

    // Writing 1 over the initial 1, and 2 over 2, reaches only the listener.
    for (int v : { 1, 2, 2, 3 })
        cell.write(v);

    EXPECT_EQ(cell.read(), 3);
    EXPECT_EQ(watched, (std::vector<int> { 2, 3 }));
    EXPECT_EQ(listened, (std::vector<int> { 1, 2, 2, 3 }));
}

TEST(Cell, NarrowedWatcherIsToldOnlyOfItsPart)
{
    Cell<Point> cell(Point {});
    std::vector<int> xs;
    // The picked value is compared, not the whole Point: x goes 0, 1, 1, 2 over the writes, so two
    // calls follow.
    Subscription s = cell.narrow([](const Point &p) { return p.x; }, [&](int x) { xs.push_back(x); });

    cell.write({ 0, 5 }); // y only
    cell.write({ 1, 5 });
    cell.write({ 1, 6 }); // y only
    cell.write({ 2, 6 });

    EXPECT_EQ(xs, (std::vector<int> { 1, 2 }));
}

TEST(Cell, SubscriptionsEndWithTheirOwner)
{
    Cell<int> cell(0);
    int calls = 0;
    {
        Subscription s = cell.watch([&](int) { ++calls; });
        cell.write(1);
    }
    cell.write(2);
    EXPECT_EQ(calls, 1);

    auto *owner = new QObject;
    cell.watch(owner, [&](int) { ++calls; });
    cell.listen(owner, [&](int) { ++calls; });
    cell.narrow(
        owner, [](int v) { return v % 2; }, [&](int) { ++calls; });
    // Going from 2 to 3 also flips the parity from 0 to 1, so all three owned callbacks run: 1 + 3
    // = 4.
    cell.write(3);
    EXPECT_EQ(calls, 4);
    delete owner;
    cell.write(4);
    EXPECT_EQ(calls, 4);
}

TEST(Cell, AWatcherMayEndItsOwnOrAnotherSubscriptionWhileBeingTold)
{
    Cell<int> cell(0);
    int secondCalls = 0;
    Subscription second;
    // Subscribed first, so told first: it cancels the second before its turn in the same write.
    Subscription first = cell.watch([&](int) { second.cancel(); });
    second = cell.watch([&](int) { ++secondCalls; });
    cell.write(1);
    EXPECT_EQ(secondCalls, 0);

    Subscription self;
    int selfCalls = 0;
    // The callback captures the handle by reference, so it finds the subscription assigned here
    // once a write runs it.
    self = cell.watch([&](int) {
        ++selfCalls;
        self.cancel();
    });
    cell.write(2);
    cell.write(3);
    EXPECT_EQ(selfCalls, 1);
}

TEST(Cell, SubscriptionOutlivingItsCellIsHarmless)
{
    Subscription s;
    {
        Cell<int> cell(0);
        s = cell.watch([](int) {});
    }
    EXPECT_FALSE(s.active());
    s.cancel();
}

TEST(DerivedCell, RecomputesOncePerInputChangeAndTellsOnlyRealChanges)
{
    Cell<int> a(1);
    Cell<int> b(10);
    int computations = 0;
    DerivedCell<int> sumIsBig(
        [&] {
            ++computations;
            return a.read() + b.read() > 20 ? 1 : 0;
        },
        a, b);
    EXPECT_EQ(computations, 1);
    EXPECT_EQ(sumIsBig.read(), 0);

    std::vector<int> seen;
    Subscription s = sumIsBig.watch([&](int v) { seen.push_back(v); });

    // The sums go 11, 12, 32, so the result goes 0, 0, 1; the constructor's run is the first of
    // the three computations.
    a.write(2); // recompute, same result
    b.write(30); // recompute, new result
    a.write(2); // same value: no recompute
    EXPECT_EQ(computations, 3);
    EXPECT_EQ(seen, (std::vector<int> { 1 }));
}

TEST(DerivedCell, ChainsAndStopsListeningWhenReleased)
{
    Cell<QString> source(QStringLiteral("a"));
    int computations = 0;
    {
        DerivedCell<QString> upper(
            [&] {
                ++computations;
                return source.read().toUpper();
            },
            source);
        // Declared after its input, so destroyed before it.
        DerivedCell<int> length([&] { return int(upper.read().size()); }, upper);
        source.write(QStringLiteral("abc"));
        EXPECT_EQ(upper.read(), QStringLiteral("ABC"));
        EXPECT_EQ(length.read(), 3);
    }
    // The count stays at 2, from construction and "abc", because the released cell no longer hears
    // its source.
    source.write(QStringLiteral("abcd"));
    EXPECT_EQ(computations, 2);
}

TEST(ResourceCell, MakesOnFirstReadAndReleasesWithItself)
{
    // Static because a local struct's members cannot use the function's automatic variables.
    static int alive = 0;
    struct Resource {
        Resource() { ++alive; }
        ~Resource() { --alive; }
    };
    {
        ResourceCell<Resource> cell;
        EXPECT_FALSE(cell.created());
        EXPECT_EQ(alive, 0);
        Resource *first = &cell.read();
        EXPECT_EQ(&cell.read(), first);
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}
