#include "core/steady_ms.h"

namespace corvala::live {

namespace {
const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 origin)
        .count();
}

std::chrono::steady_clock::time_point steadyInstant(double ms) {
    return origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
}

} // namespace corvala::live
