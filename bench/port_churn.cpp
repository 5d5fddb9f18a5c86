// Port churn: another JACK client registers a batch of MIDI ports and
// unregisters them again, round after round, while the main window (the
// standard devices: its JACK client, the synthesizer, the virtual ports)
// follows the device lists. Beside it runs the floor: a bare JACK client with
// the same notifications, that lists the ports at each news as the window's
// session does, and nothing else; whatever grows in it grows in JACK's
// library, not in the program. Prints the resident memory of both after the
// first 100 rounds and after the last, against the target: flat within 1 MB.
//
//   port_churn [rounds (1000)] [ports per round (50)]
//
// The churning client and the floor are this program again, in processes of
// their own (--churner PORTS, --floor), so none of them counts in another's
// memory; each takes one-line commands on its standard input and answers on
// its standard output. Needs a JACK server (bench/port_churn.sh starts a
// private one).
#include <QApplication>
#include <QProcess>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/shell/form1.h"
#include "bench_support.h"
#include "engine/live/device_catalog.h"

using namespace corvala;
using namespace corvala::bench;

namespace {

struct Memory {
    long residentKb = 0;
    long heapKb = 0;
};

// Resident memory in KB, from /proc/PID/statm.
long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

Memory ownMemory() {
    return {residentKb(getpid()), static_cast<long>(mallinfo2().uordblks / 1024)};
}

void answer(const std::string& line) {
    std::cout << line << std::endl;
}

// --churner PORTS: "r" registers the ports p0.. as MIDI outputs, "u"
// unregisters them; each answered "ok".
int runChurner(int ports) {
    jack_client_t* client = openJackClient("port_churn");
    if (jack_activate(client) != 0) throw Error("cannot activate the churning client");
    std::vector<jack_port_t*> registered;
    answer("ready");
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "r") {
            for (int i = 0; i < ports; ++i)
                registered.push_back(
                    registerMidiPort(client, ("p" + std::to_string(i)).c_str(), JackPortIsOutput));
        } else if (command == "u") {
            for (jack_port_t* p : registered)
                jack_port_unregister(client, p);
            registered.clear();
        }
        answer("ok");
    }
    jack_client_close(client);
    return 0;
}

// The floor: the window's JACK notifications wake a thread that lists the
// MIDI sources and destinations with the calls the session makes. "m" is
// answered with its resident memory and heap in use, in KB.
class Floor {
  public:
    Floor() : client_(openJackClient("port_churn_floor")) {
        jack_on_shutdown(client_, &Floor::gone, this);
        jack_set_port_registration_callback(client_, &Floor::portRegistered, this);
        jack_set_client_registration_callback(client_, &Floor::clientRegistered, this);
        if (jack_activate(client_) != 0) throw Error("cannot activate the floor client");
        lister_ = std::thread([this] { listOnNews(); });
    }
    ~Floor() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        news_.notify_one();
        lister_.join();
        jack_client_close(client_);
    }

  private:
    static void portRegistered(jack_port_id_t, int, void* self) {
        static_cast<Floor*>(self)->news();
    }
    static void clientRegistered(const char*, int, void* self) {
        static_cast<Floor*>(self)->news();
    }
    static void gone(void*) { std::_Exit(1); }
    // JACK's notification thread.
    void news() {
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
        }
        news_.notify_one();
    }
    void listOnNews() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                news_.wait(lock, [this] { return pending_ || stopping_; });
                if (stopping_) return;
                pending_ = false;
            }
            for (unsigned long flags : {JackPortIsOutput, JackPortIsInput}) {
                const char** names =
                    jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
                for (const char** n = names; n && *n; ++n)
                    if (const jack_port_t* port = jack_port_by_name(client_, *n))
                        (void)jack_port_flags(port);
                jack_free(names);
            }
        }
    }

    jack_client_t* client_;
    std::mutex mutex_;
    std::condition_variable news_;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread lister_;
};

