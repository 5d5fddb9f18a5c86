// The main window's controls against its layout.
#include "support/form_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "app/shell/control_tree.h"
#include "app/shell/form1_layout.h"
#include "core/error.h"
#include "widgets/pictures.h"

using namespace corvala::shell;
using namespace corvala::testing;

namespace {

// Answers false to the fixture's startUp hook, so these tests see the controls as the layout
// builds them.
class ControlTree : public FormFixture {
  protected:
    bool startUp() const override { return false; }
    // Returns null for a name that is not a control, as the null checks below and the fall-back to
    // the central widget rely on.
    QWidget* widget(const QString& name) const { return control<QWidget>(name); }
};

// The objects of a container that are layout controls, front to back.
QStringList frontToBack(QWidget* container, const QSet<QString>& names) {
    // Qt keeps children back to front, with the last one on top, so prepending each matching name
    // yields front-to-back order. Children whose names are not in the layout, such as a control's
    // own inner widgets, are skipped.
    QStringList order;
    for (QObject* o : container->children())
        if (o->isWidgetType() && names.contains(o->objectName())) order.prepend(o->objectName());
    return order;
}

} // namespace

// A hand-written sample of the layout, in pixels, to catch a builder that
// puts controls in the wrong place or container.
TEST_F(ControlTree, SampleControlsStandWhereTheLayoutSays) {
    // Each row gives a control's name, its meta-object class name, its parent's object name, its
    // geometry in pixels, its caption, and whether it is shown.
    struct Expect {
        const char* name;
        const char* className;
        const char* parent;
        QRect place;
        const char* caption;
        bool visible;
    };
    // "client" is the object name of the window's central widget, which holds the controls laid
    // out directly on Form1.
    const Expect expected[] = {
        {"Text4", "corvala::shell::TextBox", "client", {408, 248, 201, 19}, "Text4", false},
        {"File1", "corvala::media::FileList", "client", {408, 120, 201, 123}, "", false},
        {"Picture5", "corvala::shell::PictureBox", "client", {8, 8, 609, 305}, "", true},
        {"Frame7", "corvala::shell::Frame", "client", {192, 168, 201, 49}, "", false},
        {"Command3(2)", "corvala::shell::Button", "Frame7", {8, 16, 49, 25}, "Open", true},
        {"Command3(1)", "corvala::shell::Button", "Picture5", {574, 170, 13, 11}, "-", true},
        {"Command3(0)", "corvala::shell::Button", "Frame6", {38, 147, 13, 11}, "+", true},
        {"Text1(0)", "corvala::shell::TextBox", "Picture5", {16, 116, 23, 19}, "0", true},
        {"Text1(15)", "corvala::shell::TextBox", "Picture5", {376, 116, 23, 19}, "0", true},
        {"Check1(5)", "corvala::shell::CheckBox", "Picture5", {144, 140, 17, 17}, "Check1", true},
        {"VIndicator1(15)",
         "corvala::shell::LevelIndicator",
         "Frame1",
         {384, 16, 13, 44},
         "",
         true},
        {"Label1(15)", "corvala::shell::Label", "Frame1", {384, 64, 13, 18}, "16", true},
        {"Label1(0)", "corvala::shell::Label", "Frame1", {24, 64, 13, 18}, "1", true},
        {"Label4(3)", "corvala::shell::Label", "Picture5", {88, 4, 25, 17}, "0", true},
        {"Combo2", "corvala::shell::DropDownList", "Frame2", {4, 22, 251, 21}, "", true},
        {"Combo1", "corvala::shell::DropDownList", "Frame3", {6, 22, 249, 21}, "", true},
        {"Combo4", "corvala::shell::DropDownList", "Picture5", {102, 0, 249, 21}, "", false},
        {"VSlider1", "corvala::shell::VSlider", "Frame4", {8, 18, 31, 145}, "", true},
        {"VSliderTranspose", "corvala::shell::VSlider", "Frame6", {12, 36, 33, 57}, "", true},
        {"LabelTranspose", "corvala::shell::Label", "Frame6", {12, 15, 33, 17}, "0", true},
        {"Text3", "corvala::shell::TextBox", "Picture4", {0, 0, 113, 19}, "Untitled.mid", true},
        {"Command1", "corvala::shell::Button", "Frame5", {72, 14, 19, 19}, ">", true},
        {"Label7", "corvala::shell::Label", "Frame5", {8, 16, 57, 17}, "Record", true},
        {"Label2",
         "corvala::shell::Label",
         "Picture5",
         {24, 164, 193, 17},
         "Corvala (1-6 High to Low)",
         true},
        {"Frame2", "corvala::shell::Frame", "Picture5", {2, 228, 263, 57}, "MIDI In", true},
        {"Check2", "corvala::shell::CheckBox", "Picture5", {384, 268, 41, 16}, "*.*", false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        QWidget* w = widget(QString::fromLatin1(e.name));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), e.className);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(e.parent));
        EXPECT_EQ(w->geometry(), e.place);
        QString caption;
        // The caption comes from whichever kind the control is: a line edit, label, button or
        // group box, tried in that order. A control of none of these kinds has an empty caption.
        if (auto* t = qobject_cast<QLineEdit*>(w))
            caption = t->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            caption = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            caption = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            caption = g->title();
        EXPECT_EQ(caption, QString::fromLatin1(e.caption));
        // isHidden is used because the window is never shown here: isVisible would be false for
        // every control, whatever its own flag.
        EXPECT_EQ(!w->isHidden(), e.visible);
    }
}

