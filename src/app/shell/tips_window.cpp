/*
 * Builds the tip window from a fixed layout given in twips and fills it through TakeNextTip.
 * TakeNextTip opens the settings store, reads NextOffset (default "1"), asks NextTipFromFile for
 * the tip and writes the new offset back. The window deletes itself when closed. startUp centres
 * it and loads the first tip, Next Tip loads another, and Escape and Enter act on the keys. Both
 * buttons paint the wood picture under their caption.
 */
#include "app/shell/tips_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <memory>
#include <qdrawutil.h>
#include <string_view>

#include "app/shell/settings_file.h"
#include "core/guard.h"
#include "engine/shell/tip_reading.h"
#include "widgets/pictures.h"
#include "widgets/twips.h"

namespace corvala::shell {

namespace {

constexpr const char* kTipsFileName = "tips.txt";

// A place in twips, as the layout gives it, turned into pixels.
QRect Twips(int left, int top, int width, int height) {
    // Each of the four values goes through px on its own.
    return {px(left), px(top), px(width), px(height)};
}

QFont Font(const char* family, double points) {
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    // Every font this helper makes is bold.
    font.setBold(true);
    return font;
}

// A push button whose face shows a picture from its top-left corner under
// its caption, with a raised edge that sinks while it is pressed.
class PictureButton : public QPushButton {
  public:
    PictureButton(const QString& caption, const QPixmap& face, QWidget* parent)
        : QPushButton(caption, parent), face_(face) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The picture's top-left corner sits at the button's, whatever the button's place in the
        // window.
        painter.drawPixmap(0, 0, face_);
        // isDown() sinks the 2-pixel edge while the button is pressed.
        qDrawShadePanel(&painter, rect(), palette(), isDown(), 2);
        QStyleOptionButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // Inset by 3 pixels so the focus frame sits inside the 2-pixel edge.
            focus.rect = rect().adjusted(3, 3, -3, -3);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }

  private:
    QPixmap face_;
};

// Null when the file is not one to read (said in the status line).
std::unique_ptr<QSettings> OpenStore(const TipPlaces& places) {
    // An empty settingsFile means the per-user store's path.
    return OpenSettings(places.settingsFile.isEmpty()
                            ? UserSettingsPath(QStringLiteral("TipOfTheDay"))
                            : places.settingsFile,
                        "the tip position");
}

} // namespace

// applicationDirPath already follows links: on Linux it reads /proc/self/exe,
// so a program started through bin/corvala finds its own folder.
TipPlaces TipPlaces::ofRunningProgram() {
    return {QCoreApplication::applicationDirPath(), {}};
}

QString TakeNextTip(const TipPlaces& places) {
    const auto store = OpenStore(places);
    // The group is opened only with a store, and is closed under the same test further down.
    if (store) store->beginGroup(QStringLiteral("Parameters"));
    // With no store, or no stored key, the offset is "1".
    const std::int64_t offset =
        ParseNextOffset(store ? store->value(QStringLiteral("NextOffset"), QStringLiteral("1"))
                                    .toString()
                                    .toStdString()
                              : std::string("1"));
    // If NextTipFromFile throws, guarded logs one line and tip keeps this empty text and offset 1,
    // so the next call starts from the beginning.
    TipRead tip{{}, 1};
    guarded("tips", [&] {
        tip = NextTipFromFile(
            QFile::encodeName(places.programFolder).toStdString() + "/" + kTipsFileName, offset);
    });
    if (store) {
        // Written back even after a failed read, which resets the stored offset to 1.
        store->setValue(QStringLiteral("NextOffset"), QString::number(tip.nextOffset));
        store->endGroup();
        StoreSettings(*store, "the tip position");
    }
    // Each byte of the tip becomes one Latin-1 character.
    return QString::fromLatin1(tip.text.data(), static_cast<qsizetype>(tip.text.size()));
}

TipsWindow::TipsWindow(TipPlaces places) : QWidget(nullptr), places_(std::move(places)) {
    initPictures();
    wood_.load(QStringLiteral(":/pictures/wood.png"));
    setObjectName(QStringLiteral("Tips"));
    // close() deletes the window, which clears the host's QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    // The fixed size is the layout's 5805 by 2655 twips.
    setFixedSize(Twips(0, 0, 5805, 2655).size());

    // Created in tab order, so "Close" comes first and has the focus.
    auto* closeButton = new PictureButton(QStringLiteral("Close"), wood_, this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));
    closeButton->setGeometry(Twips(3810, 2280, 975, 255));
    closeButton->setFont(Font("Liberation Sans", 8.25));
    connect(closeButton, &QPushButton::clicked, this, &TipsWindow::closeTips);

    auto* nextTipButton = new PictureButton(QStringLiteral("Next Tip"), wood_, this);
    nextTipButton->setObjectName(QStringLiteral("cmdNextTip"));
    nextTipButton->setGeometry(Twips(810, 2280, 1215, 255));
    nextTipButton->setFont(Font("Liberation Sans", 8.25));
    connect(nextTipButton, &QPushButton::clicked, this, &TipsWindow::nextTip);

    auto* heading = new QLabel(QStringLiteral("Did you know that..."), this);
    heading->setObjectName(QStringLiteral("Label1"));
    heading->setGeometry(Twips(480, 120, 3015, 375));
    heading->setFont(Font("Liberation Serif", 14.25));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    tipLabel_ = new QLabel(this);
    tipLabel_->setObjectName(QStringLiteral("lblTip"));
    tipLabel_->setGeometry(Twips(120, 480, 5565, 1695));
    tipLabel_->setFont(Font("Liberation Serif", 12));
    tipLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tipLabel_->setTextFormat(Qt::PlainText);
    tipLabel_->setWordWrap(true);

    // Close comes before Next Tip in the tab order, matching the order of creation.
    setTabOrder(closeButton, nextTipButton);
    closeButton->setFocus();
}

void TipsWindow::startUp() {
    const QRect screenArea = screen()->availableGeometry();
    const QSize outer = frameGeometry().size();
    // Offsets from the available area's own origin, so the window lands on its screen even when
    // that screen does not start at 0,0.
    move(screenArea.x() + CentredStart(screenArea.width(), outer.width()),
         screenArea.y() + CentredStart(screenArea.height(), outer.height()));
    // Reading the tip here, not in the constructor, advances NextOffset once per window.
    tipLabel_->setText(TakeNextTip(places_));
}

void TipsWindow::nextTip() {
    tipLabel_->setText(TakeNextTip(places_));
}

void TipsWindow::closeTips() {
    close();
}

void TipsWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        closeTips();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks whichever button has the focus; without a focused button it closes the
        // window.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        else
            closeTips();
        return;
    default:
        // Other keys go to QWidget for its default handling.
        QWidget::keyPressEvent(event);
    }
}

void TipsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The wood picture is drawn from the window's top-left corner as its whole background.
    painter.drawPixmap(0, 0, wood_);
}

} // namespace corvala::shell
