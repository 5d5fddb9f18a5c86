#pragma once
// The window's control kinds, as thin Qt widgets with the behaviours the
// handlers rely on: selecting a list entry from code raises the same event as
// a user's choice, a slider reports every change (also from code), a check
// box changed from code raises its click, a label whose caption changes
// raises its change event. All run on the GUI thread.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

namespace corvala::shell {

class TextBox : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;
  signals:
    void click();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// A label that takes the keyboard focus raises mouseDown on Enter or Space
// too, as a click would.
class Label : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    // Sets the caption and raises change when it differs from the old one.
    void setCaption(const QString& text);
    QString caption() const { return text(); }
  signals:
    void change();
    void mouseDown();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class CheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit CheckBox(QWidget* parent = nullptr);
    // 1 ticked, 0 clear.
    int value() const { return isChecked() ? 1 : 0; }
    void setValue(int v) { setChecked(v == 1); }
  signals:
    void click();

  protected:
    // The tick square gets a dark frame: the style's own is too faint on the
    // boxes' colours to see an unticked box.
    void paintEvent(QPaintEvent* e) override;
};

class Button : public QPushButton {
    Q_OBJECT
  public:
    using QPushButton::QPushButton;
    // Paints the button's face in its own colour.
    void setBackColor(const QColor& c);
};

// A closed list changes only through its popup: keys other than those that
// open it, and the mouse wheel, pass through to the window, so a stray key
// or scroll never chooses an entry the player did not see.
class DropDownList : public QComboBox {
    Q_OBJECT
  public:
    explicit DropDownList(QWidget* parent = nullptr);
    int listIndex() const { return currentIndex(); }
    // Selects an entry and raises click, as a user's choice does.
    void setListIndex(int index);
    // Shows an entry without raising click.
    void showIndex(int index);
  signals:
    void click();
    void lostFocus();

  protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // With no entry chosen, the placeholder text reads like an entry (the
    // style's placeholder grey is faint on a dark list).
    void paintEvent(QPaintEvent* e) override;
};

class VSlider : public QSlider {
    Q_OBJECT
  public:
    explicit VSlider(QWidget* parent = nullptr);
  signals:
    // Every value change, by the user or by code.
    void change();
    // The user dragging the thumb.
    void scroll();
};

class LevelIndicator : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    int level() const { return level_; }
    void setLevel(int level);
  signals:
    void click();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    int level_ = 0;
};

// A panel that shows a picture from its top-left corner, unscaled, over its
// background colour.
class PictureBox : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void setPicture(const QPixmap& p);
    const QPixmap& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QPixmap picture_;
};

// A frame with or without caption and border; it accepts drops.
class Frame : public QGroupBox {
    Q_OBJECT
  public:
    explicit Frame(QWidget* parent = nullptr);
  signals:
    void dragDrop();

  protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

} // namespace corvala::shell
