#pragma once
// A main window over in-memory MIDI devices, started as the program starts
// it: outputs "Default out" (id -1) and "Synth out" (id 0), input "Guitar".
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "app/shell/form1.h"
#include "core/midi.h"
#include "engine/live/device_catalog.h"
#include "support/memory_backend.h"

namespace corvala::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "corvala-test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

using Bytes = std::vector<uint8_t>;

class FormFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        catalog = std::make_unique<live::DeviceCatalog>();
        addBackends(*catalog);
        memory = &catalog->add(std::make_unique<live::MemoryBackend>());
        for (const auto& name : outputNames())
            memory->addOutput(name);
        for (const auto& name : inputNames())
            memory->addInput(name);
        // The tip window reads and writes only inside a scratch folder.
        programFolder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<shell::Form1>(
            *catalog, shell::TipPlaces{programFolder->path(), programFolder->filePath("tips.ini")});
        if (startUp()) form->startUp();
    }
    void TearDown() override {
        form.reset();
        catalog.reset();
    }

    virtual std::vector<std::string> outputNames() const { return {"Default out", "Synth out"}; }
    virtual std::vector<std::string> inputNames() const { return {"Guitar"}; }
    virtual bool startUp() const { return true; }
    // Backends listed before the in-memory one (the synthesizer, say).
    virtual void addBackends(live::DeviceCatalog&) {}

    // Feeds one event's worth of messages to the input, then lets the window
    // handle them.
    void play(const std::vector<Bytes>& messages, const std::string& input = "Guitar") {
        for (const auto& m : messages)
            ASSERT_TRUE(memory->inject(input, m));
        settle();
    }
    // Runs the event loop until the input queue is drained and the meters
    // show it.
    void settle() {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (((form->MIDIInput1.State() >= 2 && form->MIDIInput1.MessageCount() > 0) ||
                  form->pump().levelsPending()) &&
                 t.elapsed() < 5000);
        QCoreApplication::processEvents();
    }
    // What reached an output, as messages.
    std::vector<Bytes> sent(const std::string& output = "Synth out") const {
        std::vector<Bytes> out;
        for (const auto& s : memory->sent(output))
            out.push_back(s.bytes);
        return out;
    }
    // What reached an output apart from program changes.
    std::vector<Bytes> notes(const std::string& output = "Synth out") const {
        std::vector<Bytes> out;
        for (auto& m : sent(output))
            if (!m.empty() && midi::kindOf(m[0]) != midi::kProgramChange) out.push_back(m);
        return out;
    }
    template <class T> T* control(const QString& name) const { return form->control<T>(name); }
    // A channel strip's enable box and offset box.
    shell::CheckBox* enableBox(int strip) const {
        return control<shell::CheckBox>(QStringLiteral("Check1(%1)").arg(strip));
    }
    shell::TextBox* offsetBox(int strip) const {
        return control<shell::TextBox>(QStringLiteral("Text1(%1)").arg(strip));
    }

    std::unique_ptr<live::DeviceCatalog> catalog;
    std::unique_ptr<QTemporaryDir> programFolder;
    live::MemoryBackend* memory = nullptr;
    std::unique_ptr<shell::Form1> form;
};

} // namespace corvala::testing
