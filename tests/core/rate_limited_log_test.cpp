/*
 * Tests a log that writes the first line of each kind and then counts the repeats. Once a second
 * has passed since that kind's last line, it writes the newest repeat with its count. The fixture
 * injects the clock, so time moves only when a test adds to now, and it collects the written
 * lines.
 */
#include "core/rate_limited_log.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace corvala {
namespace {

using namespace std::chrono_literals;

struct Fixture {
    std::vector<std::string> lines;
    // Starts at the clock's epoch; tests move it by hand.
    RateLimitedLog::Clock::time_point now{};
    RateLimitedLog log{[this](const std::string& line) { lines.push_back(line); },
                       [this] { return now; }};
};

TEST(RateLimitedLogTest, AFloodOfOneKindGivesOneLineThenACount) {
    Fixture f;
    // All at one instant: key 0 is written, and the other 99999 are counted.
    for (int i = 0; i < 100000; ++i)
        f.log.report("voices", "no voice for key " + std::to_string(i));
    ASSERT_EQ(1u, f.lines.size());
    EXPECT_EQ("no voice for key 0", f.lines[0]);

    f.now += 1s;
    f.log.report("voices", "no voice for key 7");
    ASSERT_EQ(2u, f.lines.size());
    // The count covers the repeats held back before this line, and the text shown is the newest
    // message.
    EXPECT_EQ("no voice for key 7 (99999 more like it)", f.lines[1]);

    // Repeats still counted when the flood ends are written by flush, once
    // their kind's last line is a second old.
    f.log.report("voices", "no voice for key 8");
    f.log.report("voices", "no voice for key 9");
    f.log.flush();
    EXPECT_EQ(2u, f.lines.size()) << "not within a second of the last line";
    f.now += 1s;
    f.log.flush();
    ASSERT_EQ(3u, f.lines.size());
    // Keys 8 and 9 were held back: the newer one is written, and the other is counted as 1.
    EXPECT_EQ("no voice for key 9 (1 more like it)", f.lines[2]);
    f.log.flush();
    EXPECT_EQ(3u, f.lines.size()) << "nothing left to write";
}

// The window plans its flush on the news that repeats are counted, instead of
// flushing on a steady timer.
TEST(RateLimitedLogTest, SaysWhenRepeatsStartToBeCountedAndWhileTheyAre) {
    Fixture f;
    int news = 0;
    f.log.setOnRepeat([&] { ++news; });
    f.log.report("voices", "no voice");
    EXPECT_EQ(news, 0) << "a first line is written, not counted";
    for (int i = 0; i < 5; ++i)
        f.log.report("voices", "no voice");
    EXPECT_EQ(news, 1) << "once when counting starts";
    // flush returns true while repeats remain counted but unwritten.
    EXPECT_TRUE(f.log.flush()) << "still counted: too soon to write";
    f.now += 1s;
    EXPECT_FALSE(f.log.flush()) << "written; nothing counted any more";
    // Five repeats came after the first line: the last is written, and the other four are counted.
    EXPECT_EQ(f.lines.back(), "no voice (4 more like it)");
    f.log.report("voices", "no voice");
    EXPECT_EQ(news, 2) << "a new round of repeats is news again";
}

TEST(RateLimitedLogTest, EachKindHasItsOwnCount) {
    Fixture f;
    for (int i = 0; i < 3; ++i) {
        f.log.report("a", "server gone");
        f.log.report("b", "cannot connect");
    }
    // Each kind's first line is written; the two repeats of each kind are only counted.
    EXPECT_EQ((std::vector<std::string>{"server gone", "cannot connect"}), f.lines);
}

TEST(RateLimitedLogTest, CountsAreExactAcrossThreads) {
    std::vector<std::string> lines;
    {
        // The clock never moves, so only the first of the 40000 reports is written before the
        // destructor writes the last one with the 39998 others.
        RateLimitedLog log([&](const std::string& line) { lines.push_back(line); },
                           [] { return RateLimitedLog::Clock::time_point{}; });
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10000; ++i)
                    log.report("k", "same");
            });
        for (std::thread& t : threads)
            t.join();
    } // the destructor flushes
    EXPECT_EQ((std::vector<std::string>{"same", "same (39998 more like it)"}), lines);
}

TEST(RateLimitedLogTest, NumbersDoNotMakeANewKind) {
    // withoutNumbers makes texts that differ only in their digits one kind.
    EXPECT_EQ(withoutNumbers("Failed to allocate (chan=0,key=60)"),
              withoutNumbers("Failed to allocate (chan=11,key=7)"));
    EXPECT_NE(withoutNumbers("Failed to allocate"), withoutNumbers("Failed to load"));
}

} // namespace
} // namespace corvala
