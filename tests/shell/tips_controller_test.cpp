// The tip window's lifecycle under the Help menu and the start-up check.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/shell/tips_controller.h"
#include "shell/tips_fixture.h"
#include "support/small_mount.h"

namespace corvala::shell {
namespace {

// Three tips, A, B and C. The host starts with no window, and each test makes its own.
class TipsHostTest : public TipFolder {
  protected:
    void SetUp() override {
        TipFolder::SetUp();
        writeTips("A\r\nB\r\nC\r\n");
        host_ = std::make_unique<TipWindowHost>(places());
    }

    // Reads the current window's tip label; callers make sure a window exists.
    QString shownTip() const { return host_->window()->findChild<QLabel*>("lblTip")->text(); }
    bool visible() const { return host_->window() && host_->window()->isVisible(); }
    // The Close click leaves the window to deferred deletion; sending the posted DeferredDelete
    // events carries it out now, so window() reads null right after.
    void close() const {
        host_->window()->findChild<QPushButton*>("cmdClose")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Missing and unreadable files both read as empty.
    QByteArray optionFile() const {
        QFile file(path("corvala.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TipWindowHost> host_;
};

// The first showTips creates the window and takes A, storing 4, one past "A\r\n". Later showTips,
// hide and show calls reuse that window without a new read. Only after Close does show create a
// fresh window, which takes B and stores 7.
TEST_F(TipsHostTest, ShowReadsATipOnlyWhenItCreatesTheWindow) {
    EXPECT_EQ(host_->window(), nullptr);
    host_->showTips();
    ASSERT_TRUE(visible());
    EXPECT_EQ(shownTip(), "A");
    EXPECT_EQ(storedOffset(), "4");

    TipsWindow* first = host_->window();
    host_->showTips();
    EXPECT_EQ(host_->window(), first);
    EXPECT_EQ(shownTip(), "A");
    EXPECT_EQ(storedOffset(), "4");

    host_->hide();
    EXPECT_FALSE(visible());
    host_->show();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownTip(), "A");
    EXPECT_EQ(storedOffset(), "4");

    close();
    EXPECT_EQ(host_->window(), nullptr);
    host_->show();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownTip(), "B");
    EXPECT_EQ(storedOffset(), "7");
}

TEST_F(TipsHostTest, HideBeforeTheWindowExistsCreatesItHidden) {
    // hide with no window still creates one and takes a tip, storing 4; showTips then shows it
    // without another read.
    host_->hide();
    ASSERT_NE(host_->window(), nullptr);
    EXPECT_FALSE(visible());
    EXPECT_EQ(storedOffset(), "4");
    host_->showTips();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownTip(), "A");
    EXPECT_EQ(storedOffset(), "4");
}

TEST_F(TipsHostTest, TipsOnAndOffRewriteTheFileAndShowOrHide) {
    // Off writes the option and creates the window hidden. The exact file contents after the
    // second On show the file is rewritten, not appended to, and On shows the same window with no
    // new read.
    host_->turnTipsOff();
    EXPECT_EQ(optionFile(), "Onstart = No\r\n");
    EXPECT_FALSE(visible());
    EXPECT_EQ(storedOffset(), "4");

    host_->turnTipsOn();
    host_->turnTipsOn();
    EXPECT_EQ(optionFile(), "Onstart = Yes\r\n");
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownTip(), "A");

    host_->turnTipsOff();
    EXPECT_EQ(optionFile(), "Onstart = No\r\n");
    ASSERT_NE(host_->window(), nullptr);
    EXPECT_FALSE(visible());
    host_->showTips();
    EXPECT_EQ(shownTip(), "A");
    EXPECT_EQ(storedOffset(), "4");
}

TEST_F(TipsHostTest, TipsOnShowsTheWindowWhenTheFileCannotBeWritten) {
    // corvala.ini is made a folder holding another folder, so the option cannot be written; On
    // still shows the tip.
    ASSERT_TRUE(QDir(dir_.path()).mkpath("corvala.ini/inside"));
    host_->turnTipsOn();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownTip(), "A");
}

TEST_F(TipsHostTest, StartupCheckFollowsTheOptionFile) {
    // Only a file saying Onstart = Yes followed by CR LF or by nothing shows the tips at start.
    // No, an LF-only end, an empty file or no file leave the host with no window at all. A fresh
    // host is made for each case, so nothing carries over.
    const struct {
        const char* bytes; // nullptr: no file
        bool shown;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"Onstart = No\r\n", false},
        {"Onstart = Yes\n", false},
        {"Onstart = Yes\r\n", true},
        {"Onstart = Yes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(no file)");
        QFile::remove(path("corvala.ini"));
        if (c.bytes) writeFile("corvala.ini", c.bytes);
        host_ = std::make_unique<TipWindowHost>(places());
        host_->StartupTipCheck();
        EXPECT_EQ(visible(), c.shown);
        EXPECT_EQ(host_->window() != nullptr, c.shown);
    }
}

