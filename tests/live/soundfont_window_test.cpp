// Choosing the built-in synthesizer's SoundFont in the real window: File →
// SoundFont… and its file dialog, typed into and confirmed with keys; the
// status line names the font in use, the choice is kept per user and in
// setups, and a file that cannot be loaded leaves the sound as it was. The
// fonts are the machine's default SoundFont under other names, so the tests
// pass with whichever General MIDI font is installed.
#include "support/form_fixture.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "core/log_listener.h"
#include "engine/live/synth/soundfont_search.h"
#include "support/device_choice.h"
#include "support/eventually.h"
#include "support/menu.h"
#include "support/mouse.h"
#include "widgets/status_line.h"

using corvala::live::SynthBackend;
using corvala::live::SynthEngine;
using corvala::shell::DropDownList;
using namespace corvala::testing;

namespace {

QTemporaryDir& configFolder() {
    static QTemporaryDir dir;
    return dir;
}

class SoundFonts : public FormFixture {
  protected:
    void SetUp() override {
        // Settings paths are taken once per program: one scratch folder for all.
        qputenv("XDG_CONFIG_HOME", configFolder().path().toUtf8());
        QSettings(QStringLiteral("Corvala"), QStringLiteral("synthesizer")).clear();
        listener = std::make_unique<corvala::LogListener>(
            [this](const std::string& line) { log.push_back(line); });
        app();
        defaultFont = QString::fromStdString(corvala::live::defaultSoundFont());
        if (defaultFont.isEmpty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
        catalog = std::make_unique<corvala::live::DeviceCatalog>();
        synth = &catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Offline));
        programFolder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("tips.ini")});
        form->startUp();
        corvala::testing::chooseDevice(control<DropDownList>("Combo1"),
                                       SynthBackend::synthesizerName);
        showActive(form.get());
        synth->settle();
    }
    void TearDown() override {
        FormFixture::TearDown();
        listener.reset();
    }

    // The default font under another name in a scratch folder.
    QString fontNamed(const QString& name) {
        const QString path = fonts.filePath(name);
        EXPECT_TRUE(QFile::link(defaultFont, path));
        return path;
    }
    // File → SoundFont…: the dialog opens in the folder of the font in use,
    // where the file's name is typed, then Return.
    void chooseInDialog(const QString& fileName) {
        bool answered = false;
        whenDialogOpens<QFileDialog>([&](QFileDialog* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus();
            QTest::keyClicks(name, fileName);
            // The completion list takes the first Return; Escape closes it.
            if (QWidget* popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            QTest::keyClick(name, Qt::Key_Return);
            answered = true;
        });
        clickMenu(form.get(), {"mnuFile", "mnuSoundFont"});
        ASSERT_TRUE(eventually([&] { return answered; }));
    }
    // Waits for the loader, then for its answer on the window's thread.
    void settle() {
        synth->settle();
        QTest::qWait(50);
        form->status().refresh();
    }
    QString state() const { return form->statusLine().state(); }
    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Peak of a note on channel 1 through the window's output, rendered.
    float notePeak() {
        form->MIDIOutput1.sendNow(corvala::midi::Message::noteOn(0, 60, 100));
        synth->settle();
        const SynthEngine::Stereo s = synth->engine().render(4800);
        form->MIDIOutput1.sendNow(corvala::midi::Message::noteOff(0, 60));
        float peak = 0;
        for (float v : s.left)
            peak = std::max(peak, std::fabs(v));
        return peak;
    }

    SynthBackend* synth = nullptr;
    QString defaultFont;
    QTemporaryDir fonts;
    std::vector<std::string> log;
    std::unique_ptr<corvala::LogListener> listener;
};

} // namespace

TEST_F(SoundFonts, AChosenFontPlaysIsNamedAndIsKeptForTheNextStart) {
    settle();
    EXPECT_TRUE(state().contains(QFileInfo(defaultFont).fileName())) << state().toStdString();
    form->soundFonts().use(fontNamed(QStringLiteral("start.sf2")));
    settle();
    const QString chosen = fontNamed(QStringLiteral("My Guitar Font.sf2"));
    chooseInDialog(QStringLiteral("My Guitar Font.sf2"));
    settle();
    EXPECT_EQ(form->soundFonts().soundFontInUse(), chosen);
    EXPECT_TRUE(state().contains(QStringLiteral("SoundFont My Guitar Font.sf2")))
        << state().toStdString();
    EXPECT_EQ(QSettings(QStringLiteral("Corvala"), QStringLiteral("synthesizer"))
                  .value(QStringLiteral("soundfont"))
                  .toString(),
              chosen);
    EXPECT_EQ(corvala::live::SoundFontChoice::keptChoice(), chosen);
    EXPECT_GT(notePeak(), 1e-3f); // the new engine plays the note
    // Gone by the next start: the default font plays then.
    QFile::remove(chosen);
    EXPECT_EQ(corvala::live::SoundFontChoice::keptChoice(), QString());
}

// A file that is not a SoundFont, and one that is not there: the engine and
// its sound stay, the line says why and names the font still playing.
TEST_F(SoundFonts, AFileThatCannotBeLoadedKeepsTheSoundAndSaysWhy) {
    const QString playing = fontNamed(QStringLiteral("playing.sf2"));
    form->soundFonts().use(playing);
    settle();
    QFile broken(fonts.filePath(QStringLiteral("broken.sf2")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("RIFF not really a SoundFont");
    broken.close();
    const SynthEngine* before = &synth->engine();
    for (const QString& name : {QStringLiteral("broken.sf2"), QStringLiteral("gone.sf2")}) {
        SCOPED_TRACE(name.toStdString());
        log.clear();
        if (name == QStringLiteral("broken.sf2"))
            chooseInDialog(name);
        else
            form->soundFonts().use(fonts.filePath(name)); // as a setup naming a removed file
        settle();
        EXPECT_EQ(&synth->engine(), before);
        EXPECT_EQ(form->soundFonts().soundFontInUse(), playing);
        EXPECT_TRUE(logged(name.toStdString())) << "no line names it";
        EXPECT_TRUE(logged("still plays playing.sf2"));
        EXPECT_TRUE(form->statusLine().showingProblem());
        EXPECT_TRUE(state().contains(QStringLiteral("SoundFont playing.sf2")));
    }
    EXPECT_GT(notePeak(), 1e-3f);
    EXPECT_EQ(corvala::live::SoundFontChoice::keptChoice(), playing);
}

// A saved setup names the font in use, read back as text; opening it brings
// that font back after another was chosen.
TEST_F(SoundFonts, ASetupKeepsTheFontAndOpeningItBringsItBack) {
    const QString first = fontNamed(QStringLiteral("first.sf2"));
    const QString second = fontNamed(QStringLiteral("second \"quoted\".sf2"));
    form->soundFonts().use(first);
    settle();
    ASSERT_EQ(form->soundFonts().soundFontInUse(), first);
    const QString setup = fonts.filePath(QStringLiteral("song.corvala"));
    form->setups().saveFile(setup);
    QFile file(setup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll())
                    .split('\n')
                    .contains(QStringLiteral("soundfont = \"%1\"").arg(first)));

    form->soundFonts().use(second);
    settle();
    ASSERT_EQ(form->soundFonts().soundFontInUse(), second);
    form->setups().openFile(setup);
    settle();
    EXPECT_EQ(form->soundFonts().soundFontInUse(), first);
    EXPECT_TRUE(state().contains(QStringLiteral("SoundFont first.sf2"))) << state().toStdString();
}
