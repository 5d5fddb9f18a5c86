// Start-up and shut-down of the main window over in-memory devices.
#include "support/form_fixture.h"

#include <QDir>
#include <QFile>

#include "app/shell/tips_window.h"
#include "core/midi.h"
#include "support/midi_bytes.h"

using namespace corvala::shell;
using namespace corvala::testing;
namespace midi = corvala::midi;

namespace {

// Collects a drop-down's item texts in order, so a whole list can be checked with one comparison.
QStringList entries(const DropDownList* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->itemText(i);
    return all;
}

// Here the fixture is told not to start the form, so each test calls form->startUp() itself, after
// writing any program-folder files that start-up should find.
class StartUp : public FormFixture {
  protected:
    bool startUp() const override { return false; }
    void writeProgramFile(const char* name, const QByteArray& bytes) {
        QFile f(programFolder->filePath(QString::fromLatin1(name)));
        // A failed ASSERT here only returns from this helper; the test itself goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Null until start-up opens a tips window.
    TipsWindow* tipWindow() const { return form->tips().window(); }
};

// These device names replace the fixture's defaults ("Default out" and "Synth out" as outputs,
// "Guitar" as the input).
class SeveralDevices : public StartUp {
    std::vector<std::string> outputNames() const override { return {"A out", "B out", "C out"}; }
    std::vector<std::string> inputNames() const override { return {"X in", "Y in"}; }
};

class OnlyDefaultOutputNoInput : public StartUp {
    std::vector<std::string> outputNames() const override { return {"Only out"}; }
    std::vector<std::string> inputNames() const override { return {}; }
};

} // namespace

TEST_F(StartUp, LeavesTheWindowInItsStartingState) {
    form->startUp();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Corvala: Usual [Em7+11]: e b g D A E");
    EXPECT_EQ(control<DropDownList>("Combo3")->count(), 24);
    EXPECT_EQ(control<DropDownList>("Combo3")->listIndex(), 0);
    for (const char* list : {"Combo4", "ComboPatch"}) {
        EXPECT_EQ(control<DropDownList>(list)->count(), 128) << list;
        // Index 25 in both program lists matches the "25" on every channel's label and in
        // ChannelProgram.
        EXPECT_EQ(control<DropDownList>(list)->listIndex(), 25) << list;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(control<Label>(QStringLiteral("Label4(%1)").arg(i))->text(), "25");
        EXPECT_EQ(form->instruments().ChannelProgram()[static_cast<size_t>(i)], 25);
        EXPECT_EQ(control<CheckBox>(QStringLiteral("Check1(%1)").arg(i))
                      ->palette()
                      .color(QPalette::Window),
                  QColor(255, 192, 128));
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(control<TextBox>(QStringLiteral("Text1(%1)").arg(i))->text(), "0");
    EXPECT_FALSE(control<QWidget>("Combo4")->isVisible());
    EXPECT_EQ(control<TextBox>("Text4")->text(), "Untitled.mid");
    EXPECT_EQ(form->recording.RecordFlag, 0);
    // The folder path ends in a slash.
    EXPECT_EQ(form->filePanel().FolderPath(), QDir::currentPath() + "/");
    for (int status : {midi::kTick, midi::kActiveSensing, midi::kTimingClock, midi::kPitchBend})
        EXPECT_FALSE(form->MIDIInput1.Accept(status)) << status;
    for (int status : {midi::kNoteOn, midi::kNoteOff, midi::kControlChange, midi::kProgramChange})
        EXPECT_TRUE(form->MIDIInput1.Accept(status)) << status;
    EXPECT_EQ(form->Midifile1.Tempo(), 120);
    EXPECT_EQ(form->Midifile1.TimeDivision(), 480);
    EXPECT_EQ(entries(control<DropDownList>("Combo1")), QStringList({"Default out", "Synth out"}));
    // The list index is 1 while DeviceID is 0, so DeviceID is the list index minus one; in
    // StillFinishesStartUp a single entry at index 0 gives -1.
    EXPECT_EQ(control<DropDownList>("Combo1")->listIndex(), 1);
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), 0);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
    EXPECT_EQ(entries(control<DropDownList>("Combo2")), QStringList({"Guitar"}));
    EXPECT_EQ(form->MIDIInput1.State(), 2);
    // No option file was written, so start-up opens no tips window.
    EXPECT_EQ(tipWindow(), nullptr);
}

