#pragma once
// Waits (sleeping, up to ten seconds) until a condition holds; for tests on
// threads other than the one waiting.
#include <chrono>
#include <thread>

namespace corvala::testing {

template <class Cond> bool eventually(Cond cond) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace corvala::testing
