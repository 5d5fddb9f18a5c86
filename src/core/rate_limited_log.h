#pragma once
// A log for problems that can repeat thousands of times a second (a
// synthesizer out of voices, a server that went away): the first line of a
// kind is written at once, repeats within a second are only counted, and the
// next line of that kind, flush() or the end says how many there were.
//
// Threads: any thread but a realtime one (it takes a lock and writes).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace corvala {

class RateLimitedLog {
  public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::string&)>;
    using Now = std::function<Clock::time_point()>;

    RateLimitedLog(Sink sink, Now now, Clock::duration interval = std::chrono::seconds(1));
    // Writes what is still counted.
    ~RateLimitedLog();
    RateLimitedLog(const RateLimitedLog&) = delete;
    RateLimitedLog& operator=(const RateLimitedLog&) = delete;

    // Lines of one kind share one count; text is the line itself.
    void report(std::string_view kind, std::string_view text);
    // Writes one line for each kind with repeats not yet written whose last
    // line is a second old; called about once a second while repeats are
    // counted, so a flood that stops still shows its count. True while some
    // are still counted.
    bool flush();
    // Called (on the reporting thread, with the log's lock held: it must only
    // hand the news on) when a kind starts counting repeats, so a flush can be
    // planned then instead of on a steady timer.
    void setOnRepeat(std::function<void()> onRepeat);

  private:
    struct Kind {
        Clock::time_point lastWritten;
        uint64_t repeats = 0; // counted since lastWritten
        std::string lastText;
    };
    void writeLocked(const std::string& text, uint64_t repeats);
    bool flushKinds(bool all);

    Sink sink_;
    Now now_;
    Clock::duration interval_;
    std::mutex mutex_;
    std::map<std::string, Kind, std::less<>> kinds_;
    std::function<void()> onRepeat_;
};

// The program's own instance, writing through logLine.
void logRateLimited(std::string_view kind, std::string_view text);
// Its flush() and setOnRepeat(): the window's event loop flushes a second
// after repeats start to be counted, and again while some are.
bool flushRateLimitedLog();
void onRateLimitedRepeat(std::function<void()> onRepeat);

// The text with every run of digits as "#", so messages that differ only in
// numbers (a channel, a key) count as one kind.
std::string withoutNumbers(std::string_view text);

} // namespace corvala
