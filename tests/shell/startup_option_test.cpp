// The start-up option file: its first-line rule and Tips-On/Tips-Off writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "engine/shell/startup_option.h"

namespace corvala::shell {
namespace {

namespace fs = std::filesystem;

TEST(StartupOption, OnlyAnExactFirstLineTurnsItOn) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Onstart = Yes\r\n", true},
        {"Onstart = Yes", true},
        {"Onstart = Yes\rmore", true},
        {"Onstart = Yes\r\nOnstart = No\r\n", true},
        {"Onstart = No\r\nOnstart = Yes\r\n", false},
        {"Onstart = No\r\n", false},
        {"onstart = yes\r\n", false},
        {"ONSTART = YES\r\n", false},
        {"Onstart=Yes\r\n", false},
        {"Onstart =  Yes\r\n", false},
        {"Onstart = Yes \r\n", false},
        {" Onstart = Yes\r\n", false},
        {"Onstart = Yes\n", false},
        {"Onstart = Yes\nOnstart = Yes\r\n", false},
        {"", false},
        {"\r\nOnstart = Yes\r\n", false},
    };
    for (const auto& [bytes, on] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(StartupOptionOn(bytes), on);
    }
}

class OptionFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvala-option-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file() const { return folder_ / "corvala.ini"; }
    std::string bytes() const {
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void put(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }

    fs::path folder_;
};

TEST_F(OptionFile, TipsOnAndOffWriteOneLineEach) {
    put("Onstart = No\r\nsomething else\r\n");
    EXPECT_TRUE(WriteStartupOption(folder_, true).empty());
    EXPECT_EQ(bytes(), "Onstart = Yes\r\n");
    EXPECT_TRUE(ReadStartupOption(folder_));

    EXPECT_TRUE(WriteStartupOption(folder_, true).empty());
    EXPECT_EQ(bytes(), "Onstart = Yes\r\n");

    EXPECT_TRUE(WriteStartupOption(folder_, false).empty());
    EXPECT_EQ(bytes(), "Onstart = No\r\n");
    EXPECT_FALSE(ReadStartupOption(folder_));
}

TEST_F(OptionFile, ReadsOnlyTheFirstLineOfTheFile) {
    put("Onstart = Yes");
    EXPECT_TRUE(ReadStartupOption(folder_));
    put("Onstart = Yes\n");
    EXPECT_FALSE(ReadStartupOption(folder_));
    put("Onstart = Yes\rOnstart = No\r\n");
    EXPECT_TRUE(ReadStartupOption(folder_));
}

TEST_F(OptionFile, MissingOrEmptyFileIsOff) {
    EXPECT_FALSE(ReadStartupOption(folder_));
    EXPECT_FALSE(ReadStartupOption(folder_ / "no such folder"));
    put("");
    EXPECT_FALSE(ReadStartupOption(folder_));
}

TEST_F(OptionFile, FailingStepsAreSkipped) {
    // A folder that doesn't exist: deleting finds nothing, creating fails.
    EXPECT_EQ(WriteStartupOption(folder_ / "missing", true), std::vector<std::string>{"create"});
    EXPECT_FALSE(fs::exists(folder_ / "missing"));

    // A non-empty folder in the file's place can be neither deleted nor created.
    fs::create_directories(file() / "inside");
    EXPECT_EQ(WriteStartupOption(folder_, true), (std::vector<std::string>{"delete", "create"}));
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_FALSE(ReadStartupOption(folder_));
}

} // namespace
} // namespace corvala::shell
