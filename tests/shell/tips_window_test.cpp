// The tip window: its layout and look, reading tips, NextOffset in the
// settings store, and what happens when the files fail.
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <sys/stat.h>
#include <unistd.h>

#include "app/shell/tips_window.h"
#include "shell/tips_fixture.h"
#include "widgets/twips.h"

namespace corvala::shell {
namespace {

// open builds the window and runs startUp, which takes the first tip. window_ is a QPointer, so a
// window deleted elsewhere leaves it null.
class TipsWindowTest : public TipFolder {
  protected:
    // A loaded window, as the host creates it.
    TipsWindow* open() {
        window_ = new TipsWindow(places());
        window_->startUp();
        return window_;
    }
    // After Close has deleted the window, data() is null and the delete does nothing.
    void TearDown() override { delete window_.data(); }

    QLabel* label(const char* name) const { return window_->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return window_->findChild<QPushButton*>(name); }
    QString tip() const { return label("lblTip")->text(); }

    QPointer<TipsWindow> window_;
};

// Without a tips file the tip label stays empty.
TEST_F(TipsWindowTest, LaysOutItsControls) {
    // The window is top-level, fixed at 387 by 177, with a 32-pixel icon. Each control's place,
    // bold font and text are checked, and the labels fill no background so the picture shows
    // through.
    open();
    EXPECT_EQ(window_->objectName(), "Tips");
    EXPECT_EQ(window_->windowTitle(), "Tip of the Day");
    EXPECT_TRUE(window_->isWindow());
    EXPECT_EQ(window_->parentWidget(), nullptr);
    EXPECT_EQ(window_->minimumSize(), QSize(387, 177));
    EXPECT_EQ(window_->maximumSize(), QSize(387, 177));
    EXPECT_TRUE(window_->windowIcon().availableSizes().contains(QSize(32, 32)));

    struct Control {
        const char* name;
        QString text;
        QRect place;
        const char* family;
        double points;
    };
    const Control controls[] = {
        {"cmdClose", "Close", {254, 152, 65, 17}, "Liberation Sans", 8.25},
        {"cmdNextTip", "Next Tip", {54, 152, 81, 17}, "Liberation Sans", 8.25},
        {"Label1", "Did you know that...", {32, 8, 201, 25}, "Liberation Serif", 14.25},
        {"lblTip", "", {8, 32, 371, 113}, "Liberation Serif", 12},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = window_->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.place);
        EXPECT_EQ(widget->font().family(), c.family);
        // Point sizes such as 8.25 and 14.25 are fractional, so they are compared as doubles.
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), c.points);
        EXPECT_TRUE(widget->font().bold());
        if (auto* b = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(b->text(), c.text);
        }
        if (auto* l = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(l->text(), c.text);
            EXPECT_FALSE(l->autoFillBackground());
        }
    }
    EXPECT_TRUE(label("lblTip")->wordWrap());
}

// The wood picture fills the window from its top-left corner, unscaled, shows
// through both labels and lies on the buttons' faces.
TEST_F(TipsWindowTest, PaintsTheWoodPicture) {
    // wood.png is 701 by 505, larger than the window, so unscaled drawing from the top-left corner
    // makes each sampled window pixel equal the picture's pixel at the same point. (230, 30) lies
    // in Label1 and (370, 140) in lblTip.
    open();
    const QImage wood(QStringLiteral(":/pictures/wood.png"));
    ASSERT_EQ(wood.size(), QSize(701, 505));
    const QImage shot = window_->grab().toImage();
    const QPoint windowPoints[] = {{1, 1}, {380, 5}, {200, 170}, {370, 140}, {230, 30}};
    for (const QPoint& p : windowPoints) {
        SCOPED_TRACE(::testing::PrintToString(std::pair(p.x(), p.y())));
        EXPECT_EQ(shot.pixel(p), wood.pixel(p));
    }
    for (const char* name : {"cmdClose", "cmdNextTip"}) {
        SCOPED_TRACE(name);
        // The face pixel at (4, 3) must match the picture's (4, 3), so each button paints the
        // picture from its own corner, not from its place in the window.
        const QImage face = button(name)->grab().toImage();
        EXPECT_EQ(face.pixel(4, 3), wood.pixel(4, 3));
    }
}

TEST_F(TipsWindowTest, CloseHasTheFocusThenNextTip) {
    open();
    window_->show();
    window_->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(window_->focusWidget(), button("cmdClose"));
    // The key event goes straight to the focused widget, so the Tab must move focus from Close to
    // Next Tip by the window's tab order.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(window_->focusWidget(), &tab);
    EXPECT_EQ(window_->focusWidget(), button("cmdNextTip"));
}

TEST_F(TipsWindowTest, CentresOnTheScreen) {
    open();
    // Centring is measured with the frame against the screen's available area. CentredStart rounds
    // toward zero: (1024 - 387) / 2 = 318.5 gives 318, and (1023 - 386) / 2 also gives 318. A
    // window wider than the screen, (300 - 387) / 2 = -43.5, gives -43.
    const QRect screen = window_->screen()->availableGeometry();
    const QRect outer = window_->frameGeometry();
    EXPECT_EQ(outer.left() - screen.left(), (screen.width() - outer.width()) / 2);
    EXPECT_EQ(outer.top() - screen.top(), (screen.height() - outer.height()) / 2);
    EXPECT_EQ(CentredStart(1024, 387), 318);
    EXPECT_EQ(CentredStart(1023, 386), 318);
    EXPECT_EQ(CentredStart(300, 387), -43);
}

