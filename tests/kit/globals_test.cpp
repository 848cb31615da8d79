/*
 * Checks a store that keeps one shared value per C++ type, first as a local object and then as the
 * process-wide instance. Values are set, replaced and removed by type alone. Types that write to a
 * log when they are destroyed then show the order of release when a scope ends: newest first, with
 * the application object still alive.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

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

    // A weak pointer watches the value without keeping it alive, so it can tell whether the store
    // let go of it.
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
    // The stored 5 comes back and not a new 1, so the first call returned a reference to the
    // stored value and the second did not run the factory.
    EXPECT_EQ(globals.get_or_insert<Counter>(make).value, 5);
    EXPECT_EQ(made, 1);
}

namespace {
// Records, when it ends, what it could still see.
struct Witness {
    Witness(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    // A copy would write a second line to the log when it ended.
    Witness(const Witness&) = delete;
    std::vector<std::string>* log;
    std::string name;
    ~Witness() {
        std::string line = name;
        if (kit::Globals::instance().has<Counter>()) line += " sees counter";
        if (QCoreApplication::instance() != nullptr) line += " before the application";
        log->push_back(line);
    }
};
// A type of its own gets its own place in the store; a second Witness would replace the first.
struct Later : Witness {
    using Witness::Witness;
};
}  // namespace

TEST(Globals, ScopeReleasesTheNewestFirstAndBeforeTheApplication) {
    std::vector<std::string> log;
    {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        // Declared after the application, so it is destroyed before it.
        kit::GlobalsScope scope;
        auto& globals = kit::Globals::instance();
        globals.emplace<Counter>();
        globals.set(std::make_shared<Witness>(&log, "first"));
        globals.set(std::make_shared<Later>(&log, "second"));
        // Replacing a value moves it to the newest place.
        globals.set(std::make_shared<Witness>(&log, "replacement"));
        ASSERT_EQ(log, (std::vector<std::string>{"first sees counter before the application"}));
        log.clear();
        globals.remove<Counter>();
        globals.emplace<Counter>();  // now newer than both witnesses
    }
    // The counter, added last, goes first, which is why neither line mentions it. The replacement
    // follows, as it was set after "second".
    EXPECT_EQ(log, (std::vector<std::string>{"replacement before the application", "second before the application"}));
    EXPECT_FALSE(kit::Globals::instance().has<Witness>());
}
