#include "engine/media/file_player.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/error.h"
#include "core/guard.h"
#include "core/midi.h"
#include "core/short_message.h"
#include "core/steady_ms.h"
#include "core/thread_name.h"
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

} // namespace

PlayList playableMessages(const SmfFile& file) {
    const TempoMap tempo(file);
    PlayList list;
    std::vector<uint64_t> ticks; // of each message, only for the merge
    size_t events = 0;
    for (const SmfTrack& track : file.tracks)
        events += track.events.size();
    // At most one message per event: reserved once, never doubled.
    list.messages.reserve(events);
    ticks.reserve(events);
    for (const SmfTrack& track : file.tracks) {
        uint64_t tick = 0;
        for (const SmfEvent& event : track.events) {
            tick += event.delta;
            TimedMessage m;
            if (midi::isChannelStatus(event.status)) {
                m.length = static_cast<uint8_t>(1 + midi::channelDataLength(event.status));
                m.bytes[0] = event.status;
                m.bytes[1] = event.data1;
                m.bytes[2] = event.data2;
            } else if (isCompleteSysEx(event)) {
                m.sysex = static_cast<uint32_t>(list.sysex.size());
                std::vector<uint8_t>& bytes = list.sysex.emplace_back(1, kSmfSysEx);
                bytes.insert(bytes.end(), event.payload.begin(), event.payload.end());
            } else {
                continue;
            }
            m.ms = tempo.toMs(tick);
            list.messages.push_back(m);
            ticks.push_back(tick);
        }
    }
    // A file of one track is in order already.
    if (std::is_sorted(ticks.begin(), ticks.end())) return list;
    // Stable: within a tick, tracks keep their order and each track its own.
    std::vector<uint32_t> order(ticks.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return ticks[a] < ticks[b]; });
    std::vector<TimedMessage> sorted;
    sorted.reserve(order.size());
    for (const uint32_t i : order)
        sorted.push_back(list.messages[i]);
    list.messages = std::move(sorted);
    return list;
}

struct FilePlayer::Playback {
    std::vector<uint8_t> file; // read and checked on the GUI thread, parsed on the playback thread
    PlayList list;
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
    std::vector<uint8_t> bytes = readFileBytes(path); // its errors name the path
    try {
        checkSmf(bytes);
    } catch (const Error& e) {
        throw Error(path + ": " + e.what());
    }
    auto playback = std::make_unique<Playback>();
    playback->output = &openOutput();
    playback->file = std::move(bytes);
    playback->observer = timingObserver_;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
        playing_ = true;
    }
    playback_ = std::move(playback);
    startMs_.store(-1);
    try {
        thread_ = std::thread([this, &p = *playback_] {
            nameThisThread("corvala-player");
            run(p);
        });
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
    // What was handed over ahead of its instant never sounds.
    p.output->dropQueued();
    for (const live::ShortMessage& release : p.sounding.releaseAll())
        p.output->post(release.bytes.data(), release.length);
    for (int ch = 0; ch < midi::kChannels; ++ch) {
        if ((p.usedChannels & (1u << ch)) == 0) continue;
        const midi::Message off = midi::Message::allNotesOff(ch);
        if (const auto bytes = live::encodeShortMessage(off.status, off.data1, off.data2))
            p.output->post(bytes->bytes.data(), bytes->length);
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

std::optional<double> FilePlayer::playbackStartMs() const {
    const double ms = startMs_.load();
    return ms < 0 ? std::nullopt : std::optional(ms);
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
    // Checked already, so this cannot fail on the file's content.
    guarded("sound player", [&] {
        const SmfFile smf = readSmf(p.file);
        p.file = {};
        p.list = playableMessages(smf);
    });
    live::preferRealtimeScheduling();
    // Timing starts once the file is ready, so a long load delays no message,
    // and one look-ahead later, so the first messages go ahead of their
    // instants too.
    p.start = Clock::now() + kLookAhead;
    auto dueOf = [&](double ms) {
        return p.start + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double, std::milli>(ms));
    };
    startMs_.store(
        std::chrono::duration<double, std::milli>(p.start - live::steadyInstant(0)).count());
    bool stopped = false;
    for (const TimedMessage& m : p.list.messages) {
        const auto due = dueOf(m.ms);
        {
            std::unique_lock lock(mutex_);
            stopped =
                stopRequested_.wait_until(lock, due - kLookAhead, [this] { return stopping_; });
        }
        if (stopped) break;
        const auto postedAt = Clock::now();
        const std::span<const uint8_t> bytes = p.list.bytesOf(m);
        if (!guarded("sound player", [&] { p.output->post(bytes.data(), bytes.size(), due); })) {
            stopped = true;
            break;
        }
        if (m.length != 0) {
            live::ShortMessage sent;
            std::copy(bytes.begin(), bytes.end(), sent.bytes.begin());
            sent.length = m.length;
            p.sounding.sent(sent);
            p.usedChannels |= static_cast<uint16_t>(1u << midi::channelOf(bytes[0]));
        }
        if (p.observer)
            p.observer(
                {m.ms, std::chrono::duration<double, std::milli>(postedAt - p.start).count(), due});
    }
    // Playing lasts until the last message is out.
    if (!stopped && !p.list.messages.empty()) {
        std::unique_lock lock(mutex_);
        stopped = stopRequested_.wait_until(lock, dueOf(p.list.messages.back().ms),
                                            [this] { return stopping_; });
    }
    if (!stopped) guarded("sound player", [&] { p.output->flush(); });
    std::lock_guard lock(mutex_);
    playing_ = false;
}

} // namespace corvala::media
