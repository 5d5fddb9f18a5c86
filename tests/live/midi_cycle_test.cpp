// The output's process cycle without a server: input dispatch, sends at the
// frame of the event being handled, timed sends merged at their frames, and
// the backlog when the port's buffer is full.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/live/delivery_losses.h"
#include "engine/live/jack/midi_cycle.h"

using corvala::live::CycleClock;
using corvala::live::DeliveryLoss;
using corvala::live::deliveryLosses;
using corvala::live::InputCallback;
using corvala::live::MidiBuffer;
using corvala::live::MidiCycle;
using corvala::live::MidiEvent;

namespace {

using Bytes = std::vector<uint8_t>;

struct Written {
    uint32_t offset;
    Bytes bytes;
    bool operator==(const Written&) const = default;
};

// A port buffer in memory with room for a number of bytes. Like JACK's, it
// refuses events out of frame order, which the cycle must never write.
class MemoryBuffer : public MidiBuffer {
  public:
    explicit MemoryBuffer(size_t room = 1 << 20, std::vector<Written> input = {},
                          size_t maxEvent = 1 << 20)
        : room_(room), maxEvent_(maxEvent), input_(std::move(input)) {}
    uint32_t count() const override { return static_cast<uint32_t>(input_.size()); }
    bool read(uint32_t i, MidiEvent& e) const override {
        e = {input_[i].offset, input_[i].bytes.data(), input_[i].bytes.size()};
        return true;
    }
    bool write(uint32_t offset, const uint8_t* bytes, size_t length) override {
        if (!written.empty() && offset < written.back().offset) {
            ADD_FAILURE() << "written out of frame order: " << offset << " after "
                          << written.back().offset;
            return false;
        }
        if (length > maxEvent_) ADD_FAILURE() << "an event longer than the buffer can take";
        if (length > room_) return false;
        room_ -= length;
        written.push_back({offset, Bytes(bytes, bytes + length)});
        return true;
    }
    size_t maxEventSize() const override { return maxEvent_; }
    std::vector<Written> written;

  private:
    size_t room_;
    size_t maxEvent_;
    std::vector<Written> input_;
};

// One frame per millisecond, frame 0 at instant 0.
class MsClock : public CycleClock {
  public:
    uint32_t frameAt(int64_t us) const override { return static_cast<uint32_t>(us / 1000); }
    int64_t steadyUsAt(uint32_t frame) const override { return int64_t{frame} * 1000; }
    uint32_t frameRate() const override { return 1000; }
    uint32_t frameClock() const override { return 3; }
};

Bytes note(uint8_t n) {
    return {0x90, n, 100};
}

void send(MidiCycle& cycle, const Bytes& b) {
    cycle.post(b.data(), b.size());
}

void sendAtFrame(MidiCycle& cycle, uint32_t frame, const Bytes& b) {
    ASSERT_TRUE(cycle.post(b.data(), b.size(), int64_t{frame} * 1000));
}

} // namespace

TEST(MidiCycle, InputEventsReachTheSinkAndItsSendsGoOutAtTheirFrame) {
    MidiCycle cycle;
    MsClock clock;
    // Another thread's send, before the cycle: first, at frame 0.
    send(cycle, note(1));
    // What arrived, with its steady-clock reading and its frame.
    std::vector<std::tuple<Bytes, int64_t, uint32_t>> heard;
    const InputCallback sink = [&](const uint8_t* b, size_t n, const corvala::live::Arrival& at) {
        heard.emplace_back(Bytes(b, b + n), at.ms, at.frame);
        EXPECT_EQ(at.frameRate, 1000u);
        EXPECT_EQ(at.frameClock, 3u);
        EXPECT_TRUE(cycle.dispatching());
        // Retuned: one up, sent from inside the dispatch.
        Bytes out(b, b + n);
        out[1] += 1;
        send(cycle, out);
    };
    const MemoryBuffer in(0, {{7, note(60)}, {12, note(64)}});
    MemoryBuffer out;
    cycle.run(64, 1000, &in, out, &sink, clock);

    EXPECT_EQ(heard, (std::vector<std::tuple<Bytes, int64_t, uint32_t>>{{note(60), 1007, 1007},
                                                                        {note(64), 1012, 1012}}));
    EXPECT_EQ(out.written, (std::vector<Written>{{0, note(1)}, {7, note(61)}, {12, note(65)}}));
    EXPECT_FALSE(cycle.dispatching());

    // Without a sink the input is not read, and a send outside waits.
    send(cycle, note(2));
    MemoryBuffer next;
    cycle.run(64, 1064, &in, next, nullptr, clock);
    EXPECT_EQ(next.written, (std::vector<Written>{{0, note(2)}}));
}

