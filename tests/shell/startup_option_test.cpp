// The start-up option file: its first-line rule and Tips-On/Tips-Off writing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <chrono>
#include <future>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "engine/shell/startup_option.h"
#include "engine/shell/tip_reading.h"
#include "support/small_mount.h"

namespace corvala::shell {
namespace {

namespace fs = std::filesystem;

// StartupOptionOn judges the file's bytes by its first line alone, which by these cases runs up to
// the first carriage return or to the end of the bytes. For example, "Onstart = Yes\nOnstart =
// Yes\r\n" is off because its first line is read as "Onstart = Yes\nOnstart = Yes", which is not
// the exact text.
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
        // Prints the case's bytes with their escapes, so a failure shows which input it was.
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(StartupOptionOn(bytes), on);
    }
}

// Gives each test its own fresh temporary folder, with corvala.ini as the option file inside it,
// and deletes the folder with everything in it afterwards.
class OptionFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvala-option-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the string's own buffer, so afterwards pattern names
        // the folder it created; if it fails, the test stops before any file is touched.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // remove_all also takes away the FIFOs, sparse files and subfolders that some tests leave
    // behind.
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file() const { return folder_ / "corvala.ini"; }
    std::string bytes() const {
        std::ifstream in(file(), std::ios::binary);
        // Binary mode keeps CR LF unchanged, so comparisons are byte for byte.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The temporary stream is flushed and closed at the end of this statement, before any later
    // read of the file.
    void put(const std::string& bytes) const { std::ofstream(file(), std::ios::binary) << bytes; }

    fs::path folder_;
};

// WriteStartupOption returns the names of the steps that failed, so an empty result means success;
// each write leaves exactly one line and drops the old file's other lines.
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
    // A lone CR ends the first line, so the "Onstart = No" after it is never looked at.
    EXPECT_TRUE(ReadStartupOption(folder_));
}

TEST_F(OptionFile, MissingOrEmptyFileIsOff) {
    EXPECT_FALSE(ReadStartupOption(folder_));
    // A folder that does not exist reads as off, the same as a missing file.
    EXPECT_FALSE(ReadStartupOption(folder_ / "no such folder"));
    put("");
    EXPECT_FALSE(ReadStartupOption(folder_));
}

TEST_F(OptionFile, FailingStepsAreSkipped) {
    // A folder that doesn't exist: deleting finds nothing, creating fails.
    EXPECT_EQ(WriteStartupOption(folder_ / "missing", true), std::vector<std::string>{"create"});
    // The failed create step does not make the missing folder either.
    EXPECT_FALSE(fs::exists(folder_ / "missing"));

    // A non-empty folder in the file's place can be neither deleted nor created.
    fs::create_directories(file() / "inside");
    // Failed steps are listed in the order they were tried: "delete" first, then "create".
    EXPECT_EQ(WriteStartupOption(folder_, true), (std::vector<std::string>{"delete", "create"}));
    EXPECT_TRUE(fs::is_directory(file()));
    // Reading a directory where the option file should be gives off.
    EXPECT_FALSE(ReadStartupOption(folder_));
}

// Runs f on a thread of its own and fails when it does not finish in time,
// so a read that blocks fails the test instead of hanging it.
template <class F> auto withinSeconds(int seconds, F f) {
    // std::launch::async forces a new thread; the future from std::async waits for that thread
    // when it is destroyed.
    auto result = std::async(std::launch::async, f);
    if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "still reading after " << seconds << " s";
        // Returning here would let the future's destructor wait on the blocked read; _Exit ends
        // the process at once, without running destructors.
        std::_Exit(1); // the blocked thread would keep the program from ending
    }
    return result.get();
}