TEST_F(SeveralDevices, ListsEveryDeviceAndOpensTheFirstOnes) {
    form->startUp();
    EXPECT_EQ(entries(control<DropDownList>("Combo1")), QStringList({"A out", "B out", "C out"}));
    EXPECT_EQ(entries(control<DropDownList>("Combo2")), QStringList({"X in", "Y in"}));
    // As with the default devices, the second output is chosen.
    EXPECT_EQ(control<DropDownList>("Combo1")->currentText(), "B out");
    EXPECT_TRUE(memory->inputOpen("X in"));
    play({noteOn(0, 60, 100)}, "X in");
    // A note played into "X in" comes out on "B out", so input is passed through to the chosen
    // output.
    EXPECT_EQ(notes("B out"), (std::vector<Bytes>{noteOn(0, 60, 100)}));
}

TEST_F(OnlyDefaultOutputNoInput, StillFinishesStartUp) {
    writeProgramFile("tips.txt", "Only tip\r\n");
    writeProgramFile("corvala.ini", "Onstart = Yes\r\n");
    form->startUp();
    EXPECT_EQ(entries(control<DropDownList>("Combo1")), QStringList({"Only out"}));
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), -1);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
    EXPECT_EQ(control<DropDownList>("Combo2")->count(), 0);
    // With no input device, the input's state stays 0, where the default set reaches 2.
    EXPECT_EQ(form->MIDIInput1.State(), 0);
    // The tip check, the last step, still ran.
    ASSERT_NE(tipWindow(), nullptr);
    EXPECT_TRUE(tipWindow()->isVisible());
}

TEST_F(StartUp, TheOptionFileDecidesTheTipWindow) {
    writeProgramFile("tips.txt", "First tip\r\nSecond tip\r\n");
    writeProgramFile("corvala.ini", "Onstart = No\r\n");
    form->startUp();
    EXPECT_EQ(tipWindow(), nullptr);

    // Running TearDown and then SetUp gives a new form and program folder, so the second start-up
    // sees only the files written below it.
    TearDown();
    SetUp();
    writeProgramFile("tips.txt", "First tip\r\nSecond tip\r\n");
    writeProgramFile("corvala.ini", "Onstart = Yes\r\n");
    form->startUp();
    ASSERT_NE(tipWindow(), nullptr);
    EXPECT_TRUE(tipWindow()->isVisible());
    // A fresh start shows the file's first tip.
    EXPECT_EQ(tipWindow()->findChild<QLabel*>("lblTip")->text(), "First tip");
}

TEST_F(StartUp, ClosingTheWindowStopsAndClosesThePortsAndEndsNotes) {
    form->startUp();
    play({noteOn(0, 60, 100)});
    form->close();
    EXPECT_EQ(form->MIDIInput1.State(), 0);
    EXPECT_EQ(form->MIDIOutput1.State(), 0);
    EXPECT_FALSE(memory->inputOpen("Guitar"));
    // Closing ends the sounding note with a note-on of velocity 0 after stopping the ports.
    EXPECT_EQ(notes(), (std::vector<Bytes>{noteOn(0, 60, 100), noteOn(0, 60, 0)}));
}

TEST_F(StartUp, ExitEndsWithoutTheClosingSteps) {
    form->startUp();
    form->findChild<QAction*>("mnuExit")->trigger();
    EXPECT_FALSE(form->isVisible());
    // Unlike close, Exit hides the window but leaves both ports in their open states.
    EXPECT_EQ(form->MIDIInput1.State(), 2);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
}
