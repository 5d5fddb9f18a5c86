#pragma once
#include <stdexcept>

namespace corvala {

// The one exception type the program's components throw when a command fails.
// Handlers catch it at the event boundary (see core/guard.h).
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace corvala
