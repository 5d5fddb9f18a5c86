// The status line and the device lists of the real window over in-memory
// devices: what the player is told, and devices that come and go.
#include "support/form_fixture.h"

#include <QDir>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <functional>
#include <thread>

#include "app/shell/form1_layout.h"
#include "core/guard.h"
#include "engine/media/smf_codec.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"
#include "widgets/twips.h"

using namespace corvala::shell;
using namespace corvala::testing;
using corvala::StatusLine;
using corvala::media::DirList;

namespace {

// The text on the line right now, which shows a fresh problem in place of the device and recording
// state that says() reads through state().
QString statusText(Form1& form) {
    return form.statusLine().text();
}

// Polls text() through QTest::qWaitFor, which keeps events flowing, until it contains part; gives
// false after 5 seconds. Callers pass a reader, so the same wait serves the status line and the
// device list.
bool waitForText(const std::function<QString()>& text, const QString& part) {
    return QTest::qWaitFor([&] { return text().contains(part); }, 5000);
}

class StatusWindow : public FormFixture {
  protected:
    // The base set-up runs first; the form is then shown active so the tests' clicks and keys
    // reach a visible window.
    void SetUp() override {
        FormFixture::SetUp();
        showActive(form.get());
    }
    // Waits on the visible text, so it sees problems as well as the plain state.
    bool shows(const QString& part) {
        return waitForText([this] { return statusText(*form); }, part);
    }
    // What the line says once no problem is fresh.
    bool says(const QString& part) {
        return waitForText([this] { return form->statusLine().state(); }, part);
    }
    // Clicks the line and reads its history, newest first.
    QStringList history() {
        // The click opens the history list, which is checked to be visible; its rows are copied in
        // list order, and the list is hidden again so it does not stay over the form.
        QTest::mouseClick(&form->statusLine(), Qt::LeftButton);
        QListWidget* list = form->statusLine().historyList();
        EXPECT_TRUE(list->isVisible());
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        list->hide();
        return lines;
    }
    // The input device drop-down, read by the device tests below.
    DropDownList* inputs() const { return control<DropDownList>("Combo2"); }
};

// The client area keeps the size given by the layout constants and starts right under the menu
// bar; the status line lies wholly between its bottom and the form's bottom.
TEST_F(StatusWindow, SitsUnderThePanelWhichKeepsItsPlace) {
    const QWidget* client = form->centralWidget();
    // The origin is mapped into form coordinates because the line sits inside other widgets; with
    // its size, this gives its rectangle in the same coordinates as the client geometry.
    const QRect line(form->statusLine().mapTo(form.get(), QPoint(0, 0)), form->statusLine().size());
    EXPECT_EQ(client->size(), QSize(px(kClientWidth), px(kClientHeight)));
    EXPECT_EQ(client->y(), form->menuBar()->height());
    EXPECT_GE(line.top(), client->geometry().bottom());
    EXPECT_LE(line.bottom(), form->height());
    // The +1 is there because QRect::bottom() is the last row, not one past it. For example, a
    // client area at 20 with height 300 has bottom() 319, the line starts at 320, and the form is
    // 320 + kHeight tall.
    EXPECT_EQ(form->height(), client->geometry().bottom() + 1 + StatusLine::kHeight);
}

// Dir1 and Text3 give the folder and the name. Command1 starts the take and, clicked again, stops
// it, after which "Recording" must leave the state within 3 seconds.
TEST_F(StatusWindow, SaysWhichDevicesAreInUseAndARecordingsTimeAndName) {
    EXPECT_TRUE(says(QStringLiteral("In: Guitar \u00b7 Out: Synth out")));
    // The folder lives to the end of the test, past the stop click that ends the take.
    QTemporaryDir folder;
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(folder.path()));
    control<TextBox>("Text3")->setText(QStringLiteral("take.mid"));
    QTest::mouseClick(control<Button>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(says(QStringLiteral("Recording 0:00 take.mid")));
    // The time runs on by itself, a second at a time.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Any second from 1 to 9 is accepted, as the check may run a little after the first
            // tick; the wait allows 10 seconds.
            return form->statusLine().state().contains(
                QRegularExpression(QStringLiteral("Recording 0:0[1-9] take.mid")));
        },
        10000));
    QTest::mouseClick(control<Button>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !form->statusLine().state().contains("Recording"); }, 3000));
}

// One problem: name labels the instance, cause provokes the problem on the running fixture, and
// said is the Latin-1 text expected on the line and at the top of the history.
struct ProblemCase {
    const char* name;
    std::function<void(StatusWindow&)> cause;
    const char* said;
};
// gtest prints a parameter through this, so failures show the case name instead of raw bytes.
void PrintTo(const ProblemCase& c, std::ostream* os) {
    *os << c.name;
}

