#include "app/live/port_control.h"

namespace corvala::live {

PortControl::PortControl(MidiInputPort& in, MidiOutputPort& out, const PortControls& c,
                         std::function<void()> hideFilePanel)
    : in_(in), out_(out), c_(c), hideFilePanel_(std::move(hideFilePanel)) {}

void PortControl::OpenOutputDevicer() {
    out_.setDeviceID(c_.Combo1->listIndex() - 1);
    out_.setAction(1);
}

void PortControl::CloseOutputDevicer() {
    if (out_.State() >= 1) out_.setAction(2);
}

void PortControl::SendMIDIOut(int16_t message, int16_t data1, int16_t data2, int32_t timeVal,
                              int16_t action) {
    out_.setMessage(message);
    out_.setData1(data1);
    out_.setData2(data2);
    out_.setTime(timeVal);
    out_.setAction(action);
}

void PortControl::StartPlayer() {
    OpenOutputDevicer();
    out_.setAction(4);
}

void PortControl::StopPlayer() {
    out_.setAction(5);
    CloseOutputDevicer();
}

void PortControl::OpenInputPort() {
    in_.setDeviceID(c_.Combo2->listIndex());
    in_.setAction(1);
}

void PortControl::CloseInputPort() {
    if (in_.State() >= 1) in_.setAction(2);
}

void PortControl::StartInput() {
    OpenInputPort();
    in_.setAction(4);
}

void PortControl::StopInput() {
    in_.setAction(5);
    CloseInputPort();
    CloseOutputPort();
}

void PortControl::Combo1_Click() {
    const int state = out_.State();
    const int id = out_.DeviceID();
    if (state >= 1 || id == -1) {
        out_.setAction(2);
        c_.VSlider1->setEnabled(false);
        c_.VSlider2->setEnabled(false);
        c_.VSlider1->setValue(0);
        c_.VSlider2->setValue(0);
    }
    out_.setDeviceID(c_.Combo1->listIndex() - 1);
    out_.setAction(1);
    if (out_.VolumeSupport() != 0 && out_.VolumeAvailable()) {
        c_.VSlider1->setEnabled(true);
        c_.VSlider2->setEnabled(true);
        c_.VSlider1->setValue(out_.VolumeLeft() / 2);
        c_.VSlider2->setValue(out_.VolumeRight() / 2);
    }
    if (outputOpened_) outputOpened_();
}

void PortControl::Combo2_Click() {
    hideFilePanel_();
    if (in_.State() >= 1) in_.setAction(2);
    in_.setDeviceID(c_.Combo2->listIndex());
    in_.setAction(1);
    in_.setAction(4);
}

} // namespace corvala::live
