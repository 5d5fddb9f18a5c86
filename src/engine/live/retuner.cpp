/*
 * Decides, for each received message, whether it goes out and at which note. A release goes to the
 * note remembered in sent_ for its channel and received note. A note-on on an active strip is
 * retuned by sentNote from the strip's offset and the capo, and remembered. With through set,
 * pressure, controllers and pitch bend of an active strip pass on as well. handle and releaseAll
 * share sent_, which the constructor starts with every entry unsent.
 */
#include "engine/live/retuner.h"

#include "engine/live/retune.h"

namespace corvala::live {

namespace {
// What follows a note's sound rather than starting or ending one.
bool followsNotes(const midi::Message& m) {
    const int kind = m.kind();
    return m.isChannelMessage() && (kind == midi::kPolyPressure || kind == midi::kControlChange ||
                                    kind == midi::kChannelPressure || kind == midi::kPitchBend);
}
} // namespace

Retuner::Retuner() {
    for (auto& channel : sent_)
        channel.fill(kNotSent);
}

Retuner::Outcome Retuner::handle(const StripState& strips, midi::Message m) {
    Outcome out;
    const int ch = m.channel();
    const bool release = m.isRelease();
    // Guards every index into sent_: a note-on outside 0..kNotes-1 still goes out retuned, but it
    // is never remembered.
    const bool known = m.data1 >= 0 && m.data1 < midi::kNotes;
    const int16_t received = m.data1;
    bool forward = false;
    // Tested first, so a release reaches the note remembered for it even after its strip went
    // inactive or changed its offset.
    if (m.isChannelMessage() && release && known && sent_[ch][received] != kNotSent) {
        m.data1 = sent_[ch][received];
        sent_[ch][received] = kNotSent;
        forward = true;
    } else if (m.isNoteOn() && strips.active[ch]) {
        m.data1 = sentNote(strips.offset[ch], strips.capo, m.data1);
        forward = true;
        if (known && m.data2 > 0) {
            const int16_t old = sent_[ch][received];
            // Example: received 60 was sent as 61, and the offset has moved so it is now sent as
            // 62. Then 61 gets a zero-velocity note-on first, and the new note-on goes out second.
            if (old != kNotSent && old != m.data1)
                out.send[out.count++] = midi::Message::noteOn(ch, old, 0);
            sent_[ch][received] = m.data1;
        }
    } else if (strips.through && strips.active[ch] && followsNotes(m)) {
        // Polyphonic pressure goes to the note its note-on was sent as.
        if (m.kind() == midi::kPolyPressure && known) {
            if (sent_[ch][received] != kNotSent)
                m.data1 = sent_[ch][received];
            else
                m.data1 = sentNote(strips.offset[ch], strips.capo, m.data1);
        }
        forward = true;
    }
    out.shown = m;
    out.recorded = strips.anyActive();
    // With no strip active only the releases of sounding notes go out.
    if (forward && (out.recorded || release)) out.send[out.count++] = m;
    return out;
}

} // namespace corvala::live
