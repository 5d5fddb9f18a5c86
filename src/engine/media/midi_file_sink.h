#pragma once
#include "engine/live/recording_state.h"
#include "engine/media/midi_file.h"

namespace corvala::media {

// Appends the pump's recorded messages to the MIDI file component.
class MidiFileSink : public live::RecordSink {
  public:
    explicit MidiFileSink(MidiFile& file) : file_(file) {}
    void AppendEvent(int16_t message, int16_t data1, int16_t data2, double deltaTime) override {
        file_.append(midi::Message{message, data1, data2}, deltaTime);
    }

  private:
    MidiFile& file_;
};

} // namespace corvala::media
