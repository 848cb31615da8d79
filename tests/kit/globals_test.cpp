#include <gtest/gtest.h>

#include "kit/globals.h"

namespace {
struct Counter {
    int value = 0;
};
struct Other {
    int value = 7;
};
}  // namespace

TEST(Globals, KeepsOneValuePerTypeAndReplacesOnSet) {
    kit::Globals globals;
    EXPECT_EQ(globals.get<Counter>(), nullptr);
    globals.emplace<Counter>().value = 3;
    globals.emplace<Other>();
    ASSERT_NE(globals.get<Counter>(), nullptr);
    EXPECT_EQ(globals.get<Counter>()->value, 3);
    EXPECT_EQ(globals.get<Other>()->value, 7);

    std::weak_ptr<Counter> first = globals.get_shared<Counter>();
    globals.set(std::make_shared<Counter>(Counter{9}));
    EXPECT_TRUE(first.expired()) << "a replaced global is released";
    EXPECT_EQ(globals.get<Counter>()->value, 9);

    EXPECT_TRUE(globals.remove<Counter>());
    EXPECT_FALSE(globals.remove<Counter>());
    EXPECT_FALSE(globals.has<Counter>());
    EXPECT_TRUE(globals.has<Other>());
}

TEST(Globals, GetOrInsertMakesOnce) {
    kit::Globals globals;
    int made = 0;
    auto make = [&] {
        ++made;
        return std::make_shared<Counter>(Counter{1});
    };
    globals.get_or_insert<Counter>(make).value = 5;
    EXPECT_EQ(globals.get_or_insert<Counter>(make).value, 5);
    EXPECT_EQ(made, 1);
}
