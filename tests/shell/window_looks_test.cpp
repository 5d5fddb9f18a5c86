// What the window looks like, read from its rendered pixels: the layout's
// fonts, the colours of its controls, and legible text whatever colours the
// desktop theme gives the application.
#include "support/form_fixture.h"
#include "support/mouse.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTableView>

#include <algorithm>
#include <cmath>

#include "app/shell/control_tree.h"
#include "app/shell/form1_layout.h"
#include "app/shell/midi_monitor.h"
#include "widgets/controls.h"

using namespace corvala::shell;
using namespace corvala::testing;

namespace {

double luminance(QColor c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours, 1 to 21.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an area.
QColor background(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int n = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > n) most = it.key(), n = it.value();
    return QColor(most);
}

// How well the text of an area stands out: the contrast of its most
// contrasting pixel against its background.
double legibility(const QImage& image) {
    const QColor back = background(image);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrast(back, QColor(image.pixel(x, y))));
    return best;
}

double legibility(QWidget* w, QRect area) {
    return legibility(w->grab(area).toImage());
}

// The area inside a control's border.
QRect inside(QWidget* w, int border) {
    return w->rect().adjusted(border, border, -border, -border);
}

QRect checkMark(QCheckBox* box) {
    QStyleOptionButton o;
    o.initFrom(box);
    return box->style()
        ->subElementRect(QStyle::SE_CheckBoxIndicator, &o, box)
        .adjusted(3, 3, -3, -3);
}

QRect frameTitle(QGroupBox* frame) {
    QStyleOptionGroupBox o;
    o.initFrom(frame);
    o.text = frame->title();
    o.subControls = QStyle::SC_GroupBoxLabel;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, frame);
}

// The palette of a dark desktop theme: light text on dark grounds.
QPalette darkTheme() {
    QPalette p;
    const QColor dark(45, 45, 48), darker(30, 30, 30), light(230, 230, 230);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, dark);
        p.setColor(group, QPalette::WindowText, light);
        p.setColor(group, QPalette::Base, darker);
        p.setColor(group, QPalette::AlternateBase, dark);
        p.setColor(group, QPalette::Text, light);
        p.setColor(group, QPalette::Button, dark);
        p.setColor(group, QPalette::ButtonText, light);
        p.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        p.setColor(group, QPalette::HighlightedText, Qt::black);
        p.setColor(group, QPalette::Light, QColor(80, 80, 80));
        p.setColor(group, QPalette::Midlight, QColor(60, 60, 60));
        p.setColor(group, QPalette::Mid, QColor(40, 40, 40));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 20));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 110));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 110));
    return p;
}

class WindowLooks : public FormFixture {
  protected:
    void SetUp() override {
        app();
        saved_ = QApplication::palette();
        if (dark()) QApplication::setPalette(darkTheme());
        FormFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    }
    void TearDown() override {
        FormFixture::TearDown();
        QApplication::setPalette(saved_);
    }
    virtual bool dark() const { return false; }

    // Every control the layout names, with its row.
    template <class F> void forEachControl(F f) const {
        for (const ControlRow& row : form1Layout()) {
            const Group g = row.group;
            if (!g.isSet()) {
                f(row, control<QWidget>(controlName(row.name, -1)));
                continue;
            }
            for (int i = g.first;; i += g.last >= g.first ? 1 : -1) {
                f(row, control<QWidget>(controlName(row.name, i)));
                if (i == g.last) break;
            }
        }
    }

  private:
    QPalette saved_;
};

class DarkTheme : public WindowLooks {
    bool dark() const override { return true; }
};

} // namespace

// Every control draws in its layout font; the player's buttons too, which sit
// in a frame of their own colour.
TEST_F(WindowLooks, EveryControlDrawsInItsLayoutFont) {
    forEachControl([](const ControlRow& row, QWidget* w) {
        const QFont want = layoutFont(row.font);
        EXPECT_EQ(w->font().family().toStdString(), want.family().toStdString())
            << w->objectName().toStdString();
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), want.pointSizeF())
            << w->objectName().toStdString();
        EXPECT_EQ(w->font().bold(), want.bold()) << w->objectName().toStdString();
    });
    for (const char* name : {"Command9", "Command8", "Command3(2)"}) {
        const QFontInfo drawn(control<QWidget>(name)->font());
        EXPECT_DOUBLE_EQ(drawn.pointSizeF(), 11.25) << name;
        EXPECT_TRUE(drawn.bold()) << name;
    }
}

// A check box shows its colour all over, caption included, not only in the
// tick square.
TEST_F(WindowLooks, CheckBoxesShowTheirColourAllOver) {
    QTest::mouseClick(control<TextBox>("Text3"), Qt::LeftButton); // shows "*.*"
    struct Case {
        const char* name;
        QColor colour;
    };
    for (const Case& c :
         {Case{"Check2", QColor(255, 128, 255)}, Case{"Check1(0)", QColor(255, 192, 128)},
          Case{"Check1(9)", QColor(255, 192, 128)}}) {
        auto* box = control<CheckBox>(c.name);
        ASSERT_TRUE(box->isVisible()) << c.name;
        const QImage image = box->grab().toImage();
        const QRect mark = checkMark(box).adjusted(-4, -4, 4, 4);
        int other = 0, total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (mark.contains(x, y)) continue;
                ++total;
                if (QColor(image.pixel(x, y)) != c.colour) ++other;
            }
        // Outside the tick square only the caption's strokes differ.
        EXPECT_LT(other, total / 3)
            << c.name << ": " << other << " of " << total << " pixels in another colour";
    }
}

