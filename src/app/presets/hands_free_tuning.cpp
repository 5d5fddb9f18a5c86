/*
 * Turns a program change on the chosen channel into a choice in the tuning list.
 */
#include "app/presets/hands_free_tuning.h"

#include <string>

#include "core/guard.h"

namespace corvala::presets {

void HandsFreeTuning::programReceived(int channel, int program) {
    // channel counts from 0 and channel_ from 1, so input channel 2 matches channel_ 3; a channel_
    // of 0 turns this off.
    if (channel_ == 0 || channel + 1 != channel_) return;
    if (program < 0 || program >= tuningList_->count()) {
        logLine("program change " + std::to_string(program) + " on channel " +
                std::to_string(channel_) + ": the tuning list has only " +
                std::to_string(tuningList_->count()) + " entries");
        return;
    }
    tuningList_->setListIndex(program);
}

} // namespace corvala::presets
