#pragma once

namespace corvala::live {

// Asks for realtime (FIFO) scheduling for the calling thread, so that MIDI
// sent at given times is not held up by ordinary work on a busy machine:
// below the JACK server's realtime threads when one runs realtime, else a low
// FIFO priority. Where the system refuses (no rights, no rtprio limit) the
// thread keeps its normal scheduling; nothing is reported. Call it from the
// thread itself.
void preferRealtimeScheduling() noexcept;

// The calling thread gives way to the program's other threads (a "nice"
// priority of 10), for background loading that must not slow the window
// down. Nothing is reported where refused.
void preferBackgroundScheduling() noexcept;

// Any thread: the realtime priority of the JACK client's process thread, or
// a value below 1 when JACK does not run realtime.
void noteJackRealtimePriority(int priority) noexcept;

} // namespace corvala::live
