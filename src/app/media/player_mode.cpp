#include "app/media/player_mode.h"

#include <QCoreApplication>

#include "core/guard.h"
#include "engine/media/smf_codec.h"

namespace corvala::media {

PlayerMode::PlayerMode(const PlayerControls& c, live::MidiInputPort& in, live::MidiOutputPort& out,
                       live::PortControl& ports, FilePanel& panel, SoundPlayer& player,
                       MidiFile& file)
    : c_(c), in_(in), out_(out), ports_(ports), panel_(panel), player_(player), file_(file) {}

void PlayerMode::showPlayer() {
    if (shown_ == Shown::PlayingAlong || (shown_ == Shown::Live && playAlong_)) {
        // The guitar plays on through the live rule while the file plays.
        shown_ = Shown::PlayingAlong;
        for (QWidget* frame : c_.deviceFrames)
            if (frame) frame->setEnabled(false);
        c_.playerFrame->raise();
        c_.playerFrame->setVisible(true);
        player_.PlayFile((panel_.FolderPath() + c_.nameBox->text()).toStdString());
        return;
    }
    shown_ = Shown::Player;
    c_.livePanel->setEnabled(false);
    in_.stop();
    in_.close();
    // Hand the device over first, so nothing of the live path keeps sounding.
    out_.handOver();
    out_.stop();
    out_.close();
    in_.stop();
    ports_.closeInput();
    ports_.closeOutputDevice();
    c_.playerFrame->raise();
    c_.playerFrame->setVisible(true);
    player_.PlayFile((panel_.FolderPath() + c_.nameBox->text()).toStdString());
}

void PlayerMode::play() {
    showPlayer();
}

void PlayerMode::playFromPanel() {
    guarded("playFromPanel", [this] { showPlayer(); });
}

void PlayerMode::stopAndRelease() {
    guarded("stopping playback", [this] { player_.StopPlayback(); });
    guarded("releasing the player", [this] { player_.ReleasePlayer(); });
}

void PlayerMode::stop() {
    // Playing along, the output device stays with the live path: releasing
    // the player's hold on it now would cut the connection they share.
    if (shown_ == Shown::PlayingAlong)
        guarded("stopping playback", [this] { player_.StopPlayback(); });
    else
        stopAndRelease();
}

bool PlayerMode::playingAlong() const {
    return shown_ == Shown::PlayingAlong;
}

std::optional<double> PlayerMode::playingAlongSince() const {
    if (!playingAlong()) return std::nullopt;
    return player_.playbackStartMs();
}

void PlayerMode::returnToLive() {
    stopAndRelease();
    guarded("enabling the live controls", [this] { c_.livePanel->setEnabled(true); });
    guarded("hiding the player frame", [this] { c_.playerFrame->setVisible(false); });
    shown_ = Shown::Live;
    for (QWidget* frame : c_.deviceFrames)
        if (frame) frame->setEnabled(true);
    // An Open panel left on screen would cover MIDI Out and play through the
    // live output.
    guarded("closing the Open panel", [this] { panel_.closeOpen(); });
    guarded("reopening the input", [this] { ports_.chooseInput(); });
    guarded("reopening the output", [this] { ports_.chooseOutput(); });
}

void PlayerMode::playTrack(int16_t track) {
    sendTime_ = 0;
    prevSendTime_ = 0;
    file_.setTrack(track);
    const int32_t n = file_.EventCount();
    for (int32_t j = 1; j <= n; ++j) {
        file_.setEventIndex(j);
        // Delta times are milliseconds already, so their sum is the send time.
        const double at = prevSendTime_ + file_.DeltaTime();
        if (file_.Message() == kSmfMeta) {
            // A meta event is not sent, but its delta still moves the clock.
            prevSendTime_ = at;
        } else {
            sendTime_ = at;
            prevSendTime_ = sendTime_;
            out_.sendAt(sendTime_, {file_.Message(), file_.Data1(), file_.Data2()});
        }
        // The window and the input pump stay live while a long track is sent.
        QCoreApplication::processEvents();
    }
}

} // namespace corvala::media