int runFloor() {
    Floor floor;
    answer("ready");
    for (std::string command; std::getline(std::cin, command);) {
        const Memory m = ownMemory();
        answer(std::to_string(m.residentKb) + " " + std::to_string(m.heapKb));
    }
    return 0;
}

// A helper process: this program in one of its other modes.
class Helper {
  public:
    explicit Helper(const QStringList& arguments) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process_.waitForStarted(10000) || ask(nullptr) != "ready")
            throw Error("the helper did not start");
    }
    ~Helper() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
    }
    // Sends the command (none: only reads) and returns the answer line.
    std::string ask(const char* command) {
        if (command) {
            process_.write(command);
            process_.write("\n");
        }
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000)) throw Error("a helper did not answer");
        return process_.readLine().trimmed().toStdString();
    }
    Memory memory() {
        Memory m;
        if (std::sscanf(ask("m").c_str(), "%ld %ld", &m.residentKb, &m.heapKb) != 2)
            throw Error("the floor gave no figures");
        return m;
    }

  private:
    QProcess process_;
};

std::string mb(long kb, int decimals) {
    return fixed(static_cast<double>(kb) / 1024.0, decimals);
}

std::string row(const char* who, const Memory& first, const Memory& last, const char* verdict) {
    return std::string("| ") + who + " | " + mb(first.residentKb, 1) + " | " +
           mb(last.residentKb, 1) + " | " + mb(last.residentKb - first.residentKb, 2) + " | " +
           mb(last.heapKb - first.heapKb, 2) + " | " + verdict + " |\n";
}

int runWindow(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int perRound = argc > 2 ? std::atoi(argv[2]) : 50;
    if (rounds <= 100 || perRound < 1) throw Error("more than 100 rounds of at least one port");
    QApplication app(argc, argv);
    auto catalog = live::DeviceCatalog::standard();
    shell::Form1 form(*catalog);
    form.startUp();
    Helper floorClient({QStringLiteral("--floor")});
    Helper churn({QStringLiteral("--churner"), QString::number(perRound)});
    auto* inputs = dropDownList(form, "Combo2");
    // The helpers' clients are listed first.
    runFor(500);
    const int resting = inputs->count();
    Memory after100, floor100, last, floorLast;
    for (int round = 1; round <= rounds; ++round) {
        churn.ask("r");
        // The window lists them by the server's notifications alone.
        runUntil([&] { return inputs->count() == resting + perRound; }, 10000);
        if (inputs->count() != resting + perRound)
            throw Error("round " + std::to_string(round) + ": the new ports were not listed (" +
                        std::to_string(inputs->count()) + " entries, " + std::to_string(resting) +
                        " before)");
        churn.ask("u");
        runUntil([&] { return inputs->count() == resting; }, 10000);
        if (round == 100) after100 = ownMemory(), floor100 = floorClient.memory();
        if (round == rounds) last = ownMemory(), floorLast = floorClient.memory();
        if (round % 100 == 0)
            std::fprintf(stderr, "round %d: window resident %ld KB, heap in use %zu KB\n", round,
                         residentKb(getpid()), mallinfo2().uordblks / 1024);
    }
    const bool met = last.residentKb - after100.residentKb <= 1024;
    std::printf("%d rounds of %d MIDI ports registered and unregistered by another client\n\n",
                rounds, perRound);
    std::printf("| client | resident after round 100 (MB) | after round %d (MB) | growth (MB) | "
                "heap growth (MB) | target: growth ≤ 1 MB |\n|---|---:|---:|---:|---:|---|\n",
                rounds);
    std::fputs(row("Corvala: the window, standard devices", after100, last, met ? "met" : "MISSED")
                   .c_str(),
               stdout);
    std::fputs(
        row("floor: bare JACK client, same notifications and listing", floor100, floorLast, "—")
            .c_str(),
        stdout);
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::strcmp(argv[1], "--floor") == 0) return runFloor();
        if (argc > 2 && std::strcmp(argv[1], "--churner") == 0)
            return runChurner(std::atoi(argv[2]));
        return runWindow(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "port_churn: %s\n", e.what());
        return 1;
    }
}