// The using-declarations make the fixture's protected members public. The case lambdas get a
// StatusWindow& and cast it to Problems&, and this lets them use those members; the cast holds
// because gtest runs every case on a Problems object.
class Problems : public StatusWindow, public ::testing::WithParamInterface<ProblemCase> {
  public:
    // For the cases: the fixture's parts.
    using FormFixture::control;
    using FormFixture::enableBox;
    using FormFixture::form;
    using FormFixture::memory;
    using FormFixture::notes;
    using FormFixture::offsetBox;
    using FormFixture::play;
    using FormFixture::programFolder;
};

// Each cause must put its text on the line as a problem and as the newest history entry. The title
// is read before the cause and compared after it.
TEST_P(Problems, ShowInTheLineAndItsHistory) {
    const ProblemCase& c = GetParam();
    const QString title = form->windowTitle();
    c.cause(*this);
    const QString said = QString::fromLatin1(c.said);
    // The streamed text shows what the line held when the wait failed.
    EXPECT_TRUE(shows(said)) << statusText(*form).toStdString();
    EXPECT_TRUE(form->statusLine().showingProblem());
    const QStringList lines = history();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.front().contains(said)) << lines.front().toStdString();
    // None of them applied a tuning.
    EXPECT_EQ(form->windowTitle(), title);
}

// Focus and select-all make the typed text replace the box's content. Typing by key clicks runs
// the box's own key handling, as a user's typing would.
void typeInto(QLineEdit* box, const char* text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::fromLatin1(text));
}

