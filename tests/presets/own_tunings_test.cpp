#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
