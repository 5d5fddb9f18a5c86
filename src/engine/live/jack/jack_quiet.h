#pragma once
// libjack reports a missing server with several lines on stderr. While a
// QuietJack lives, those reports are dropped; otherwise they still go out.
namespace corvala::live {

class QuietJack {
  public:
    QuietJack();
    ~QuietJack();
    QuietJack(const QuietJack&) = delete;
    QuietJack& operator=(const QuietJack&) = delete;
};

// Keeps libjack from starting a server when a client opens (for this process
// and the libraries in it, e.g. FluidSynth's JACK driver).
void forbidJackServerStart();

} // namespace corvala::live