TEST_F(OptionFile, AFifoOrAHugeFileNeitherBlocksNorFloods) {
    // Opening a FIFO for reading waits for a writer, and none ever comes, so the read must end
    // some other way and report off within five seconds.
    ASSERT_EQ(0, ::mkfifo(file().c_str(), 0600));
    EXPECT_FALSE(withinSeconds(5, [&] { return ReadStartupOption(folder_); }));
    fs::remove(file());

    // 3 GB, sparse: reading it whole would take seconds and gigabytes.
    put("Onstart = Yes\r\n");
    // 3ull << 30 is 3,221,225,472 bytes; the file grows by zero bytes after the 15 written ones,
    // and only its first line decides.
    fs::resize_file(file(), 3ull << 30);
    EXPECT_TRUE(withinSeconds(2, [&] { return ReadStartupOption(folder_); }));
}

TEST_F(OptionFile, TipsFromAFifoOrAHugeFileNeitherBlockNorFlood) {
    const fs::path tips = folder_ / "tips.txt";
    ASSERT_EQ(0, ::mkfifo(tips.c_str(), 0600));
    // Unlike the option read, reading a tip from a FIFO throws Error instead of returning.
    EXPECT_THROW(withinSeconds(5, [&] { return NextTipFromFile(tips, 1); }), Error);
    fs::remove(tips);

    std::ofstream(tips, std::ios::binary) << "first tip\r\n  second tip\r\n";
    fs::resize_file(tips, 3ull << 30);
    withinSeconds(2, [&] {
        // The first line fills bytes 0 to 10, so offset 12 lands among the second line's leading
        // spaces, and those spaces are left out of the returned text.
        const TipRead second = NextTipFromFile(tips, 12);
        EXPECT_EQ("second tip", second.text);
        EXPECT_EQ(26, second.nextOffset);
        // Zero bytes follow, with no line end within a tip's length: back to the first.
        const TipRead wrapped = NextTipFromFile(tips, 26);
        EXPECT_EQ("first tip", wrapped.text);
        // Wrapping back gives 12 as the next offset, the same offset that reached the second tip
        // above.
        EXPECT_EQ(12, wrapped.nextOffset);
        // (3ll << 30) + 5 lies 5 bytes past the end of the file, and the read still comes back to
        // the first tip.
        const TipRead past = NextTipFromFile(tips, (3ll << 30) + 5);
        EXPECT_EQ("first tip", past.text);
        return 0;
    });
}

// UserOptionFolder appends "Corvala" to an absolute first argument; a relative or null one falls
// back to the home folder's .config, and with neither argument the result is an empty path.
TEST(UserOptionFolderRule, XdgConfigHomeThenHome) {
    EXPECT_EQ(fs::path("/x/cfg/Corvala"), UserOptionFolder("/x/cfg", "/home/u"));
    EXPECT_EQ(fs::path("/home/u/.config/Corvala"), UserOptionFolder("relative", "/home/u"));
    EXPECT_EQ(fs::path("/home/u/.config/Corvala"), UserOptionFolder(nullptr, "/home/u"));
    EXPECT_EQ(fs::path(), UserOptionFolder(nullptr, nullptr));
}

