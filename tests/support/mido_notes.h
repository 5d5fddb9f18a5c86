#pragma once
// The note-ons of a MIDI file as an independent reader (mido) reads them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <sstream>
#include <vector>

namespace corvala::testing {

struct MidoNoteOn {
    int channel = 0;
    int velocity = 0;
    double ms = 0; // from the file's start
};

// Every note-on of velocity above 0, in the order mido plays them; a failure
// of the reader fails the test.
inline std::vector<MidoNoteOn> midoNoteOns(const QString& path) {
    static const char* script = R"(
import sys, mido
now = 0.0
for msg in mido.MidiFile(sys.argv[1]):
    now += msg.time
    if msg.type == 'note_on' and msg.velocity > 0:
        print(msg.channel, msg.velocity, repr(now * 1000.0))
)";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(script), path});
    std::vector<MidoNoteOn> out;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "mido could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return out;
    }
    std::istringstream in(p.readAllStandardOutput().toStdString());
    MidoNoteOn n;
    while (in >> n.channel >> n.velocity >> n.ms)
        out.push_back(n);
    return out;
}

} // namespace corvala::testing