// Every row of the table: one control per element, in its container, at its
// place, visible as laid out, and front to back in table order.
TEST_F(ControlTree, EveryRowIsBuiltInItsContainerAndOrder) {
    QHash<QString, QStringList> expectedOrder;
    QSet<QString> names;
    for (const ControlRow& row : form1Layout()) {
        const Group g = row.group;
        // A grouped row expands to indexes first to last, counting down when last is below first,
        // so a group from 2 to 0 gives 2, 1, 0. An ungrouped row runs once, with index -1.
        const int first = g.isSet() ? g.first : -1, last = g.isSet() ? g.last : -1;
        for (int i = first;; i += last >= first ? 1 : -1) {
            const QString name = controlName(row.name, i);
            SCOPED_TRACE(name.toStdString());
            QWidget* w = widget(name);
            ASSERT_NE(w, nullptr);
            const QString parent = QString::fromLatin1(row.parent);
            // Rows placed on Form1 must land in the central widget, named "client".
            EXPECT_EQ(w->parentWidget()->objectName(), parent == "Form1" ? "client" : parent);
            // Each element is shifted right by the group step times its index; index 0 and the
            // ungrouped -1 keep the row's own left. For example, a left of 2 with step 45 puts
            // element 3 at 137, before px converts it to pixels.
            const int left = row.place.left + (i > 0 ? g.step * i : 0);
            EXPECT_EQ(w->geometry(), QRect(px(left), px(row.place.top), px(row.place.width),
                                           px(row.place.height)));
            EXPECT_EQ(!w->isHidden(), !(row.flags & Hidden));
            // The names are collected per container in table order, which is the order the
            // front-to-back check below expects.
            expectedOrder[w->parentWidget()->objectName()] << name;
            names << name;
            // The break comes after the checks, so the last index is tested, and an ungrouped row
            // (first = last = -1) runs exactly once.
            if (i == last) break;
        }
    }
    for (auto it = expectedOrder.begin(); it != expectedOrder.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // "client" is not itself a control name, so widget() finds nothing for it and the central
        // widget is searched instead.
        EXPECT_EQ(frontToBack(widget(it.key()) ? widget(it.key()) : form->centralWidget(), names),
                  it.value());
    }
}

TEST_F(ControlTree, SixteenStripsStartTickedForTheSixStrings) {
    for (int i = 0; i < 16; ++i) {
        auto* box = control<CheckBox>(QStringLiteral("Check1(%1)").arg(i));
        // Strips 0 to 5 start ticked, for the six strings; strips 6 to 15 start unticked.
        EXPECT_EQ(box->value(), i <= 5 ? 1 : 0) << i;
    }
}

TEST_F(ControlTree, WindowIsFixedWithMenusAndNoMaximize) {
    EXPECT_EQ(form->windowTitle(), "Corvala");
    // Equal minimum and maximum sizes make the window fixed-size. Together with the missing
    // maximize hint, the player cannot resize it.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(form->centralWidget()->size(), QSize(628, 325));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);

    // Each menu is flattened to "name=text [items]"; separators have neither name nor text, so
    // they appear as "=".
    QStringList menus;
    for (QAction* m : form->menuBar()->actions()) {
        QStringList items;
        for (QAction* a : m->menu()->actions())
            items << a->objectName() + "=" + a->text();
        menus << m->objectName() + "=" + m->text() + " [" + items.join(", ") + "]";
    }
    EXPECT_EQ(menus, QStringList({"mnuFile=&File [mnuOpenSetup=&Open Setup…, "
                                  "mnuSaveSetup=&Save Setup…, mnuRecentSetups=&Recent Setups, "
                                  "mnuStartWithLastSetup=Start with the &last setup, "
                                  "mnuStartAsLeft=Start as I le&ft it, =, "
                                  "mnuSaveTuning=Save &Tuning As…, "
                                  "mnuRemoveTuning=Re&move Tuning…, =, "
                                  "mnuPassControllers=Pass &Bends and Controllers, "
                                  "mnuTuningChannel=Tuning &Change Channel, "
                                  "mnuPlayAlong=&Play Along, "
                                  "mnuFootControls=&Foot Controls…, mnuSoundFont=So&undFont…, =, "
                                  "SaveAsmnu=S&ave As, mnuExit=&Exit]",
                                  "mnuView=&View [MidiMonitormnu=MIDI &Monitor]",
                                  "mnuHelp=&Help [Tipsmnu=Tips, TiipsOnmnu=Tips-On, "
                                  "Tiipsoffmnu=Tips-Off, Aboutmnu=&About]"}));
}