// By these cases, only an absolute path whose last two parts are lib and corvala counts as
// installed, once ".." and a trailing slash are resolved.
TEST(InstalledProgramFolderRule, TheInstallationsFolderOnly) {
    const struct {
        const char* folder;
        bool installed;
    } cases[] = {
        {"/usr/lib/corvala", true},
        {"/opt/corvala/lib/corvala/", true},
        {"/usr/lib/../lib/corvala", true},
        {"/home/me/corvala/build/src", false},
        {"/usr/lib/corvala/bin", false},
        {"/usr/mylib/corvala", false},
        {"corvala", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstalledProgramFolder(c.folder), c.installed) << c.folder;
}

// Run as root an installed program's folder can be written; the option is
// still the user's, and a file left there by an older version is not read.
TEST_F(OptionFile, AnInstalledProgramKeepsTheOptionPerUserEvenWhereItCouldWrite) {
    // The program folder's path ends in usr/lib/corvala, so it is judged installed even though the
    // test's user can write to it.
    const fs::path program = folder_ / "usr" / "lib" / "corvala";
    const fs::path user = folder_ / "config" / "Corvala";
    fs::create_directories(program);
    std::ofstream(program / "corvala.ini", std::ios::binary) << "Onstart = Yes\r\n";
    const OptionFolders folders{program, user, InstalledProgramFolder(program)};
    ASSERT_TRUE(folders.installed);
    // For an installed program the file in the program folder is ignored, and the user folder has
    // no file yet.
    EXPECT_FALSE(ReadStartupOption(folders));

    // The user folder does not exist yet, but the write still succeeds and the file is read back
    // from it, so the folder must have been created.
    EXPECT_TRUE(WriteStartupOption(folders, true).empty());
    EXPECT_TRUE(ReadStartupOption(folders));
    EXPECT_TRUE(WriteStartupOption(folders, false).empty());
    EXPECT_FALSE(ReadStartupOption(folders));
    std::ifstream in(user / "corvala.ini", std::ios::binary);
    EXPECT_EQ("Onstart = No\r\n", std::string(std::istreambuf_iterator<char>(in), {}));
    std::ifstream left(program / "corvala.ini", std::ios::binary);
    EXPECT_EQ("Onstart = Yes\r\n", std::string(std::istreambuf_iterator<char>(left), {}))
        << "the program's folder is not written";

    // Without a user folder nothing is written anywhere.
    const OptionFolders homeless{program, {}, true};
    // Only "create" is reported, because deleting a file that is not there does not count as a
    // failed step.
    EXPECT_EQ(WriteStartupOption(homeless, true), std::vector<std::string>{"create"});
    EXPECT_FALSE(ReadStartupOption(homeless));
}

TEST_F(OptionFile, AnUnwritableProgramFolderKeepsTheOptionPerUser) {
    const fs::path program = folder_ / "program";
    const fs::path user = folder_ / "config" / "Corvala";
    // The mount is read-only; when mounting is not possible, mode 0555 stands in for it, which
    // does not work for root, so root skips the test.
    test_support::SmallMount readOnly(program, "ro,size=16k");
    if (!readOnly.mounted()) {
        if (::geteuid() == 0) GTEST_SKIP() << readOnly.skipReason();
        ::chmod(program.c_str(), 0555); // bits hold for everyone but root
    }
    // With only two members given, installed is false; because the program folder cannot be
    // written, the user folder is used for both reading and writing.
    const OptionFolders folders{program, user};
    EXPECT_FALSE(ReadStartupOption(folders));

    EXPECT_TRUE(WriteStartupOption(folders, true).empty());
    EXPECT_TRUE(ReadStartupOption(folders));
    std::ifstream in(user / "corvala.ini", std::ios::binary);
    EXPECT_EQ("Onstart = Yes\r\n", std::string(std::istreambuf_iterator<char>(in), {}));

    EXPECT_TRUE(WriteStartupOption(folders, false).empty());
    EXPECT_FALSE(ReadStartupOption(folders));
    // Gives the folder its write permission back before TearDown removes the tree.
    if (!readOnly.mounted()) ::chmod(program.c_str(), 0755);
}

TEST_F(OptionFile, AWritableProgramFolderIsUsedAsBefore) {
    const fs::path user = folder_ / "config" / "Corvala";
    fs::create_directories(user);
    std::ofstream(user / "corvala.ini", std::ios::binary) << "Onstart = Yes\r\n";
    const OptionFolders folders{folder_, user};
    // With a writable program folder, the program's own file decides, and it is missing here, so
    // the option reads as off even though the user's file says Yes.
    EXPECT_FALSE(ReadStartupOption(folders)) << "the user's file only stands in for the program's";
    EXPECT_TRUE(WriteStartupOption(folders, true).empty());
    // bytes() reads the program folder's corvala.ini, which shows the write went there and not to
    // the user folder.
    EXPECT_EQ(bytes(), "Onstart = Yes\r\n");
    EXPECT_TRUE(ReadStartupOption(folders));
}

} // namespace
} // namespace corvala::shell
