#pragma once

namespace corvala::live {

// Asks for realtime (FIFO) scheduling for the calling thread, so that MIDI
// sent at given times is not held up by ordinary work on a busy machine.
// Where the system refuses (no rights, no rtprio limit) the thread keeps its
// normal scheduling; nothing is reported. Call it from the thread itself.
void preferRealtimeScheduling() noexcept;

} // namespace corvala::live
