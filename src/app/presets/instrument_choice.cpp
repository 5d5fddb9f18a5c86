/*
 * Keeps each channel's program in channelProgram_, which both the sending and the labels read.
 * Choosing for all channels writes every entry. Choosing for one channel takes two steps:
 * pickChannel stores editChannel_ and opens the channel's list, then chooseChannelInstrument
 * applies the list's choice to that channel. Each change ends in showProgramsInForce.
 */
#include "app/presets/instrument_choice.h"

#include <algorithm>

#include "core/guard.h"
#include "core/midi.h"
#include "engine/presets/gm_instruments.h"

namespace corvala::presets {

void InstrumentChoice::fill() {
    for (shell::DropDownList* list : {c_.channelList, c_.allChannelsList})
        for (std::string_view name : gmInstrumentNames())
            list->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void InstrumentChoice::sendProgram(int strip) {
    // strip is a channel index from 0 to kChannels - 1; operator[] does no range check.
    out_.sendNow(midi::Message::programChange(strip, channelProgram_[static_cast<size_t>(strip)]));
}

void InstrumentChoice::chooseInstrumentForAll() {
    hideFilePanel_();
    const int16_t program = static_cast<int16_t>(c_.allChannelsList->listIndex());
    for (int c = 0; c < midi::kChannels; ++c) {
        channelProgram_[static_cast<size_t>(c)] = program;
        sendProgram(c);
        c_.programLabel[static_cast<size_t>(c)]->setCaption(QString::number(program));
    }
    showProgramsInForce();
}

void InstrumentChoice::showProgramsInForce() {
    const int16_t first = channelProgram_[0];
    const bool same = std::all_of(channelProgram_.begin(), channelProgram_.end(),
                                  [first](int16_t p) { return p == first; });
    c_.allChannelsList->setPlaceholderText(QString::fromLatin1(kProgramsDiffer));
    // An index of -1 shows no entry, so the placeholder set just before stands in; if all sixteen
    // programs are 5, entry 5 is shown.
    c_.allChannelsList->showIndex(same ? first : -1);
}

void InstrumentChoice::pickChannel(int index) {
    hideFilePanel_();
    editChannel_ = static_cast<int16_t>(index);
    // The list opens at the channel's own instrument.
    c_.channelList->showIndex(channelProgram_.at(static_cast<size_t>(index)));
    c_.channelList->show();
    c_.channelList->setFocus(Qt::MouseFocusReason);
}

void InstrumentChoice::chooseChannelInstrument() {
    const auto strip = static_cast<size_t>(editChannel_);
    // Each step is guarded on its own, so a failing step is logged and the later steps still run.
    guarded("choosing the channel's instrument",
            [&] { channelProgram_.at(strip) = static_cast<int16_t>(c_.channelList->listIndex()); });
    guarded("sending the program change", [&] { sendProgram(editChannel_); });
    guarded("showing the channel's instrument", [&] {
        // The label shows the list index, which is the program number because the list holds the
        // 128 names in program order.
        c_.programLabel.at(strip)->setCaption(QString::number(c_.channelList->listIndex()));
    });
    guarded("closing the instrument list", [&] { c_.channelList->hide(); });
    showProgramsInForce();
}

void InstrumentChoice::closeChannelInstrumentList() {
    c_.channelList->hide();
}

void InstrumentChoice::setProgram(int channel, int16_t program) {
    const auto c = static_cast<size_t>(channel);
    // at() throws on a channel outside 0..15 before anything is sent or shown.
    channelProgram_.at(c) = program;
    sendProgram(channel);
    c_.programLabel.at(c)->setCaption(QString::number(program));
    showProgramsInForce();
}

void InstrumentChoice::sendChannelPrograms() {
    for (int c = 0; c < midi::kChannels; ++c)
        sendProgram(c);
}

} // namespace corvala::presets
