#pragma once
// A JACK server that a test starts and stops at will.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_backend.h"
#include "support/eventually.h"

namespace corvala::testing {

// Whether the tests run on PipeWire's JACK (scripts/test.sh sets
// CORVALA_JACK_SERVER=pipewire for its second round of the JACK tests, with
// PipeWire's JACK library on the library path).
inline bool onPipeWire() {
    const char* kind = std::getenv("CORVALA_JACK_SERVER");
    return kind && std::string(kind) == "pipewire";
}

// A server of the test's own, made the default for the clients this program
// opens while it runs; the shared test server is left alone. Started and
// stopped at will. A dummy jackd under a name of its own, or on PipeWire's
// JACK a headless PipeWire in a runtime folder of its own
// (scripts/pipewire-server.sh).
class OwnJackServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* variable = onPipeWire() ? "PIPEWIRE_RUNTIME_DIR" : "JACK_DEFAULT_SERVER";
        const char* previous = std::getenv(variable);
        if (previous) previousName_ = previous;
        setenv(variable, onPipeWire() ? (pipeWireDir() + "/run").c_str() : name_.c_str(), 1);
        if (!start()) GTEST_SKIP() << "the server does not start here";
    }
    void TearDown() override {
        stop();
        if (onPipeWire()) std::filesystem::remove_all(pipeWireDir());
        const char* variable = onPipeWire() ? "PIPEWIRE_RUNTIME_DIR" : "JACK_DEFAULT_SERVER";
        if (previousName_.empty())
            unsetenv(variable);
        else
            setenv(variable, previousName_.c_str(), 1);
    }
    std::string pipeWireDir() const { return "/tmp/" + name_ + "-pipewire"; }
    // Runs scripts/pipewire-server.sh on this test's own folder.
    bool pipeWire(const char* command) const {
        const std::string line = "CORVALA_PIPEWIRE_DIR='" + pipeWireDir() + "' " +
                                 (playbackChannels_ == 0 ? "CORVALA_PIPEWIRE_NO_SINK=1 " : "") +
                                 "'" + CORVALA_SOURCE_DIR "/scripts/pipewire-server.sh' " +
                                 command + " >/dev/null";
        return std::system(line.c_str()) == 0;
    }
    bool start() {
        if (onPipeWire()) {
            pipeWire_ = pipeWire("start");
            return pipeWire_ && eventually([] { return live::jackServerAnswers(); });
        }
        const std::string playback = std::to_string(playbackChannels_);
        const char* argv[] = {
            "jackd", "-n",  name_.c_str(), "--no-realtime",  "-d",   "dummy", "-r", "48000",
            "-p",    "256", "-P",          playback.c_str(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const int failed =
            posix_spawnp(&pid_, "jackd", &quiet, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (failed) {
            pid_ = 0;
            return false;
        }
        return eventually([] { return live::jackServerAnswers(); });
    }
    void stop() {
        if (pipeWire_) pipeWire("stop");
        pipeWire_ = false;
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    static std::vector<std::string> names(const std::vector<live::DeviceInfo>& devices) {
        std::vector<std::string> all;
        for (const auto& d : devices)
            all.push_back(d.name);
        return all;
    }

    std::string name_ = "corvala-test-" + std::to_string(getpid());
    std::string previousName_;
    pid_t pid_ = 0;
    bool pipeWire_ = false;
    // Playback ports of the server's own (the dummy driver's, PipeWire's null
    // sink) at the next start: 2, or none.
    int playbackChannels_ = 2;
};

} // namespace corvala::testing
