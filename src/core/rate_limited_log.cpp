/*
 * Throttles repeated log lines by kind. report writes the first line of a kind at once; within the
 * interval after a write it keeps only the newest text and a count. A later report, flush() or the
 * destructor writes that text with its count. A function-local instance writes through logLine.
 */
#include "core/rate_limited_log.h"

#include <cctype>

#include "core/guard.h"

namespace corvala {

RateLimitedLog::RateLimitedLog(Sink sink, Now now, Clock::duration interval)
    : sink_(std::move(sink)), now_(std::move(now)), interval_(interval) {}

RateLimitedLog::~RateLimitedLog() {
    flushKinds(true);
}

// repeats is the number of suppressed lines this one stands for; 0 adds no suffix.
void RateLimitedLog::writeLocked(const std::string& text, uint64_t repeats) {
    if (repeats == 0)
        sink_(text);
    else
        sink_(text + " (" + std::to_string(repeats) + " more like it)");
}

void RateLimitedLog::report(std::string_view kind, std::string_view text) {
    const Clock::time_point now = now_();
    std::lock_guard lock(mutex_);
    auto it = kinds_.find(kind);
    if (it == kinds_.end()) {
        kinds_.emplace(std::string(kind), Kind{now, 0, std::string(text)});
        writeLocked(std::string(text), 0);
        return;
    }
    Kind& k = it->second;
    k.lastText = text;
    if (now - k.lastWritten < interval_) {
        // Inside the interval the line is only counted. onRepeat fires when repeats goes from 0 to
        // 1, with the lock still held.
        if (k.repeats++ == 0 && onRepeat_) onRepeat_();
        return;
    }
    // After 5 counted lines, a late report writes its own text with "(5 more like it)".
    writeLocked(k.lastText, k.repeats);
    k.repeats = 0;
    k.lastWritten = now;
}

bool RateLimitedLog::flush() {
    return flushKinds(false);
}

void RateLimitedLog::setOnRepeat(std::function<void()> onRepeat) {
    std::lock_guard lock(mutex_);
    onRepeat_ = std::move(onRepeat);
}

bool RateLimitedLog::flushKinds(bool all) {
    const Clock::time_point now = now_();
    std::lock_guard lock(mutex_);
    bool counting = false;
    for (auto& [name, k] : kinds_) {
        if (k.repeats == 0) continue;
        // Without `all`, kinds still inside their interval stay counted, and a true result tells
        // the caller to flush again later.
        if (!all && now - k.lastWritten < interval_) {
            counting = true;
            continue;
        }
        // The last text stands for the repeats; none of them is new.
        writeLocked(k.lastText, k.repeats - 1);
        k.repeats = 0;
        k.lastWritten = now;
    }
    return counting;
}

namespace {

RateLimitedLog& programLog() {
    static RateLimitedLog log([](const std::string& line) { logLine(line); },
                              [] { return RateLimitedLog::Clock::now(); });
    return log;
}

} // namespace

void logRateLimited(std::string_view kind, std::string_view text) {
    programLog().report(kind, text);
}

bool flushRateLimitedLog() {
    return programLog().flush();
}

void onRateLimitedRepeat(std::function<void()> onRepeat) {
    programLog().setOnRepeat(std::move(onRepeat));
}

std::string withoutNumbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A run of digits becomes one '#', so "key 12 on 3" gives "key # on #".
            if (out.empty() || out.back() != '#') out += '#';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace corvala
