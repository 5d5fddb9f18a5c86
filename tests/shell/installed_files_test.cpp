// What a user or a software centre reads about the program: --help and
// --version on a bare terminal, the AppStream file, the desktop entry and the
// manual page, each checked by the tool that reads it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "app/shell/command_line.h"

namespace corvala::shell {
namespace {

// Result of one shell command: everything it wrote to the pipe, and its status.
struct Output {
    std::string out;
    // Stays -1 when popen fails; otherwise it holds the wait status from pclose, which the tests
    // decode with WIFEXITED and WEXITSTATUS.
    int status = -1;
};

// Runs the command through the shell and collects its standard output until EOF, 4096 bytes per
// read. Only stdout is captured, so callers add "2>&1" when they need the error text too.
Output run(const std::string& command) {
    Output r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    // pclose waits for the shell to exit, so it must come after the pipe is drained.
    r.status = pclose(p);
    return r;
}

// Path of the built program, joined at compile time from the build directory's macro.
const std::string kProgram = CORVALA_BINARY_DIR "/src/corvala";

TEST(CommandLine, HelpAndVersionWorkWithoutADisplay) {
    // No display and no platform plugin chosen: the window must not be tried.
    const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
    const Output help = run(bare + kProgram + " --help 2>&1");
    EXPECT_EQ(help.status, 0) << help.out;
    // The whole output must equal usageText() byte for byte, so any extra line the program printed
    // would fail the test.
    EXPECT_EQ(help.out, usageText());
    EXPECT_NE(help.out.find("--version"), std::string::npos);

    const Output version = run(bare + kProgram + " --version 2>&1");
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_EQ(version.out, "corvala " CORVALA_VERSION "\n");
}

TEST(CommandLine, AWrongOptionIsRefusedWithOrWithoutADisplay) {
    // The first usage line with its newline kept: find gives the index of '\n', and +1 keeps it in
    // the substring.
    const std::string usageLine = usageText().substr(0, usageText().find('\n') + 1);
    // The same checks run once with every display variable removed and once with the offscreen
    // platform.
    for (const char* display : {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ",
                                "env QT_QPA_PLATFORM=offscreen "}) {
        const Output bogus = run(display + kProgram + " --bogus gig.corvala 2>&1");
        // WEXITSTATUS is only meaningful after a normal exit, so WIFEXITED is checked first.
        EXPECT_TRUE(WIFEXITED(bogus.status)) << display << bogus.out;
        EXPECT_EQ(WEXITSTATUS(bogus.status), 2) << display << bogus.out;
        EXPECT_EQ(bogus.out, "corvala: unknown option --bogus\n" + usageLine) << display;

        // -style is the last argument, so the program sees an option that expects a value but has
        // none.
        const Output noValue = run(display + kProgram + " -style 2>&1");
        EXPECT_EQ(WEXITSTATUS(noValue.status), 2) << display << noValue.out;
        EXPECT_EQ(noValue.out, "corvala: option -style needs a value\n" + usageLine) << display;
    }
    // Nothing goes to standard output, so a pipe's reader sees no help text.
    const Output quiet = run(kProgram + " -x 2>/dev/null");
    EXPECT_EQ(quiet.out, "");
}

TEST(CommandLine, OnlyItsOwnOptionsAreTaken) {
    using R = CommandLine::Request;
    // Each case pairs an argument list with the request and setup file that readCommandLine is
    // expected to return.
    const struct {
        std::vector<std::string> args;
        R expected;
        const char* setupFile;
    } cases[] = {
        {{"corvala"}, R::Run, ""},
        {{"corvala", "-platform", "offscreen"}, R::Run, ""},
        {{"corvala", "--platform", "offscreen", "gig.setup"}, R::Run, "gig.setup"},
        {{"corvala", "gig.setup", "-style", "Fusion"}, R::Run, "gig.setup"},
        {{"corvala", "-reverse", "gig.setup"}, R::Run, "gig.setup"},
        {{"corvala", "--help"}, R::Help, ""},
        {{"corvala", "-h"}, R::Help, ""},
        {{"corvala", "--version"}, R::Version, ""},
        {{"corvala", "--version", "--help"}, R::Help, ""},
        {{"corvala", "--", "--help"}, R::Run, "--help"},
        {{"corvala", "-", "-nograb"}, R::Run, "-"},
        {{"corvala", "--bogus"}, R::Wrong, ""},
        {{"corvala", "gig.setup", "-v"}, R::Wrong, "gig.setup"},
        {{"corvala", "--bogus", "--help"}, R::Wrong, ""},
        {{"corvala", "-platform"}, R::Wrong, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line = readCommandLine(c.args);
        // The last argument labels a failure, since the first is always the program name.
        EXPECT_EQ(line.request, c.expected) << c.args.back();
        EXPECT_EQ(line.setupFile, c.setupFile) << c.args.back();
    }
}

TEST(InstalledFiles, AppStreamDesktopEntryAndManualPageAreValid) {
    const std::string src = CORVALA_SOURCE_DIR;
    const Output appstream =
        run("appstreamcli validate --no-net " + src + "/assets/corvala.metainfo.xml 2>&1");
    EXPECT_EQ(appstream.status, 0) << appstream.out;

    const Output desktop = run("desktop-file-validate " + src + "/assets/corvala.desktop 2>&1");
    EXPECT_EQ(desktop.status, 0) << desktop.out;
    // The validator must print nothing at all, so even its hints fail the test.
    EXPECT_EQ(desktop.out, "");

    // man prints warnings about the page's markup on standard error.
    const Output page = run("MANWIDTH=80 man --warnings -E UTF-8 -l " + src +
                            "/docs/corvala.1 "
                            "2>&1 >/dev/null");
    EXPECT_EQ(page.out, "");
    // col -b removes the backspace overstrikes man uses for bold and underline, so the option can
    // be found as plain text.
    const Output text = run("MANWIDTH=80 man -E UTF-8 -l " + src + "/docs/corvala.1 | col -b");
    EXPECT_NE(text.out.find("--version"), std::string::npos) << text.out;
}

// The MIME database built from the package's type alone: setup files get a
// type of their own, and the desktop entry opens that type with a file.
TEST(InstalledFiles, SetupFilesHaveATypeTheDesktopEntryOpens) {
    const std::string src = CORVALA_SOURCE_DIR;
    // mkdtemp rewrites the X's in this array in place, so folder then names the created directory.
    char folder[] = "/tmp/corvala-mime-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string mime = std::string(folder) + "/mime";
    const Output made =
        run("mkdir -p " + mime + "/packages && cp " + src + "/assets/corvala-mime.xml " + mime +
            "/packages/ && XDG_DATA_DIRS=" + folder + " update-mime-database " + mime + " 2>&1");
    EXPECT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(made.out, "") << "the database's warnings";
    const Output globs = run("cat " + mime + "/globs2");
    const std::string type = "application/x-corvala-setup";
    // globs2 lines have the form weight:type:pattern, so the type must sit between colons just
    // before its pattern.
    EXPECT_NE(globs.out.find(":" + type + ":*.corvala\n"), std::string::npos) << globs.out;

    const Output entry = run("cat " + src + "/assets/corvala.desktop");
    EXPECT_NE(entry.out.find("\nMimeType=" + type + ";\n"), std::string::npos) << entry.out;
    EXPECT_NE(entry.out.find("\nExec=corvala %f\n"), std::string::npos) << entry.out;
    // Runs even after failed EXPECTs, because those do not stop the test.
    run(std::string("rm -rf ") + folder);
}

} // namespace
} // namespace corvala::shell
