// The player's own tunings in the real window: saved from the File menu under
// a name typed in its dialog, listed after the presets, chosen with the mouse,
// removed, and kept in the user's configuration folder across a restart.
#include "support/form_fixture.h"

#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "support/menu.h"
#include "support/mouse.h"

using corvala::shell::DropDownList;
using namespace corvala::testing;

namespace {

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME. Own tunings are then written to and
// read from Corvala/tunings.txt inside that folder.
class OwnTuningsWindow : public FormFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        // The variable is set before FormFixture::SetUp, so the window built there already sees
        // the temporary folder.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        FormFixture::SetUp();
        showActive(form.get());
    }
    // Closes the window and starts a new one, as a restart does.
    void restart() {
        // The old window is destroyed before the new one is made, so at no point do two windows
        // share the tunings file.
        form.reset();
        // The new window is built from the same catalog and tip places as the fixture's. Its
        // startUp then lists the tunings kept in the file, as the counts after each restart show.
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("tips.ini")});
        form->startUp();
        showActive(form.get());
    }
    DropDownList* list() const { return control<DropDownList>("Combo3"); }
    void setOffsets(const QStringList& six) {
        for (int i = 0; i < 6; ++i)
            offsetBox(i)->setText(six[i]);
    }
    QStringList offsets() const {
        QStringList six;
        for (int i = 0; i < 6; ++i)
            six << offsetBox(i)->text();
        return six;
    }
    // File → Save Tuning As…, typing name into its dialog.
    void saveAs(const QString& name) {
        // The handler is registered before the menu click that opens the dialog. It types the name
        // key by key and presses Return to accept.
        whenDialogOpens<QInputDialog>([name](QInputDialog* d) {
            QLineEdit* box = d->findChild<QLineEdit*>();
            QTest::keyClicks(box, name);
            QTest::keyClick(box, Qt::Key_Return);
        });
        clickMenu(form.get(), {"mnuFile", "mnuSaveTuning"});
    }
    QString storedText() const {
        // An empty string means no file was written, because the open fails when the file does not
        // exist.
        QFile f(config.filePath("Corvala/tunings.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir config;
};

} // namespace

TEST_F(OwnTuningsWindow, SavedListedChosenRemovedAndKeptAcrossARestart) {
    // The 24 presets come first, so own tunings take rows 24 and 25 in the order they were saved.
    ASSERT_EQ(list()->count(), 24);
    setOffsets({"-1", "-1", "-1", "-1", "-1", "-3"});
    saveAs(QStringLiteral("Drop C#"));
    setOffsets({"0", "0", "0", "0", "0", "-5"});
    saveAs(QStringLiteral("Low B"));
    ASSERT_EQ(list()->count(), 26);
    EXPECT_EQ(list()->itemText(24), "Drop C#");
    EXPECT_EQ(list()->itemText(25), "Low B");
    // Each tuning is one line: the quoted name, " = ", then its six offsets, each quoted.
    EXPECT_EQ(storedText(), "\"Drop C#\" = \"-1\" \"-1\" \"-1\" \"-1\" \"-1\" \"-3\"\n"
                            "\"Low B\" = \"0\" \"0\" \"0\" \"0\" \"0\" \"-5\"\n");

    restart();
    ASSERT_EQ(list()->count(), 26);
    chooseWithMouse(list(), 24);
    EXPECT_EQ(offsets(), QStringList({"-1", "-1", "-1", "-1", "-1", "-3"}));
    // Choosing an own tuning writes its offsets into the boxes and puts its name after "Corvala: "
    // in the title.
    EXPECT_EQ(form->windowTitle(), "Corvala: Drop C#");

    // File → Remove Tuning…: the first own tuning is offered first.
    whenDialogOpens<QInputDialog>([](QInputDialog* d) {
        QComboBox* names = d->findChild<QComboBox*>();
        // The removal dialog's combo box starts on the first own tuning, and Return removes that
        // one.
        ASSERT_EQ(names->currentText(), "Drop C#");
        QTest::keyClick(names, Qt::Key_Return);
    });
    clickMenu(form.get(), {"mnuFile", "mnuRemoveTuning"});
    // The removal shrinks both the list and the file, and the second restart confirms it stays
    // removed.
    ASSERT_EQ(list()->count(), 25);
    EXPECT_EQ(list()->itemText(24), "Low B");
    EXPECT_EQ(storedText(), "\"Low B\" = \"0\" \"0\" \"0\" \"0\" \"0\" \"-5\"\n");
    restart();
    EXPECT_EQ(list()->count(), 25);
}

TEST_F(OwnTuningsWindow, ARefusedNameSaysWhyAndKeepsNothing) {
    // Each case pairs a refused name with a word that the message box must contain: a blank name,
    // and the text of a built-in preset.
    const struct {
        const char* name;
        const char* why;
    } cases[] = {{"   ", "blank"}, {"Open G: D B G D G D", "built-in"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString said;
        // This handler catches the message box that follows the name dialog, records its text, and
        // dismisses it.
        whenDialogOpens<QMessageBox>([&said](QMessageBox* box) {
            said = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        saveAs(QString::fromLatin1(c.name));
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.why))) << said.toStdString();
        // A refused name adds no row and writes no file.
        EXPECT_EQ(list()->count(), 24);
        EXPECT_EQ(storedText(), "");
    }
}
