#pragma once
// The signals that end a program run from a terminal by default (SIGINT
// Ctrl+C, SIGQUIT Ctrl+\, SIGTERM, SIGHUP at logout or a closed terminal)
// end it the way File, Exit does, so a take being recorded is written first. The
// signal handler only writes a byte to a pipe; the event loop reads it and
// runs onSignal. One instance per program. GUI thread only.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace corvala::shell {

class TerminationSignals : public QObject {
  public:
    // Throws corvala::Error when the pipe or the handlers cannot be set up.
    explicit TerminationSignals(std::function<void()> onSignal);
    // Puts the default handlers back.
    ~TerminationSignals() override;

  private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace corvala::shell
