/*
 * Implements the window's Qt control subclasses, each adapting a stock widget's signals and
 * painting to the events the handlers expect. Most turn a Qt signal or input event into a click,
 * change, mouseDown or lostFocus signal, emitted after the base class has handled the event.
 * DropDownList also filters keys, the wheel and focus changes, and several controls repaint for
 * contrast using colours from window_palette.
 */
#include "widgets/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

#include <algorithm>

#include "widgets/window_palette.h"

namespace corvala::shell {

void TextBox::mousePressEvent(QMouseEvent* e) {
    QLineEdit::mousePressEvent(e);
    // Emitted after the base handler, so the cursor has already moved when click is seen.
    emit click();
}

void Label::setCaption(const QString& text) {
    // Setting the same text raises no change, so setting a caption twice fires once.
    if (text == this->text()) return;
    setText(text);
    emit change();
}

void Label::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    emit mouseDown();
}

void Label::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Only unmodified keys act; Shift+Space, for example, goes to QLabel.
    if (e->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit mouseDown();
        return;
    }
    QLabel::keyPressEvent(e);
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    // Filled in its Window colour all over, caption included; a button's
    // role would fill it in the Button colour.
    setBackgroundRole(QPalette::Window);
    // toggled fires for setChecked too, so setValue raises click only when the state actually
    // changes.
    connect(this, &QCheckBox::toggled, this, &CheckBox::click);
}

void CheckBox::paintEvent(QPaintEvent* e) {
    QCheckBox::paintEvent(e);
    QStyleOptionButton o;
    initStyleOption(&o);
    QPainter p(this);
    p.setPen(kTickFrame);
    // drawRect with a one-pixel pen covers one pixel past the right and bottom edges, hence the -1
    // adjustment.
    p.drawRect(
        style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, this).adjusted(0, 0, -1, -1));
}

void Button::setBackColor(const QColor& c) {
    // A style sheet replaces the style's drawing of the button, so the text colour, border,
    // pressed border and focus border are all set along with the face.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2;"
                                 " border: 1px solid #404040; }"
                                 "QPushButton:pressed { border: 2px inset #404040; }"
                                 "QPushButton:focus { border: 2px solid %3; }")
                      .arg(c.name(), kWindowText.name(), kFocusFrame.name()));
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    // activated fires only on a user's choice, not on setCurrentIndex; setListIndex emits click
    // itself.
    connect(this, &QComboBox::activated, this, &DropDownList::click);
}

void DropDownList::setListIndex(int index) {
    showIndex(index);
    emit click();
}

void DropDownList::showIndex(int index) {
    // Blocks every signal of this object, currentIndexChanged included, until the scope ends.
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void DropDownList::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    // The drop-down popup takes the focus while open, in two steps of which
    // only the first gives the popup reason; neither is leaving the list.
    if (e->reason() == Qt::PopupFocusReason) return;
    const QWidget* now = QApplication::focusWidget();
    // Focus that has moved into the popup's window still counts as inside the list.
    if (now && view()->window()->isAncestorOf(now)) return;
    emit lostFocus();
}

void DropDownList::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    const int key = e->key();
    const bool opens = key == Qt::Key_Space || key == Qt::Key_F4 ||
                       (alt && (key == Qt::Key_Down || key == Qt::Key_Up));
    if (opens) {
        QComboBox::keyPressEvent(e);
        return;
    }
    // An ignored key goes on to the parent, so arrows and letters reach the window instead of
    // changing the entry.
    e->ignore();
}

void DropDownList::wheelEvent(QWheelEvent* e) {
    e->ignore();
}

void DropDownList::paintEvent(QPaintEvent* e) {
    if (currentIndex() >= 0 || placeholderText().isEmpty()) {
        QComboBox::paintEvent(e);
        return;
    }
    // Draws the frame, then the placeholder as the current text in the Text colour, instead of
    // QComboBox's placeholder colour.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox o;
    initStyleOption(&o);
    painter.drawComplexControl(QStyle::CC_ComboBox, o);
    o.currentText = placeholderText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, o);
}

VSlider::VSlider(QWidget* parent) : QSlider(Qt::Vertical, parent) {
    // valueChanged also fires for setValue, while sliderMoved fires only while the user drags.
    connect(this, &QSlider::valueChanged, this, &VSlider::change);
    connect(this, &QSlider::sliderMoved, this, &VSlider::scroll);
}

void LevelIndicator::setLevel(int level) {
    // Any int is stored; painting clamps it.
    if (level == level_) return;
    level_ = level;
    update();
}

void LevelIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(24, 24, 24));
    // Scales 0..127 to the widget height with integer division: a height of 100 and level 64 give
    // 50 pixels.
    const int h = r.height() * std::clamp(level_, 0, 127) / 127;
    // The gradient runs bottom to top: green at the base, yellow at 70%, red at the top.
    QLinearGradient g(r.bottomLeft(), r.topLeft());
    g.setColorAt(0.0, QColor(0, 200, 0));
    g.setColorAt(0.7, QColor(230, 230, 0));
    g.setColorAt(1.0, QColor(240, 0, 0));
    // r.bottom() is the last pixel row, hence the + 1 so the bar ends on it.
    p.fillRect(QRect(r.left(), r.bottom() - h + 1, r.width(), h), g);
    p.setPen(QColor(96, 96, 96));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void LevelIndicator::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    emit click();
}

void PictureBox::setPicture(const QPixmap& p) {
    picture_ = p;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // A null picture leaves only the background.
    if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
}

Frame::Frame(QWidget* parent) : QGroupBox(parent) {
    setAcceptDrops(true);
}

void Frame::dragEnterEvent(QDragEnterEvent* e) {
    // Every drag is accepted whatever data it carries, so any drop reaches dropEvent.
    e->acceptProposedAction();
}

void Frame::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    // dragDrop carries nothing of what was dropped.
    emit dragDrop();
}

} // namespace corvala::shell
