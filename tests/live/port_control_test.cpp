// Device lists and output volume in the real window, over the built-in
// synthesizer (rendered offline) and in-memory devices.
#include "support/form_fixture.h"
#include "support/mouse.h"

#include "engine/live/synth/synth_backend.h"

using corvala::shell::DropDownList;
using corvala::shell::VSlider;
using namespace corvala::testing;
using corvala::live::SynthBackend;
using corvala::live::SynthEngine;

namespace {

// Builds a catalog holding the offline synthesizer backend and an in-memory backend with one
// output and two inputs. The real Form1 is then started over that catalog, with its tip files in a
// scratch folder.
class Ports : public FormFixture {
  protected:
    void SetUp() override {
        app();
        catalog = std::make_unique<corvala::live::DeviceCatalog>();
        catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Offline));
        // add returns a reference to the backend, which the catalog owns; memory stays valid only
        // while catalog lives.
        memory = &catalog->add(std::make_unique<corvala::live::MemoryBackend>());
        memory->addOutput("Plain out");
        memory->addInput("Guitar");
        memory->addInput("Keyboard");
        programFolder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("t.ini")});
        // After startUp the output list is filled, the synthesizer is open and the Guitar input is
        // open, which is what the tests below start from.
        form->startUp();
    }
    // Controls are looked up by object name; VSlider1 and VSlider2 are the left and right output
    // volume.
    VSlider* left() const { return control<VSlider>("VSlider1"); }
    VSlider* right() const { return control<VSlider>("VSlider2"); }
    DropDownList* outputs() const { return control<DropDownList>("Combo1"); }
    DropDownList* inputs() const { return control<DropDownList>("Combo2"); }
    // Counts program changes, status high nibble 0xC, sent to one output. Reopening an output is
    // detected by these being sent again.
    size_t programChangesOn(const std::string& out) const {
        size_t n = 0;
        for (auto& m : sent(out))
            n += (m[0] & 0xF0) == 0xC0;
        return n;
    }
};

} // namespace

TEST_F(Ports, StartUpOpensTheSynthesizerWithItsVolume) {
    // Entry 0 is the system default output, entry 1 the synthesizer (chosen at start), entry 2 the
    // memory output. Device IDs are the entry index minus one, so the synthesizer is device 0.
    ASSERT_EQ(outputs()->count(), 3);
    EXPECT_EQ(outputs()->itemText(0), SynthBackend::defaultOutputName);
    EXPECT_EQ(outputs()->itemText(1), SynthBackend::synthesizerName);
    EXPECT_EQ(outputs()->itemText(2), "Plain out");
    EXPECT_EQ(outputs()->listIndex(), 1);
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), 0);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
    EXPECT_TRUE(left()->isEnabled());
    // The volume stays 65535 while the sliders show 32767, which is 65535 / 2 with the remainder
    // dropped; filling the sliders must not write 65534 back.
    EXPECT_EQ(form->MIDIOutput1.VolumeLeft(), 65535); // loading the slider writes nothing back
    EXPECT_EQ(left()->value(), 32767);
    EXPECT_EQ(right()->value(), 32767);
}

TEST_F(Ports, ADeviceWithoutVolumeDisablesAndZeroesTheSliders) {
    // Plain out has no volume, so choosing it disables both sliders and sets them to 0.
    outputs()->setListIndex(2);
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), 1);
    EXPECT_FALSE(left()->isEnabled());
    EXPECT_FALSE(right()->isEnabled());
    EXPECT_EQ(left()->value(), 0);
    EXPECT_EQ(right()->value(), 0);
}

TEST_F(Ports, ChoosingTheSameEntryAgainReopensIt) {
    outputs()->setListIndex(2);
    const size_t once = programChangesOn("Plain out");
    outputs()->setListIndex(2);
    // Choosing the same entry again must reopen the device, which shows as a second batch of
    // program changes.
    EXPECT_EQ(programChangesOn("Plain out"), 2 * once);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
}

TEST_F(Ports, EntryZeroIsTheSystemsDefaultOutput) {
    outputs()->setListIndex(0);
    // Entry 0 maps to device -1. Switching to entry 2 afterwards must still disable the sliders.
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), -1);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
    EXPECT_TRUE(left()->isEnabled());
    outputs()->setListIndex(2);
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), 1);
    EXPECT_FALSE(left()->isEnabled());
}

