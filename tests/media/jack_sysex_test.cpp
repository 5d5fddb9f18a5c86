// SysEx from a played file reaches another JACK program byte for byte, or, when
// the server's largest MIDI event is too small for it, not at all and counted
// for the status line; the messages after it go out as ever.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/live/delivery_losses.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/media/file_player.h"
#include "engine/media/smf_codec.h"
#include "support/eventually.h"
#include "support/jack_peer.h"

namespace fs = std::filesystem;
using corvala::live::DeliveryLoss;
using corvala::live::deliveryLosses;
using corvala::testing::eventually;
using corvala::testing::Peer;
using Bytes = std::vector<uint8_t>;

namespace {

// A SysEx event's payload: the bytes after F0, F7 last.
corvala::media::SmfEvent sysExEvent(uint32_t delta, const Bytes& message) {
    corvala::media::SmfEvent e;
    e.delta = delta;
    e.status = corvala::media::kSmfSysEx;
    e.payload.assign(message.begin() + 1, message.end());
    return e;
}

// A plain note-on, channel 0, note 60; it follows both SysEx messages, so its arrival marks the
// end of the file's output.
corvala::media::SmfEvent noteOn(uint32_t delta) {
    corvala::media::SmfEvent e;
    e.delta = delta;
    e.status = 0x90;
    e.data1 = 60;
    e.data2 = 100;
    return e;
}

} // namespace

TEST(JackSysEx, AFilesSysExArrivesWholeOrNotAtAll) {
    if (!corvala::live::jackServerAnswers())
        GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
    Peer peer;
    ASSERT_TRUE(peer.ok());
    // The outcome below depends on the server's largest event size, so the test waits until the
    // peer reports one.
    ASSERT_TRUE(eventually([&] { return peer.maxEventSize() > 0; }));

    const Bytes small = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // 60002 bytes; every value is below 0x80, so no status byte falls inside before F0 and F7 are
    // set at the ends.
    Bytes large(60002);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>((i * 7 + i / 128) % 128);
    large.front() = 0xF0;
    large.back() = 0xF7;
    corvala::media::SmfFile file;
    // One track: the short message at tick 0, the large one 96 ticks later and the note 96 ticks
    // after that.
    file.tracks.push_back({{sysExEvent(0, small), sysExEvent(96, large), noteOn(96)}});
    // mkdtemp fills in the XXXXXX of the writable array in place.
    char folder[] = "/tmp/jack_sysex_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path path = fs::path(folder) / "sysex.mid";
    {
        const Bytes bytes = corvala::media::writeSmf(file);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }

    corvala::live::DeviceCatalog catalog;
    catalog.add(std::make_unique<corvala::live::JackBackend>());
    corvala::media::FilePlayer player(catalog, [&] { return peer.inName(); });
    // The loss counter is read before playing so that only this playback's losses are compared.
    const uint64_t tooLargeBefore = deliveryLosses(DeliveryLoss::TooLarge);
    player.PlayFile(path.string());
    const Bytes note = {0x90, 60, 100};
    ASSERT_TRUE(eventually([&] {
        const auto got = peer.received();
        return !got.empty() && got.back() == note;
    }));
    player.ReleasePlayer();
    fs::remove_all(folder);

    auto got = peer.received();
    // Keeps only the SysEx messages, in the order received.
    std::erase_if(got, [](const Bytes& b) { return b.empty() || b[0] != 0xF0; });
    const bool fits = large.size() <= peer.maxEventSize();
    SCOPED_TRACE("the server's largest MIDI event: " + std::to_string(peer.maxEventSize()));
    if (fits) {
        EXPECT_EQ(got, (std::vector<Bytes>{small, large}));
        EXPECT_EQ(deliveryLosses(DeliveryLoss::TooLarge), tooLargeBefore);
    } else {
        EXPECT_EQ(got, (std::vector<Bytes>{small}));
        // Too large: exactly one loss is counted, for the large message, while the short one and
        // the note still arrive.
        EXPECT_EQ(deliveryLosses(DeliveryLoss::TooLarge) - tooLargeBefore, 1u);
    }
}
