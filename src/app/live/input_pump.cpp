#include "app/live/input_pump.h"

#include "core/guard.h"
#include "engine/live/retune.h"

namespace corvala::live {

namespace {
bool isNoteOn(int status) {
    return status >= 144 && status <= 159;
}
bool isNoteOff(int status) {
    return status >= 128 && status <= 143;
}
} // namespace

InputPump::InputPump(MidiInputPort& in, MidiOutputPort& out, ChannelStrips& strips,
                     RecordingState& recording, RecordSink& sink)
    : in_(in), out_(out), strips_(strips), rec_(recording), sink_(sink) {
    for (auto& channel : sent_)
        channel.fill(kNotSent);
}

void InputPump::writeOutput(int16_t status, int16_t data1, int16_t data2) {
    guarded("writing the output message", [&] {
        out_.setMessage(status);
        out_.setData1(data1);
        out_.setData2(data2);
    });
}

void InputPump::send(int16_t status, int16_t data1, int16_t data2) {
    writeOutput(status, data1, data2);
    guarded("sending to the output", [&] { out_.setAction(7); });
}

void InputPump::record(int16_t status, int16_t data1, int16_t data2) {
    guarded("recording a message", [&] {
        rec_.ThisEventTime = static_cast<double>(in_.TimeStamp());
        const double delta = rec_.ThisEventTime - rec_.LastEventTime;
        rec_.LastEventTime = rec_.ThisEventTime;
        sink_.AppendEvent(status, data1, data2, delta);
    });
}

void InputPump::drainInput() {
    message_ = data1_ = data2_ = 0;
    if (!rec_.RecordStarted && rec_.RecordFlag == 1) {
        guarded("taking the recording's reference time", [&] {
            rec_.LastEventTime = static_cast<double>(in_.TimeStamp());
            rec_.RecordStarted = true;
        });
    }

    for (;;) {
        int count = 0;
        if (!guarded("reading the input queue", [&] { count = in_.MessageCount(); })) break;
        if (count <= 0) break;

        message_ = in_.Message();
        data1_ = in_.Data1();
        data2_ = in_.Data2();
        const int ch = message_ & 15;
        const bool noteOn = isNoteOn(message_);
        const bool release = (noteOn && data2_ == 0) || isNoteOff(message_);
        const bool known = data1_ >= 0 && data1_ < 128;
        const int16_t received = data1_;

        // A release of a note this pump sent goes to the note that was sent.
        bool forward = false;
        if (release && known && sent_[ch][received] != kNotSent) {
            data1_ = sent_[ch][received];
            sent_[ch][received] = kNotSent;
            forward = true;
        } else if (noteOn && strips_.Active(ch)) {
            if (const auto note = retunedNote(strips_.Offset(ch), strips_.capo(), data1_))
                data1_ = *note;
            forward = true;
            if (known && data2_ > 0) {
                // A note struck again before its release: end the old one
                // first if it sounds at another pitch.
                const int16_t old = sent_[ch][received];
                if (old != kNotSent && old != data1_) send(message_, old, 0);
                sent_[ch][received] = data1_;
            }
        }

        if (strips_.firstActive() < 0) {
            // With no strip active only the releases of sounding notes go out.
            if (forward && release) send(message_, data1_, data2_);
            guarded("dropping the head message", [&] { in_.setAction(6); });
            return;
        }

        if (forward)
            send(message_, data1_, data2_);
        else
            writeOutput(message_, data1_, data2_);
        if (rec_.RecordFlag == 1 && message_ < 254) record(message_, data1_, data2_);
        if (!guarded("dropping the head message", [&] { in_.setAction(6); })) break;
    }

    strips_.setLevel(message_ & 15, data2_);
}

void InputPump::endSoundingNotes() {
    for (int ch = 0; ch < kStrips; ++ch) {
        for (int note = 0; note < 128; ++note) {
            if (sent_[ch][note] == kNotSent) continue;
            send(static_cast<int16_t>(144 + ch), sent_[ch][note], 0);
            sent_[ch][note] = kNotSent;
        }
    }
}

} // namespace corvala::live
