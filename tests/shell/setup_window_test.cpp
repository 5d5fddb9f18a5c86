// Setups in the real window over in-memory devices: saved and opened through
// the File menu and its file dialogs, read back as text, opened again from the
// recent list and at start-up; malformed and partial setups apply what they
// can and the log names the rest.
#include "support/form_fixture.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/log_listener.h"
#include "engine/live/synth/synth_backend.h"
#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"
#include "support/small_mount.h"
#include "widgets/file_lists.h"

using corvala::media::DirList;
using corvala::shell::DropDownList;
using corvala::shell::Label;
using corvala::shell::VSlider;
using namespace corvala::testing;

namespace {

// Everything a setup holds, as the window shows it.
struct Shown {
    QString input, output;
    QStringList offsets, ticks, programs;
    int capo = 0, left = 0, right = 0;
    QString folder;
    bool through = false;
    QString channel;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << s.input.toStdString() << " | " << s.output.toStdString() << " | "
              << s.offsets.join(',').toStdString() << " | " << s.ticks.join("").toStdString()
              << " | " << s.programs.join(',').toStdString() << " | capo " << s.capo << " | "
              << s.left << "/" << s.right << " | " << s.folder.toStdString() << " | " << s.through
              << " | " << s.channel.toStdString();
}

QTemporaryDir& configFolder() {
    static QTemporaryDir dir;
    return dir;
}

class Setups : public FormFixture {
  protected:
    void SetUp() override {
        // Settings paths are taken once per program: one scratch folder for all.
        qputenv("XDG_CONFIG_HOME", configFolder().path().toUtf8());
        QSettings(QStringLiteral("Corvala"), QStringLiteral("setups")).clear();
        listener = std::make_unique<corvala::LogListener>(
            [this](const std::string& line) { log.push_back(line); });
        FormFixture::SetUp();
        showActive(form.get());
    }
    void TearDown() override {
        FormFixture::TearDown();
        listener.reset();
    }
    std::vector<std::string> outputNames() const override {
        return {"Default out", "Synth out", "Piano out"};
    }
    std::vector<std::string> inputNames() const override { return {"Guitar", "Keys"}; }

    void restart(const QString& setupFile = {}) {
        form.reset();
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("tips.ini")});
        form->startUp(setupFile);
        showActive(form.get());
    }

    Shown shown() const {
        Shown s;
        s.input = control<DropDownList>("Combo2")->currentText();
        s.output = control<DropDownList>("Combo1")->currentText();
        for (int i = 0; i < 16; ++i) {
            s.offsets << offsetBox(i)->text();
            s.ticks << QString::number(enableBox(i)->value());
            s.programs << control<Label>(QStringLiteral("Label4(%1)").arg(i))->caption();
        }
        s.capo = control<VSlider>("VSliderTranspose")->value();
        s.left = control<VSlider>("VSlider1")->value();
        s.right = control<VSlider>("VSlider2")->value();
        s.folder = form->filePanel().FolderPath();
        s.through = form->findChild<QAction*>("mnuPassControllers")->isChecked();
        for (int c = 0; c <= 16; ++c)
            if (form->findChild<QAction*>(QStringLiteral("mnuTuningChannel%1").arg(c))->isChecked())
                s.channel = QString::number(c);
        return s;
    }

    // Sets every part of a setup to values of its own, as a player would.
    void setEverything(int seed, const QString& folder) {
        control<DropDownList>("Combo1")->setListIndex(seed % 2 ? 2 : 1);
        control<DropDownList>("Combo2")->setListIndex(seed % 2 ? 1 : 0);
        for (int i = 0; i < 16; ++i) {
            offsetBox(i)->setText(QStringLiteral("%1.5").arg(i - seed));
            enableBox(i)->setValue((i + seed) % 3 ? 1 : 0);
            form->instruments().setProgram(i, static_cast<int16_t>((i * 7 + seed) % 128));
        }
        control<VSlider>("VSliderTranspose")->setValue(seed - 3);
        ASSERT_TRUE(control<DirList>("Dir1")->setPath(folder));
        form->findChild<QAction*>("mnuPassControllers")->setChecked(seed % 2);
        form->findChild<QAction*>(QStringLiteral("mnuTuningChannel%1").arg(seed))->setChecked(true);
    }

    // A file menu item, answering its question for a file with path.
    void throughDialog(const char* item, const QString& path) {
        int asked = 0;
        form->setups().setFileAsker([&](corvala::shell::SetupControl::Asking) {
            ++asked;
            return path;
        });
        clickMenu(form.get(), {"mnuFile", item});
        EXPECT_EQ(asked, 1) << item;
    }

    bool logged(const std::string& part) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    QString write(const char* name, const QByteArray& text) {
        const QString path = files.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    QTemporaryDir files, takesA, takesB;
    std::vector<std::string> log;
    std::unique_ptr<corvala::LogListener> listener;
};

} // namespace

