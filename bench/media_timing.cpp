// Timing of the sound-file player and size limits of the recording path.
//
// 1. Plays a dense generated file (six channels of 16th notes with pressure,
//    120 then 180 beats per minute) to a JACK port of this program through
//    the catalogue's JACK backend, and prints how late each message left the
//    player (p50/p99/max), how many arrived, and the process's CPU use.
// 2. Appends 100,000 events to the MIDI file component, saves them and reads
//    the file back with the codec, printing both counts.
//
// Usage: media_timing [seconds of playback, default 120]. Needs a running
// JACK server (bench/media_timing.sh starts the dummy one).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "live/error.h"
#include "live/rtmidi_backend.h"
#include "media/file_player.h"
#include "media/midi_file.h"
#include "media/smf_codec.h"
#include "media/smf_file_io.h"

namespace {

using namespace corvala;
namespace fs = std::filesystem;

constexpr uint16_t kTicksPerQuarter = 480;
constexpr uint32_t kTicksPer16th = kTicksPerQuarter / 4;

media::SmfEvent channelEvent(uint32_t delta, uint8_t status, uint8_t d1, uint8_t d2) {
    media::SmfEvent e;
    e.delta = delta;
    e.status = status;
    e.data1 = d1;
    e.data2 = d2;
    return e;
}

media::SmfEvent tempoEvent(uint32_t delta, uint32_t microsPerQuarter) {
    media::SmfEvent e;
    e.delta = delta;
    e.status = media::kSmfMeta;
    e.metaType = media::kMetaTempo;
    e.payload = {static_cast<uint8_t>(microsPerQuarter >> 16),
                 static_cast<uint8_t>(microsPerQuarter >> 8),
                 static_cast<uint8_t>(microsPerQuarter)};
    return e;
}

// Half the time at 120 bpm, the other half at 180 bpm; every 16th note of
// each channel is a note-on, a channel pressure and a note-off.
media::SmfFile denseFile(double seconds) {
    const auto slowQuarters = static_cast<uint32_t>(seconds / 2 * 2); // 120 bpm
    const auto fastQuarters = static_cast<uint32_t>(seconds / 2 * 3); // 180 bpm
    const uint32_t slowTicks = slowQuarters * kTicksPerQuarter;
    const uint32_t sixteenths = (slowQuarters + fastQuarters) * 4;

    media::SmfFile file;
    file.format = 1;
    file.division = kTicksPerQuarter;
    file.tracks.push_back({{tempoEvent(0, 500000), tempoEvent(slowTicks, 333333)}});
    for (uint8_t ch = 0; ch < 6; ++ch) {
        media::SmfTrack track;
        const uint8_t base = static_cast<uint8_t>(40 + 5 * ch);
        for (uint32_t i = 0; i < sixteenths; ++i) {
            const auto note = static_cast<uint8_t>(base + i % 12);
            track.events.push_back(channelEvent(0, static_cast<uint8_t>(0x90 | ch), note, 90));
            track.events.push_back(
                channelEvent(kTicksPer16th / 2, static_cast<uint8_t>(0xD0 | ch), 60, 0));
            track.events.push_back(
                channelEvent(kTicksPer16th / 2, static_cast<uint8_t>(0x80 | ch), note, 0));
        }
        file.tracks.push_back(std::move(track));
    }
    return file;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    media::PendingFile out(path);
    out.write(bytes);
    out.commit();
}

// A JACK client with one MIDI input that counts what arrives.
class JackReceiver {
  public:
    JackReceiver() {
        client_ = jack_client_open("media_timing", JackNoStartServer, nullptr);
        if (!client_) throw Error("no JACK server answers");
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!port_ || jack_set_process_callback(client_, &JackReceiver::process, this) != 0 ||
            jack_activate(client_) != 0)
            throw Error("cannot set up the JACK receiver");
    }
    ~JackReceiver() { jack_client_close(client_); }
    std::string portName() const { return jack_port_name(port_); }
    long received() const { return received_.load(); }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& me = *static_cast<JackReceiver*>(self);
        void* buffer = jack_port_get_buffer(me.port_, frames);
        me.received_ += jack_midi_get_event_count(buffer);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<long> received_{0};
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<size_t>(p / 100 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void row(const char* measure, const std::string& value) {
    std::printf("| %-50s | %16s |\n", measure, value.c_str());
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void benchPlayback(const fs::path& folder, double seconds) {
    const media::SmfFile file = denseFile(seconds);
    const size_t total = media::playableMessages(file).size();
    const std::string path = (folder / "dense.mid").string();
    writeFile(path, media::writeSmf(file));

    JackReceiver receiver;
    live::DeviceCatalog catalog;
    catalog.add(std::make_unique<live::RtMidiBackend>(live::MidiApi::Jack));
    const std::string device = receiver.portName();
    media::FilePlayer player(catalog, [&] { return device; });

    std::vector<double> lateness;
    lateness.reserve(total);
    player.setTimingObserver(
        [&](const media::SendTiming& t) { lateness.push_back(t.actualMs - t.scheduledMs); });

    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    player.PlayFile(path);
    while (player.playing())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;
    // Let JACK deliver the last period before counting; releasing the player
    // afterwards sends "all notes off", which is not counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long received = receiver.received();
    player.ReleasePlayer();

    std::sort(lateness.begin(), lateness.end());
    row("playback: file length (s) / messages", fixed(seconds, 0) + " / " + std::to_string(total));
    row("playback: sent / received by the JACK port",
        std::to_string(lateness.size()) + " / " + std::to_string(received));
    row("playback timing error p50 (ms)", fixed(percentile(lateness, 50), 3));
    row("playback timing error p99 (ms)", fixed(percentile(lateness, 99), 3));
    row("playback timing error max (ms)", fixed(lateness.empty() ? 0 : lateness.back(), 3));
    row("playback CPU use (user+sys / wall, % of a core)", fixed(100 * cpu / wall, 2));
}

void benchRecordingSave(const fs::path& folder) {
    constexpr int kEvents = 100000;
    media::MidiFile recording;
    recording.setTrack(1);
    recording.setAction(9);
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i) {
        const int ch = i % 6;
        recording.setMessage(static_cast<int16_t>(0x90 + ch));
        recording.setData1(static_cast<int16_t>(40 + i % 40));
        recording.setData2(static_cast<int16_t>(i % 2 == 0 ? 100 : 0));
        recording.setDeltaTime(i % 5);
        recording.setAction(6);
    }
    const std::string path = (folder / "recording.mid").string();
    recording.setFilePath(path);
    for (int16_t code : {11, 5, 2, 0})
        recording.setAction(code);
    const double saveMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();

    const media::SmfFile back = media::readSmf(media::readFileBytes(path));
    size_t readBack = 0;
    for (const media::SmfTrack& track : back.tracks)
        for (const media::SmfEvent& e : track.events)
            if (e.status >= 0x80 && e.status < 0xF0) ++readBack;
    row("recording: events appended / read back",
        std::to_string(kEvents) + " / " + std::to_string(readBack));
    row("recording: append and save (ms)", fixed(saveMs, 1));
    row("recording: file size (bytes)", std::to_string(fs::file_size(path)));
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
    if (seconds < 2) {
        std::fprintf(stderr, "usage: media_timing [seconds >= 2]\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "media_timing.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("media_timing: temporary folder");
        return 1;
    }
    const fs::path folder = pattern;
    int status = 0;
    try {
        row("measure", "value");
        std::printf("|%s|%s|\n", std::string(52, '-').c_str(), std::string(18, '-').c_str());
        benchPlayback(folder, seconds);
        benchRecordingSave(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "media_timing: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
