// Port churn: another JACK client registers a batch of MIDI ports and
// unregisters them again, round after round, while the main window (the
// standard devices: its JACK client, the synthesizer, the virtual ports)
// follows the device lists. Prints the window's resident memory after the
// first 100 rounds and after the last, against the target: flat within 1 MB.
//
//   port_churn [rounds (1000)] [ports per round (100)]
//
// Needs a JACK server (bench/port_churn.sh starts a private one).
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/shell/form1.h"
#include "bench_support.h"
#include "engine/live/device_catalog.h"

using namespace corvala;
using namespace corvala::bench;

namespace {

// Resident memory in KB, from /proc/self/statm.
long residentKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int perRound = argc > 2 ? std::atoi(argv[2]) : 100;
    QApplication app(argc, argv);
    try {
        auto catalog = live::DeviceCatalog::standard();
        shell::Form1 form(*catalog);
        form.startUp();
        jack_client_t* churn = openJackClient("port_churn");
        if (jack_activate(churn) != 0) throw Error("cannot activate the churning client");
        auto* inputs = dropDownList(form, "Combo2");
        const int resting = inputs->count();
        std::vector<jack_port_t*> ports(static_cast<size_t>(perRound));
        long after100 = 0;
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < perRound; ++i)
                ports[static_cast<size_t>(i)] =
                    registerMidiPort(churn, ("p" + std::to_string(i)).c_str(), JackPortIsOutput);
            // The window lists them by the server's notifications alone.
            runUntil([&] { return inputs->count() == resting + perRound; }, 10000);
            if (inputs->count() != resting + perRound)
                throw Error("round " + std::to_string(round) + ": the new ports were not listed (" +
                            std::to_string(inputs->count()) + " entries, " +
                            std::to_string(resting) + " before)");
            for (jack_port_t* p : ports)
                jack_port_unregister(churn, p);
            runUntil([&] { return inputs->count() == resting; }, 10000);
            if (round == 100) after100 = residentKb();
            if (round % 100 == 0)
                std::fprintf(stderr, "round %d: resident %ld KB, heap in use %zu KB\n", round,
                             residentKb(), mallinfo2().uordblks / 1024);
        }
        jack_client_close(churn);
        const long last = residentKb();
        const double growthMb = static_cast<double>(last - after100) / 1024.0;
        std::printf("| rounds | ports per round | resident after 100 (MB) | after %d (MB) | "
                    "growth (MB) | target ≤ 1 MB |\n|---|---|---|---|---|---|\n",
                    rounds);
        std::printf("| %d | %d | %s | %s | %s | %s |\n", rounds, perRound,
                    fixed(static_cast<double>(after100) / 1024.0, 1).c_str(),
                    fixed(static_cast<double>(last) / 1024.0, 1).c_str(),
                    fixed(growthMb, 2).c_str(), growthMb <= 1.0 ? "met" : "MISSED");
        return growthMb <= 1.0 ? 0 : 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "port_churn: %s\n", e.what());
        return 1;
    }
}
