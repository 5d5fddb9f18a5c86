#include "app/live/input_pump.h"

#include "core/guard.h"
#include "core/midi.h"

namespace corvala::live {

namespace {
constexpr int kMeterIntervalMs = 33;
} // namespace

InputPump::InputPump(MidiInputPort& in, ChannelStrips& strips, RecordingState& recording,
                     RecordSink& sink)
    : in_(in), strips_(strips), rec_(recording), sink_(sink) {
    meterTimer_.setSingleShot(true);
    meterTimer_.setInterval(kMeterIntervalMs);
    meterTimer_.callOnTimeout([this] { showLevel(); });
}

void InputPump::record(int16_t status, int16_t data1, int16_t data2) {
    guarded("recording a message", [&] {
        rec_.ThisEventTime = rec_.take.msOf(in_.HeadArrival());
        const double delta = rec_.ThisEventTime - rec_.LastEventTime;
        rec_.LastEventTime = rec_.ThisEventTime;
        sink_.AppendEvent(status, data1, data2, delta);
    });
}

void InputPump::drainInput() {
    message_ = data1_ = data2_ = 0;
    if (!rec_.RecordStarted && rec_.RecordFlag == 1) {
        guarded("taking the recording's reference time", [&] {
            // Input time stamps are whole milliseconds cut down, half a
            // millisecond early on average: a file's origin moves with them.
            const auto along = rec_.alongOrigin ? rec_.alongOrigin() : std::nullopt;
            rec_.LastEventTime = along ? *along - 0.5 : rec_.take.msOf(in_.HeadArrival());
            rec_.RecordStarted = true;
        });
    }

    // A meter shows the velocity of the last note taken on its strip; other
    // messages (bends, controllers) and a note that came while no strip was
    // active move no meter. An event that took nothing sets meter 0 to 0.
    bool meter = false;
    bool took = false;
    for (;;) {
        int count = 0;
        if (!guarded("reading the input queue", [&] { count = in_.MessageCount(); })) break;
        if (count <= 0) break;
        message_ = in_.Message();
        data1_ = in_.SentData1();
        data2_ = in_.Data2();
        const bool recorded = in_.Recorded();
        const int foot = in_.FootControl();
        if (watcher_) {
            const midi::Message sent{message_, data1_, data2_};
            watcher_(in_.TimeStamp(), {message_, in_.Data1(), data2_},
                     in_.Sent() ? &sent : nullptr);
        }
        if (recorded && rec_.RecordFlag == 1 && message_ < 254) record(message_, data1_, data2_);
        if (!guarded("dropping the head message", [&] { in_.dropHead(); })) break;
        took = true;
        if (foot != live::kFootNotBound) {
            if (foot_) guarded("a foot control", [&] { foot_(foot, {message_, data1_, data2_}); });
            continue;
        }
        const midi::Message taken{message_, data1_, data2_};
        if (recorded && (taken.isNoteOn() || taken.isNoteOff())) {
            meter = true;
            meterStrip_ = taken.channel();
            meterLevel_ = data2_;
        }
        if (programChange_ && midi::isChannelStatus(message_) &&
            midi::kindOf(message_) == midi::kProgramChange)
            guarded("a received program change",
                    [&] { programChange_(midi::channelOf(message_), data1_); });
    }

    if (!took) {
        meter = true;
        meterStrip_ = meterLevel_ = 0;
    }
    if (meter && !meterTimer_.isActive()) meterTimer_.start();
}

void InputPump::showLevel() {
    strips_.setLevel(meterStrip_, meterLevel_);
}

} // namespace corvala::live