TEST(MidiCycle, TimedSendsGoOutAtTheirFramesMergedWithTheInputsSends) {
    MidiCycle cycle;
    MsClock clock;
    sendAtFrame(cycle, 110, note(10));
    sendAtFrame(cycle, 105, note(5));
    sendAtFrame(cycle, 112, note(12)); // same frame as an input event: the timed one first
    sendAtFrame(cycle, 105, note(6));  // same frame: sending order
    sendAtFrame(cycle, 130, note(30)); // the next cycle
    sendAtFrame(cycle, 90, note(90));  // late: at the cycle's start
    const InputCallback sink = [&](const uint8_t* b, size_t n, const corvala::live::Arrival&) {
        cycle.post(b, n);
    };
    const MemoryBuffer in(0, {{7, note(7)}, {12, note(13)}});
    MemoryBuffer out;
    cycle.run(20, 100, &in, out, &sink, clock);
    EXPECT_EQ(out.written, (std::vector<Written>{{0, note(90)},
                                                 {5, note(5)},
                                                 {5, note(6)},
                                                 {7, note(7)},
                                                 {10, note(10)},
                                                 {12, note(12)},
                                                 {12, note(13)}}));
    MemoryBuffer next;
    cycle.run(20, 120, nullptr, next, nullptr, clock);
    EXPECT_EQ(next.written, (std::vector<Written>{{10, note(30)}}));
}

TEST(MidiCycle, ClearedTimedSendsNeverGoOut) {
    MidiCycle cycle;
    MsClock clock;
    sendAtFrame(cycle, 30, note(1));
    MemoryBuffer first;
    cycle.run(20, 0, nullptr, first, nullptr, clock); // taken into the heap
    sendAtFrame(cycle, 31, note(2));                  // still in the mailbox
    cycle.clearTimed();
    sendAtFrame(cycle, 32, note(3)); // after the clear: kept
    MemoryBuffer second;
    cycle.run(20, 20, nullptr, second, nullptr, clock);
    EXPECT_TRUE(first.written.empty());
    EXPECT_EQ(second.written, (std::vector<Written>{{12, note(3)}}));
}

TEST(MidiCycle, AFullBufferKeepsTheRestInOrderForTheNextCycles) {
    MidiCycle cycle;
    MsClock clock;
    for (uint8_t n = 1; n <= 3; ++n)
        send(cycle, note(n));
    sendAtFrame(cycle, 5, note(4));
    const Bytes clockTick{0xF8}; // would fit where a note no longer does, but must not overtake
    const InputCallback sink = [&](const uint8_t* b, size_t n, const corvala::live::Arrival&) {
        cycle.post(b, n);
        send(cycle, clockTick);
    };
    const MemoryBuffer in(0, {{9, note(9)}});

    MemoryBuffer full(7); // two notes
    cycle.run(16, 0, &in, full, &sink, clock);
    EXPECT_EQ(full.written, (std::vector<Written>{{0, note(1)}, {0, note(2)}}));

    send(cycle, note(20)); // sent meanwhile: after what waits
    MemoryBuffer roomy;
    cycle.run(16, 16, nullptr, roomy, nullptr, clock);
    EXPECT_EQ(roomy.written,
              (std::vector<Written>{
                  {0, note(3)}, {0, note(4)}, {0, note(9)}, {0, clockTick}, {0, note(20)}}));
}

TEST(MidiCycle, WhatTheBacklogCannotHoldIsCountedLost) {
    MidiCycle cycle;
    MsClock clock;
    std::vector<Bytes> sent;
    const InputCallback sink = [&](const uint8_t*, size_t, const corvala::live::Arrival&) {
        for (int i = 0; i < 1500; ++i) {
            const Bytes b{0x90, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128 + 1)};
            cycle.post(b.data(), b.size());
            sent.push_back(b);
        }
    };
    const MemoryBuffer in(0, {{0, note(0)}});
    const uint64_t lostBefore = deliveryLosses(DeliveryLoss::QueueFull);
    MemoryBuffer none(0);
    cycle.run(16, 0, &in, none, &sink, clock);
    EXPECT_TRUE(none.written.empty());
    const uint64_t lost = deliveryLosses(DeliveryLoss::QueueFull) - lostBefore;
    EXPECT_GT(lost, 0u);
    const uint64_t kept = sent.size() - lost;

    MemoryBuffer roomy;
    cycle.run(16, 16, nullptr, roomy, nullptr, clock);
    ASSERT_EQ(roomy.written.size(), kept);
    for (size_t i = 0; i < kept; ++i)
        EXPECT_EQ(roomy.written[i].bytes, sent[i]) << i;
}

// SysEx of any length the buffer takes goes out whole, also through the
// backlog; one longer than the buffer's largest event is dropped and counted,
// and holds up nothing after it.
TEST(MidiCycle, SysExGoesWholeOrNotAtAll) {
    MidiCycle cycle;
    MsClock clock;
    auto sysex = [](size_t length, uint8_t fill) {
        Bytes b(length, fill);
        b.front() = 0xF0;
        b.back() = 0xF7;
        return b;
    };
    const Bytes small = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes fits = sysex(3000, 0x11), tooLarge = sysex(5000, 0x22), later = sysex(4000, 0x33);
    for (const Bytes* b : {&small, &fits, &tooLarge, &later})
        send(cycle, *b);
    const uint64_t tooLargeBefore = deliveryLosses(DeliveryLoss::TooLarge);

    MemoryBuffer first(3100, {}, 4096); // room for the first two only
    cycle.run(64, 0, nullptr, first, nullptr, clock);
    EXPECT_EQ(first.written, (std::vector<Written>{{0, small}, {0, fits}}));
    EXPECT_EQ(deliveryLosses(DeliveryLoss::TooLarge) - tooLargeBefore, 1u);

    MemoryBuffer second(1 << 20, {}, 4096); // the backlog's long message
    cycle.run(64, 64, nullptr, second, nullptr, clock);
    EXPECT_EQ(second.written, (std::vector<Written>{{0, later}}));
}
