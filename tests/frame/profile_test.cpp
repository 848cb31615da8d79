/*
 * Checks the profiler that measures named spans and writes a summary line with count, average and
 * maximum per name. The clock and the output are handed in as functions, so most tests move time
 * by hand and compare whole lines. The first finished span is written at once; later ones gather
 * until a second has passed, and each written line empties the table.
 */
#include <gtest/gtest.h>

#include <vector>

#include "profile.h"

using namespace std::chrono_literals;

namespace {

// A profiler on a clock that only moves when the test says so.
struct FakeProfiler {
    profile::Clock::time_point now = profile::Clock::time_point(100s);
    std::vector<std::string> lines;
    // Both functions capture this, so the object must stay where it was created. The profiler is
    // declared last, so the clock value and the lines exist before it and outlive it.
    profile::Profiler profiler{[this] { return now; }, [this](std::string_view line) { lines.emplace_back(line); }};

    // The clock moves between start and finish, so the span lasts exactly the given time.
    void render(const char* name, std::chrono::microseconds took) {
        const auto span = profiler.start(name, true);
        now += took;
        profiler.finish(span);
    }
};

}  // namespace

TEST(Profile, FirstSpanWritesAtOnceThenAtMostOnceASecond) {
    FakeProfiler p;
    p.render("root", 1500us);
    ASSERT_EQ(p.lines, std::vector<std::string>{"[profile] root 1× avg 1.50ms max 1.50ms"});

    p.render("root", 1000us);
    p.render("board", 3000us);
    p.render("root", 2000us);
    EXPECT_EQ(p.lines.size(), 1u) << "within the second nothing more is written";
    p.now += 1s;
    p.render("root", 3000us);
    ASSERT_EQ(p.lines.size(), 2u);
    // The root spans of 1, 2 and 3 ms make 6 ms over 3, an average of 2.00. The first one of 1.5
    // ms left with the earlier line and no longer counts.
    EXPECT_EQ(p.lines[1], "[profile] board 1× avg 3.00ms max 3.00ms | root 3× avg 2.00ms max 3.00ms");

    // The table was cleared: a name that does not render again is gone from the next line.
    p.now += 2s;
    p.render("task", 250us);
    EXPECT_EQ(p.lines.back(), "[profile] task 1× avg 0.25ms max 0.25ms");
}

TEST(Profile, EntriesAreInByteOrderOfTheirNames) {
    FakeProfiler p;
    // Uses up the line that is written at once, so that the names below gather in one table.
    p.render("x", 0us);  // the immediate first line
    for (const char* name : {"task", "shell", "root", "dashboard", "board", "activity"}) p.render(name, 1000us);
    p.now += 1s;
    p.render("root", 1000us);
    EXPECT_EQ(p.lines.back(),
              "[profile] activity 1× avg 1.00ms max 1.00ms | board 1× avg 1.00ms max 1.00ms | "
              "dashboard 1× avg 1.00ms max 1.00ms | root 2× avg 1.00ms max 1.00ms | "
              "shell 1× avg 1.00ms max 1.00ms | task 1× avg 1.00ms max 1.00ms");
}

TEST(Profile, DisabledSpansReadNoClockAndWriteNothing) {
    int clock_reads = 0;
    std::vector<std::string> lines;
    profile::Profiler profiler([&] { ++clock_reads; return profile::Clock::now(); },
                               [&](std::string_view line) { lines.emplace_back(line); });
    const auto span = profiler.start("root", false);
    profiler.finish(span);
    // Timing that is turned off must not even ask for the time, so start and finish both have to
    // skip the clock.
    EXPECT_EQ(clock_reads, 0);
    EXPECT_TRUE(lines.empty());
}

TEST(Profile, OnlyTheSingleByteOneTurnsTimingOn) {
    EXPECT_TRUE(profile::enabled_by("1"));
    for (const char* value : {"", "0", "true", " 1", "1 ", "11", "yes"}) {
        EXPECT_FALSE(profile::enabled_by(value)) << "'" << value << "'";
    }
    // A null pointer is what getenv gives for an unset variable; it means off.
    EXPECT_FALSE(profile::enabled_by(nullptr));
}

TEST(Profile, ClockGoingBackwardsCountsAsZero) {
    FakeProfiler p;
    const auto span = p.profiler.start("root", true);
    // The span now ends 5 ms before it began. It still counts as one render, with a time of zero
    // instead of a negative or huge one.
    p.now -= 5ms;
    p.profiler.finish(span);
    EXPECT_EQ(p.lines.back(), "[profile] root 1× avg 0.00ms max 0.00ms");
}
