/*
 * Maps the window's device lists and volume sliders onto the two ports: each open step first takes
 * the device id from its list's index, and each stop step stops before it closes. chooseOutput
 * swaps the output device and reloads the sliders from the port, and choosing the input goes
 * through reopenInput.
 */
#include "app/live/port_control.h"

#include <QSignalBlocker>

namespace corvala::live {

namespace {

// Loads a slider without running its change handler, which would hide the
// file panel and write back the volume rounded down to an even number.
void loadSlider(shell::VSlider* slider, int value) {
    const QSignalBlocker quiet(slider);
    slider->setValue(value);
}

} // namespace

PortControl::PortControl(MidiInputPort& in, MidiOutputPort& out, const PortControls& c,
                         std::function<void()> hideFilePanel)
    : in_(in), out_(out), c_(c), hideFilePanel_(std::move(hideFilePanel)) {}

void PortControl::openOutputDevice() {
    out_.setDeviceID(c_.outputList->listIndex() - 1);
    out_.open();
}

void PortControl::closeOutputDevice() {
    // The close runs only when the port's State() is 1 or more, so a port that was never opened is
    // left alone.
    if (out_.State() >= 1) out_.close();
}

void PortControl::sendMidiOut(int16_t message, int16_t data1, int16_t data2, int32_t timeVal,
                              int16_t action) {
    out_.setMessage(message);
    out_.setData1(data1);
    out_.setData2(data2);
    out_.setTime(timeVal);
    out_.setAction(action);
}

void PortControl::startOutput() {
    openOutputDevice();
    out_.start();
}

void PortControl::stopOutput() {
    out_.stop();
    closeOutputDevice();
}

void PortControl::openInput() {
    in_.setDeviceID(c_.inputList->listIndex());
    in_.open();
}

void PortControl::closeInput() {
    if (in_.State() >= 1) in_.close();
}

void PortControl::startInput() {
    openInput();
    in_.start();
}

void PortControl::stopInput() {
    in_.stop();
    closeInput();
    // Stopping the input also closes the output device, without calling the output's stop.
    closeOutputDevice();
}

void PortControl::chooseOutput() {
    const int state = out_.State();
    const int id = out_.DeviceID();
    // An open port, or one whose id is -1, is closed, and its sliders are disabled and zeroed
    // before the new device opens.
    if (state >= 1 || id == -1) {
        out_.close();
        c_.leftVolume->setEnabled(false);
        c_.rightVolume->setEnabled(false);
        loadSlider(c_.leftVolume, 0);
        loadSlider(c_.rightVolume, 0);
    }
    out_.setDeviceID(c_.outputList->listIndex() - 1);
    out_.open();
    if (out_.VolumeSupport() != 0 && out_.VolumeAvailable()) {
        c_.leftVolume->setEnabled(true);
        c_.rightVolume->setEnabled(true);
        // A port volume of 131 loads as slider 65; a later move would write back 130.
        loadSlider(c_.leftVolume, out_.VolumeLeft() / 2);
        loadSlider(c_.rightVolume, out_.VolumeRight() / 2);
    }
    if (outputOpened_) outputOpened_();
}

void PortControl::chooseInput() {
    hideFilePanel_();
    reopenInput();
}

void PortControl::reopenInput() {
    if (in_.State() >= 1) in_.close();
    in_.setDeviceID(c_.inputList->listIndex());
    in_.open();
    in_.start();
}

} // namespace corvala::live