// The toolkit behaviours the handlers rely on.
TEST_F(ControlTree, ControlsRaiseTheirEventsAlsoFromCode) {
    auto* list = control<DropDownList>("Combo3");
    list->addItems({"a", "b"});
    QSignalSpy listClick(list, &DropDownList::click);
    // Setting the same index twice still raises click twice, so handlers run even when the choice
    // does not change.
    list->setListIndex(1);
    list->setListIndex(1);
    EXPECT_EQ(listClick.count(), 2);

    auto* slider = control<VSlider>("VSliderTranspose");
    QSignalSpy change(slider, &VSlider::change);
    slider->setValue(5);
    EXPECT_EQ(change.count(), 1);

    auto* box = control<CheckBox>("Check1(9)");
    QSignalSpy boxClick(box, &CheckBox::click);
    // Setting a check box's value from code raises click, and setCaption raises the label's
    // change.
    box->setValue(1);
    EXPECT_EQ(boxClick.count(), 1);

    auto* label = control<Label>("LabelTranspose");
    QSignalSpy labelChange(label, &Label::change);
    label->setCaption("x");
    EXPECT_EQ(labelChange.count(), 1);

    // Disabling Picture5 disables everything below it in the widget tree. Combo1 and Text3 go with
    // it; Command7, which lies outside it, stays enabled.
    control<QWidget>("Picture5")->setEnabled(false);
    EXPECT_FALSE(control<QWidget>("Combo1")->isEnabled());
    EXPECT_FALSE(control<QWidget>("Text3")->isEnabled());
    EXPECT_TRUE(control<QWidget>("Command7")->isEnabled());
}

// Clicking a strip's box, offset box or meter, or dropping on a frame,
// dismisses the Save As panel and changes no strip.
TEST_F(ControlTree, StripClicksDismissTheFilePanel) {
    // Each kind of control is triggered in its own way: a check box by flipping its value, a frame
    // by its dragDrop signal, and a text box or meter by its click signal.
    const char* clickers[] = {"Check1(7)", "Text1(2)", "VIndicator1(4)", "Frame2", "Frame4"};
    for (const char* name : clickers) {
        SCOPED_TRACE(name);
        // The Save As panel is reopened before each control, so every control starts from an open
        // panel.
        form->filePanel().showSaveAs();
        ASSERT_TRUE(control<QWidget>("File1")->isVisibleTo(form.get()));
        QWidget* w = control<QWidget>(name);
        if (auto* box = qobject_cast<CheckBox*>(w))
            box->setValue(1 - box->value());
        else if (auto* frame = qobject_cast<Frame*>(w))
            emit frame->dragDrop();
        else if (auto* text = qobject_cast<TextBox*>(w))
            emit text->click();
        else
            emit qobject_cast<LevelIndicator*>(w)->click();
        // Every part of the panel is hidden again, while Check2 is left showing.
        for (const char* hidden : {"Drive1", "Dir1", "File1", "Command4", "Command5", "Text4"})
            EXPECT_FALSE(control<QWidget>(hidden)->isVisibleTo(form.get())) << hidden;
        EXPECT_TRUE(control<QWidget>("Check2")->isVisibleTo(form.get()));
    }
    // Clicking strip 2's offset box dismissed the panel without changing the strip's offset.
    EXPECT_EQ(control<TextBox>("Text1(2)")->text(), "0");
}

// The window finds its controls through requireControl: a name the layout
// lacks, or a control of another kind, throws an error that names it.
TEST(RequireControl, AWrongNameOrKindThrowsNamingTheControl) {
    // Without the fixture, the application and pictures are set up by hand. buildControlTree then
    // fills a bare client widget and returns its controls by name.
    app();
    initPictures();
    QWidget client;
    const QHash<QString, QWidget*> controls = buildControlTree(&client);
    EXPECT_EQ(requireControl<TextBox>(controls, "Text3"), controls.value("Text3"));
    EXPECT_EQ(requireControl<Button>(controls, "Command3(2)"), controls.value("Command3(2)"));

    // Runs a look-up and returns the error's text, or "no error" if none was thrown, so a missing
    // throw fails the find checks that follow.
    auto messageOf = [&](auto lookUp) -> std::string {
        try {
            lookUp();
        } catch (const corvala::Error& error) {
            return error.what();
        }
        return "no error";
    };
    const std::string missing = messageOf([&] { requireControl<TextBox>(controls, "Text33"); });
    EXPECT_NE(missing.find("\"Text33\""), std::string::npos) << missing;
    // For the wrong kind, the message names the control, the kind it really is, and the kind that
    // was asked for.
    const std::string wrongKind = messageOf([&] { requireControl<Button>(controls, "Text3"); });
    EXPECT_NE(wrongKind.find("\"Text3\""), std::string::npos) << wrongKind;
    EXPECT_NE(wrongKind.find("corvala::shell::TextBox"), std::string::npos) << wrongKind;
    EXPECT_NE(wrongKind.find("corvala::shell::Button"), std::string::npos) << wrongKind;
}
