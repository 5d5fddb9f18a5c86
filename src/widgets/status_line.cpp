#include "widgets/status_line.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTime>

#include <algorithm>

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

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("StatusText"));
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(label_);

    history_ = new QListWidget(this);
    history_->setObjectName(QStringLiteral("StatusHistory"));
    history_->setWindowFlags(Qt::Popup);
    history_->setPalette(linePalette(kStateColour));

    problemTimer_.setSingleShot(true);
    connect(&problemTimer_, &QTimer::timeout, this, [this] { showState(); });
}

void StatusLine::setState(const QString& text) {
    state_ = text;
    if (!problemTimer_.isActive()) showState();
}

void StatusLine::showProblem(const QString& text) {
    if (!problemCount_) history_->clear(); // the "no problems" line
    ++problemCount_;
    problemShown_ = true;
    label_->setPalette(linePalette(kProblemColour));
    label_->setText(text);
    problemTimer_.start(kShowMs);
    history_->insertItem(0, QTime::currentTime().toString(QStringLiteral("HH:mm:ss  ")) + text);
    while (history_->count() > kHistory)
        delete history_->takeItem(history_->count() - 1);
}

void StatusLine::showNote(const QString& text) {
    problemShown_ = false;
    label_->setPalette(linePalette(kStateColour));
    label_->setText(text);
    problemTimer_.start(kShowMs);
}

void StatusLine::showState() {
    label_->setPalette(linePalette(kStateColour));
    label_->setText(state_);
}

void StatusLine::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
    if (history_->isVisible()) {
        history_->hide();
        return;
    }
    if (history_->count() == 0) history_->addItem(QStringLiteral("No problems so far."));
    const int height = std::min(8, std::max(1, history_->count())) * 18 + 6;
    const QPoint top = mapToGlobal(QPoint(0, -height));
    history_->setGeometry(top.x(), top.y(), width(), height);
    history_->show();
}

} // namespace corvala
