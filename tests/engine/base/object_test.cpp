/*
 * Checks object handles and the callback types built on them. An object can be marked destroyed
 * while handles to it remain: the handles then test false and throw on use, but the memory is
 * freed only with the last one. Callbacks bound to such an object become unset with it. Event and
 * WalkList must cope with handlers or items that change the list while it is being walked.
 */
#include "engine/base/callback.h"
#include "engine/base/error.h"

#include <gtest/gtest.h>
#include <unordered_set>

using namespace Engine;

namespace {
// Counts destructor runs in an int owned by the test, so the count can still be read after the
// object is gone. Kill marks the object destroyed without freeing it.
struct Thing : Object {
    explicit Thing(int* freed)
        : freed(freed) {}
    ~Thing() override { ++*freed; }
    void Kill() { MarkDestroyed(); }
    int Value() const { return 7; }
    int* freed;
};
} // namespace

TEST(Ref, DestroyedHandleTestsFalseThrowsAndStillKeysAMap) {
    int freed = 0;
    Ref<Thing> a = MakeRef<Thing>(&freed);
    Ref<Thing> b = a;
    std::unordered_set<Ref<Thing>> set{a};
    EXPECT_TRUE(a);
    EXPECT_EQ(a->Value(), 7);
    a->Kill();
    EXPECT_FALSE(a);
    // Testing false and being null differ: the handle still points at the object, which is why b
    // is still found in the set.
    EXPECT_FALSE(a.IsNull());
    EXPECT_THROW(a->Value(), NullError);
    EXPECT_TRUE(set.contains(b));
    EXPECT_EQ(freed, 0); // memory stays while handles exist
    // Three handles hold the object: a, b and the copy in the set. The destructor may run only
    // when the last of them is dropped.
    a = nullptr;
    b = nullptr;
    set.clear();
    EXPECT_EQ(freed, 1);
    Ref<Thing> none;
    EXPECT_THROW(none->Value(), NullError);
}

TEST(Callback, ComparesByIdentityAndGoesUnsetWithItsObject) {
    int freed = 0;
    auto thing = MakeRef<Thing>(&freed);
    auto cb = Callback<int()>::Bind(thing, &Thing::Value);
    auto copy = cb;
    Callback<int()> other = [] { return 1; };
    EXPECT_TRUE(cb == copy);
    EXPECT_FALSE(cb == other);
    EXPECT_EQ(cb(), 7);
    thing->Kill();
    EXPECT_FALSE(cb);
    // The call returns a value-initialised int, 0, instead of reaching Value, which would give 7.
    EXPECT_EQ(cb(), 0); // an unset callback does nothing
}

TEST(Event, HandlersChangedDuringInvokeAreSafe) {
    Event<int> ev;
    std::vector<std::string> calls;
    Callback<void(int)> second = [&](int) { calls.push_back("second"); };
    Callback<void(int)> late = [&](int) { calls.push_back("late"); };
    // Both edits happen during the walk. Invoke(1) therefore calls just "first", and Invoke(2),
    // with first removed as well, calls just "late", which was added once.
    Callback<void(int)> first = [&](int) {
        calls.push_back("first");
        ev.Remove(second); // removed before its turn: not called
        ev.Add(late);      // added during the walk: not called by it
    };
    ev.Add(first);
    ev.Add(second);
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    ev.Remove(first);
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(WalkList, ClearDuringWalkEndsIt) {
    WalkList<int> list;
    for (int i = 1; i <= 5; ++i) list.Add(i);
    std::vector<int> seen;
    // Clearing at 2 must stop the walk before 3, 4 and 5, and the list must accept new items
    // afterwards.
    list.ForEach([&](int v) {
        seen.push_back(v);
        if (v == 2) list.Clear();
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(list.Empty());
    list.Add(9);
    EXPECT_EQ(list.Snapshot(), (std::vector<int>{9}));
}

TEST(Error, TextReadsTypeColonMessage) {
    EXPECT_STREQ(KeyError("missing").what(), "KeyNotFoundException: missing");
    EXPECT_STREQ(Error("plain").what(), "Exception: plain");
    // A standard exception is given the general "Exception" prefix, not its C++ type name.
    EXPECT_EQ(DescribeException(std::runtime_error("x")), "Exception: x");
}
