#include "app/presets/instrument_choice.h"

#include "core/guard.h"
#include "engine/presets/gm_instruments.h"

namespace corvala::presets {

void InstrumentChoice::fill() {
    for (shell::DropDownList* list : {c_.Combo4, c_.ComboPatch})
        for (std::string_view name : gmInstrumentNames())
            list->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void InstrumentChoice::sendProgram(int strip) {
    const ProgramChange pc = programChange(strip, channelProgram_[static_cast<size_t>(strip)]);
    out_.sendNow({static_cast<int16_t>(pc.status), static_cast<int16_t>(pc.program),
                  static_cast<int16_t>(pc.data2)});
}

void InstrumentChoice::chooseInstrumentForAll() {
    hideFilePanel_();
    const int16_t program = static_cast<int16_t>(c_.ComboPatch->listIndex());
    for (int c = 0; c < 16; ++c) {
        channelProgram_[static_cast<size_t>(c)] = program;
        sendProgram(c);
        c_.Label4[static_cast<size_t>(c)]->setCaption(QString::number(program));
    }
}

void InstrumentChoice::pickChannel(int index) {
    hideFilePanel_();
    c_.Combo4->show();
    editChannel_ = static_cast<int16_t>(index);
    c_.Combo4->setFocus(Qt::MouseFocusReason);
}

void InstrumentChoice::chooseChannelInstrument() {
    const auto strip = static_cast<size_t>(editChannel_);
    guarded("choosing the channel's instrument",
            [&] { channelProgram_.at(strip) = static_cast<int16_t>(c_.Combo4->listIndex()); });
    guarded("sending the program change", [&] { sendProgram(editChannel_); });
    guarded("showing the channel's instrument",
            [&] { c_.Label4.at(strip)->setCaption(QString::number(c_.Combo4->listIndex())); });
    guarded("closing the instrument list", [&] { c_.Combo4->hide(); });
}

void InstrumentChoice::closeChannelInstrumentList() {
    c_.Combo4->hide();
}

void InstrumentChoice::sendChannelPrograms() {
    for (int c = 0; c < 16; ++c)
        sendProgram(c);
}

} // namespace corvala::presets
