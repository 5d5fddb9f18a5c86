/*
 * Builds the status line's plain strings. statusText joins the input and output descriptions with
 * a middle dot and, during a recording, appends the clock and the file name. The two count texts
 * choose singular or plural from the count, and the loss text picks its reason by cause.
 */
#include "app/shell/status_text.h"

namespace corvala::shell {

namespace {

// Checks run in order: an empty name gives "none", and unavailability wins over not being
// connected. For example, {"Synth", true, false} gives "Out: Synth (not connected)".
std::string portText(const char* side, const PortStatus& p) {
    std::string text = std::string(side) + ": ";
    if (p.name.empty()) return text + "none";
    text += p.name;
    if (!p.available) return text + " (not available)";
    if (!p.connected) return text + " (not connected)";
    return text;
}

// Minutes are never folded into hours. For example, 72500 ms gives s 72 and sec 12, so "1:12";
// 5000 ms gives "0:05".
std::string clockText(int64_t ms) {
    const int64_t s = ms / 1000;
    const int64_t sec = s % 60;
    return std::to_string(s / 60) + (sec < 10 ? ":0" : ":") + std::to_string(sec);
}

} // namespace

std::string statusText(const PortStatus& in, const PortStatus& out,
                       const std::optional<RecordingStatus>& recording) {
    std::string text = portText("In", in) + " \u00b7 " + portText("Out", out);
    if (recording)
        text += " \u00b7 Recording " + clockText(recording->elapsedMs) + " " + recording->fileName;
    return text;
}

std::string notesOutOfRangeText(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " note was" : " notes were") +
           " not sent: its string's offset and the capo put it outside the MIDI note range "
           "(C-1 to G9)";
}

std::string deliveryLossText(live::DeliveryLoss cause, uint64_t count) {
    const std::string what =
        std::to_string(count) + (count == 1 ? " MIDI message was" : " MIDI messages were");
    // Every cause other than TooLarge gets the queue-full text.
    if (cause == live::DeliveryLoss::TooLarge)
        return what + " not sent: longer than the output can carry";
    return what + " not sent: the output's queue was full";
}

} // namespace corvala::shell
