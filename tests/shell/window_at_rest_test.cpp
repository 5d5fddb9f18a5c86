// At rest the window does no periodic work: no timer fires while nothing
// plays, nothing changes and the monitor is closed; a note wakes it through
// the input's wake-up, and the meter's repaint ends its work again.
#include "support/form_fixture.h"

#include <QElapsedTimer>

#include "support/timer_count.h"

using corvala::testing::FormFixture;
using corvala::testing::TimerCount;

namespace {

void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

class WindowAtRest : public FormFixture {};

TEST_F(WindowAtRest, NoTimerFiresWhileNothingHappensAndANoteWakesTheWindow) {
    runFor(300); // start-up's own single-shot work ends
    {
        TimerCount timers;
        runFor(2500);
        EXPECT_EQ(timers.count, 0) << "the window did periodic work at rest";
    }
    play({{0x90, 64, 100}});
    EXPECT_EQ(form->pump().Message(), 0x90) << "the input's wake-up ran the pump";
    runFor(200); // the meter's one repaint
    TimerCount timers;
    runFor(1500);
    EXPECT_EQ(timers.count, 0) << "work went on after the note";
}

// A device that comes or goes is news from its backend, not a look on a
// timer: the list follows at once.
TEST_F(WindowAtRest, TheListsFollowADeviceAsItComesAndGoes) {
    auto* inputs = form->control<corvala::shell::DropDownList>("Combo2");
    const int before = inputs->count();
    memory->addInput("Second guitar");
    QElapsedTimer t;
    t.start();
    while (inputs->count() == before && t.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(inputs->count(), before + 1);
    EXPECT_LT(t.elapsed(), 200);
}

} // namespace
