#include "engine/live/take_clock.h"

namespace corvala::live {

double TakeClock::msOf(const Arrival& arrival) {
    if (!arrival.framed()) return static_cast<double>(arrival.ms);
    if (!framed_ || arrival.frameClock != frameClock_ || arrival.frameRate != frameRate_) {
        framed_ = true;
        frameClock_ = arrival.frameClock;
        frameRate_ = arrival.frameRate;
        lastMs_ = static_cast<double>(arrival.ms);
    } else {
        // Counted from the previous message, so the 32-bit frame clock may
        // wrap during a take; its messages arrive in order.
        const auto frames = static_cast<int32_t>(arrival.frame - lastFrame_);
        lastMs_ += frames * 1000.0 / frameRate_;
    }
    lastFrame_ = arrival.frame;
    return lastMs_;
}

} // namespace corvala::live
