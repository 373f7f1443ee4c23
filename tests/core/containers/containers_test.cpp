/*
 * Pins down the edge cases of the small containers: order, growth, empty access and what happens
 * to freed slots. BetterList keeps its item count in size apart from the storage in buffer, so
 * several tests look at both. Items() and ListOf() turn lists into vectors and back for
 * comparison. Elsewhere data pointers and use counts show whether storage was reused and whether a
 * removed item was really let go.
 */
#include "core/containers/better_list.h"
#include "core/containers/stack_message_buffer.h"
#include "core/containers/swap_list.h"
#include "core/containers/zw_object_cache.h"

#include <gtest/gtest.h>

namespace {

template <class T>
std::vector<T> Items(BetterList<T>& list) {
    std::vector<T> out;
    for (const T& v : list) out.push_back(v);
    return out;
}

BetterList<int> ListOf(std::initializer_list<int> values) {
    BetterList<int> list;
    for (int v : values) list.Add(v);
    return list;
}

} // namespace

TEST(BetterList, InsertAppendsOutsideTheItemsAndShiftsInside) {
    struct Case {
        int index;
        // Index 3 is one past the last item and appends, as do -1 and 7, which lie outside the
        // list and raise no error.
        std::vector<int> expected;
    } cases[] = {
        {0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {3, {1, 2, 3, 9}}, {-1, {1, 2, 3, 9}}, {7, {1, 2, 3, 9}},
    };
    for (const auto& c : cases) {
        auto list = ListOf({1, 2, 3});
        list.Insert(c.index, 9);
        EXPECT_EQ(Items(list), c.expected) << "index " << c.index;
    }
}

TEST(BetterList, RemovalClearsTheFreedSlotAndStorageGrowsFrom32) {
    BetterList<std::shared_ptr<int>> list;
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    list.Add(a);
    list.Add(b);
    EXPECT_EQ(list.buffer.size(), 32u);
    EXPECT_TRUE(list.Remove(a));
    EXPECT_FALSE(list.Remove(a));
    // One owner left means that Remove reset the slot behind the remaining items instead of only
    // lowering size.
    EXPECT_EQ(a.use_count(), 1) << "the list still holds what it removed";
    EXPECT_EQ(list.Pop(), b);
    EXPECT_EQ(b.use_count(), 1);
    // Pop on an empty list returns a default value, so with pointers null can mean "empty" as well
    // as a stored null.
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_EQ(list.IndexOf(a), -1);
    // The 33rd item no longer fits into 32 slots, and the storage doubles to 64.
    for (int i = 0; i < 33; ++i) list.Add(a);
    EXPECT_EQ(list.buffer.size(), 64u);
    // Slot 40 exists in the 64-slot storage but lies past the 33 items: the bound is size, not the
    // length of buffer.
    list.RemoveAt(40); // ignored
    list.RemoveAt(-1);
    EXPECT_EQ(list.size, 33);
}

TEST(BetterList, ToArrayTrimsToTheItemsAndIsEmptyForAnEmptyList) {
    BetterList<int> list;
    EXPECT_TRUE(list.ToArray().empty());
    list.Add(4);
    list.Add(5);
    // The view points into the list's own storage, so it must not be used after the next Add,
    // which may move that storage.
    auto view = list.ToArray();
    ASSERT_EQ(view.size(), 2u);
    EXPECT_EQ(view.data(), list.buffer.data()) << "the storage itself, not a copy";
    EXPECT_EQ(list.buffer.size(), 2u);
    list.Add(6); // grows again
    // Growth from 2 goes straight to the minimum of 32 instead of doubling to 4.
    EXPECT_EQ(list.buffer.size(), 32u);
    list.Clear();
    EXPECT_TRUE(list.ToArray().empty());
    EXPECT_TRUE(list.buffer.empty());
    EXPECT_THROW(list[0], Engine::IndexError);
}

TEST(BetterList, SortIsStableAndLeavesShortListsAlone) {
    using Pair = std::pair<int, char>;
    BetterList<Pair> list;
    for (Pair p : {Pair{3, 'a'}, Pair{1, 'b'}, Pair{3, 'c'}, Pair{2, 'd'}, Pair{1, 'e'}, Pair{0, 'f'}})
        list.Add(p);
    // The comparer returns a negative number when l comes first. Equal keys keep the order they
    // were added in: 1b before 1e, 3a before 3c.
    list.Sort([](const Pair& l, const Pair& r) { return l.first - r.first; });
    EXPECT_EQ(Items(list), (std::vector<Pair>{{0, 'f'}, {1, 'b'}, {1, 'e'}, {2, 'd'}, {3, 'a'}, {3, 'c'}}));

    for (auto values : {std::initializer_list<int>{}, {7}}) {
        auto small = ListOf(values);
        int calls = 0;
        small.Sort([&](const int&, const int&) { return ++calls; });
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(small.size, static_cast<int>(values.size()));
    }
}

TEST(SwapList, ItemsAddedDuringHandlingComeInTheNextCycleOnlyOnce) {
    Util::SwapList<int> list;
    list.Add(1);
    list.Add(2);
    EXPECT_EQ(list.GetWorkingLength(), 2);
    std::vector<std::vector<int>> cycles;
    for (int cycle = 0; cycle < 3; ++cycle) {
        list.Swap();
        std::vector<int> seen;
        for (int v : list.GetWaitingData()) {
            seen.push_back(v);
            list.Add(v * 10); // as a producer would, meanwhile
        }
        // Handled items are dropped before the next Swap, so they cannot come round again. The 10
        // and 20 added while handling 1 and 2 went to the other list and are seen in the second
        // cycle.
        list.ClearWaitingData();
        cycles.push_back(seen);
    }
    EXPECT_EQ(cycles, (std::vector<std::vector<int>>{{1, 2}, {10, 20}, {100, 200}}));
    // The last cycle left 1000 and 2000 queued; Clear drops them too, so the Swap after it brings
    // nothing.
    list.Clear();
    list.Swap();
    EXPECT_TRUE(list.GetWaitingData().empty());
}

TEST(StackMessageBuffer, LastInFirstOutAndDefaultWhenEmpty) {
    Util::StackMessageBuffer<std::string> stack;
    stack.Add("a");
    stack.Add("b");
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(stack.Get(), "b");
    EXPECT_EQ(stack.Get(), "a");
    EXPECT_EQ(stack.Get(), "");
    EXPECT_EQ(stack.Count(), 0);
}

TEST(ZWObjectCache, TakesTheLatestAndDoublesWhenFull) {
    ZWObjectCache<int> cache;
    EXPECT_EQ(cache.capacity(), 16);
    EXPECT_EQ(ZWObjectCache<int>(0).capacity(), 16);
    for (int i = 1; i <= 17; ++i) cache.Put(i);
    EXPECT_EQ(cache.capacity(), 32);
    EXPECT_EQ(cache.count(), 17);
    EXPECT_EQ(cache.Take(), 17);
    EXPECT_EQ(cache.Take(), 16);
    cache.Clear();
    EXPECT_EQ(cache.count(), 0);
    // An empty cache returns the type's default, here 0, which a caller cannot tell from a stored
    // 0.
    EXPECT_EQ(cache.Take(), 0);
}

TEST(ZWObjectArrayCache, PoolsByLengthGrowTheSlotTableAndRoundToTheAlignment) {
    ZWObjectArrayCache<int> cache;
    std::vector<int> long32(32, 7);
    const int* storage32 = long32.data();
    cache.Put(std::move(long32)); // slot 32 of a 32-slot table: the table grows to 33
    auto back = cache.Take(32);
    ASSERT_TRUE(back);
    // The same address shows that the pooled vector itself was moved in and out, not copied.
    EXPECT_EQ(back->data(), storage32);
    EXPECT_EQ((*back)[0], 7) << "content is left as the last user left it";

    std::vector<int> twelve(12, 3);
    const int* storage12 = twelve.data();
    cache.Put(std::move(twelve));
    // 10 rounded up to a multiple of 4 is 12, so the array of twelve put back above is the one
    // handed out.
    auto aligned = cache.Take(10, {}, 4);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->data(), storage12);

    auto fresh = cache.Take(5, [](std::vector<int>& a) { std::fill(a.begin(), a.end(), 1); });
    EXPECT_EQ(*fresh, std::vector<int>(5, 1));

    Engine::Log::SetTerminal(false);
    // An exception from the preparing function does not reach the caller: Take returns an empty
    // result instead, which callers have to check for.
    auto failed = cache.Take(5, [](std::vector<int>&) { throw Engine::StateError("no"); });
    Engine::Log::SetTerminal(true);
    EXPECT_FALSE(failed);

    cache.Put(std::vector<int>(3));
    cache.Clear();
    EXPECT_EQ(cache.Take(3)->size(), 3u); // a new one: the pools are gone
}
