#pragma once
// A JACK server that a test starts and stops at will.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_backend.h"
#include "support/eventually.h"

namespace corvala::testing {

// A dummy JACK server of the test's own under a name of its own, made the
// default for the clients this program opens while it runs; the shared test
// server is left alone. Started and stopped at will.
class OwnJackServer : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* previous = std::getenv("JACK_DEFAULT_SERVER");
        if (previous) previousName_ = previous;
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        if (!start()) GTEST_SKIP() << "jackd does not start here";
    }
    void TearDown() override {
        stop();
        if (previousName_.empty())
            unsetenv("JACK_DEFAULT_SERVER");
        else
            setenv("JACK_DEFAULT_SERVER", previousName_.c_str(), 1);
    }
    bool start() {
        const char* argv[] = {"jackd", "-n",    name_.c_str(), "--no-realtime", "-d",   "dummy",
                              "-r",    "48000", "-p",          "256",           nullptr};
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
};

} // namespace corvala::testing
