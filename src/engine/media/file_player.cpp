#include "engine/media/file_player.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/error.h"
#include "core/guard.h"
#include "core/midi.h"
#include "core/short_message.h"
#include "engine/live/realtime_priority.h"
#include "engine/media/smf_file_io.h"
#include "engine/media/tempo_map.h"

namespace corvala::media {

namespace {

using Clock = std::chrono::steady_clock;

// F0 events whose payload ends the message; split or escaped SysEx is dropped.
bool isCompleteSysEx(const SmfEvent& event) {
    return event.status == kSmfSysEx && !event.payload.empty() &&
           event.payload.back() == midi::kSysExEnd;
}

std::vector<uint8_t> wireBytes(const SmfEvent& event) {
    if (event.status == kSmfSysEx) {
        std::vector<uint8_t> bytes{kSmfSysEx};
        bytes.insert(bytes.end(), event.payload.begin(), event.payload.end());
        return bytes;
    }
    if (midi::channelDataLength(event.status) == 1) return {event.status, event.data1};
    return {event.status, event.data1, event.data2};
}

} // namespace

std::vector<TimedMessage> playableMessages(const SmfFile& file) {
    const TempoMap tempo(file);
    struct Stamped {
        uint64_t tick;
        TimedMessage message;
    };
    std::vector<Stamped> all;
    for (const SmfTrack& track : file.tracks) {
        uint64_t tick = 0;
        for (const SmfEvent& event : track.events) {
            tick += event.delta;
            if (midi::isChannelStatus(event.status) || isCompleteSysEx(event))
                all.push_back({tick, {tempo.toMs(tick), wireBytes(event)}});
        }
    }
    // Stable: within a tick, tracks keep their order and each track its own.
    std::stable_sort(all.begin(), all.end(),
                     [](const Stamped& a, const Stamped& b) { return a.tick < b.tick; });
    std::vector<TimedMessage> messages;
    messages.reserve(all.size());
    for (Stamped& s : all)
        messages.push_back(std::move(s.message));
    return messages;
}

struct FilePlayer::Playback {
    std::vector<TimedMessage> messages;
    live::OutputConnection* output = nullptr;
    std::function<void(const SendTiming&)> observer;
    Clock::time_point start;
    // Written by the playback thread, read by the GUI thread after joining it.
    live::SoundingNotes sounding;
    uint16_t usedChannels = 0; // bit n: channel n carried a message
};

FilePlayer::FilePlayer(live::DeviceCatalog& catalog, std::function<std::string()> outputDeviceName)
    : catalog_(catalog), outputDeviceName_(std::move(outputDeviceName)) {}

FilePlayer::~FilePlayer() {
    guarded("sound player", [this] { ReleasePlayer(); });
}

void FilePlayer::PlayFile(const std::string& path) {
    StopPlayback();
    const std::vector<uint8_t> bytes = readFileBytes(path); // its errors name the path
    std::vector<TimedMessage> messages;
    try {
        messages = playableMessages(readSmf(bytes));
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
    auto playback = std::make_unique<Playback>();
    playback->output = &openOutput();
    playback->messages = std::move(messages);
    playback->observer = timingObserver_;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        playing_ = true;
    }
    playback_ = std::move(playback);
    playback_->start = Clock::now();
    try {
        thread_ = std::thread([this, &p = *playback_] { run(p); });
    } catch (const std::system_error& e) {
        playback_.reset();
        std::lock_guard lock(mutex_);
        playing_ = false;
        throw Error(std::string("cannot start playing: ") + e.what());
    }
}

void FilePlayer::StopPlayback() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopRequested_.notify_all();
    thread_.join();

    const std::unique_ptr<Playback> ended = std::move(playback_);
    Playback& p = *ended;
    for (const live::ShortMessage& release : p.sounding.releaseAll())
        p.output->send(release.bytes.data(), release.length);
    for (int ch = 0; ch < midi::kChannels; ++ch) {
        if ((p.usedChannels & (1u << ch)) == 0) continue;
        const midi::Message off = midi::Message::allNotesOff(ch);
        if (const auto bytes = live::encodeShortMessage(off.status, off.data1, off.data2))
            p.output->send(bytes->bytes.data(), bytes->length);
    }
}

void FilePlayer::ReleasePlayer() {
    // The device is freed even when silencing it fails.
    struct Close {
        FilePlayer& player;
        ~Close() {
            player.output_.reset();
            player.outputName_.clear();
        }
    } close{*this};
    StopPlayback();
}

bool FilePlayer::playing() const {
    std::lock_guard lock(mutex_);
    return playing_;
}

void FilePlayer::setTimingObserver(std::function<void(const SendTiming&)> observer) {
    timingObserver_ = std::move(observer);
}

live::OutputConnection& FilePlayer::openOutput() {
    const std::string name = outputDeviceName_();
    if (output_ && name == outputName_) return *output_;
    output_.reset();
    outputName_.clear();
    for (const live::DeviceEntry& entry : catalog_.outputs()) {
        if (entry.info.name != name) continue;
        output_ = entry.backend->openOutput(name);
        outputName_ = name;
        return *output_;
    }
    throw Error("MIDI output \"" + name + "\" is not available");
}

void FilePlayer::run(Playback& p) {
    live::preferRealtimeScheduling();
    for (const TimedMessage& m : p.messages) {
        const auto due = p.start + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double, std::milli>(m.ms));
        {
            std::unique_lock lock(mutex_);
            if (stopRequested_.wait_until(lock, due, [this] { return stopping_; })) break;
        }
        const auto sentAt = Clock::now();
        if (!guarded("sound player", [&] { p.output->send(m.bytes.data(), m.bytes.size()); }))
            break;
        if (midi::isChannelStatus(m.bytes[0])) {
            live::ShortMessage sent;
            std::copy(m.bytes.begin(), m.bytes.end(), sent.bytes.begin());
            sent.length = static_cast<uint8_t>(m.bytes.size());
            p.sounding.sent(sent);
            p.usedChannels |= static_cast<uint16_t>(1u << midi::channelOf(m.bytes[0]));
        }
        if (p.observer)
            p.observer({m.ms, std::chrono::duration<double, std::milli>(sentAt - p.start).count()});
    }
    std::lock_guard lock(mutex_);
    playing_ = false;
}

} // namespace corvala::media
