#pragma once
#include <string>

namespace corvala::media {

// The sound-file player as the window uses it. GUI thread only; failures
// throw corvala::Error.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    // Starts playing the Standard MIDI File at path and returns at once.
    virtual void PlayFile(const std::string& path) = 0;
    // Stops playing and silences every sounding note.
    virtual void StopPlayback() = 0;
    // Frees the output device, so the ports can reopen it at once.
    virtual void ReleasePlayer() = 0;
    // True while a file plays.
    virtual bool playing() const = 0;
};

} // namespace corvala::media
