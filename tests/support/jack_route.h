#pragma once
// A new JACK connection carries messages from a later cycle on (on PipeWire's
// JACK, after a round trip to its server): a test that sends at once may lose
// its first message. Waits until the route from `from` through the program to
// `to` carries a note, then lets both peers forget it.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "support/jack_peer.h"

namespace corvala::testing {

// Plays note 64 on string 1 (a velocity of 1, then its release) until `to`
// hears the release (with sameFrame, at the frame it was sent: the server's
// graph runs `from`, the program and `to` in one cycle, which on PipeWire's
// JACK may take a few cycles after a new link); true when it did within ten
// seconds.
inline bool routeCarries(Peer& from, Peer& to, bool sameFrame = false) {
    QElapsedTimer t;
    t.start();
    auto heardRelease = [&] {
        const auto sent = from.sentTimed();
        for (const auto& m : to.receivedTimed()) {
            const auto& b = m.bytes;
            const bool release =
                (b[0] & 0xF0) == 0x80 || ((b[0] & 0xF0) == 0x90 && b.size() > 2 && b[2] == 0);
            if (!release) continue;
            if (!sameFrame) return true;
            for (const auto& s : sent)
                if ((s.bytes[0] & 0xF0) == 0x80 && s.frame == m.frame) return true;
        }
        return false;
    };
    while (!heardRelease() && t.elapsed() < 10000) {
        from.send({0x90, 64, 1});
        from.send({0x80, 64, 0});
        const qint64 sent = t.elapsed();
        while (!heardRelease() && t.elapsed() - sent < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const bool carried = heardRelease();
    // What the probe set moving settles before the test's own messages.
    const qint64 end = t.elapsed() + 100;
    while (t.elapsed() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    from.forget();
    to.forget();
    return carried;
}

} // namespace corvala::testing
