// The file panel's flows in the real window over a temporary folder: which
// controls each step shows or hides, the name-box copies, the pattern box, the
// file click and FolderPath.
#include "support/form_fixture.h"
#include "support/mouse.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <set>

#include "engine/media/file_player.h"
#include "widgets/file_lists.h"

using corvala::media::DirList;
using corvala::media::DriveList;
using corvala::media::FileList;
using corvala::media::FilePlayer;
using corvala::shell::Button;
using corvala::shell::CheckBox;
using corvala::shell::TextBox;
using namespace corvala::testing;

namespace {

// The ten controls that visible() inspects; each flow's expected set is drawn from these, and
// controls outside the list, such as Text3, are never checked.
const QStringList kPanel = {"Drive1",   "Dir1",     "File1", "Check2",    "Text4",
                            "Command4", "Command5", "Text5", "Command10", "Command11"};

// Every test starts with the folder list on a temporary folder holding a.mid and b.mid (copies of
// one fixture), an empty notes.txt and an empty folder named sub; with the default pattern the
// file list shows only the two .mid files.
class Panel : public FormFixture {
  public:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        const QDir d(folder.path());
        for (const char* name : {"a.mid", "b.mid"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALA_TEST_DATA "/mido_running_status.mid"),
                                    d.filePath(name)));
        QFile text(d.filePath("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        ASSERT_TRUE(d.mkdir("sub"));
        // setPath reports failure by returning false; the file list follows the folder list, as
        // FolderChangesEndFolderPathWithOneSlash checks.
        ASSERT_TRUE(dir()->setPath(folder.path()));
    }

    DirList* dir() { return control<DirList>("Dir1"); }
    FileList* files() { return control<FileList>("File1"); }
    TextBox* text(const char* name) { return control<TextBox>(QString::fromLatin1(name)); }
    void click(const char* name) { control<Button>(QString::fromLatin1(name))->click(); }
    void showSaveAs() { form->findChild<QAction*>("SaveAsmnu")->trigger(); }
    void showOpen() { click("Command3(2)"); }
    // A strip's enable box: its handler only dismisses the panel.
    void toggleStrip() {
        auto* box = control<CheckBox>("Check1(9)");
        // 1 - value turns 0 into 1 and 1 into 0, so each call gives the box a value different from
        // the one it holds.
        box->setValue(1 - box->value());
    }
    void clickFile(const QString& name) {
        // Exactly one item must match; ASSERT_EQ here returns only from this helper, so the
        // calling test carries on after a failure unless it checks for fatal failures.
        const auto found = files()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // The current item is set before the signal so that a handler reading the list's current
        // item sees the clicked file.
        files()->setCurrentItem(found[0]);
        emit files()->itemClicked(found[0]);
    }
    std::set<QString> visible() const {
        std::set<QString> out;
        for (const QString& name : kPanel)
            if (form->control<QWidget>(name)->isVisible()) out.insert(name);
        return out;
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < form->control<FileList>("File1")->count(); ++i)
            out << form->control<FileList>("File1")->item(i)->text();
        return out;
    }
    FilePlayer& player() { return dynamic_cast<FilePlayer&>(*form->FXSnd1); }

    QTemporaryDir folder;
};

struct Flow {
    const char* name;
    std::function<void(Panel&)> steps;
    std::set<QString> visibleAfter;
};

