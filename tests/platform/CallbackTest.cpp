// TCallback: the events' callable. Kept inside (a small lambda) or on the heap (one that owns
// something), it must call, copy, move and drop as std::function does: copies independent,
// owned state released exactly once, an empty one false and throwing when called.
#include "platform/rtl/Callback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

void SetTrue(bool& b) { b = true; }

}  // namespace

TEST(Callback, CallsWithItsArgumentsAndResult) {
    int calls = 0;
    // Inside: a reference and a number; on the heap: a text it owns.
    const std::string tail = std::string(40, 'x');
    TCallback<int(int, bool&)> inside = [&calls](int n, bool& flag) {
        ++calls;
        flag = true;
        return n * 2;
    };
    TCallback<int(int, bool&)> held = [tail, &calls](int n, bool& flag) {
        ++calls;
        flag = !flag;
        return n + static_cast<int>(tail.size());
    };
    bool flag = false;
    EXPECT_EQ(inside(21, flag), 42);
    EXPECT_TRUE(flag);
    EXPECT_EQ(held(2, flag), 42);
    EXPECT_FALSE(flag);
    EXPECT_EQ(calls, 2);

    // A function and a pointer to it.
    for (const TCallback<void(bool&)>& plain : {TCallback<void(bool&)>(SetTrue), TCallback<void(bool&)>(&SetTrue)}) {
        bool set = false;
        plain(set);
        EXPECT_TRUE(set);
    }
}

TEST(Callback, EmptyOnesAreFalseAndThrowWhenCalled) {
    void (*none)(bool&) = nullptr;
    const std::function<void(bool&)> emptyFunction;
    const TCallback<void(bool&)> cases[] = {TCallback<void(bool&)>(), nullptr, none, emptyFunction,
                                            TCallback<void(bool&)>(TCallback<void(bool&)>())};
    for (const auto& c : cases) {
        EXPECT_FALSE(c);
        EXPECT_TRUE(c == nullptr);
        bool b = false;
        EXPECT_THROW(c(b), std::bad_function_call);
    }
    TCallback<void(bool&)> set = &SetTrue;
    EXPECT_TRUE(set);
    set = nullptr;
    EXPECT_FALSE(set);
}

TEST(Callback, CopiesAreIndependentAndOwnedStateIsReleasedOnce) {
    auto owned = std::make_shared<int>(0);
    {
        // A mutable lambda: each copy counts for itself, as with std::function.
        TCallback<int()> a = [owned, n = 0]() mutable { return ++n + 0 * *owned; };
        EXPECT_EQ(owned.use_count(), 2);
        EXPECT_EQ(a(), 1);
        TCallback<int()> b = a;
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(b(), 2);
        EXPECT_EQ(a(), 2);
        TCallback<int()> c = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(c(), 3);
        c = c;  // itself
        EXPECT_EQ(c(), 4);
        b = c;  // the copy it held is released
        EXPECT_EQ(owned.use_count(), 3);
        EXPECT_EQ(b(), 5);
        b = [] { return 7; };  // a small one in place of a held one
        EXPECT_EQ(owned.use_count(), 2);
        EXPECT_EQ(b(), 7);
        c = std::move(b);
        EXPECT_EQ(owned.use_count(), 1);
        EXPECT_EQ(c(), 7);
    }
    EXPECT_EQ(owned.use_count(), 1);

    int n = 0;
    TCallback<int()> small = [&n] { return ++n; };
    TCallback<int()> copy = small;
    small();
    copy();
    EXPECT_EQ(n, 2);
}

namespace {
// Two types with the same code: the optimizer may fold their calling functions, but not
// their identities.
struct TFirst {
    int* Count;
    void operator()() const { ++*Count; }
};
struct TSecond {
    int* Count;
    void operator()() const { ++*Count; }
};
struct THeld {
    std::string Text;
    void operator()() const {}
};
}  // namespace

TEST(Callback, TargetIsTheCallableOfThatTypeOnly) {
    int n = 0;
    const TCallback<void()> first = TFirst{&n};
    const TCallback<void()> second = TSecond{&n};
    const TCallback<void()> held = THeld{"held"};
    ASSERT_NE(first.target<TFirst>(), nullptr);
    EXPECT_EQ(first.target<TFirst>()->Count, &n);
    EXPECT_EQ(first.target<TSecond>(), nullptr);
    EXPECT_EQ(second.target<TFirst>(), nullptr);
    EXPECT_NE(second.target<TSecond>(), nullptr);
    ASSERT_NE(held.target<THeld>(), nullptr);
    EXPECT_EQ(held.target<THeld>()->Text, "held");
    EXPECT_EQ(held.target<TFirst>(), nullptr);
    EXPECT_EQ(TCallback<void()>().target<TFirst>(), nullptr);
    first();
    second();
    EXPECT_EQ(n, 2);
}
