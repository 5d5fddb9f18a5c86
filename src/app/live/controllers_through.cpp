/*
 * Switches pitch-bend acceptance at the input and republishes the strips' through flag.
 */
#include "app/live/controllers_through.h"

#include "core/midi.h"

namespace corvala::live {

void ControllersThrough::set(bool on) {
    in_.setAccept(midi::kPitchBend, on);
    strips_.setControllersThrough(on);
}

} // namespace corvala::live
