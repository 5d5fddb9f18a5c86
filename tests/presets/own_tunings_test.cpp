#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/error.h"
#include "engine/presets/own_tunings.h"

namespace corvala::presets {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/own_tunings.XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path); }
};

const OwnTuning kDropCSharp{"Drop C#", {"-1", "-1", "-1", "-1", "-1", "-3"}};
const OwnTuning kOdd{"Say \"hi\" \\ there", {" 1.5", "&H0C", "", "12abc", "-0", "7"}};

TEST(OwnTunings, TextReadsBackTheSameAndPassesOverBrokenLines) {
    const std::string text = writeOwnTunings({kDropCSharp, kOdd});
    EXPECT_EQ(readOwnTunings(text), (std::vector<OwnTuning>{kDropCSharp, kOdd}));

    const std::string broken =
        "\"Five\" = \"1\" \"2\" \"3\" \"4\" \"5\"\n"
        "\"Seven\" = \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\"\n"
        "\"No equals\" \"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n"
        "Bare = \"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n"
        "\"   \" = \"1\" \"2\" \"3\" \"4\" \"5\" \"6\"\n"
        "\"D-Down: e b g D A D\" = \"0\" \"0\" \"0\" \"0\" \"0\" \"-2\"\r\n" +
        writeOwnTunings({kDropCSharp});
    EXPECT_EQ(readOwnTunings(broken), std::vector<OwnTuning>{kDropCSharp});
}

TEST(OwnTunings, NamesThatCannotBeUsed) {
    EXPECT_FALSE(ownTuningNameProblem("Drop C#"));
    for (const char* bad : {"", "  ", "tab\there", "D-Down: e b g D A D"})
        EXPECT_TRUE(ownTuningNameProblem(bad)) << bad;
    EXPECT_TRUE(ownTuningNameProblem(std::string(61, 'x')));
    EXPECT_FALSE(ownTuningNameProblem(std::string(60, 'x')));
    // Measured in characters, not bytes.
    auto repeated = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    EXPECT_FALSE(ownTuningNameProblem(repeated("\xc3\xa9", 31)));
    EXPECT_FALSE(ownTuningNameProblem(repeated("\xe2\x99\xaf", 60)));
    EXPECT_TRUE(ownTuningNameProblem(repeated("\xc3\xa9", 61)));
}

// Offsets as a player may paste them, and a name past the byte count: kept in
// the file and read back the same by the next start, the file beginning with
// a byte-order mark or not.
TEST(OwnTunings, WhatIsSavedIsWhatTheNextStartReads) {
    TempFolder dir;
    const fs::path file = dir.path / "tunings.txt";
    const std::vector<OwnTuning> kept = {
        {"Tab", {"2\t", "\t-1", "1\n", "\r", "\x1b[2J", "\x7f"}},
        {std::string(40, 'x') + "\xc3\xa9\xc3\xa9", {"0", "0", "0", "0", "0", "-2"}}};
    {
        OwnTunings store(file);
        for (const OwnTuning& t : kept)
            store.save(t);
    }
    OwnTunings again(file);
    again.load();
    EXPECT_EQ(again.list(), kept);

    std::ofstream(file, std::ios::binary) << "\xef\xbb\xbf" << writeOwnTunings(kept);
    again.load();
    EXPECT_EQ(again.list(), kept);
}

// A FIFO in the file's place is refused without waiting for a writer; a huge
// (sparse) file is refused whole, without reading it.
TEST(OwnTunings, OnlyARegularFileOfBoundedSizeIsRead) {
    TempFolder dir;
    const fs::path file = dir.path / "tunings.txt";
    ::alarm(20); // a wait on the FIFO ends the test program
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    OwnTunings store(file);
    EXPECT_THROW(store.load(), Error);
    fs::remove(file);
    std::ofstream(file) << writeOwnTunings({kDropCSharp});
    fs::resize_file(file, 2ull << 30);
    try {
        store.load();
        ADD_FAILURE() << "a 2 GiB file was read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.list().empty());
    ::alarm(0);
}

// What an interrupted save left beside the tunings is removed at start and at
// each save; only names of that exact pattern.
TEST(OwnTunings, LoadAndSaveRemoveWhatAnInterruptedSaveLeft) {
    TempFolder dir;
    const fs::path file = dir.path / "tunings.txt";
    const char* const mine[] = {".corvala-123.tmp", ".corvala-9.tmp"};
    const char* const others[] = {".corvala-notmine.tmp", ".corvala-.tmp", "keep.tmp",
                                  "x.corvala-1.tmp"};
    auto leave = [&] {
        for (const char* n : mine)
            std::ofstream(dir.path / n) << "half";
    };
    auto left = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const char* n : others)
        std::ofstream(dir.path / n) << "theirs";
    std::vector<std::string> expected(std::begin(others), std::end(others));
    std::sort(expected.begin(), expected.end());

    leave();
    OwnTunings store(file);
    store.load();
    EXPECT_EQ(left(), expected);
    leave();
    store.save(kDropCSharp);
    expected.push_back("tunings.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left(), expected);
}

TEST(OwnTunings, KeptAcrossARestartReplacedByNameAndRemoved) {
    TempFolder dir;
    const fs::path file = dir.path / "Corvala" / "tunings.txt"; // folder made on first save
    {
        OwnTunings store(file);
        store.load();
        EXPECT_TRUE(store.list().empty());
        store.save(kDropCSharp);
        store.save(kOdd);
        OwnTuning changed = kDropCSharp;
        changed.offsets[5] = "-4";
        store.save(changed);
    }
    OwnTunings again(file);
    again.load();
    ASSERT_EQ(again.list().size(), 2u);
    EXPECT_EQ(again.list()[0].offsets[5], "-4");
    EXPECT_EQ(again.list()[1], kOdd);

    again.remove(kOdd.name);
    OwnTunings third(file);
    third.load();
    ASSERT_EQ(third.list().size(), 1u);
    EXPECT_EQ(third.list()[0].name, "Drop C#");
}

TEST(OwnTunings, AFailedSaveThrowsAndKeepsTheList) {
    TempFolder dir;
    // A regular file where the folder should be: nothing can be written below it.
    std::ofstream(dir.path / "Corvala") << "not a folder";
    OwnTunings store(dir.path / "Corvala" / "tunings.txt");
    store.load(); // nothing kept there yet
    EXPECT_THROW(store.save(kDropCSharp), Error);
    EXPECT_TRUE(store.list().empty());
    EXPECT_THROW(store.save(OwnTuning{"  ", {}}), Error);
}

TEST(OwnTunings, ThePerUserPlaceFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(ownTuningsPath(), fs::path("/somewhere/config/Corvala/tunings.txt"));
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(ownTuningsPath(), fs::path("/home/player/.config/Corvala/tunings.txt"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace corvala::presets
