// The status line under the window: latest problem for a few seconds, the
// state otherwise, every problem in a list opened by a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "core/guard.h"
#include "support/form_fixture.h"
#include "widgets/status_line.h"

namespace corvala {
namespace {

// A click as the window system delivers it: to an open popup first, which
// closes when the click is outside it.
void clickOnScreen(QWidget* w) {
    QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, {},
                      w->mapTo(w->window(), w->rect().center()));
}

class StatusLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::app();
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 60);
        line_ = new StatusLine(window_.get());
        line_->setGeometry(0, 30, 400, StatusLine::kHeight);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    std::unique_ptr<QWidget> window_;
    StatusLine* line_ = nullptr;
};

TEST_F(StatusLineTest, AProblemShowsThenTheStateComesBack) {
    line_->setState(QStringLiteral("In: Guitar · Out: Built-in synthesizer"));
    EXPECT_EQ(line_->text(), QStringLiteral("In: Guitar · Out: Built-in synthesizer"));
    line_->showProblem(QStringLiteral("MIDI In: \"Guitar\" is not available"));
    EXPECT_EQ(line_->text(), QStringLiteral("MIDI In: \"Guitar\" is not available"));
    // A state change while the problem is fresh does not hide the problem.
    line_->setState(QStringLiteral("In: none · Out: Built-in synthesizer"));
    EXPECT_TRUE(line_->showingProblem());
    EXPECT_EQ(line_->text(), QStringLiteral("MIDI In: \"Guitar\" is not available"));
    QTRY_COMPARE_WITH_TIMEOUT(line_->text(), QStringLiteral("In: none · Out: Built-in synthesizer"),
                              StatusLine::kShowMs + 2000);
}

TEST_F(StatusLineTest, AClickListsEveryProblemNewestFirstAndASecondClickClosesIt) {
    QTest::mouseClick(line_, Qt::LeftButton);
    ASSERT_TRUE(line_->historyList()->isVisible());
    EXPECT_EQ(line_->historyList()->count(), 1);
    EXPECT_EQ(line_->historyList()->item(0)->text(), QStringLiteral("No problems so far."));
    QTest::mouseClick(line_, Qt::LeftButton);
    EXPECT_FALSE(line_->historyList()->isVisible());

    for (int i = 1; i <= StatusLine::kHistory + 5; ++i)
        line_->showProblem(QStringLiteral("problem %1").arg(i));
    QTest::mouseClick(line_, Qt::LeftButton);
    QListWidget* list = line_->historyList();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), StatusLine::kHistory);
    EXPECT_TRUE(
        list->item(0)->text().endsWith(QStringLiteral("problem %1").arg(StatusLine::kHistory + 5)));
    EXPECT_TRUE(list->item(StatusLine::kHistory - 1)->text().endsWith(QStringLiteral("problem 6")));
}

// The history is a popup that never holds the window: Escape closes it, a
// click outside closes it and the window answers the next, and a second
// click on the line closes it.
TEST_F(StatusLineTest, TheHistoryClosesOnEscapeAndOnAClickElsewhere) {
    window_->resize(400, 120);
    auto* button = new QPushButton(QStringLiteral("elsewhere"), window_.get());
    button->setGeometry(0, 80, 100, 25);
    button->show();
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    QListWidget* list = line_->historyList();

    clickOnScreen(line_);
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    clickOnScreen(line_);
    ASSERT_TRUE(list->isVisible());
    clickOnScreen(button);
    EXPECT_FALSE(list->isVisible());
    // The window answers: the next click reaches the button.
    const int before = clicked;
    clickOnScreen(button);
    EXPECT_EQ(clicked, before + 1);

    // A second click on the line closes it, and it stays closed.
    clickOnScreen(line_);
    ASSERT_TRUE(list->isVisible());
    clickOnScreen(line_);
    EXPECT_FALSE(list->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
}

// A line longer than the window is shortened to fit; the history keeps it whole.
TEST_F(StatusLineTest, ALongProblemIsShortenedInTheLineAndWholeInTheHistory) {
    const QString longText =
        QStringLiteral("built-in synthesizer: ") + QString(60, QLatin1Char('x')) + " the end";
    line_->showProblem(longText);
    QApplication::processEvents();
    const QLabel* label = line_->findChild<QLabel*>(QStringLiteral("StatusText"));
    EXPECT_EQ(line_->text(), longText);
    EXPECT_NE(line_->shownText(), longText);
    EXPECT_TRUE(line_->shownText().startsWith(QStringLiteral("built-in synthesizer: ")));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(line_->shownText()),
              label->contentsRect().width());
    EXPECT_TRUE(line_->historyList()->item(0)->text().endsWith(longText));

    // A short one shows whole.
    line_->showProblem(QStringLiteral("short"));
    EXPECT_EQ(line_->shownText(), QStringLiteral("short"));
}

TEST_F(StatusLineTest, LogLinesReachTheListener) {
    std::vector<std::string> seen;
    {
        LogListener listener([&](const std::string& text) { seen.push_back(text); });
        logLine("the synthesizer is silent: no SoundFont found");
        guarded("opening the output", [] { throw std::runtime_error("device gone"); });
    }
    logLine("not heard");
    EXPECT_EQ(seen, (std::vector<std::string>{"the synthesizer is silent: no SoundFont found",
                                              "opening the output: device gone"}));
}

} // namespace
} // namespace corvala