TEST_F(TipsWindowTest, ShowsTipsInTurnAndStoresTheNextOffset) {
    // Each tip shown stores where the next one begins: 4 after "A\r\n" and 7 after "B\r\n". 7 is
    // one past the end, so the next click wraps to A.
    writeTips("A\r\nB\r\n");
    open();
    EXPECT_EQ(tip(), "A");
    EXPECT_EQ(storedOffset(), "4");
    button("cmdNextTip")->click();
    EXPECT_EQ(tip(), "B");
    EXPECT_EQ(storedOffset(), "7");
    button("cmdNextTip")->click();
    EXPECT_EQ(tip(), "A");
    EXPECT_EQ(storedOffset(), "4");
}

TEST_F(TipsWindowTest, StartsFromTheStoredOffset) {
    // The first line is 13 bytes plus CR LF, so Two starts at 16 and stores 21 after its 5 bytes.
    // The byte 0xE9 reads as U+00E9. The stored values 1, 14 (the CR), banana, -4 and 99999 all
    // show the first tip and store 16.
    const QByteArray bytes = "Caf\xe9 <b>1</b>\r\nTwo\r\n";
    writeTips(bytes);
    storeOffset("16");
    EXPECT_EQ(TakeNextTip(places()), "Two");
    EXPECT_EQ(storedOffset(), "21");
    for (const char* stored : {"1", "14", "banana", "-4", "99999"}) {
        SCOPED_TRACE(stored);
        storeOffset(stored);
        open();
        EXPECT_EQ(tip(), QString::fromUtf8("Caf\u00e9 <b>1</b>"));
        EXPECT_EQ(storedOffset(), "16");
        // Each round deletes the window, so the next open makes a fresh one from the new stored
        // offset.
        delete window_.data();
    }
}

TEST_F(TipsWindowTest, UnreadableTipsFileGivesTheEmptyTip) {
    // With no tips file the tip is empty, the stored offset drops to 1, and the captured stderr
    // names tips.txt. After tips.txt is turned into a folder, Next Tip still shows an empty tip.
    storeOffset("4");
    ::testing::internal::CaptureStderr();
    open();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tip(), "");
    EXPECT_EQ(storedOffset(), "1");
    EXPECT_NE(log.find("tips.txt"), std::string::npos) << log;

    ASSERT_TRUE(QDir(dir_.path()).mkdir("tips.txt"));
    button("cmdNextTip")->click();
    EXPECT_EQ(tip(), "");
}

TEST_F(TipsWindowTest, UnwritableStoreStillShowsTheTip) {
    writeTips("A\r\nB\r\n");
    writeFile("plain", "not a folder");
    // The settings file would sit under a plain file, so it cannot be written; the tip still shows
    // and the log says the position is not kept.
    const TipPlaces places{dir_.path(), path("plain") + "/settings.ini"};
    ::testing::internal::CaptureStderr();
    window_ = new TipsWindow(places);
    window_->startUp();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(tip(), "A");
    EXPECT_NE(log.find("the tip position not kept"), std::string::npos) << log;
}

// The tip position file as a FIFO or as a huge sparse file: the tip shows at
// once, from the first, and the line says the position is not kept; the file
// is left as it was.
TEST_F(TipsWindowTest, ATipPositionFileThatIsNoPlainFileIsPassedOver) {
    writeTips("A\r\nB\r\n");
    const QString settings = path("settings.ini");
    const QByteArray name = QFile::encodeName(settings);
    ::alarm(20); // a wait in open() ends the test program
    for (const bool fifo : {true, false}) {
        QFile::remove(settings);
        if (fifo) {
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        } else {
            writeFile("settings.ini", "[Parameters]\nNextOffset=4\n");
            // 2LL << 30 is 2^31 bytes, 2 GiB; truncate extends the file without writing its data.
            ASSERT_EQ(::truncate(name.constData(), 2LL << 30), 0);
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(TakeNextTip({dir_.path(), settings}), "A") << fifo;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(fifo ? "not a regular file" : "larger than"), std::string::npos) << log;
        EXPECT_NE(log.find("the tip position not read or kept"), std::string::npos) << log;
        // The size is unchanged afterwards, 0 for the FIFO, so no new offset was written there.
        EXPECT_EQ(QFileInfo(settings).size(), fifo ? 0 : 2LL << 30);
    }
    ::alarm(0);
}

TEST_F(TipsWindowTest, CloseDestroysTheWindow) {
    // Close deletes the window by deferred deletion; flushing those events lets the QPointer turn
    // null.
    open()->show();
    button("cmdClose")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_.isNull());
}

// Production keeps NextOffset in the per-user store of "Corvala" /
// "TipOfTheDay" (redirected to a test location here).
TEST_F(TipsWindowTest, UsesThePerUserStoreByDefault) {
    writeTips("A\r\nB\r\n");
    QSettings user(QStringLiteral("Corvala"), QStringLiteral("TipOfTheDay"));
    // The fileName check confirms that test mode, set in the fixture, has moved the store before
    // anything is removed. An empty settings path makes TakeNextTip use this store, which holds 7
    // after A and B.
    ASSERT_TRUE(user.fileName().contains(QStringLiteral("qttest")))
        << user.fileName().toStdString();
    user.remove(QStringLiteral("Parameters"));
    user.sync();
    const TipPlaces places{dir_.path(), {}};
    EXPECT_EQ(TakeNextTip(places), "A");
    EXPECT_EQ(TakeNextTip(places), "B");
    // sync rereads the file that TakeNextTip wrote through its own QSettings.
    user.sync();
    EXPECT_EQ(user.value(QStringLiteral("Parameters/NextOffset")).toString(), "7");
    user.remove(QStringLiteral("Parameters"));
}

} // namespace
} // namespace corvala::shell
