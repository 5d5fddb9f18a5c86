// Timing of the sound-file player and of the recorder, and size limits of the
// recording path.
//
// media_timing player [seconds of playback, default 120]:
// 1. Plays a dense generated file (six channels of 16th notes with pressure,
//    120 then 180 beats per minute) to a JACK port of this program through
//    the catalogue's JACK backend, and prints how many frames each message
//    arrived away from the frame of its instant (p50/p99/max, target <= 1),
//    how many arrived, and the process's CPU use. It counts the server's
//    xruns (its xrun callback) and the cycles that do not follow on from the
//    one before, and prints the error again for the messages that waited
//    through none of them (the look-ahead before their cycle): at an xrun
//    JACK moves the frame it gives an instant, and the overall rows show it.
// 2. Appends 100,000 events to the MIDI file component, saves them and reads
//    the file back with the codec, printing both counts.
//
// media_timing recorder:
// 3. Records 2,000 note-ons that a JACK client of this program sends at known
//    frame times into the main window (standard devices, offscreen): the
//    record button starts and stops the recording, the codec reads the saved
//    file back, and each note's time in the file is set against the frame
//    at which the sender wrote it (JACK's frame clock, to which a recording
//    is aligned), both counted from the first note. Prints the error
//    p50/p99/max in frames and ms against one tick of the take (each of a
//    distance's two ends is rounded to the nearest tick; a tick is more than
//    a frame), the notes lost and the xruns.
//
// Both need a running JACK server; bench/media_timing.sh starts dummy ones,
// with a long period for the player and 64 frames for the recorder. Prints
// Markdown tables.
#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <span>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "app/shell/form1.h"
#include "bench_support.h"
#include "core/error.h"
#include "core/midi.h"
#include "engine/live/device_catalog.h"
#include "engine/live/jack/cycle_times.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_clock_offset.h"
#include "engine/media/file_player.h"
#include "engine/media/midi_file.h"
#include "engine/media/smf_codec.h"
#include "engine/media/smf_file_io.h"
#include "engine/media/tempo_map.h"

namespace {

using namespace corvala;
using namespace corvala::bench;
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
// each channel is a note-on, a channel pressure and a note-off. Their values
// change from 16th to 16th, so a message's bytes recur only after 1,524
// 16ths: the one that arrived is known even where the server lost some.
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
            const auto value = static_cast<uint8_t>(1 + i % 127);
            track.events.push_back(
                channelEvent(0, static_cast<uint8_t>(midi::kNoteOn | ch), note, value));
            track.events.push_back(channelEvent(
                kTicksPer16th / 2, static_cast<uint8_t>(midi::kChannelPressure | ch), value, 0));
            track.events.push_back(channelEvent(
                kTicksPer16th / 2, static_cast<uint8_t>(midi::kNoteOff | ch), note, value));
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

// A JACK client with one MIDI input that counts what arrives and keeps, for
// the first `keep` events, the bytes and absolute frame of each and the
// cycle it arrived in. For the first `cycles` cycles it keeps their times,
// from which the frame of any instant follows as JACK maps it in that cycle
// (jack_time_to_frames), and the server's xruns so far (its xrun callback).
class JackReceiver {
  public:
    struct Cycle {
        jack_nframes_t frame = 0; // the cycle's first frame
        jack_time_t us = 0, nextUs = 0;
        int xruns = 0;

        // The frame of a JACK instant, on this cycle's clock (in signed
        // arithmetic, with the nominal length where JACK's times for the
        // cycle run backwards, as in the cycle after missed ones).
        jack_nframes_t frameOf(jack_time_t at, uint32_t period, jack_nframes_t rate) const {
            return live::CycleTimes{frame, us, nextUs, period, rate}.frameAt(at);
        }
    };
    struct Arrival {
        jack_nframes_t frame = 0; // where the event is
        std::array<uint8_t, 3> bytes{};
        size_t cycle = 0; // index into cycles()
    };