TEST_F(Panel, EachFlowLeavesTheControlsItShouldVisible) {
    // The two modes share Drive1, Dir1, File1 and Check2; Save As adds Text4 with Command4 and
    // Command5, Open adds Text5 with Command10 and Command11.
    const std::set<QString> saveAs = {"Drive1",   "Dir1",     "File1", "Check2",
                                      "Command4", "Command5", "Text4"};
    const std::set<QString> open = {"Drive1",    "Dir1",      "File1", "Check2",
                                    "Command10", "Command11", "Text5"};
    const std::vector<Flow> flows = {
        {"start-up", [](Panel&) {}, {}},
        {"show Save As from the name box", [](Panel& p) { emit p.text("Text3")->click(); }, saveAs},
        {"show Save As from the menu", [](Panel& p) { p.showSaveAs(); }, saveAs},
        {"Save As OK",
         [](Panel& p) {
             p.showSaveAs();
             p.click("Command4");
         },
         {}},
        {"Save As Cancel",
         [](Panel& p) {
             p.showSaveAs();
             p.click("Command5");
         },
         {}},
        {"show Open", [](Panel& p) { p.showOpen(); }, open},
        {"Open OK",
         [](Panel& p) {
             p.showOpen();
             p.click("Command10");
         },
         {}},
        {"Open Cancel",
         [](Panel& p) {
             p.showOpen();
             p.click("Command11");
         },
         {}},
        {"dismissed in Save As mode",
         [](Panel& p) {
             p.showSaveAs();
             // Dismissing from Save As leaves only the pattern box showing, while dismissing from
             // Open leaves Check2 and the whole Open row; the expected sets record both.
             p.toggleStrip();
         },
         {"Check2"}},
        {"dismissed in Open mode",
         [](Panel& p) {
             p.showOpen();
             p.toggleStrip();
         },
         {"Check2", "Command10", "Command11", "Text5"}},
        {"dismissed when hidden", [](Panel& p) { p.toggleStrip(); }, {}},
        {"both modes shown",
         [](Panel& p) {
             p.showSaveAs();
             p.showOpen();
         },
         {"Drive1", "Dir1", "File1", "Check2", "Text4", "Command4", "Command5", "Text5",
          "Command10", "Command11"}},
    };
    for (const Flow& f : flows) {
        SCOPED_TRACE(f.name);
        // Each flow starts from a closed panel.
        showSaveAs();
        showOpen();
        // Showing both modes and then cancelling each closes the panel whatever the previous flow
        // left open, and the assertion ends the test if it does not.
        click("Command5");
        click("Command11");
        ASSERT_EQ(visible(), std::set<QString>{});
        f.steps(*this);
        EXPECT_EQ(visible(), f.visibleAfter);
    }
}

