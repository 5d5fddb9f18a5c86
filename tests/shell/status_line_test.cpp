// The status line under the window: latest problem for a few seconds, the
// state otherwise, every problem in a list opened by a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

#include "core/guard.h"
#include "support/form_fixture.h"
#include "widgets/status_line.h"

namespace corvala {
namespace {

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
