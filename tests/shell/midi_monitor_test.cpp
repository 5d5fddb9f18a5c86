// The MIDI monitor window: in and out side by side, newest first, bounded
// under a flood, frozen by Pause, emptied by Clear.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/shell/midi_monitor.h"
#include "support/form_fixture.h"

namespace corvala::shell {
namespace {

class MidiMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        corvala::testing::app();
        monitor_ = std::make_unique<MidiMonitor>();
        monitor_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor_.get()));
    }
    QString cell(const char* view, int row, int column) {
        auto* v = monitor_->findChild<QTableView*>(QString::fromLatin1(view));
        return v->model()->index(row, column).data().toString();
    }
    QPushButton* button(const char* name) {
        return monitor_->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    std::unique_ptr<MidiMonitor> monitor_;
};

TEST_F(MidiMonitorTest, ShowsEachSideNewestFirstInWords) {
    monitor_->addIn(61'250, midi::Message::noteOn(0, 40, 100));
    monitor_->addIn(61'300, midi::Message::noteOn(0, 40, 0));
    monitor_->addOut(61'250, midi::Message::noteOn(0, 42, 100));
    QTRY_COMPARE(monitor_->inSide().rowCount(), 2);
    QTRY_COMPARE(monitor_->outSide().rowCount(), 1);
    EXPECT_EQ(cell("MonitorIn", 0, 0), QStringLiteral("1:01.300"));
    EXPECT_EQ(cell("MonitorIn", 0, 2), QStringLiteral("Note off"));
    EXPECT_EQ(cell("MonitorIn", 1, 1), QStringLiteral("1"));
    EXPECT_EQ(cell("MonitorIn", 1, 2), QStringLiteral("Note on"));
    EXPECT_EQ(cell("MonitorIn", 1, 3), QStringLiteral("E2"));
    EXPECT_EQ(cell("MonitorIn", 1, 4), QStringLiteral("100"));
    EXPECT_EQ(cell("MonitorOut", 0, 3), QStringLiteral("F#2"));
}

TEST_F(MidiMonitorTest, AFloodKeepsOnlyTheLatestLines) {
    for (int i = 0; i < 100'000; ++i)
        monitor_->addIn(i, midi::Message::controlChange(0, 7, i % 128));
    QTRY_COMPARE(monitor_->inSide().rowCount(), MonitorSide::kMaxLines);
    EXPECT_EQ(cell("MonitorIn", 0, 0), QStringLiteral("1:39.999"));
    EXPECT_EQ(cell("MonitorIn", 0, 4), QStringLiteral("7 = %1").arg(99'999 % 128));
}

TEST_F(MidiMonitorTest, PauseFreezesTheListsAndClearEmptiesThem) {
    monitor_->addIn(1, midi::Message::noteOn(0, 40, 100));
    QTRY_COMPARE(monitor_->inSide().rowCount(), 1);

    QTest::mouseClick(button("MonitorPause"), Qt::LeftButton);
    EXPECT_TRUE(monitor_->paused());
    monitor_->addIn(2, midi::Message::noteOn(1, 45, 100));
    QTest::qWait(4 * MidiMonitor::kRefreshMs);
    EXPECT_EQ(monitor_->inSide().rowCount(), 1);

    QTest::mouseClick(button("MonitorPause"), Qt::LeftButton);
    QTRY_COMPARE(monitor_->inSide().rowCount(), 2);

    QTest::mouseClick(button("MonitorClear"), Qt::LeftButton);
    EXPECT_EQ(monitor_->inSide().rowCount(), 0);
    EXPECT_EQ(monitor_->outSide().rowCount(), 0);
}

} // namespace
} // namespace corvala::shell
