#include "app/shell/midi_monitor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

#include "core/midi_text.h"

namespace corvala::shell {

namespace {
enum Column { Time, Channel, Kind, Note, Value, kColumns };

QString timeText(int64_t ms) {
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Set here so the lists read the same on any desktop theme.
QPalette monitorPalette() {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, QColor(240, 236, 226));
        p.setColor(group, QPalette::WindowText, Qt::black);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, QColor(244, 244, 238));
        p.setColor(group, QPalette::Text, Qt::black);
        p.setColor(group, QPalette::Button, QColor(225, 220, 208));
        p.setColor(group, QPalette::ButtonText, Qt::black);
        p.setColor(group, QPalette::Highlight, QColor(40, 70, 140));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return p;
}
} // namespace

void MonitorSide::add(int64_t ms, const midi::Message& m) {
    incoming_.push_back({ms, m});
    if (incoming_.size() > kMaxLines) incoming_.pop_front();
}

void MonitorSide::clear() {
    beginResetModel();
    incoming_.clear();
    shown_.clear();
    endResetModel();
}

bool MonitorSide::publish() {
    if (incoming_.empty()) return false;
    beginResetModel();
    for (const Line& line : incoming_)
        shown_.push_front(line);
    incoming_.clear();
    if (shown_.size() > kMaxLines) shown_.resize(kMaxLines);
    endResetModel();
    return true;
}

int MonitorSide::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int MonitorSide::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant MonitorSide::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const Line& line = shown_[static_cast<size_t>(index.row())];
    if (index.column() == Time) return timeText(line.ms);
    const midi::MessageText t = midi::describe(line.message);
    switch (index.column()) {
    case Channel:
        return QString::fromStdString(t.channel);
    case Kind:
        return QString::fromStdString(t.kind);
    case Note:
        return QString::fromStdString(t.note);
    case Value:
        return QString::fromStdString(t.value);
    }
    return {};
}

QVariant MonitorSide::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[kColumns] = {"Time", "Ch", "Kind", "Note", "Value"};
    return QString::fromLatin1(kNames[section]);
}

MidiMonitor::MidiMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MidiMonitor"));
    setWindowTitle(QStringLiteral("MIDI Monitor"));
    setPalette(monitorPalette());
    setAutoFillBackground(true);
    resize(720, 420);

    auto makeView = [this](MonitorSide* side, const char* name) {
        auto* view = new QTableView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setModel(side);
        view->setAlternatingRowColors(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(18);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setPalette(monitorPalette());
        return view;
    };
    inView_ = makeView(&in_, "MonitorIn");
    outView_ = makeView(&out_, "MonitorOut");

    pause_ = new QPushButton(QStringLiteral("&Pause"), this);
    pause_->setObjectName(QStringLiteral("MonitorPause"));
    pause_->setCheckable(true);
    auto* clear = new QPushButton(QStringLiteral("&Clear"), this);
    clear->setObjectName(QStringLiteral("MonitorClear"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("In"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Out"), this), 0, 1);
    grid->addWidget(inView_, 1, 0);
    grid->addWidget(outView_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pause_);
    buttons->addWidget(clear);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        paused_ = on;
        pause_->setText(on ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        in_.clear();
        out_.clear();
    });
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void MidiMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void MidiMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void MidiMonitor::refresh() {
    if (paused_ || !isVisible()) return;
    in_.publish();
    out_.publish();
}

} // namespace corvala::shell