TEST_F(Ports, SlidersScaleTheVolumeByTwo) {
    // Slider 100 writes volume 200. A volume of 401 set directly shows as 401 / 2 = 200 once the
    // output is chosen again, but the volume stays 401. Moving the slider to 201 writes 402.
    left()->setValue(100);
    EXPECT_EQ(form->MIDIOutput1.VolumeLeft(), 200);
    form->MIDIOutput1.setVolumeRight(401);
    outputs()->setListIndex(1);
    EXPECT_EQ(right()->value(), 200);
    EXPECT_EQ(form->MIDIOutput1.VolumeRight(), 401);
    right()->setValue(201);
    EXPECT_EQ(form->MIDIOutput1.VolumeRight(), 402);
}

TEST_F(Ports, OnlyTheLeftSliderDismissesTheFilePanel) {
    form->filePanel().showSaveAs();
    // The right slider leaves the Save As panel open; moving the left one hides it.
    right()->setValue(5);
    EXPECT_TRUE(control<QWidget>("File1")->isVisibleTo(form.get()));
    left()->setValue(5);
    EXPECT_FALSE(control<QWidget>("File1")->isVisibleTo(form.get()));
}

// Choosing an output with the mouse while the Save As panel is open leaves the
// panel open: only a person moving the left slider dismisses it.
TEST_F(Ports, ChoosingAnOutputKeepsTheFilePanelAndTheVolume) {
    ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    QTest::mouseClick(control<QWidget>("Text3"), Qt::LeftButton);
    QWidget* files = control<QWidget>("File1");
    ASSERT_TRUE(files->isVisible());
    form->MIDIOutput1.setVolumeLeft(401);
    // Entries 2 and 1 map to devices 1 and 0; neither choice may close the panel.
    for (int entry : {2, 1}) {
        ASSERT_NO_FATAL_FAILURE(chooseWithMouse(outputs(), entry));
        EXPECT_EQ(form->MIDIOutput1.DeviceID(), entry - 1);
        EXPECT_TRUE(files->isVisible()) << "after choosing entry " << entry;
    }
    // After the synthesizer is chosen again, the slider shows 401 / 2 = 200 while the volume stays
    // 401. One key step up gives 201, written as 402, and this move by a person closes the panel.
    EXPECT_EQ(left()->value(), 200);
    EXPECT_EQ(form->MIDIOutput1.VolumeLeft(), 401);
    QTest::keyClick(left(), Qt::Key_Up);
    EXPECT_EQ(form->MIDIOutput1.VolumeLeft(), 402);
    EXPECT_FALSE(files->isVisible());
}

TEST_F(Ports, ChoosingAnInputClosesThePreviousOne) {
    EXPECT_TRUE(memory->inputOpen("Guitar"));
    // Guitar was opened at start. Choosing index 1 closes it before Keyboard opens, and a note
    // played on Keyboard then reaches the pump with velocity 100.
    inputs()->setListIndex(1);
    EXPECT_FALSE(memory->inputOpen("Guitar"));
    EXPECT_TRUE(memory->inputOpen("Keyboard"));
    EXPECT_EQ(form->MIDIInput1.State(), 2);
    play({{144, 60, 100}}, "Keyboard");
    EXPECT_EQ(form->pump().Data2(), 100);
}

TEST_F(Ports, AVanishedOutputFailsQuietlyAndWorksWhenBack) {
    // A removed output fails with state 0 and disabled sliders, and raises no error. Once the
    // device is added back, choosing it again opens it.
    memory->removeOutput("Plain out");
    outputs()->setListIndex(2);
    EXPECT_EQ(form->MIDIOutput1.State(), 0);
    EXPECT_FALSE(left()->isEnabled());
    memory->addOutput("Plain out");
    outputs()->setListIndex(2);
    EXPECT_GE(form->MIDIOutput1.State(), 1);
}

TEST_F(Ports, PublicOperationsDriveTheOutput) {
    outputs()->setListIndex(2);
    auto& ports = form->ports();
    // The ports object runs the same steps as the list: close gives state 0, start gives 2, stop
    // gives 0. Of sendMidiOut's five arguments, only the first three bytes reach the wire.
    ports.closeOutputDevice();
    EXPECT_EQ(form->MIDIOutput1.State(), 0);
    ports.startOutput();
    EXPECT_EQ(form->MIDIOutput1.State(), 2);
    const size_t before = sent("Plain out").size();
    ports.sendMidiOut(144, 64, 90, 0, 7);
    ASSERT_EQ(sent("Plain out").size(), before + 1);
    EXPECT_EQ(sent("Plain out").back(), (Bytes{144, 64, 90}));
    ports.stopOutput();
    EXPECT_EQ(form->MIDIOutput1.State(), 0);
}