TEST_F(Setups, SavedThenOpenedBringsEverythingBack) {
    setEverything(1, takesA.path());
    const Shown saved = shown();
    const QString path = files.filePath("evening.corvala");
    throughDialog("mnuSaveSetup", path);

    // Read back as text: the devices by name and the values as set.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const char* line :
         {"version = 1\n", "midi-in = \"Keys\"\n", "midi-out = \"Piano out\"\n",
          "strip.1.offset = \"-1.5\"\n", "strip.3.enabled = no\n", "capo = -2\n", "program.2 = 8\n",
          "controllers-through = yes\n", "tuning-change-channel = 1\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
    // The memory outputs have no volume control: there is no volume to keep.
    EXPECT_FALSE(text.contains("volume.")) << text.toStdString();
    EXPECT_TRUE(text.contains("folder = \"" + takesA.path() + "/\"\n") ||
                text.contains("folder = \"" + takesA.path() + "\"\n"));

    setEverything(2, takesB.path());
    ASSERT_NE(shown(), saved);
    const size_t sentBefore = memory->sent("Piano out").size();
    throughDialog("mnuOpenSetup", path);
    EXPECT_EQ(shown(), saved);
    // The output chosen by the setup was opened and sent the setup's programs.
    const auto piano = memory->sent("Piano out");
    ASSERT_GT(piano.size(), sentBefore);
    EXPECT_EQ(piano.back().bytes, programChange(15, (15 * 7 + 1) % 128));

    // The recent list opens it again.
    setEverything(2, takesB.path());
    clickMenu(form.get(), {"mnuFile", "mnuRecentSetups", "mnuRecentSetup1"});
    EXPECT_EQ(shown(), saved);
}

TEST_F(Setups, OpenedAtStartFromTheCommandLineOrAsTheLastSetup) {
    setEverything(1, takesA.path());
    const Shown saved = shown();
    const QString path = files.filePath("evening.corvala");
    throughDialog("mnuSaveSetup", path);

    // Off by default: a restart starts as the program always did.
    restart();
    EXPECT_NE(shown(), saved);
    // Named on the command line.
    restart(path);
    EXPECT_EQ(shown(), saved);

    // "Start with the last setup", kept across the restart.
    clickMenu(form.get(), {"mnuFile", "mnuStartWithLastSetup"});
    restart();
    EXPECT_TRUE(form->findChild<QAction*>("mnuStartWithLastSetup")->isChecked());
    EXPECT_EQ(shown(), saved);
}

TEST_F(Setups, AMalformedOrPartialSetupAppliesWhatItCanAndNamesTheRest) {
    struct Case {
        const char* name;
        QByteArray text;
        // Turns what the window showed before into what it shows after.
        std::function<void(Shown&)> applied;
        const char* logs; // a part of the log line, or nullptr for none
    };
    const std::vector<Case> cases = {
        {"only a capo", "capo = 7\n", [](Shown& s) { s.capo = 7; }, nullptr},
        {"a device that is not there keeps the choice",
         "midi-out = \"Studio synth\"\nmidi-in = \"Keys\"\n", [](Shown& s) { s.input = "Keys"; },
         "\"Studio synth\" is not there"},
        {"bad values and unknown keys are skipped, the rest applied",
         "capo = 99\nstrip.2.offset = \"-3\"\nprogram.1 = 300\ncolour = red\nno key here\n"
         "strip.17.offset = \"1\"\ntuning-change-channel = 5\n",
         [](Shown& s) {
             s.offsets[1] = "-3";
             s.channel = "5";
         },
         "skipped capo, program.1, colour, line 5, strip.17.offset"},
        {"a folder that is not there is skipped", "folder = \"/no/such/folder\"\ncapo = 1\n",
         [](Shown& s) { s.capo = 1; }, "/no/such/folder is not there"},
        {"an unknown version is named, the rest applied", "version = 9\ncapo = 4\n",
         [](Shown& s) { s.capo = 4; }, "skipped version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown expected = shown();
        c.applied(expected);
        log.clear();
        throughDialog("mnuOpenSetup", write("case.corvala", c.text));
        EXPECT_EQ(shown(), expected);
        if (c.logs) {
            EXPECT_TRUE(logged(c.logs)) << c.logs;
        } else {
            EXPECT_TRUE(log.empty()) << log.front();
        }
    }
}

namespace {

// Offsets as a player may paste them (a tab, a line feed, a terminal escape)
// are saved and opened back the same; a leftover of an interrupted save beside
// the setup is removed by the next save and at the next start.
TEST_F(Setups, PastedControlCharactersComeBackAndLeftoversGo) {
    const QString texts[] = {QStringLiteral("2\t"), QStringLiteral("-1\n"),
                             QStringLiteral("\x1b]0;x\x07"), QStringLiteral("\t")};
    for (int i = 0; i < 4; ++i)
        offsetBox(i)->setText(texts[i]);
    const Shown saved = shown();
    const QString path = files.filePath("pasted.corvala");
    write(".corvala-17.tmp", "half a setup");
    throughDialog("mnuSaveSetup", path);
    EXPECT_FALSE(QFile::exists(files.filePath(".corvala-17.tmp")));

    for (int i = 0; i < 4; ++i)
        offsetBox(i)->setText(QStringLiteral("0"));
    log.clear();
    throughDialog("mnuOpenSetup", path);
    EXPECT_EQ(shown(), saved);
    EXPECT_TRUE(log.empty()) << log.front();

    write(".corvala-18.tmp", "half a setup");
    write(".corvala-x.tmp", "not ours");
    restart();
    EXPECT_FALSE(QFile::exists(files.filePath(".corvala-18.tmp")));
    EXPECT_TRUE(QFile::exists(files.filePath(".corvala-x.tmp")));
}

// A setup larger than 64 KiB is refused whole: no value cut at the boundary
// or past it is applied, and the line says why. Names from the file reach the
// line printable and shortened; a byte-order mark is no key.
TEST_F(Setups, ALargeOrHostileSetupNeverReachesTheWindowRaw) {
    const Shown before = shown();
    QByteArray large = "capo = 3\n" + QByteArray(64 * 1024 - 15, '#') + "\ncapo = 12\n";
    QByteArray keys;
    for (int i = 0; i < 100000; ++i)
        keys += "k" + QByteArray::number(i) + " = 1\n";
    keys += "capo = 9\n";
    for (const QByteArray& text : {large, keys}) {
        log.clear();
        throughDialog("mnuOpenSetup", write("large.corvala", text));
        EXPECT_EQ(shown(), before);
        EXPECT_TRUE(logged("larger than 64 KiB")) << (log.empty() ? "" : log.front());
    }
    // A FIFO named as a setup is refused without waiting for a writer.
    const QString fifo = files.filePath("fifo.corvala");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ::alarm(20);
    log.clear();
    throughDialog("mnuOpenSetup", fifo);
    ::alarm(0);
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(logged("not a regular file")) << (log.empty() ? "" : log.front());

    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919 + 13) % 256);
    log.clear();
    throughDialog("mnuOpenSetup",
                  write("hostile.corvala", "\xef\xbb\xbf"
                                           "capo = 2\n\x1b]0;owned\x07\x1b[2J = 1\n" +
                                               noise + "\n"));
    EXPECT_EQ(shown().capo, 2);
    ASSERT_EQ(log.size(), 1u);
    const QString line = QString::fromStdString(log.front());
    EXPECT_TRUE(line.contains("skipped \\x1b]0;owned\\x07\\x1b[2J")) << log.front();
    EXPECT_TRUE(QString::fromUtf8(log.front()).toUtf8() == QByteArray::fromStdString(log.front()))
        << "valid UTF-8";
    for (const QChar c : line)
        EXPECT_TRUE(c.isPrint()) << log.front();
    EXPECT_LT(line.size(), 600) << log.front();
    EXPECT_FALSE(line.contains("capo")) << "the first key is read past the mark";
}

// A FIFO or a 2 GiB sparse file where the recent setups are kept: the window
// still starts at once and says the settings are not used; the file is left
// as it was.
TEST_F(Setups, ASettingsFileThatIsNoPlainFileNeverHoldsTheStart) {
    const QString settings = configFolder().filePath("Corvala/setups.conf");
    const QByteArray name = QFile::encodeName(settings);
    QDir().mkpath(configFolder().filePath("Corvala"));
    ::alarm(30); // a wait in open() ends the test program
    for (const bool fifo : {true, false}) {
        QFile::remove(settings);
        if (fifo) {
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        } else {
            QSettings(settings, QSettings::IniFormat).setValue("startWithLast", true);
            ASSERT_EQ(::truncate(name.constData(), 2LL << 30), 0);
        }
        log.clear();
        restart();
        EXPECT_TRUE(logged(fifo ? "not a regular file" : "larger than")) << fifo;
        EXPECT_FALSE(form->findChild<QAction*>("mnuStartWithLastSetup")->isChecked());
        // Choosing it says again, at once, that it cannot be kept.
        log.clear();
        clickMenu(form.get(), {"mnuFile", "mnuStartWithLastSetup"});
        EXPECT_TRUE(logged("not read or kept")) << fifo;
        EXPECT_FALSE(form->findChild<QAction*>("mnuStartWithLastSetup")->isChecked());
        throughDialog("mnuSaveSetup", files.filePath("kept.corvala"));
        EXPECT_FALSE(form->findChild<QMenu*>("mnuRecentSetups")->isEnabled());
        EXPECT_EQ(QFileInfo(settings).size(), fifo ? 0 : 2LL << 30);
    }
    ::alarm(0);
    QFile::remove(settings);
}

// A configuration folder that cannot be written: choosing "Start with the
// last setup" or saving a setup says at once that it cannot be kept, and the
// tick does not stay.
TEST_F(Setups, AChoiceThatCannotBeKeptSaysSoWhenItIsMade) {
    const std::filesystem::path folder =
        QFile::encodeName(configFolder().filePath("Corvala")).toStdString();
    corvala::test_support::SmallMount readOnly(folder, "ro,size=16k");
    if (!readOnly.mounted()) GTEST_SKIP() << readOnly.skipReason();
    log.clear();
    clickMenu(form.get(), {"mnuFile", "mnuStartWithLastSetup"});
    EXPECT_TRUE(logged("not kept")) << (log.empty() ? "" : log.front());
    EXPECT_FALSE(form->findChild<QAction*>("mnuStartWithLastSetup")->isChecked());
    // A setup saved there is said not to be kept among the recent ones.
    log.clear();
    throughDialog("mnuSaveSetup", files.filePath("kept.corvala"));
    EXPECT_TRUE(QFile::exists(files.filePath("kept.corvala")));
    EXPECT_TRUE(logged("recent setups and the start-up choice not kept"))
        << (log.empty() ? "" : log.front());
}

// While a file plays, Open Setup is refused with a line: the live devices stay
// closed under the player and nothing of the setup applies.
TEST_F(Setups, OpenSetupWhileAFilePlaysIsRefused) {
    const QString path = write("capo.corvala", "capo = 5\nmidi-in = \"Keys\"\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALA_TEST_DATA "/mido_running_status.mid"),
                            files.filePath("song.mid")));
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(files.path()));
    control<corvala::shell::TextBox>("Text3")->setText("song.mid");
    QTest::mouseClick(control<corvala::shell::Button>("Command6"), Qt::LeftButton);
    ASSERT_FALSE(control<corvala::shell::PictureBox>("Picture5")->isEnabled());
    const Shown before = shown();
    log.clear();
    throughDialog("mnuOpenSetup", path);
    EXPECT_TRUE(logged("a file is playing")) << (log.empty() ? "" : log.front());
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(memory->inputOpen("Keys"));
    EXPECT_FALSE(memory->inputOpen("Guitar"));
    EXPECT_EQ(form->MIDIInput1.State(), 0);
}

} // namespace