// Runs the event loop while the main window closes, as the program does;
// returns whether the program was still running a moment later, with the
// step `later` run at that moment.
bool RunsOnAfterMainWindowCloses(const std::function<void()>& later) {
    QWidget main;
    main.show();
    bool stillRunning = false;
    QObject timers; // its timers end with this run
    QTimer::singleShot(0, &timers, [&] { main.close(); });
    QTimer::singleShot(100, &timers, [&] {
        stillRunning = true;
        later();
    });
    QTimer::singleShot(5000, &timers, &QCoreApplication::quit);
    QApplication::exec();
    return stillRunning;
}

// The program ends with the main window while the tip window is only hidden,
// and the host deletes that window when it goes.
TEST_F(TipsHostTest, HiddenWindowDoesNotKeepTheProgramRunning) {
    // Off leaves a hidden window. The QPointer turns null when that window is deleted, which must
    // happen when the host is reset.
    host_->turnTipsOff();
    QPointer<TipsWindow> hidden = host_->window();
    EXPECT_FALSE(RunsOnAfterMainWindowCloses([] {}));
    host_.reset();
    EXPECT_TRUE(hidden.isNull());
}

// A visible tip window keeps the program running until it is closed.
TEST_F(TipsHostTest, VisibleWindowKeepsTheProgramRunning) {
    host_->showTips();
    // later closes the tip window so the loop can end; the host then has no window.
    EXPECT_TRUE(RunsOnAfterMainWindowCloses([this] { close(); }));
    EXPECT_EQ(host_->window(), nullptr);
}

// The installed program: corvala.ini in a folder its user cannot write.
// Tips-On and Tips-Off still take effect, through the per-user file.
TEST_F(TipsHostTest, TheInstalledProgramKeepsTheOptionPerUser) {
    const QString program = path("program");
    // A 64k mount gives a folder that can be made read-only; without the rights to mount, the test
    // is skipped.
    test_support::SmallMount mount(QFile::encodeName(program).toStdString(), "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << mount.skipReason();
    for (const auto& [name, bytes] :
         {std::pair{"tips.txt", "A\r\n"}, std::pair{"corvala.ini", "Onstart = No\r\n"}}) {
        QFile file(program + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ASSERT_TRUE(mount.makeReadOnly());
    // XDG_CONFIG_HOME is pointed at the test's config folder, where the per-user file is written,
    // and is restored at the end.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    const TipPlaces installed{program, places().settingsFile};
    // Each check builds a fresh host, so only the stored files carry the option. First the package
    // file's No rules, then the per-user file written by On and Off.
    const auto shownAtStart = [&] {
        TipWindowHost host(installed);
        host.StartupTipCheck();
        return host.window() && host.window()->isVisible();
    };

    EXPECT_FALSE(shownAtStart()) << "the package's file says No";
    TipWindowHost(installed).turnTipsOn();
    EXPECT_TRUE(shownAtStart());
    QFile user(path("config") + "/Corvala/corvala.ini");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "Onstart = Yes\r\n");
    TipWindowHost(installed).turnTipsOff();
    EXPECT_FALSE(shownAtStart());
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", savedConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

// Installed where its folder can be written (as root): Tips-On and Tips-Off
// write only the user's file, so removing the package leaves the folder empty.
TEST_F(TipsHostTest, AnInstalledProgramNeverWritesItsOwnFolder) {
    // The writable program folder holds only its tips file. After On and Off,
    // entryList(QDir::Files) must still list only tips.txt, so no option file landed there.
    const QString program = path("usr/lib/corvala");
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(path("tips.txt"), program + "/tips.txt"));
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    const TipPlaces installed{program, places().settingsFile};

    TipWindowHost(installed).turnTipsOn();
    QFile user(path("config") + "/Corvala/corvala.ini");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), "Onstart = Yes\r\n");
    TipWindowHost(installed).turnTipsOff();
    EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList{"tips.txt"});
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", savedConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace corvala::shell
