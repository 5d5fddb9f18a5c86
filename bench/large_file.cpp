// How long Play keeps the calling (window) thread and how much memory a
// 16 MiB MIDI file takes: a generated file of 5.6 million running-status
// note events is played to an in-memory output, and the program prints how
// long PlayFile took to return, how long until the first message went out,
// and the process's peak resident memory.
//
// large_file [path of the file to generate, default /tmp/corvala-large.mid]
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/media/file_player.h"
#include "support/memory_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

// One format 0 track just under 16 MiB: note-on, note-off (velocity 0) pairs
// on channel 1, three bytes each after the first (delta, key, velocity).
void writeLargeFile(const std::string& path) {
    constexpr size_t kTrackBytes = (16u << 20) - 64;
    std::vector<uint8_t> track = {0x00, 0x90, 60, 100};
    bool on = false;
    while (track.size() + 3 + 4 < kTrackBytes) {
        track.insert(track.end(), {0x01, static_cast<uint8_t>(60 + (track.size() % 12)),
                                   static_cast<uint8_t>(on ? 100 : 0)});
        on = !on;
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                 0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto n = static_cast<uint32_t>(track.size());
    file.insert(file.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    std::printf("file: %zu bytes, about %zu events\n", file.size(), track.size() / 3);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/corvala-large.mid";
    writeLargeFile(path);

    corvala::live::DeviceCatalog catalog;
    auto& memory = catalog.add(std::make_unique<corvala::live::MemoryBackend>());
    memory.addOutput("Out");
    corvala::media::FilePlayer player(catalog, [] { return std::string("Out"); });
    std::mutex mutex;
    std::condition_variable firstSent;
    bool sent = false;
    player.setTimingObserver([&](const corvala::media::SendTiming&) {
        std::lock_guard lock(mutex);
        if (!sent) {
            sent = true;
            firstSent.notify_all();
        }
    });

    const auto start = Clock::now();
    player.PlayFile(path);
    const double blocked = msSince(start);
    {
        std::unique_lock lock(mutex);
        firstSent.wait(lock, [&] { return sent; });
    }
    const double firstMessage = msSince(start);
    player.ReleasePlayer();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("| PlayFile returned after | first message after | peak memory |\n");
    std::printf("|---|---|---|\n");
    std::printf("| %.0f ms | %.0f ms | %ld MB |\n", blocked, firstMessage, usage.ru_maxrss / 1024);
    return 0;
}
