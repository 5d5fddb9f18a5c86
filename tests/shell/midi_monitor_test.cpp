// The MIDI monitor window: in and out side by side, newest first, bounded
// under a flood, frozen by Pause, emptied by Clear, asleep while nothing
// comes.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "app/shell/midi_monitor.h"
#include "support/form_fixture.h"
#include "support/timer_count.h"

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

// Every column shows its whole text, at the window's first width and wider,
// with no sideways scrolling.
TEST_F(MidiMonitorTest, TheColumnsFitTheirTextAndTheWidth) {
    const midi::Message kinds[] = {midi::Message::noteOn(15, 1, 127),
                                   midi::Message::controlChange(15, 127, 127),
                                   midi::Message::programChange(15, 127),
                                   midi::Message{0xDF, 127, 0},
                                   midi::Message{0xEF, 127, 127},
                                   midi::Message{0xAF, 61, 127},
                                   midi::Message{midi::kActiveSensing, 0, 0}};
    for (const auto& m : kinds) {
        monitor_->addIn(59'999'999, m);
        monitor_->addOut(59'999'999, m);
    }
    QTRY_COMPARE(monitor_->outSide().rowCount(), 7);
    for (int width : {0, 900}) {
        if (width) monitor_->resize(width, monitor_->height());
        QApplication::processEvents();
        for (const char* name : {"MonitorIn", "MonitorOut"}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(monitor_->width()));
            auto* v = monitor_->findChild<QTableView*>(QString::fromLatin1(name));
            EXPECT_EQ(v->horizontalScrollBar()->maximum(), 0);
            for (int c = 0; c < v->model()->columnCount(); ++c)
                for (int r = 0; r < v->model()->rowCount(); ++r) {
                    const QString text = v->model()->index(r, c).data().toString();
                    EXPECT_LE(v->fontMetrics().horizontalAdvance(text) + 6, v->columnWidth(c))
                        << text.toStdString();
                }
        }
    }
}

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

// Open, the monitor repaints once for what comes and then sleeps: no timer
// fires while nothing comes.
TEST_F(MidiMonitorTest, AnOpenMonitorSleepsUntilAMessageComes) {
    QTest::qWait(4 * MidiMonitor::kRefreshMs); // the repaint after the show
    for (int round = 0; round < 2; ++round) {
        {
            corvala::testing::TimerCount timers;
            QTest::qWait(20 * MidiMonitor::kRefreshMs);
            EXPECT_EQ(timers.count, 0) << "the open monitor repainted with nothing new";
        }
        monitor_->addOut(round, midi::Message::noteOn(0, 40, 100));
        QTRY_COMPARE(monitor_->outSide().rowCount(), round + 1);
    }
}

} // namespace
} // namespace corvala::shell