TEST_F(Panel, OkAndCancelCopyTheNameBoxes) {
    // Ctrl+A selects the name box's current text so the typed name replaces it instead of being
    // added to it.
    QTest::keyClick(text("Text3"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text("Text3"), "take.mid");
    ASSERT_EQ(text("Text3")->text(), "take.mid");
    showSaveAs();
    text("Text4")->setText("new.mid");
    click("Command4");
    EXPECT_EQ(text("Text3")->text(), "new.mid");

    showSaveAs();
    text("Text4")->setText("dropped.mid");
    // Save As Cancel discards dropped.mid and puts Text3's value back into Text4, as the next two
    // checks show.
    click("Command5");
    EXPECT_EQ(text("Text4")->text(), "new.mid");
    EXPECT_EQ(text("Text3")->text(), "new.mid");

    // Open Cancel puts Text3 into the Save As box; the Open box keeps its text.
    showOpen();
    text("Text5")->setText("b.mid");
    text("Text4")->setText("other.mid");
    click("Command11");
    EXPECT_EQ(text("Text4")->text(), "new.mid");
    EXPECT_EQ(text("Text5")->text(), "b.mid");
    EXPECT_EQ(text("Text3")->text(), "new.mid");

    // Open OK takes the name and plays FolderPath + name; Open stops it again.
    showOpen();
    // Text5 still holds b.mid from before the cancel, so Text3 becomes b.mid and the player plays
    // the copy of the fixture in the temporary folder.
    click("Command10");
    EXPECT_EQ(text("Text3")->text(), "b.mid");
    EXPECT_TRUE(player().playing());
    showOpen();
    EXPECT_FALSE(player().playing());
}

TEST_F(Panel, PatternBoxListsAllFilesUntilThePanelCloses) {
    auto* box = control<CheckBox>("Check2");
    EXPECT_EQ(box->value(), 0) << "the pattern box starts unticked, as its list's pattern says";
    // Setting the value the box already holds leaves the default pattern, so only the two .mid
    // files are listed.
    box->setValue(0);
    EXPECT_EQ(listed(), (QStringList{"a.mid", "b.mid"}));
    for (const char* close : {"Command4", "Command5"}) {
        showSaveAs();
        // Ticking the box switches the pattern to *.*, which adds notes.txt; the folder sub is not
        // listed as a file.
        box->setValue(1);
        EXPECT_EQ(files()->pattern(), "*.*");
        EXPECT_EQ(listed(), (QStringList{"a.mid", "b.mid", "notes.txt"}));
        // Both Save As buttons, OK and Cancel alike, untick the box and restore *.mid.
        click(close);
        EXPECT_EQ(box->value(), 0) << close;
        EXPECT_EQ(files()->pattern(), "*.mid") << close;
        EXPECT_EQ(listed(), (QStringList{"a.mid", "b.mid"}));
    }
    for (const char* close : {"Command10", "Command11"}) {
        showOpen();
        box->setValue(1);
        click(close);
        EXPECT_EQ(files()->pattern(), "*.mid") << close;
    }
}

// Files and folders made or removed behind the window's back show when the
// panel opens, in either mode, and a saved take shows in an open panel.
TEST_F(Panel, ListsShowTheFolderAsItIsNow) {
    ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    const QDir d(folder.path());
    // The rename and the new folder happen after SetUp has pointed the lists at the folder, so
    // they show only if the lists are read again when the panel opens.
    ASSERT_TRUE(QFile::rename(d.filePath("a.mid"), d.filePath("c.mid")));
    ASSERT_TRUE(d.mkdir("new"));
    auto folders = [&] {
        QStringList out;
        for (int i = 0; i < dir()->count(); ++i)
            out << dir()->item(i)->text().trimmed();
        return out;
    };
    QTest::mouseClick(text("Text3"), Qt::LeftButton); // Save As
    ASSERT_TRUE(files()->isVisible());
    EXPECT_EQ(listed(), (QStringList{"b.mid", "c.mid"}));
    EXPECT_TRUE(folders().contains("new"));
    QTest::mouseClick(control<Button>("Command5"), Qt::LeftButton);

    // b.mid is removed while the panel is closed; the Open panel must then list c.mid alone.
    ASSERT_TRUE(QFile::remove(d.filePath("b.mid")));
    QTest::mouseClick(control<Button>("Command6"), Qt::LeftButton);    // player mode
    QTest::mouseClick(control<Button>("Command3(2)"), Qt::LeftButton); // Open
    ASSERT_TRUE(files()->isVisible());
    EXPECT_EQ(listed(), QStringList{"c.mid"});
    QTest::mouseClick(control<Button>("Command7"), Qt::LeftButton); // Return

    QTest::mouseClick(text("Text3"), Qt::LeftButton);
    QTest::keyClick(text("Text3"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text("Text3"), "take.mid");
    ASSERT_EQ(text("Text3")->text(), "take.mid");
    // With a name typed, the first Command1 click starts recording and leaves the panel visible;
    // the second stops it, and the saved take.mid must appear in the panel that is still open.
    QTest::mouseClick(control<Button>("Command1"), Qt::LeftButton); // record
    ASSERT_TRUE(files()->isVisible());
    QTest::mouseClick(control<Button>("Command1"), Qt::LeftButton); // stop
    EXPECT_EQ(listed(), (QStringList{"c.mid", "take.mid"}));
}

TEST_F(Panel, FileClickFillsBothNameBoxes) {
    showSaveAs();
    clickFile("b.mid");
    EXPECT_EQ(text("Text4")->text(), "b.mid");
    EXPECT_EQ(text("Text5")->text(), "b.mid");
    EXPECT_EQ(files()->path(), dir()->path());
    // The next Show Open shows it.
    click("Command5");
    showOpen();
    EXPECT_EQ(text("Text5")->text(), "b.mid");
}

TEST_F(Panel, FolderChangesEndFolderPathWithOneSlash) {
    EXPECT_EQ(form->filePanel().FolderPath(), folder.path() + "/");
    // The path is given with a trailing slash, yet FolderPath must end in exactly one slash while
    // the file list's path has none; sub is empty, so nothing is listed.
    ASSERT_TRUE(dir()->setPath(folder.filePath("sub") + "/"));
    EXPECT_EQ(form->filePanel().FolderPath(), folder.filePath("sub") + "/");
    EXPECT_EQ(files()->path(), folder.filePath("sub"));
    EXPECT_EQ(listed(), QStringList{});

    // The root folder, through the drive list.
    auto* drives = control<DriveList>("Drive1");
    // The root entry carries "/" as its data; findData gives -1 when no entry does, which the
    // assertion catches.
    const int root = drives->findData(QStringLiteral("/"));
    ASSERT_GE(root, 0);
    drives->setCurrentIndex(root);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it itself.
    emit drives->activated(root);
    EXPECT_EQ(dir()->path(), "/");
    // At the root the folder already ends in a slash, so FolderPath stays "/" rather than "//".
    EXPECT_EQ(form->filePanel().FolderPath(), "/");
}

TEST_F(Panel, InPlayerModeTheMenuStillShowsSaveAsButItsLivePartsAreDisabled) {
    click("Command6");
    showSaveAs();
    EXPECT_TRUE(control<QWidget>("Text4")->isVisible());
    EXPECT_TRUE(control<QWidget>("Text4")->isEnabled());
    // The name box stays usable, but the pattern box and the OK and Cancel buttons are shown
    // disabled.
    for (const char* inLivePanel : {"Check2", "Command4", "Command5"}) {
        EXPECT_TRUE(control<QWidget>(inLivePanel)->isVisible()) << inLivePanel;
        EXPECT_FALSE(control<QWidget>(inLivePanel)->isEnabled()) << inLivePanel;
    }
}

} // namespace