// File → Exit, clicked, ends the window as the program's end would.
void exitWithMenu(corvala::shell::Form1* form) {
    clickMenu(form, {"mnuFile", "mnuExit"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
}

TEST_F(Setups, StartAsILeftItBringsBackWhatTheWindowHadAtExitAndItsPlace) {
    // Off by default: a new start shows the usual start, in the place left.
    EXPECT_FALSE(form->findChild<QAction*>("mnuStartAsLeft")->isChecked());
    const Shown usual = shown();
    setEverything(1, takesA.path());
    form->move(37, 41);
    exitWithMenu(form.get());
    restart();
    EXPECT_EQ(form->pos(), QPoint(37, 41));
    EXPECT_EQ(shown(), usual);

    // Ticked, then things changed as a player does, then Exit.
    clickMenu(form.get(), {"mnuFile", "mnuStartAsLeft"});
    setEverything(2, takesB.path());
    auto* outputs = control<DropDownList>("Combo1");
    chooseWithMouse(outputs, outputs->findText("Synth out"));
    QTest::mouseClick(enableBox(2), Qt::LeftButton);
    auto* offset = offsetBox(0);
    QTest::mouseClick(offset, Qt::LeftButton);
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("-7"));
    QTest::mouseClick(control<corvala::shell::Button>("Command3(0)"), Qt::LeftButton); // capo up
    chooseWithMouse(control<DropDownList>("ComboPatch"), 33);
    const Shown atExit = shown();
    ASSERT_EQ(atExit.output, QStringLiteral("Synth out"));
    ASSERT_EQ(atExit.offsets[0], QStringLiteral("-7"));
    ASSERT_EQ(atExit.capo, 0) << "setEverything(2) set -1; the click moved it up";
    ASSERT_EQ(atExit.programs[5], atExit.programs[0]) << "one instrument for every channel";
    form->move(52, 63);
    exitWithMenu(form.get());

    restart();
    EXPECT_TRUE(form->findChild<QAction*>("mnuStartAsLeft")->isChecked());
    EXPECT_EQ(shown(), atExit);
    EXPECT_EQ(form->pos(), QPoint(52, 63));
    // The output it had was opened again and plays the programs shown.
    const auto synth = memory->sent("Synth out");
    ASSERT_FALSE(synth.empty());
    EXPECT_EQ(synth.back().bytes, programChange(15, 33));

    // A setup named on the command line comes before the state at exit.
    const QString path = files.filePath("named.corvala");
    throughDialog("mnuSaveSetup", path);
    setEverything(3, takesA.path());
    exitWithMenu(form.get());
    restart(path);
    EXPECT_EQ(shown(), atExit);

    // Unticked: the next start is the usual one again.
    clickMenu(form.get(), {"mnuFile", "mnuStartAsLeft"});
    exitWithMenu(form.get());
    restart();
    EXPECT_FALSE(form->findChild<QAction*>("mnuStartAsLeft")->isChecked());
    EXPECT_EQ(shown(), usual);
}

namespace {

// The built-in synthesizer, which has volume control, before outputs that
// have none.
class SynthSetups : public Setups {
  protected:
    void addBackends(corvala::live::DeviceCatalog& catalog) override {
        catalog.add(std::make_unique<corvala::live::SynthBackend>(
            corvala::live::SynthEngine::Audio::Offline));
    }
    DropDownList* outputs() const { return control<DropDownList>("Combo1"); }
    VSlider* left() const { return control<VSlider>("VSlider1"); }
};

} // namespace

// A setup keeps the volume of an output that has volume control; one saved
// from an output without it keeps none, and a setup whose output is not there
// leaves the synthesizer it falls back to at its own volume, never silent.
TEST_F(SynthSetups, TheVolumeBelongsToTheOutputThatHasIt) {
    ASSERT_EQ(outputs()->currentText(), "Built-in synthesizer");
    ASSERT_TRUE(left()->isEnabled());
    left()->setValue(12000);
    const QString withSynth = files.filePath("synth.corvala");
    throughDialog("mnuSaveSetup", withSynth);

    ASSERT_NO_FATAL_FAILURE(chooseWithMouse(outputs(), outputs()->findText("Piano out")));
    ASSERT_FALSE(left()->isEnabled());
    const QString withPiano = files.filePath("piano.corvala");
    throughDialog("mnuSaveSetup", withPiano);
    QFile piano(withPiano);
    ASSERT_TRUE(piano.open(QIODevice::ReadOnly));
    const QString pianoText = QString::fromUtf8(piano.readAll());
    EXPECT_TRUE(pianoText.contains("midi-out = \"Piano out\"\n"));
    EXPECT_FALSE(pianoText.contains("volume.")) << pianoText.toStdString();

    // Back on the synthesizer, its saved volume comes back.
    throughDialog("mnuOpenSetup", withSynth);
    EXPECT_EQ(outputs()->currentText(), "Built-in synthesizer");
    EXPECT_EQ(left()->value(), 12000);
    EXPECT_EQ(form->MIDIOutput1.VolumeLeft(), 24000);

    // The piano gone, its setups leave the synthesizer as it is: the one saved
    // now, and one written with the volume an older version stored.
    memory->removeOutput("Piano out");
    const QString older =
        write("older.corvala", "midi-out = \"Piano out\"\nvolume.left = 0\nvolume.right = 0\n");
    for (const QString& path : {withPiano, older}) {
        SCOPED_TRACE(path.toStdString());
        restart(path);
        EXPECT_EQ(outputs()->currentText(), "Built-in synthesizer");
        EXPECT_GT(form->MIDIOutput1.VolumeLeft(), 0);
        EXPECT_GT(form->MIDIOutput1.VolumeRight(), 0);
        EXPECT_EQ(left()->value(), form->MIDIOutput1.VolumeLeft() / 2);
        EXPECT_TRUE(logged("\"Piano out\" is not there"));
    }
}

// Offsets a setup brings are named as they are: the tuning they match, else
// "set by hand", never the entry the list showed before.
TEST_F(Setups, TheTitleNamesTheTuningASetupBrings) {
    const struct {
        QByteArray text;
        const char* title;
        int row;
    } cases[] = {
        {"strip.1.offset = \"-3\"\n", "Corvala: Offsets set by hand", -1},
        {"strip.1.offset = \"-2\"\nstrip.2.offset = \"0\"\nstrip.3.offset = \"0\"\n"
         "strip.4.offset = \"0\"\nstrip.5.offset = \"-2\"\nstrip.6.offset = \"-2\"\n",
         "Corvala: Open G: D B G D G D", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        throughDialog("mnuOpenSetup", write("tuning.corvala", c.text));
        EXPECT_EQ(form->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(control<DropDownList>("Combo3")->listIndex(), c.row);
    }
}
