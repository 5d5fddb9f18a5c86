#include "app/shell/control_tree.h"

#include <QPalette>

#include "widgets/controls.h"
#include "widgets/file_lists.h"
#include "widgets/window_palette.h"

namespace corvala::shell {

QString controlName(const char* name, int index) {
    return index < 0 ? QString::fromLatin1(name) : QStringLiteral("%1(%2)").arg(name).arg(index);
}

QFont layoutFont(Font f) {
    // Liberation Sans stands in for Arial and MS Sans Serif, its narrow cut
    // for the Small Fonts face.
    auto make = [](const char* family, double pt, bool bold) {
        QFont font(QString::fromLatin1(family));
        font.setPointSizeF(pt);
        font.setBold(bold);
        return font;
    };
    switch (f) {
    case Font::Window:
        return make("Liberation Sans", 11.25, true);
    case Font::Standard:
        return make("Liberation Sans", 8.25, true);
    case Font::SansSerif975:
        return make("Liberation Sans", 9.75, true);
    case Font::Arial975:
        return make("Liberation Sans", 9.75, true);
    case Font::Small6:
        return make("Liberation Sans Narrow", 6, false);
    case Font::Small675:
        return make("Liberation Sans Narrow", 6.75, false);
    case Font::Small675Bold:
        return make("Liberation Sans Narrow", 6.75, true);
    }
    return {};
}

namespace {

QColor color(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QWidget* create(const ControlRow& row, QWidget* parent) {
    switch (row.kind) {
    case Kind::TextBox:
        return new TextBox(parent);
    case Kind::Label:
        return new Label(parent);
    case Kind::CheckBox:
        return new CheckBox(parent);
    case Kind::Button:
    case Kind::ColourButton:
        return new Button(parent);
    case Kind::DropDownList:
        return new DropDownList(parent);
    case Kind::Frame:
    case Kind::PlainFrame:
        return new Frame(parent);
    case Kind::PictureBox:
        return new PictureBox(parent);
    case Kind::LevelIndicator:
        return new LevelIndicator(parent);
    case Kind::VSlider:
        return new VSlider(parent);
    case Kind::DriveList:
        return new media::DriveList(parent);
    case Kind::DirList:
        return new media::DirList(parent);
    case Kind::FileList:
        return new media::FileList(parent);
    }
    return nullptr;
}

void applyText(const ControlRow& row, QWidget* w, int index) {
    const QString text =
        (row.flags & CaptionIsNumber) ? QString::number(index + 1) : QString::fromLatin1(row.text);
    if (auto* t = qobject_cast<QLineEdit*>(w))
        t->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

void applyAlignment(const ControlRow& row, QWidget* w) {
    Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
    if (row.flags & AlignRight) a = Qt::AlignRight | Qt::AlignVCenter;
    if (row.flags & AlignCenter) a = Qt::AlignCenter;
    if (auto* t = qobject_cast<QLineEdit*>(w))
        t->setAlignment(a);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setAlignment(a);
}

// A style sheet sets every colour a text box or list relies on: the text,
// also when disabled, and for a list its popup, entries and highlighted entry.
// A list at rest takes its own colours from its palette instead: a colour rule
// of its own would hand the painting style a palette made afresh at each
// paint, and the style's pixmap cache would keep a new entry for every repaint
// (the heap grew while ports came and went). Its palette holds every role that
// rule would give (the shades too), so it looks the same. Focused, the rule
// with the frame draws it, so that rule keeps its colours.
void applySheetColours(const ControlRow& row, QWidget* w) {
    const QColor fore = row.fore.isSet() ? color(row.fore) : kWindowText;
    const QColor back = row.back.isSet() ? color(row.back) : QColor(Qt::white);
    const QString self = QLatin1String(w->metaObject()->superClass()->className());
    const QString colours =
        QStringLiteral("color: %1; background-color: %2;").arg(fore.name(), back.name());
    const QString focus =
        QStringLiteral("%1:focus { border: 2px solid %2; ").arg(self, kFocusFrame.name());
    if (row.kind == Kind::TextBox) {
        w->setStyleSheet(QStringLiteral("%1 { %2 } %3}").arg(self, colours, focus));
        return;
    }
    QPalette pal = w->palette();
    for (auto role : {QPalette::Button, QPalette::Window})
        pal.setColor(role, back);
    pal.setColor(QPalette::Light, back.lighter(115));
    pal.setColor(QPalette::Midlight, back.lighter(107));
    pal.setColor(QPalette::Dark, back.darker(150));
    pal.setColor(QPalette::Shadow, back.darker(300));
    for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        pal.setColor(role, fore);
    w->setPalette(pal);
    w->setStyleSheet(QStringLiteral("%1%2 } %3 QAbstractItemView { color: %4; background-color: %5;"
                                    " selection-color: %5; selection-background-color: %4; }")
                         .arg(focus, colours, self, fore.name(), back.name()));
}

void applyColours(const ControlRow& row, QWidget* w) {
    if (row.kind == Kind::ColourButton) {
        static_cast<Button*>(w)->setBackColor(color(row.back));
        return;
    }
    if (row.kind == Kind::DropDownList || (row.kind == Kind::TextBox && row.back.isSet())) {
        applySheetColours(row, w);
        return;
    }
    QPalette pal = w->palette();
    if (row.fore.isSet()) {
        pal.setColor(QPalette::WindowText, color(row.fore));
        pal.setColor(QPalette::Text, color(row.fore));
    }
    if (row.back.isSet()) {
        pal.setColor(QPalette::Window, color(row.back));
        pal.setColor(QPalette::Base, color(row.back));
    }
    w->setPalette(pal);
    w->setAutoFillBackground(row.back.isSet() && !(row.flags & Transparent));
}

void applyKind(const ControlRow& row, QWidget* w, int index) {
    switch (row.kind) {
    case Kind::CheckBox:
        static_cast<CheckBox*>(w)->setValue(index >= 0 && index <= row.tickedUpTo ? 1 : 0);
        break;
    case Kind::VSlider: {
        auto* s = static_cast<VSlider*>(w);
        s->setRange(row.min, row.max);
        s->setValue(0);
        break;
    }
    case Kind::PictureBox:
        if (*row.picture)
            static_cast<PictureBox*>(w)->setPicture(QPixmap(QString::fromLatin1(row.picture)));
        break;
    case Kind::FileList:
        static_cast<media::FileList*>(w)->setPattern(QString::fromLatin1(row.pattern));
        break;
    case Kind::PlainFrame:
    case Kind::Frame: {
        // Style sheets take over a group box's painting, so the frame's
        // colour goes there too.
        const QString border =
            (row.flags & NoBorder) ? QStringLiteral("none") : QStringLiteral("1px solid #808080");
        QString sheet =
            QStringLiteral(
                "QGroupBox { background-color: %1; color: %2; border: %3; margin-top: 0; }")
                .arg(color(row.back).name(), kWindowText.name(), border);
        if (row.kind == Kind::Frame)
            sheet += QStringLiteral(" QGroupBox::title { subcontrol-origin: padding; left: 6px; }");
        w->setStyleSheet(sheet);
        break;
    }
    default:
        break;
    }
}

} // namespace

QHash<QString, QWidget*> buildControlTree(QWidget* client) {
    QHash<QString, QWidget*> controls;
    controls.insert(QStringLiteral("Form1"), client);
    for (const ControlRow& row : form1Layout()) {
        QWidget* parent = controls.value(QString::fromLatin1(row.parent));
        Q_ASSERT(parent);
        const Group g = row.group;
        const int first = g.isSet() ? g.first : -1;
        const int last = g.isSet() ? g.last : -1;
        const int dir = last >= first ? 1 : -1;
        for (int i = first;; i += dir) {
            QWidget* w = create(row, parent);
            w->setObjectName(controlName(row.name, i));
            const int shift = i > 0 ? g.step * i : 0;
            w->setGeometry(px(row.place.left + shift), px(row.place.top), px(row.place.width),
                           px(row.place.height));
            // A frame with a style sheet passes neither its font nor its
            // palette on to the controls inside it.
            w->setFont(layoutFont(row.font));
            if (!parent->styleSheet().isEmpty()) w->setPalette(windowPalette());
            applyText(row, w, i);
            applyAlignment(row, w);
            applyColours(row, w);
            applyKind(row, w, i);
            w->setVisible(!(row.flags & Hidden));
            // Each new control goes behind the ones before it, so the table's
            // order is front to back.
            w->lower();
            controls.insert(w->objectName(), w);
            if (i == last) break;
        }
    }
    return controls;
}

void throwControlError(const QString& name, const char* wanted, const QWidget* found) {
    const std::string quoted = "\"" + name.toStdString() + "\"";
    if (!found) throw Error("no control " + quoted + " in the main window's layout");
    throw Error("control " + quoted + " is a " + found->metaObject()->className() + ", not a " +
                wanted);
}

} // namespace corvala::shell
