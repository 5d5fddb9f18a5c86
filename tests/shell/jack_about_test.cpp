// Help → About, chosen with the mouse in the real window: the version the
// build was made with, the SoundFont the built-in synthesizer really loaded
// and the JACK server that answers, "none" for what is not in use.
#include "support/form_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <cstdlib>

#include "app/shell/about_box.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/synth/synth_backend.h"
#include "support/menu.h"
#include "support/mouse.h"
#include "support/own_jack_server.h"

using corvala::live::JackBackend;
using corvala::live::JackSession;
using corvala::live::SynthBackend;
using corvala::live::SynthEngine;
using namespace corvala::testing;

namespace {

// Opens the box through the Help menu; nullptr when it did not open.
QDialog* openAbout(QMainWindow* window) {
    clickMenu(window, {"mnuHelp", "Aboutmnu"});
    QDialog* box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        box = window->findChild<QDialog*>(QStringLiteral("About"));
        return box && box->isVisible();
    });
    if (!shown || !QTest::qWaitForWindowActive(box)) return nullptr;
    return box;
}

QString line(QDialog* box, const char* name) {
    auto* label = box->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("(no line %1)").arg(QString::fromLatin1(name));
}

// Closes the box with a key, as a person would.
void closeWith(QDialog* box, Qt::Key key) {
    QPointer<QDialog> open = box;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && box->isAncestorOf(focus) ? focus : box, key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open; })) << "the box stayed after key " << key;
}

class AboutOverMemory : public FormFixture {};

TEST_F(AboutOverMemory, NamesTheVersionAndNothingInUse) {
    showActive(form.get());
    QDialog* box = openAbout(form.get());
    ASSERT_NE(box, nullptr) << "Help → About opened nothing";
    EXPECT_EQ(line(box, "aboutName"), QStringLiteral("Corvala " CORVALA_VERSION));
    EXPECT_EQ(line(box, "aboutSoundFont"), QStringLiteral("SoundFont: none"));
    EXPECT_EQ(line(box, "aboutJackServer"), QStringLiteral("JACK server: none"));
    EXPECT_TRUE(line(box, "aboutLicence").contains(QStringLiteral("GPL-3.0-or-later")));
    closeWith(box, Qt::Key_Return);
}

// The window over the built-in synthesizer and JACK, as the program makes them.
struct JackWindow {
    JackWindow() {
        app();
        auto jack = std::make_shared<JackSession>();
        catalog.add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver, jack)).prepare();
        catalog.add(std::make_unique<JackBackend>(jack));
        form = std::make_unique<corvala::shell::Form1>(
            catalog, corvala::shell::TipPlaces{folder.path(), folder.filePath("t.ini")});
        form->startUp();
    }

    corvala::live::DeviceCatalog catalog;
    QTemporaryDir folder;
    std::unique_ptr<corvala::shell::Form1> form;
};

// Whatever SoundFont the machine has: the line names a file that is there.
void expectASoundFontFile(const QString& shown) {
    ASSERT_TRUE(shown.startsWith(QStringLiteral("SoundFont: /"))) << shown.toStdString();
    const QFileInfo file(shown.mid(QStringLiteral("SoundFont: ").size()));
    EXPECT_TRUE(file.isFile()) << shown.toStdString();
    EXPECT_TRUE(file.suffix() == "sf2" || file.suffix() == "sf3") << shown.toStdString();
}

// On the tests' server (scripts/jack-server.sh start).
TEST(AboutOverJack, NamesTheLoadedSoundFontAndTheServer) {
    if (!corvala::live::jackServerAnswers())
        GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
    JackWindow window;
    showActive(window.form.get());
    QDialog* box = openAbout(window.form.get());
    ASSERT_NE(box, nullptr) << "Help → About opened nothing";
    expectASoundFontFile(line(box, "aboutSoundFont"));
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    EXPECT_EQ(line(box, "aboutJackServer").toStdString(),
              "JACK server: " + std::string(server && *server ? server : "default"));
    closeWith(box, Qt::Key_Escape);
}

// A server of the test's own, stopped while the window runs.
class AboutWhenTheServerGoes : public OwnJackServer {};

TEST_F(AboutWhenTheServerGoes, SaysNoneOnceTheProgramHasSeenItGo) {
    JackWindow window;
    showActive(window.form.get());
    QDialog* box = openAbout(window.form.get());
    ASSERT_NE(box, nullptr);
    const QString soundFont = line(box, "aboutSoundFont");
    expectASoundFontFile(soundFont);
    EXPECT_NE(line(box, "aboutJackServer"), QStringLiteral("JACK server: none"));
    closeWith(box, Qt::Key_Escape);

    // The program's client learns of the server's end a moment after it.
    stop();
    QString server, soundFontAfter;
    eventually([&] {
        box = openAbout(window.form.get());
        if (!box) return false;
        server = line(box, "aboutJackServer");
        soundFontAfter = line(box, "aboutSoundFont");
        closeWith(box, Qt::Key_Escape);
        return server == QStringLiteral("JACK server: none");
    });
    EXPECT_EQ(server.toStdString(), "JACK server: none");
    EXPECT_EQ(soundFontAfter, soundFont) << "the synthesizer keeps its SoundFont";
}

} // namespace
