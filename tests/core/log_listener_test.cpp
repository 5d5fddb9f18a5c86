// The log's listener: lines logged before the window listens are not lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/guard.h"
#include "core/log_listener.h"

namespace {

using corvala::logLine;
using corvala::LogListener;

TEST(LogListener, TheFirstListenerGetsTheEarlyLinesInOrderAndLaterOnesAsTheyCome) {
    std::thread([] {
        logLine("built-in synthesizer: no audio output works; it stays silent");
    }).join();
    for (int i = 0; i < 100; ++i)
        logLine("early " + std::to_string(i));
    std::vector<std::string> seen;
    auto first =
        std::make_unique<LogListener>([&](const std::string& text) { seen.push_back(text); });
    ASSERT_EQ(seen.size(), 32u) << "a bounded number of early lines";
    EXPECT_EQ(seen.front(), "built-in synthesizer: no audio output works; it stays silent");
    EXPECT_EQ(seen.back(), "early 30");
    logLine("now");
    EXPECT_EQ(seen.back(), "now");

    // Only the first listener gets them: a later one starts afresh, and
    // listeners that are there at once each get every line.
    std::vector<std::string> later;
    {
        LogListener second([&](const std::string& text) { later.push_back(text); });
        EXPECT_TRUE(later.empty());
        logLine("both hear this");
    }
    EXPECT_EQ(later, std::vector<std::string>{"both hear this"});
    EXPECT_EQ(seen.back(), "both hear this");
    first.reset();
    logLine("while nobody listens");
    EXPECT_EQ(seen.back(), "both hear this");
}

} // namespace