// While recording the name box is locked, but its name stays readable.
TEST_F(WindowLooks, TheLockedNameBoxStaysReadable) {
    QTest::mouseClick(control<Button>("Command1"), Qt::LeftButton);
    auto* name = control<TextBox>("Text3");
    ASSERT_FALSE(name->isEnabled());
    EXPECT_GE(legibility(name, inside(name, 2)), 4.5);
}

// Under a dark desktop theme the window still draws its text dark on light
// grounds and light on dark ones: nothing comes out light on light.
TEST_F(DarkTheme, TextStaysLegible) {
    struct Area {
        QString name;
        QRect rect;
    };
    std::vector<Area> areas;
    for (int i = 0; i < 16; ++i) {
        // A ticked box by its tick, an unticked one by the frame of its
        // square (the whole square: its white inside and its frame).
        auto* box = control<CheckBox>(QStringLiteral("Check1(%1)").arg(i));
        areas.push_back({box->objectName(), box->value() == 1
                                                ? checkMark(box)
                                                : checkMark(box).adjusted(-3, -3, 3, 3)});
        auto* offset = control<TextBox>(QStringLiteral("Text1(%1)").arg(i));
        areas.push_back({offset->objectName(), inside(offset, 2)});
        auto* channel = control<Label>(QStringLiteral("Label1(%1)").arg(i));
        areas.push_back({channel->objectName(), channel->rect()});
    }
    for (const char* frame : {"Frame2", "Frame3", "Frame4", "Frame6"})
        areas.push_back({frame, frameTitle(control<QGroupBox>(frame))});
    for (const char* button : {"Command3(0)", "Command3(1)", "Command2", "Command1", "Command6"})
        areas.push_back({button, inside(control<QWidget>(button), 2)});
    for (const char* label : {"Label2", "Label3", "Label6", "LabelTranspose", "Label7"})
        areas.push_back({label, control<QWidget>(label)->rect()});
    for (const Area& a : areas)
        EXPECT_GE(legibility(control<QWidget>(a.name), a.rect), 4.5) << a.name.toStdString();
}

// The drop-down lists' popups: entries and the highlighted entry.
TEST_F(DarkTheme, ListPopupsStayLegible) {
    struct Case {
        const char* name;
        const char* shownBy; // a control whose click shows the list, or none
    };
    for (const auto& [name, shownBy] :
         {Case{"Combo1", nullptr}, Case{"Combo2", nullptr}, Case{"Combo3", nullptr},
          Case{"ComboPatch", nullptr}, Case{"Combo4", "Label4(0)"}, Case{"Drive1", "Text3"}}) {
        if (shownBy) QTest::mouseClick(control<QWidget>(shownBy), Qt::LeftButton);
        auto* list = control<QComboBox>(name);
        ASSERT_TRUE(list->isVisible()) << name;
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* popup = list->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); })) << name;
        const int current = list->currentIndex();
        std::vector<int> rows{current};
        if (list->count() > 1)
            rows.push_back(current + 1 < list->count() ? current + 1 : current - 1);
        for (int row : rows) {
            const QRect r =
                popup->visualRect(popup->model()->index(row, 0)) & popup->viewport()->rect();
            ASSERT_GE(r.height(), 8) << name << " entry " << row;
            EXPECT_GE(legibility(popup->viewport(), r), 4.5) << name << " entry " << row;
        }
        QTest::keyClick(popup, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); })) << name;
    }
}

// The menu bar and the MIDI monitor take the dark theme's colours, as the
// menus do, and read as well as the rest; the monitor's header and rows too.
TEST_F(DarkTheme, TheMenuBarAndTheMonitorFollowTheTheme) {
    auto isDark = [](QWidget* w, QRect r) {
        return luminance(background(w->grab(r).toImage())) < 0.1;
    };
    QMenuBar* bar = form->menuBar();
    EXPECT_TRUE(isDark(bar, bar->rect()));
    for (QAction* menu : bar->actions())
        EXPECT_GE(legibility(bar, bar->actionGeometry(menu)), 4.5) << menu->text().toStdString();

    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    auto* monitor = form->findChild<MidiMonitor*>(QStringLiteral("MidiMonitor"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor));
    monitor->addIn(1'000, corvala::midi::Message::noteOn(0, 40, 100));
    monitor->addIn(2'000, corvala::midi::Message::noteOn(1, 45, 90));
    QTRY_COMPARE(monitor->inSide().rowCount(), 2);
    auto* view = monitor->findChild<QTableView*>(QStringLiteral("MonitorIn"));
    QApplication::processEvents();
    EXPECT_TRUE(isDark(view->viewport(), view->viewport()->rect()));
    for (int row : {0, 1})
        EXPECT_GE(legibility(view->viewport(), view->visualRect(view->model()->index(row, 2))), 4.5)
            << "row " << row;
    QHeaderView* header = view->horizontalHeader();
    EXPECT_GE(legibility(header, QRect(header->sectionViewportPosition(2), 0,
                                       header->sectionSize(2), header->height())),
              4.5);
    auto* pause = monitor->findChild<QWidget*>(QStringLiteral("MonitorPause"));
    EXPECT_GE(legibility(pause, inside(pause, 3)), 4.5);
}

// The words the lists show for no listed entry read like their entries.
TEST_F(DarkTheme, TheWordsForNoListedEntryStayLegible) {
    auto* offset = control<TextBox>("Text1(0)");
    offset->setFocus();
    offset->selectAll();
    QTest::keyClicks(offset, QStringLiteral("-3"));
    form->instruments().setProgram(4, 33);
    for (const char* name : {"Combo3", "ComboPatch"}) {
        auto* list = control<QComboBox>(name);
        ASSERT_EQ(list->currentIndex(), -1) << name;
        // The text's half, without the arrow.
        const QRect text = inside(list, 3);
        EXPECT_GE(legibility(list, text.adjusted(0, 0, -text.width() / 2, 0)), 4.5) << name;
    }
}
