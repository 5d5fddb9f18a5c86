// Foot controls: the text form, what the input's thread takes out of the
// live stream, and the window with its Learn and Clear buttons over a real
// main window (in-memory devices), clicked with the mouse.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "engine/live/foot_controls.h"
#include "support/form_fixture.h"
#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"

using namespace corvala;
using corvala::live::FootAction;
using corvala::live::FootBinding;
namespace ct = corvala::testing;

namespace {

using Kind = FootBinding::Kind;

// The round trips cover no binding, a controller on any channel (-1) and notes at both ends of the
// channel and key ranges.
TEST(FootBindingText, ReadsBackWhatItWritesAndRefusesTheRest) {
    for (const FootBinding b : {FootBinding{}, FootBinding{Kind::Controller, -1, 64},
                                FootBinding{Kind::Note, 0, 0}, FootBinding{Kind::Note, 15, 127}})
        EXPECT_EQ(live::readFootBinding(live::footBindingText(b)), b) << live::footBindingText(b);
    // The text counts channels from 1, so channel index 1 reads as "channel 2".
    EXPECT_EQ(live::footBindingText({Kind::Note, 1, 60}), "note 60 channel 2");
    // Refused: empty text, a missing or negative number, channel 0, a misspelt word, a trailing
    // word and unknown kinds.
    for (const char* bad : {"", "controller", "controller -1", "note 60 channel 0",
                            "note 60 chan 2", "controller 64 channel 2 x", "none 1", "cc 64"})
        EXPECT_FALSE(live::readFootBinding(bad).has_value()) << bad;
}

TEST(FootControlCell, TakesBoundMessagesPressAndReleaseAndWhileLearningTheNextPress) {
    live::FootControlCell cell;
    live::FootBindings b{};
    // Slot 1 takes controller 64 on any channel; slot 3 takes note 30 on channel index 2.
    b[1] = {Kind::Controller, -1, 64};
    b[3] = {Kind::Note, 2, 30};
    cell.publish(b);
    // take gives the slot of a bound message, or kFootNotBound otherwise. Controller 64 matches on
    // any channel and at any value, and the note's press, its note-off and a zero-velocity note-on
    // all match slot 3.
    const struct {
        midi::Message m;
        int taken;
    } cases[] = {
        {midi::Message::controlChange(0, 64, 127), 1},
        {midi::Message::controlChange(9, 64, 0), 1},
        {midi::Message::controlChange(0, 65, 127), live::kFootNotBound},
        {midi::Message::noteOn(2, 30, 90), 3},
        {midi::Message::noteOff(2, 30), 3},
        {midi::Message::noteOn(2, 30, 0), 3},
        {midi::Message::noteOn(3, 30, 90), live::kFootNotBound}, // another channel
        {midi::Message::noteOn(2, 31, 90), live::kFootNotBound},
        {midi::Message::programChange(2, 30), live::kFootNotBound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell.take(c.m), c.taken) << c.m.status << " " << c.m.data1;

    // While learning, a controller or a note-on with a velocity above 0 is learnt, and learning
    // stays on for the next one. A bound message still goes to its slot.
    cell.setLearning(true);
    EXPECT_EQ(cell.take(midi::Message::controlChange(4, 80, 127)), live::kFootLearnt);
    EXPECT_EQ(cell.take(midi::Message::noteOn(4, 80, 1)), live::kFootLearnt);
    EXPECT_EQ(cell.take(midi::Message::controlChange(0, 64, 127)), 1); // bound stays bound
    // A release or a program change is nothing to learn: it goes on as ever.
    EXPECT_EQ(cell.take(midi::Message::noteOff(4, 80)), live::kFootNotBound);
    EXPECT_EQ(cell.take(midi::Message::programChange(4, 1)), live::kFootNotBound);
}

// The per-user store lives in a scratch folder, empty at each start.
class FootWindow : public ct::FormFixture {
  protected:
    void SetUp() override {
        // The config folder and the cleared stores are set up before FormFixture::SetUp builds the
        // window, so the window starts with no bindings and no setups.
        qputenv("XDG_CONFIG_HOME", config().path().toUtf8());
        QSettings(QStringLiteral("Corvala"), QStringLiteral("foot-controls")).clear();
        QSettings(QStringLiteral("Corvala"), QStringLiteral("setups")).clear();
        ct::FormFixture::SetUp();
        ct::showActive(form.get());
    }
    static QTemporaryDir& config() {
        // One scratch folder serves the whole test run and is made on first use; SetUp empties its
        // stores each time.
        static QTemporaryDir dir;
        return dir;
    }
    // The new window reads the bindings back from the store, not from the old window.
    void restart() {
        form.reset();
        form = std::make_unique<shell::Form1>(
            *catalog, shell::TipPlaces{programFolder->path(), programFolder->filePath("tips.ini")});
        form->startUp();
        ct::showActive(form.get());
    }
    QWidget* footWindow() {
        // An open window is reused; otherwise it is opened from the File menu.
        if (auto* w = form->findChild<QWidget*>(QStringLiteral("FootControls"));
            w && w->isVisible())
            return w;
        ct::clickMenu(form.get(), {"mnuFile", "mnuFootControls"});
        auto* w = form->findChild<QWidget*>(QStringLiteral("FootControls"));
        EXPECT_TRUE(w && w->isVisible());
        return w;
    }
    template <class T> T* inWindow(const QString& name) {
        auto* w = footWindow()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void clickIn(const char* prefix, const char* action) {
        // Buttons are named by prefix and action, as in "footLearn-next-tuning".
        QTest::mouseClick(
            inWindow<QPushButton>(QString::fromLatin1(prefix) + QString::fromLatin1(action)),
            Qt::LeftButton);
    }
    QString bindingShown(const char* action) {
        return inWindow<QLabel>(QStringLiteral("footBinding-") + QString::fromLatin1(action))
            ->text();
    }
    // Learns action from the message played while it waits.
    void learn(const char* action, const ct::Bytes& message) {
        // Only the press is played; the tests play the release themselves to show that it does
        // nothing.
        clickIn("footLearn-", action);
        play({message});
    }
    int tuning() const { return control<shell::DropDownList>("Combo3")->listIndex(); }
    int capo() const { return control<shell::VSlider>("VSliderTranspose")->value(); }
    void passControllers() {
        ct::clickMenu(form.get(), {"mnuFile", "mnuPassControllers"});
        ASSERT_TRUE(form->findChild<QAction*>(QStringLiteral("mnuPassControllers"))->isChecked());
    }
    bool sentAny(const ct::Bytes& status2) const {
        // Only the status byte, with its channel, and the first data byte are compared, so any
        // value of that controller or note counts.
        for (const auto& m : sent())
            if (m.size() >= 2 && m[0] == status2[0] && m[1] == status2[1]) return true;
        return false;
    }
};

TEST_F(FootWindow, ALearntControllerStepsTheTuningOnThePressOnlyAndIsNotPassedOn) {
    // With controllers passed on, an unbound controller goes out, so holding back the bound one is
    // visible.
    passControllers();
    learn("next-tuning", ct::controlChange(0, 64, 127));
    EXPECT_EQ(bindingShown("next-tuning"), "controller 64");
    play({ct::controlChange(0, 64, 0)}); // the learning press's release
    // The release of the learnt press steps nothing.
    EXPECT_EQ(tuning(), 0) << "learning acted";

    play({ct::controlChange(0, 64, 127)});
    // The press steps the list's index from 0 to 1 and names the new tuning in the status line.
    EXPECT_EQ(tuning(), 1);
    EXPECT_EQ(form->statusLine().text(),
              "Next tuning: " + control<shell::DropDownList>("Combo3")->currentText());
    EXPECT_FALSE(form->statusLine().showingProblem()) << "an action is no problem";
    play({ct::controlChange(0, 64, 0)});
    EXPECT_EQ(tuning(), 1) << "the release acted";
    // Learnt without its channel, the binding answers on channel 5 too, stepping to index 2.
    play({ct::controlChange(5, 64, 127), ct::controlChange(5, 64, 0)}); // any channel
    EXPECT_EQ(tuning(), 2);

    play({ct::controlChange(0, 7, 100)});
    EXPECT_TRUE(sentAny(ct::controlChange(0, 7, 100))) << "an unbound controller passes";
    // Neither release of the bound controller is sent.
    EXPECT_FALSE(sentAny(ct::controlChange(0, 64, 0)));
    EXPECT_FALSE(sentAny(ct::controlChange(5, 64, 0)));
}

TEST_F(FootWindow, ALearntNoteMovesTheCapoOnThePressOnlyAndIsNotPlayed) {
    // Learnt notes also hold no channel, as the text "note 30" shows.
    learn("capo-up", ct::noteOn(2, 30, 90));
    play({ct::noteOff(2, 30)});
    EXPECT_EQ(bindingShown("capo-up"), "note 30");
    EXPECT_EQ(capo(), 0);

    play({ct::noteOn(2, 30, 90)});
    // Each press raises the capo by one; the release leaves it as it is.
    EXPECT_EQ(capo(), 1);
    play({ct::noteOff(2, 30)});
    EXPECT_EQ(capo(), 1);
    EXPECT_TRUE(form->statusLine().text().startsWith("Capo up: "))
        << form->statusLine().text().toStdString();
    play({ct::noteOn(0, 60, 100)});
    // Only the guitar's note goes out, 60 raised to 61 by the capo of 1.
    EXPECT_EQ(notes(), std::vector<ct::Bytes>{ct::noteOn(0, 61, 100)})
        << "the pedal's note was played, or the guitar's was not";
}

TEST_F(FootWindow, OnItsOwnChannelOnlyAndClearedTheMessagePassesAgain) {
    passControllers();
    // With the own-channel box ticked, learning keeps the channel, so index 4 shows as "channel
    // 5".
    QTest::mouseClick(inWindow<QCheckBox>(QStringLiteral("footOwnChannel")), Qt::LeftButton);
    learn("capo-to-zero", ct::controlChange(4, 80, 127));
    EXPECT_EQ(bindingShown("capo-to-zero"), "controller 80 channel 5");
    form->control<shell::VSlider>("VSliderTranspose")->setValue(3);
    // On channel 0 the message is not bound: the capo stays at 3 and the controller is sent.
    play({ct::controlChange(0, 80, 127)});
    EXPECT_EQ(capo(), 3);
    EXPECT_TRUE(sentAny(ct::controlChange(0, 80, 127)));
    play({ct::controlChange(4, 80, 127)});
    EXPECT_EQ(capo(), 0);
    EXPECT_FALSE(sentAny(ct::controlChange(4, 80, 127)));

    // Once cleared, the binding shows a dash and the message passes again.
    clickIn("footClear-", "capo-to-zero");
    EXPECT_EQ(bindingShown("capo-to-zero"), "—");
    play({ct::controlChange(4, 80, 127)});
    EXPECT_TRUE(sentAny(ct::controlChange(4, 80, 127)));
}

TEST_F(FootWindow, BindingsSurviveARestartAndASetupRoundTrip) {
    learn("next-tuning", ct::controlChange(0, 64, 127));
    learn("previous-tuning", ct::noteOn(9, 36, 100));
    // The bindings come back from the per-user store after the restart.
    restart();
    EXPECT_EQ(bindingShown("next-tuning"), "controller 64");
    EXPECT_EQ(bindingShown("previous-tuning"), "note 36");
    play({ct::controlChange(0, 64, 127)});
    EXPECT_EQ(tuning(), 1);

    // Play-along is turned on so that the saved setup records it.
    ct::clickMenu(form.get(), {"mnuFile", "mnuPlayAlong"});
    const QString path = programFolder->filePath("feet.corvala");
    form->setups().saveFile(path);
    clickIn("footClear-", "next-tuning");
    clickIn("footClear-", "previous-tuning");
    // Clearing both bindings and turning play-along off makes what openFile restores visible.
    ct::clickMenu(form.get(), {"mnuFile", "mnuPlayAlong"});
    ASSERT_EQ(bindingShown("next-tuning"), "—");

    form->setups().openFile(path);
    EXPECT_EQ(bindingShown("next-tuning"), "controller 64");
    EXPECT_EQ(bindingShown("previous-tuning"), "note 36");
    EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("mnuPlayAlong"))->isChecked());
    // Previous tuning steps back from 1 to 0.
    play({ct::noteOn(9, 36, 100)});
    EXPECT_EQ(tuning(), 0);
}

TEST_F(FootWindow, PlayStopRecordAndReturnByFootWhilePlayingAlong) {
    QTemporaryDir folder;
    // The song is a copy in the scratch folder, so the take saved beside it lands there too.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALA_TEST_DATA "/mido_running_status.mid"),
                            folder.filePath("song.mid")));
    ASSERT_TRUE(control<media::DirList>("Dir1")->setPath(folder.path()));
    control<shell::TextBox>("Text3")->setText("song.mid");
    ct::clickMenu(form.get(), {"mnuFile", "mnuPlayAlong"});
    learn("play-stop", ct::controlChange(0, 80, 127));
    learn("record", ct::controlChange(0, 81, 127));
    learn("return-to-live", ct::controlChange(0, 82, 127));
    auto* playerFrame = control<shell::Frame>("Frame7");
    // Each press plays a press and its release, as a pedal sends them.
    auto press = [&](int controller) {
        play({ct::controlChange(0, controller, 127), ct::controlChange(0, controller, 0)});
    };

    // Play-stop starts the song and shows the player's frame.
    press(80);
    EXPECT_TRUE(playerFrame->isVisible());
    EXPECT_TRUE(form->FXSnd1->playing());
    EXPECT_EQ(form->statusLine().text(), "Play/stop: playing");
    press(81);
    EXPECT_EQ(form->recording.RecordFlag, 1);
    play({ct::noteOn(0, 60, 100)});
    // Stopping also ends the take, which is saved as "song-2.mid" next to the song.
    press(80); // Stop ends the take too
    EXPECT_FALSE(form->FXSnd1->playing());
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("song-2.mid")));
    EXPECT_EQ(form->statusLine().text(), "Play/stop: stopped");
    // Return to live hides the player's frame.
    press(82);
    EXPECT_FALSE(playerFrame->isVisible());
    EXPECT_EQ(form->statusLine().text(), "Return to live: live");
}

} // namespace
