// Start-up time: starts as the program does (standard devices, main window,
// startUp) and, once startUp has returned with the window visible and
// both ports open, prints the time since the process was started, the time
// until the window's first paint, and, once the synthesizer has loaded its
// SoundFont and the programs the window chose, the time until then and, 1.5 s
// later (the program at rest), the memory, then exits. CORVALA_SOUNDFONT picks the SoundFont.
//
// The start is taken from STARTUP_EXEC_NS (CLOCK_REALTIME nanoseconds, set
// by bench/startup.sh just before exec) or else from the process's start
// time in /proc/self/stat, which counts in clock ticks.
//
// Prints one line: "load_ms=… paint_ms=… peak_kb=… private_kb=… clean_file_kb=…
// jack_kb=… heap_kb=… ready_ms=… start=env|proc"; peak_kb is ru_maxrss,
// private_kb the process's own memory at rest and clean_file_kb the clean file
// pages only it maps then (see ownMemory), ready_ms the time until then,
// jack_kb the resident part of the JACK server's shared segments
// (/dev/shm/jack-*, which libjack maps and locks in every client), heap_kb
// what malloc holds in use.
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/shell/form1.h"
#include "engine/live/device_catalog.h"
#include "engine/live/synth/synth_backend.h"

namespace {

double nowMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Milliseconds since the process was started, and where its start came from.
struct SinceStart {
    double ms = 0;
    const char* source = "";
};

SinceStart sinceStart() {
    if (const char* ns = std::getenv("STARTUP_EXEC_NS"); ns && *ns)
        return {nowMs(CLOCK_REALTIME) - std::strtod(ns, nullptr) / 1e6, "env"};
    // Field 22 of /proc/self/stat: start time in clock ticks after boot; the
    // fields are counted after the command name, which may hold blanks.
    std::ifstream in("/proc/self/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const double startMs =
        std::strtod(field.c_str(), nullptr) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return {nowMs(CLOCK_BOOTTIME) - startMs, "proc"};
}

// True for a mapping's header line in smaps: "start-end perms offset …".
bool mappingHeader(const std::string& line) {
    const auto dash = line.find('-');
    const auto blank = line.find(' ');
    return dash != std::string::npos && dash < blank &&
           line.find_first_not_of("0123456789abcdef-") == blank;
}

// Resident memory (kB) of the mappings of the JACK server's shared segments.
long jackSharedKb() {
    std::ifstream in("/proc/self/smaps");
    long total = 0;
    bool jack = false;
    for (std::string line; std::getline(in, line);) {
        if (mappingHeader(line))
            jack = line.find(" /dev/shm/jack") != std::string::npos;
        else if (jack && line.starts_with("Rss:"))
            total += std::strtol(line.c_str() + 4, nullptr, 10);
    }
    return total;
}

// The process's own memory now (kB), JACK's segments left out (their pages
// count as private while only this client has touched them): the pages it
// wrote (dirty), and its clean pages of files that no other process maps at
// the moment. The clean ones (mostly Qt's code) are not counted as its own:
// they are the same pages any other Qt program shares, the kernel can drop
// them at any time, and whether another such program runs decides whether
// they count as private or shared (about 22 MB either way).
struct OwnMemory {
    long dirtyKb = 0;
    long cleanFileKb = 0;
};

OwnMemory ownMemory() {
    std::ifstream in("/proc/self/smaps");
    OwnMemory own;
    bool jack = false, file = false;
    for (std::string line; std::getline(in, line);) {
        if (mappingHeader(line)) {
            jack = line.find(" /dev/shm/jack") != std::string::npos;
            file = line.find(" /") != std::string::npos;
        } else if (jack) {
        } else if (line.starts_with("Private_Dirty:")) {
            own.dirtyKb += std::strtol(line.c_str() + 14, nullptr, 10);
        } else if (line.starts_with("Private_Clean:")) {
            (file ? own.cleanFileKb : own.dirtyKb) += std::strtol(line.c_str() + 14, nullptr, 10);
        }
    }
    return own;
}

// Notes the first paint of a widget and ends the event loop then.
class PaintWatch : public QObject {
  public:
    bool painted = false;
    QEventLoop loop;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !painted) {
            painted = true;
            loop.quit();
        }
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    auto catalog = corvala::live::DeviceCatalog::standard();
    corvala::shell::Form1 form(*catalog);
    PaintWatch watch;
    form.installEventFilter(&watch);
    form.startUp();
    const SinceStart loaded = sinceStart();
    if (!form.isVisible() || form.MIDIInput1.State() < 1 || form.MIDIOutput1.State() < 1) {
        std::fprintf(stderr, "startup: window visible %d, input state %d, output state %d\n",
                     form.isVisible(), form.MIDIInput1.State(), form.MIDIOutput1.State());
        return 1;
    }

    if (!watch.painted) {
        QTimer::singleShot(5000, &watch.loop, &QEventLoop::quit);
        watch.loop.exec();
    }
    const SinceStart painted = sinceStart();
    if (auto* synth = catalog->find<corvala::live::SynthBackend>()) synth->settle();
    const SinceStart ready = sinceStart();
    // At rest: the synthesizer's loader lets go of the programs the start
    // replaced half a second after their changes, once JACK has played them.
    QTimer::singleShot(1500, &watch.loop, &QEventLoop::quit);
    watch.loop.exec();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const struct mallinfo2 heap = mallinfo2();
    const OwnMemory own = ownMemory();
    std::printf("load_ms=%.1f paint_ms=%.1f peak_kb=%ld private_kb=%ld clean_file_kb=%ld "
                "jack_kb=%ld heap_kb=%zu ready_ms=%.1f start=%s\n",
                loaded.ms, watch.painted ? painted.ms : -1.0, usage.ru_maxrss, own.dirtyKb,
                own.cleanFileKb, jackSharedKb(), (heap.uordblks + heap.hblkhd) / 1024, ready.ms,
                loaded.source);
    return 0;
}
