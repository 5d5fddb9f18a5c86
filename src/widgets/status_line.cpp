/*
 * A framed one-line status bar: a label shows the standing state text, or for kShowMs after
 * showProblem or showNote a fresher message, and a single-shot timer puts the state back when it
 * runs out. Problems are also put, with their time, at the top of a list held in a popup frame and
 * capped at kHistory rows. The popup opens above the line on a left click or on Enter or Space,
 * and closes on Escape, a press elsewhere or a second toggle. The full text is kept in text_ and
 * shortened anew to the label's width, also after each resize. The line filters the popup's and
 * the list's events to handle Escape, the closing press and giving the focus back.
 */
#include "widgets/status_line.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

#include "widgets/window_palette.h"

namespace corvala {

namespace {
// Set here rather than taken from the desktop theme, so the line reads the
// same on a light or a dark desktop.
QPalette linePalette(const QColor& text) {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, QColor(240, 236, 226));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, QColor(255, 255, 255));
        p.setColor(group, QPalette::Text, QColor(0, 0, 0));
        p.setColor(group, QPalette::Highlight, QColor(40, 70, 140));
        p.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    return p;
}
// The state colour serves both the state and notes, the problem colour only problems; both go to
// the label's palette, never to the frame's.
const QColor kStateColour(0, 0, 0);
const QColor kProblemColour(150, 0, 0);
} // namespace

StatusLine::StatusLine(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("StatusLine"));
    setFixedHeight(kHeight);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setPalette(linePalette(kStateColour));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see every problem so far"));
    setFocusPolicy(Qt::TabFocus);
    setStyleSheet(QStringLiteral("#StatusLine:focus { border: 2px solid %1; }")
                      .arg(shell::kFocusFrame.name()));

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("StatusText"));
    label_->setTextFormat(Qt::PlainText);
    // A width of 1 lets the layout give the label less room than its text asks for, so showText
    // shortens the text to fit instead of the line growing.
    label_->setMinimumWidth(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(label_);

    // A frame of its own holds the list: a popup closes on Escape and on a
    // click outside it, which a list as the popup itself swallows.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("StatusHistoryPopup"));
    popup_->setPalette(linePalette(kStateColour));
    history_ = new QListWidget(popup_);
    history_->setObjectName(QStringLiteral("StatusHistory"));
    history_->setPalette(linePalette(kStateColour));
    history_->setWordWrap(true);
    history_->setMinimumSize(0, 0);
    history_->setTextElideMode(Qt::ElideNone);
    // The list is watched for Escape, the popup for presses and for being hidden.
    history_->installEventFilter(this);
    popup_->installEventFilter(this);
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(history_);

    problemTimer_.setSingleShot(true);
    connect(&problemTimer_, &QTimer::timeout, this, [this] { showState(); });
}

void StatusLine::setState(const QString& text) {
    state_ = text;
    // While a problem or note is fresh, the new state is only stored, and the timer's timeout
    // shows it later.
    if (!problemTimer_.isActive()) showState();
}

void StatusLine::showProblem(const QString& text) {
    // With no problem yet, the list holds at most the placeholder row that toggleHistory adds, so
    // clearing it drops just that row.
    if (!problemCount_) history_->clear(); // the "no problems" line
    ++problemCount_;
    problemShown_ = true;
    label_->setPalette(linePalette(kProblemColour));
    showText(text);
    // Restarting the timer gives each message its full kShowMs: two problems 4 s apart keep the
    // state away for 10 s in all.
    problemTimer_.start(kShowMs);
    // Row 0 is the newest, so trimming from the end drops the oldest: the 201st problem removes
    // the first.
    history_->insertItem(0, QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + text);
    while (history_->count() > kHistory)
        delete history_->takeItem(history_->count() - 1);
}

void StatusLine::showNote(const QString& text) {
    // Clearing the flag makes showingProblem false during a note, even though the timer runs.
    problemShown_ = false;
    label_->setPalette(linePalette(kStateColour));
    showText(text);
    problemTimer_.start(kShowMs);
}

void StatusLine::showState() {
    label_->setPalette(linePalette(kStateColour));
    showText(state_);
}

void StatusLine::showText(const QString& text) {
    text_ = text;
    const int room = label_->contentsRect().width();
    // The width is clamped to at least 1 pixel, since the label may have no width before the
    // layout has run.
    label_->setText(label_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 1)));
}

void StatusLine::resizeEvent(QResizeEvent* e) {
    // Because text_ holds the whole text, a widened line shows again the characters that an
    // earlier, narrower width had cut.
    QFrame::resizeEvent(e);
    // The label has its new width once the layout ran.
    QMetaObject::invokeMethod(
        this, [this] { showText(text_); }, Qt::QueuedConnection);
}

void StatusLine::toggleHistory() {
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    // The placeholder row stays until the first call to showProblem clears it.
    if (history_->count() == 0) history_->addItem(QStringLiteral("No problems so far."));
    // Fixed, so it stands above the line and never covers it.
    const int height = std::min(8, std::max(1, history_->count())) * 18 + 6;
    popup_->setFixedSize(width(), height);
    popup_->move(mapToGlobal(QPoint(0, -height)));
    popup_->show();
    // The list takes the focus so that Escape reaches the event filter.
    history_->setFocus(Qt::PopupFocusReason);
}

void StatusLine::mousePressEvent(QMouseEvent* e) {
    // Other buttons get the frame's default handling and do not toggle the list.
    if (e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
    toggleHistory();
}

void StatusLine::keyPressEvent(QKeyEvent* e) {
    // These keys arrive only while the line has the focus, which its tab focus policy lets it
    // take.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        toggleHistory();
        return;
    default:
        QFrame::keyPressEvent(e);
    }
}

bool StatusLine::eventFilter(QObject* watched, QEvent* e) {
    if (watched == history_ && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        // Escape in the list closes the popup, and the key goes no further.
        popup_->hide();
        return true;
    }
    if (watched == popup_ && e->type() == QEvent::MouseButtonPress) {
        // A press outside closes the popup and then reaches what it was on,
        // except the line, whose press would open the popup again.
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // Replay is turned off only when the press falls within the line's own rectangle.
        popup_->setAttribute(Qt::WA_NoMouseReplay, rect().contains(mapFromGlobal(at)));
    }
    // When the popup hides while the window is active, the focus comes back to the line, so the
    // keyboard can open the list again.
    if (watched == popup_ && e->type() == QEvent::Hide && window()->isActiveWindow())
        setFocus(Qt::PopupFocusReason);
    return QFrame::eventFilter(watched, e);
}

} // namespace corvala