    explicit JackReceiver(size_t keep = 0, size_t cycles = 0)
        : client_(openJackClient("media_timing")),
          port_(registerMidiPort(client_, "in", JackPortIsInput)), arrivals_(keep),
          cycles_(cycles) {
        if (jack_set_process_callback(client_, &JackReceiver::process, this) != 0 ||
            jack_set_xrun_callback(client_, &JackReceiver::xrun, this) != 0 ||
            jack_activate(client_) != 0)
            throw Error("cannot set up the JACK receiver");
    }
    uint32_t period() const { return jack_get_buffer_size(client_); }
    jack_nframes_t sampleRate() const { return jack_get_sample_rate(client_); }
    int xruns() const { return xruns_.load(); }
    std::vector<Cycle> cycles() const {
        const auto n = std::min(cycleCount_.load(), cycles_.size());
        return {cycles_.begin(), cycles_.begin() + static_cast<long>(n)};
    }
    ~JackReceiver() { jack_client_close(client_); }
    std::string portName() const { return jack_port_name(port_); }
    jack_client_t* client() const { return client_; }
    long received() const { return received_.load(); }
    std::vector<Arrival> arrivals() const {
        const auto n = std::min<size_t>(static_cast<size_t>(received_.load()), arrivals_.size());
        return {arrivals_.begin(), arrivals_.begin() + static_cast<long>(n)};
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& me = *static_cast<JackReceiver*>(self);
        void* buffer = jack_port_get_buffer(me.port_, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        Cycle cycle;
        float periodUs = 0;
        jack_get_cycle_times(me.client_, &cycle.frame, &cycle.us, &cycle.nextUs, &periodUs);
        cycle.xruns = me.xruns_.load(std::memory_order_relaxed);
        const size_t index = me.cycleCount_.load(std::memory_order_relaxed);
        if (index < me.cycles_.size()) {
            me.cycles_[index] = cycle;
            me.cycleCount_.store(index + 1, std::memory_order_release);
        }
        auto at = static_cast<size_t>(me.received_.load(std::memory_order_relaxed));
        for (uint32_t i = 0; i < count; ++i, ++at) {
            jack_midi_event_t e;
            if (at >= me.arrivals_.size() || jack_midi_event_get(&e, buffer, i) != 0) continue;
            Arrival& a = me.arrivals_[at];
            a.frame = cycle.frame + e.time;
            std::copy_n(e.buffer, std::min<size_t>(e.size, 3), a.bytes.begin());
            a.cycle = index;
        }
        me.received_.fetch_add(count, std::memory_order_release);
        return 0;
    }
    static int xrun(void* self) {
        static_cast<JackReceiver*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::vector<Arrival> arrivals_;
    std::atomic<long> received_{0};
    std::vector<Cycle> cycles_;
    std::atomic<size_t> cycleCount_{0};
    std::atomic<int> xruns_{0};
};

// Cycles that did not follow on from the one before: an xrun was reported
// since, the frame clock jumped, or JACK's times for the cycle do not join
// the last cycle's or run backwards (as they do in the cycle after a dummy
// server missed its cycles).
std::vector<bool> outOfStep(const std::vector<JackReceiver::Cycle>& cycles, uint32_t period,
                            jack_nframes_t rate) {
    const auto periodUs = static_cast<int64_t>(1e6 * period / rate);
    std::vector<bool> out(cycles.size(), false);
    for (size_t c = 1; c < cycles.size(); ++c) {
        const JackReceiver::Cycle& was = cycles[c - 1];
        const JackReceiver::Cycle& is = cycles[c];
        out[c] = is.xruns != was.xruns || is.frame - was.frame != period ||
                 std::abs(static_cast<int64_t>(is.us - was.nextUs)) > periodUs / 2 ||
                 static_cast<int64_t>(is.nextUs - is.us) <= 0;
    }
    return out;
}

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

void row(const std::string& measure, const std::string& value, const std::string& target = "") {
    std::printf("| %-58s | %26s | %-22s |\n", measure.c_str(), value.c_str(), target.c_str());
}

void benchPlayback(const fs::path& folder, double seconds) {
    const media::SmfFile file = denseFile(seconds);
    const size_t total = media::playableMessages(file).messages.size();
    const std::string path = (folder / "dense.mid").string();
    writeFile(path, media::writeSmf(file));

    const media::PlayList list = media::playableMessages(file);
    // Room for every cycle of the run, and more, at 32 frames a period.
    JackReceiver receiver(total, static_cast<size_t>((seconds + 30) * 48000 / 32));
    live::DeviceCatalog catalog;
    catalog.add(std::make_unique<live::JackBackend>());
    const std::string device = receiver.portName();
    media::FilePlayer player(catalog, [&] { return device; });

    // Each message's instant on JACK's clock.
    const int64_t steadyMinusJackUs = live::steadyAheadOfJackUs();
    std::vector<jack_time_t> dueUs;
    dueUs.reserve(total);
    player.setTimingObserver([&](const media::SendTiming& t) {
        const int64_t us =
            std::chrono::duration_cast<std::chrono::microseconds>(t.due.time_since_epoch())
                .count() -
            steadyMinusJackUs;
        dueUs.push_back(static_cast<jack_time_t>(us));
    });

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
    const std::vector<JackReceiver::Arrival> arrivals = receiver.arrivals();
    player.ReleasePlayer();

    // Messages arrive in the order they were handed over, but a server that
    // misses cycles may lose some: each arrival is matched to the next
    // message with its bytes, and set against the frame JACK gives that
    // message's instant in the cycle it arrived in.
    const std::vector<JackReceiver::Cycle> cycles = receiver.cycles();
    const uint32_t period = receiver.period();
    const std::vector<bool> disturbed = outOfStep(cycles, period, receiver.sampleRate());
    // A message waits in the program for the player's look-ahead before its
    // cycle: an xrun meanwhile moves the frame JACK gives its instant.
    const auto waitCycles = static_cast<size_t>(
        std::ceil(media::FilePlayer::kLookAhead.count() / 1000.0 * receiver.sampleRate() / period) +
        1);
    const auto throughXrun = [&](size_t cycle) {
        for (size_t c = cycle >= waitCycles ? cycle - waitCycles : 0; c <= cycle; ++c)
            if (c < disturbed.size() && disturbed[c]) return true;
        return false;
    };
    std::vector<double> error, steadyError;
    size_t next = 0, lost = 0, unmatched = 0;
    for (const JackReceiver::Arrival& a : arrivals) {
        size_t j = next;
        const size_t end = std::min(next + 64, std::min(list.messages.size(), dueUs.size()));
        for (; j < end; ++j) {
            const std::span<const uint8_t> bytes = list.bytesOf(list.messages[j]);
            if (std::equal(bytes.begin(), bytes.end(), a.bytes.begin())) break;
        }
        if (j == end || a.cycle >= cycles.size()) {
            ++unmatched;
            continue;
        }
        lost += j - next;
        next = j + 1;
        const auto off = static_cast<int32_t>(
            a.frame - cycles[a.cycle].frameOf(dueUs[j], period, receiver.sampleRate()));
        error.push_back(std::abs(static_cast<double>(off)));
        if (!throughXrun(a.cycle)) steadyError.push_back(error.back());
    }
    std::sort(error.begin(), error.end());
    std::sort(steadyError.begin(), steadyError.end());
    const auto within = [](double frames) {
        return std::string("<= 1: ") + (frames <= 1 ? "met" : "MISSED");
    };
    const auto errorRows = [&](const std::string& which, const std::vector<double>& sorted) {
        const double p50 = percentile(sorted, 50), p99 = percentile(sorted, 99);
        const double max = sorted.empty() ? 0 : sorted.back();
        row("playback timing error" + which + " p50 (frames)", fixed(p50, 0), within(p50));
        row("playback timing error" + which + " p99 (frames)", fixed(p99, 0), within(p99));
        row("playback timing error" + which + " max (frames)", fixed(max, 0), within(max));
    };
    const size_t stepless =
        static_cast<size_t>(std::count(disturbed.begin(), disturbed.end(), true));
    row("playback: file length (s) / messages", fixed(seconds, 0) + " / " + std::to_string(total));
    row("playback: handed over / received by the JACK port",
        std::to_string(dueUs.size()) + " / " + std::to_string(received));
    row("playback: arrivals matched / not matched; messages lost",
        std::to_string(error.size()) + " / " + std::to_string(unmatched) + "; " +
            std::to_string(lost + (next < dueUs.size() ? dueUs.size() - next : 0)));
    row("playback: xruns reported / cycles out of step",
        std::to_string(receiver.xruns()) + " / " + std::to_string(stepless));
    errorRows("", error);
    row("playback: messages with no xrun while they waited",
        std::to_string(steadyError.size()) + " of " + std::to_string(error.size()));
    errorRows(", no xrun", steadyError);
    row("playback CPU use (user+sys / wall, % of a core)", fixed(100 * cpu / wall, 2));
}

void benchRecordingSave(const fs::path& folder) {
    constexpr int kEvents = 100000;
    media::MidiFile recording;
    recording.setTrack(1);
    recording.beginTrack();
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i)
        recording.append(midi::Message::noteOn(i % 6, 40 + i % 40, i % 2 == 0 ? 100 : 0), i % 5);
    const std::string path = (folder / "recording.mid").string();
    recording.setFilePath(path);
    recording.save();
    const double saveMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();

    const media::SmfFile back = media::readSmf(media::readFileBytes(path));
    size_t readBack = 0;
    for (const media::SmfTrack& track : back.tracks)
        for (const media::SmfEvent& e : track.events)
            if (midi::isChannelStatus(e.status)) ++readBack;
    row("recording: events appended / read back",
        std::to_string(kEvents) + " / " + std::to_string(readBack));
    row("recording: append and save (ms)", fixed(saveMs, 1));
    row("recording: file size (bytes)", std::to_string(fs::file_size(path)));
}

constexpr int kRecordedNotes = 2000;
constexpr jack_nframes_t kNotesPerSecond = 200;

// Note i: a note-on on string i % 6 at about i / 200 s, jittered so that the
// notes fall on every frame of a period. Channel and velocity tell a note
// from the 761 before it, whatever the window does to its note number.
std::vector<PlannedMessage> notePlan(jack_nframes_t rate) {
    const jack_nframes_t spacing = rate / kNotesPerSecond;
    std::vector<PlannedMessage> plan;
    uint32_t random = 12345;
    for (int i = 0; i < kRecordedNotes; ++i) {
        random = random * 1103515245u + 12345u;
        const jack_nframes_t at =
            static_cast<jack_nframes_t>(i) * spacing + (random >> 16) % spacing;
        plan.push_back(
            {at,
             {static_cast<uint8_t>(midi::kNoteOn | (i % 6)),
              static_cast<uint8_t>(40 + (i * 7) % 40), static_cast<uint8_t>(1 + (i / 6) % 127)}});
    }
    return plan;
}

int noteKey(uint8_t status, uint8_t velocity) {
    return midi::channelOf(status) * midi::kNotes + velocity;
}

struct RecordedNote {
    int key = 0;
    double ms = 0; // from the start of the file
};

// The note-ons (velocity above 0) of the file's track 1, timed through its
// tempo map.
std::vector<RecordedNote> recordedNotes(const std::string& path) {
    const media::SmfFile file = media::readSmf(media::readFileBytes(path));
    if (file.tracks.size() < 2) throw Error("the recording has no track 1");
    const media::TempoMap tempo(file);
    std::vector<RecordedNote> notes;
    uint64_t tick = 0;
    for (const media::SmfEvent& e : file.tracks[1].events) {
        tick += e.delta;
        if (midi::Message{e.status, e.data1, e.data2}.startsNote())
            notes.push_back({noteKey(e.status, e.data2), tempo.toMs(tick)});
    }
    return notes;
}

// Recorded minus sent time of every note found in the file, both counted from
// the first note found. Notes are matched in order: a sent note whose key the
// file skips is lost; a recorded note whose key none of the next second's
// notes has (repeated or out of order) is not matched, so it cannot pull the
// matching 762 notes ahead.
struct Matched {
    std::vector<double> errorMs;
    std::vector<size_t> sent; // the plan's index of each error's note
    int lost = 0, unexpected = 0;
    int firstLost = -1, lastLost = -1; // indices into the plan
};

Matched matchNotes(const std::vector<PlannedMessage>& plan, const std::vector<double>& sentMs,
                   const std::vector<RecordedNote>& recorded) {
    Matched m;
    size_t next = 0;
    double firstSent = 0, firstRecorded = 0;
    for (const RecordedNote& r : recorded) {
        const size_t end = std::min(plan.size(), next + kNotesPerSecond);
        size_t j = next;
        while (j < end && noteKey(plan[j].bytes[0], plan[j].bytes[2]) != r.key)
            ++j;
        if (j == end) {
            ++m.unexpected;
            continue;
        }
        m.lost += static_cast<int>(j - next);
        if (j > next) {
            if (m.firstLost < 0) m.firstLost = static_cast<int>(next);
            m.lastLost = static_cast<int>(j - 1);
        }
        next = j + 1;
        const double sent = sentMs[j];
        if (m.errorMs.empty()) {
            firstSent = sent;
            firstRecorded = r.ms;
        }
        m.errorMs.push_back((r.ms - firstRecorded) - (sent - firstSent));
        m.sent.push_back(j);
    }
    if (next < plan.size()) {
        m.lost += static_cast<int>(plan.size() - next);
        if (m.firstLost < 0) m.firstLost = static_cast<int>(next);
        m.lastLost = static_cast<int>(plan.size() - 1);
    }
    return m;
}

void benchRecordingTiming(const fs::path& folder) {
    // Its send times are on the steady clock, on which the window stamps its
    // input later in the same cycle; its input takes what the window sends on.
    JackSender sender("media_timing_sender", true);
    // A second listener straight on the sender tells JACK's own losses apart.
    JackReceiver direct;
    if (jack_connect(direct.client(), sender.outName().c_str(), direct.portName().c_str()) != 0)
        throw Error("cannot connect the sender to the direct listener");
    // The file panel starts in the working folder, so the recording lands here.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    auto catalog = live::DeviceCatalog::standard();
    shell::Form1 form(*catalog,
                      shell::TipPlaces{QString::fromStdString(folder.string()),
                                       QString::fromStdString((folder / "tips.ini").string())});
    form.startUp();
    fs::current_path(before);
    if (fs::path(form.filePanel().FolderPath().toStdString()) != folder / "")
        throw Error("the file panel does not show the benchmark's folder");
    choose(form, "Combo2", sender.outName());
    choose(form, "Combo1", sender.inName());
    if (form.MIDIInput1.State() < 2 || form.MIDIOutput1.State() < 1)
        throw Error("the window did not open the sender's ports");

    const std::string name = "timing.mid";
    form.control<shell::TextBox>("Text3")->setText(QString::fromStdString(name));
    auto* record = form.control<shell::Button>("Command1");
    record->click();
    if (form.recording.RecordFlag != 1) throw Error("the record button did not start a recording");
    runFor(300); // connections settle
    const int xrunsBefore = sender.xruns();
    sender.start(notePlan(sender.sampleRate()));
    runUntil([&] { return sender.done(); },
             1000 * (kRecordedNotes / static_cast<int>(kNotesPerSecond) + 10));
    if (!sender.done()) throw Error("the sender did not finish its plan");
    runFor(300); // the last notes reach the window
    const int xruns = sender.xruns() - xrunsBefore;
    const uint64_t dropped = form.MIDIInput1.DroppedCount();
    const long directlyReceived = direct.received();
    record->click();
    if (form.recording.RecordFlag != 0) throw Error("the record button did not stop the recording");

    // The frames the sender wrote at, in ms: the clock a recording is aligned to.
    std::vector<double> sentFrameMs;
    for (const jack_nframes_t f : sender.sentAt())
        sentFrameMs.push_back(static_cast<int32_t>(f - sender.sentAt().front()) * 1000.0 /
                              sender.sampleRate());
    const Matched m =
        matchNotes(sender.plan(), sentFrameMs, recordedNotes((folder / name).string()));
    // A note sent within about 25 ms of an xrun the sender was told of (the
    // report comes a few cycles late) may be stamped across it: the frame
    // clock jumps, and two clients may read it on either side of the jump.
    const std::vector<int>& xrunsAt = sender.sentXruns();
    const auto nearXrun = [&](size_t j) {
        const size_t from = j >= 5 ? j - 5 : 0, to = std::min(j + 5, xrunsAt.size() - 1);
        return xrunsAt[from] != xrunsAt[to];
    };
    std::vector<double> error, steadyError;
    for (size_t i = 0; i < m.errorMs.size(); ++i) {
        error.push_back(std::abs(m.errorMs[i]));
        if (!nearXrun(m.sent[i])) steadyError.push_back(error.back());
    }
    std::sort(error.begin(), error.end());
    std::sort(steadyError.begin(), steadyError.end());
    std::vector<double> signedError = m.errorMs;
    std::sort(signedError.begin(), signedError.end());

    // The take holds whole ticks (480 a beat at 120 bpm): a distance between
    // two notes, each rounded to the nearest tick, is good to one tick, which
    // is more than a frame.
    const double rate = sender.sampleRate();
    const double tickMs = 60000.0 / 120 / 480;
    const double limitMs = std::max(tickMs, 1000.0 / rate);
    const auto within = [&](double ms) {
        return "<= " + fixed(limitMs, 2) +
               " (1 tick): " + (ms <= limitMs + 1e-9 ? "met" : "MISSED");
    };
    const auto withinFrames = [&](double ms) {
        return "<= " + fixed(limitMs * rate / 1000, 0) +
               " (1 tick): " + (ms <= limitMs + 1e-9 ? "met" : "MISSED");
    };
    const double p50 = percentile(error, 50), p99 = percentile(error, 99);
    const double max = error.empty() ? 0 : error.back();
    const auto& sentAt = sender.sentAt();
    const auto& sentMs = sender.sentMs();
    const double clockMs = sentMs.back() - sentMs.front();
    const double frameMs =
        static_cast<int32_t>(sentAt.back() - sentAt.front()) * 1000.0 / sender.sampleRate();
    row("recording: sending took, steady clock / frame clock (ms)",
        fixed(clockMs, 1) + " / " + fixed(frameMs, 1));
    row("recording: note-ons sent / found in the file",
        std::to_string(kRecordedNotes) + " / " + std::to_string(m.errorMs.size()));
    // With xruns JACK itself drops events, to each client on its own: the
    // direct listener shows how many.
    const long directLost = kRecordedNotes - directlyReceived;
    row("recording: xruns while sending", std::to_string(xruns));
    row("recording: notes lost, in the file / direct listener",
        std::to_string(m.lost) + " / " + std::to_string(directLost),
        m.lost == 0 ? "0: met"
        : xruns > 0 ? "0: MISSED, with xruns"
                    : "0: MISSED");
    row("recording: note-ons in the file not matched to a send", std::to_string(m.unexpected));
    if (m.lost > 0)
        row("recording: lost notes, first / last of the 2,000",
            std::to_string(m.firstLost + 1) + " / " + std::to_string(m.lastLost + 1));
    row("recording: dropped by the full input queue", std::to_string(dropped));
    const auto frames = [&](double ms) { return fixed(ms * rate / 1000, 1); };
    row("recording timing error p50 (frames)", frames(p50), withinFrames(p50));
    row("recording timing error p99 (frames)", frames(p99), withinFrames(p99));
    row("recording timing error max (frames)", frames(max), withinFrames(max));
    row("recording timing error p50 (ms)", fixed(p50, 3), within(p50));
    row("recording timing error p99 (ms)", fixed(p99, 3), within(p99));
    row("recording timing error max (ms)", fixed(max, 3), within(max));
    row("recording: notes sent 25 ms or more from an xrun",
        std::to_string(steadyError.size()) + " of " + std::to_string(error.size()));
    const double steadyP99 = percentile(steadyError, 99);
    const double steadyMax = steadyError.empty() ? 0 : steadyError.back();
    row("recording timing error, no xrun p99 (frames)", frames(steadyP99), withinFrames(steadyP99));
    row("recording timing error, no xrun max (frames)", frames(steadyMax), withinFrames(steadyMax));
    row("recording: recorded - sent, min / median / max (ms)",
        signedError.empty()
            ? "-"
            : fixed(signedError.front(), 2) + " / " + fixed(percentile(signedError, 50), 2) +
                  " / " + fixed(signedError.back(), 2));
}

void tableHead() {
    row("measure", "value", "target");
    std::printf("|%s|%s:|%s|\n", std::string(60, '-').c_str(), std::string(27, '-').c_str(),
                std::string(24, '-').c_str());
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 120.0;
    if ((mode != "player" && mode != "recorder") || seconds < 2) {
        std::fprintf(stderr, "usage: media_timing player [seconds >= 2] | media_timing recorder\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string pattern = (fs::temp_directory_path() / "media_timing.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("media_timing: temporary folder");
        return 1;
    }
    const fs::path folder = pattern;
    int status = 0;
    try {
        tableHead();
        if (mode == "player") {
            benchPlayback(folder, seconds);
            benchRecordingSave(folder);
        } else {
            benchRecordingTiming(folder);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "media_timing: %s\n", e.what());
        status = 1;
    }
    fs::remove_all(folder);
    return status;
}