// The last argument names each instance after ProblemCase::name, for example
// Cases/Problems.ShowInTheLineAndItsHistory/InputVanished.
INSTANTIATE_TEST_SUITE_P(
    Cases, Problems,
    ::testing::Values(
        ProblemCase{
            "InputVanished",
            [](StatusWindow& t) { static_cast<Problems&>(t).memory->removeInput("Guitar"); },
            "MIDI input \"Guitar\" is not available"},
        ProblemCase{"TuningRefused",
                    [](StatusWindow& t) {
                        auto& p = static_cast<Problems&>(t);
                        // Unticking string box 0 leaves fewer than six ticked, so picking a tuning
                        // with the Down key in Combo3 must be refused.
                        QTest::mouseClick(p.enableBox(0), Qt::LeftButton);
                        ASSERT_FALSE(p.enableBox(0)->isChecked());
                        auto* list = p.control<DropDownList>("Combo3");
                        list->setFocus();
                        QTest::keyClick(list, Qt::Key_Down);
                        EXPECT_EQ(list->listIndex(), 0);
                    },
                    "Tuning not applied: tick all six string boxes first"},
        ProblemCase{"NoteOutOfRange",
                    [](StatusWindow& t) {
                        auto& p = static_cast<Problems&>(t);
                        // An offset of 100 on string 0 takes the played note 60 out of range, so
                        // notes() stays empty.
                        typeInto(p.offsetBox(0), "100");
                        p.play({noteOn(0, 60, 100)});
                        EXPECT_TRUE(p.notes().empty());
                    },
                    "1 note was not sent"},
        ProblemCase{"TakeNotSaved",
                    [](StatusWindow& t) {
                        auto& p = static_cast<Problems&>(t);
                        // The take is started in a fresh folder and one note is recorded. The
                        // folder is then removed before the second click stops the take, so saving
                        // has nowhere to go.
                        auto gone = std::make_shared<QTemporaryDir>();
                        ASSERT_TRUE(p.control<DirList>("Dir1")->setPath(gone->path()));
                        p.control<TextBox>("Text3")->setText(QStringLiteral("take.mid"));
                        QTest::mouseClick(p.control<Button>("Command1"), Qt::LeftButton);
                        p.play({noteOn(0, 60, 100)});
                        ASSERT_TRUE(QDir(gone->path()).removeRecursively());
                        QTest::mouseClick(p.control<Button>("Command1"), Qt::LeftButton);
                    },
                    "Take not saved"},
        ProblemCase{"SysExTooLongForTheOutput",
                    [](StatusWindow& t) {
                        // A file whose SysEx no output can carry, played.
                        auto& p = static_cast<Problems&>(t);
                        // Static so the folder and its file outlive this lambda and are still
                        // there when playback reads the file; it is made once per test program.
                        static QTemporaryDir folder;
                        corvala::media::SmfEvent sysex;
                        sysex.status = corvala::media::kSmfSysEx;
                        // The payload is 70000 bytes, with the last set to 0xF7, the SysEx end
                        // byte.
                        sysex.payload.assign(70000, 0x11);
                        sysex.payload.back() = 0xF7;
                        corvala::media::SmfFile file;
                        file.tracks.push_back({{sysex}});
                        const auto bytes = corvala::media::writeSmf(file);
                        // The unnamed stream is flushed and closed at the end of this statement,
                        // before Dir1 points at the folder; binary mode keeps the bytes unchanged.
                        std::ofstream((folder.path() + "/sysex.mid").toStdString(),
                                      std::ios::binary)
                            .write(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<long>(bytes.size()));
                        ASSERT_TRUE(p.control<DirList>("Dir1")->setPath(folder.path()));
                        p.control<TextBox>("Text3")->setText(QStringLiteral("sysex.mid"));
                        QTest::mouseClick(p.control<Button>("Command6"), Qt::LeftButton);
                    },
                    "1 MIDI message was not sent: longer than the output can carry"},
        ProblemCase{"TipsOptionNotStored",
                    [](StatusWindow& t) {
                        auto& p = static_cast<Problems&>(t);
                        // A folder where the option file should be: it cannot be written.
                        ASSERT_TRUE(QDir(p.programFolder->path()).mkdir("tips.ini"));
                        // F1 leads to a tip being taken, and its NextOffset then cannot be stored
                        // because tips.ini is a folder.
                        QTest::keyClick(p.form.get(), Qt::Key_F1);
                    },
                    "cannot store NextOffset"},
        ProblemCase{"LoggedOnAnotherThread",
                    [](StatusWindow&) {
                        // As the synthesizer's worker reports a silent synthesizer.
                        std::thread([] {
                            // The thread is joined before shows() runs, so the text appears only
                            // if a log call from another thread still reaches the window; shows()
                            // waits up to 5 seconds for it.
                            corvala::logLine(
                                "built-in synthesizer: no audio output works; it stays silent");
                        }).join();
                    },
                    "built-in synthesizer: no audio output works"}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST_F(StatusWindow, ANewDeviceIsListedAndTheChosenOneStaysChosen) {
    // Keys must be appended as the last entry while Guitar stays the current choice; the last
    // entry is polled for up to 5 seconds.
    memory->addInput("Keys", corvala::live::DeviceKind::Hardware);
    ASSERT_TRUE(waitForText([this] { return inputs()->itemText(inputs()->count() - 1); }, "Keys"));
    EXPECT_EQ(inputs()->currentText(), "Guitar");
    // The new entry's number is the one the handlers open.
    chooseWithMouse(inputs(), inputs()->findText("Keys"));
    // Choosing Keys with the mouse must open it, and a note played on Keys must reach notes().
    EXPECT_TRUE(memory->inputOpen("Keys"));
    play({noteOn(0, 60, 100)}, "Keys");
    EXPECT_FALSE(notes().empty());
}

TEST_F(StatusWindow, TheChosenDeviceThatComesBackIsConnectedAgain) {
    // The removed input stays chosen, marked "(not available)" in the list and in the state.
    // Adding it back must announce the reconnection, clear the mark and pass exactly one played
    // note.
    memory->removeInput("Guitar");
    ASSERT_TRUE(waitForText([this] { return inputs()->currentText(); }, "Guitar (not available)"));
    EXPECT_TRUE(says("In: Guitar (not available)"));
    memory->addInput("Guitar");
    EXPECT_TRUE(shows("MIDI input \"Guitar\" is back and connected again"));
    EXPECT_EQ(inputs()->currentText(), "Guitar");
    play({noteOn(0, 60, 100)});
    EXPECT_EQ(notes().size(), 1u);
}

} // namespace

namespace {

// Ctrl+M opens the monitor. 1000 messages more than kMaxLines are injected on Guitar; each side
// must stop at kMaxLines rows while every note is still sent. Notes run from 40 to 79 and
// velocities from 1 to 100, never 0, since in MIDI a note-on with velocity 0 means note-off.
TEST_F(StatusWindow, TheMonitorKeepsItsBoundUnderAFloodFromTheLivePath) {
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    auto* monitor = form->findChild<MidiMonitor*>(QStringLiteral("MidiMonitor"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->isVisible());
    const int flood = MonitorSide::kMaxLines + 1000;
    for (int i = 0; i < flood; ++i)
        ASSERT_TRUE(memory->inject("Guitar", noteOn(0, 40 + i % 40, 1 + i % 100)));
    settle();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return monitor->inSide().rowCount() == MonitorSide::kMaxLines; }, 5000));
    EXPECT_EQ(monitor->outSide().rowCount(), MonitorSide::kMaxLines);
    // Every message still went out.
    EXPECT_EQ(notes().size(), static_cast<size_t>(flood));
}

} // namespace
