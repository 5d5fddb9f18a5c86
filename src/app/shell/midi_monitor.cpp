/*
 * Two MonitorSide table models, one for the input and one for the output, sit behind two table
 * views in their own window. Each message goes through add into incoming_, which the views never
 * see, and publish later moves the waiting lines into shown_, newest first, inside one model
 * reset. MidiMonitor calls refreshSoon on each arrival, which arms a single-shot timer only while
 * the window is visible and not paused. Showing the window or resuming arms it again, so lines
 * that waited are published then. Column widths are measured once, at construction, from fixed
 * widest texts.
 */
#include "app/shell/midi_monitor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

#include "core/midi_text.h"

namespace corvala::shell {

namespace {
// The enum's order is the model's column index, and kColumns is the count that sizes kWidest and
// the header names.
enum Column { Time, Channel, Kind, Note, Value, kColumns };

// For example, 75042 ms gives s = 75, shown as 1:15.042; seconds and milliseconds are zero-padded,
// and minutes never roll over into hours.
QString timeText(int64_t ms) {
    const int64_t s = ms / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(s / 60)
        .arg(s % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// The widest text each column shows (times up to 999 minutes), so the
// columns are wide enough whatever comes in.
const char* const kWidest[kColumns] = {"999:59.999", "16", "Active sensing", "C#-1", "127 = 127"};

// Gives each column but the last the width of its widest text or header; the
// last takes the rest. Returns the width the view needs.
int fitColumns(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    // Each column's padding is the header margin on both sides, plus the view's focus frame on
    // both sides, plus 8 pixels.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                       2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) +
                       8;
    int total = 0;
    for (int c = 0; c < kColumns; ++c) {
        const QString title = view->model()->headerData(c, Qt::Horizontal).toString();
        // The sample is measured in the view's font and the title in the header's font, and the
        // wider of the two is taken.
        const int width =
            std::max(view->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidest[c])),
                     header->fontMetrics().horizontalAdvance(title)) +
            margin;
        // Only the first four columns get a fixed width; the last is counted toward the total but
        // is left free to stretch.
        if (c < kColumns - 1) {
            header->setSectionResizeMode(c, QHeaderView::Fixed);
            header->resizeSection(c, width);
            total += width;
        } else {
            // The last column stretches, but not below the header's default.
            total += std::max(width, header->defaultSectionSize());
        }
    }
    header->setStretchLastSection(true);
    // A few pixels to spare: the last column never shrinks below its text.
    return total + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth() + 4;
}
} // namespace

// Only incoming_ changes here, so the views are not told. The oldest waiting line goes first once
// kMaxLines wait, since publish would drop it anyway.
void MonitorSide::add(int64_t ms, const midi::Message& m) {
    incoming_.push_back({ms, m});
    if (incoming_.size() > kMaxLines) incoming_.pop_front();
}

// Lines waiting for the next publish are dropped as well as the shown ones.
void MonitorSide::clear() {
    beginResetModel();
    incoming_.clear();
    shown_.clear();
    endResetModel();
}

// Incoming lines are pushed to the front oldest first, so the newest ends at row 0, and the cut to
// kMaxLines removes the oldest from the back. One reset per publish makes each view reread all its
// rows once.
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
    // Row 0 is the newest line, because shown_ is kept newest first.
    const Line& line = shown_[static_cast<size_t>(index.row())];
    // Time is formatted here, and each of the other cells makes its own describe call and takes
    // one field from the result.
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
    // Only horizontal display headers have text; the views hide their vertical headers.
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[kColumns] = {"Time", "Ch", "Kind", "Note", "Value"};
    return QString::fromLatin1(kNames[section]);
}

// Qt::Window makes this widget a separate top-level window even though it has a parent.
MidiMonitor::MidiMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MidiMonitor"));
    setWindowTitle(QStringLiteral("MIDI Monitor"));
    // The desktop theme's colours, light or dark, as the menus have.

    auto makeView = [this](MonitorSide* side, const char* name) {
        auto* view = new QTableView(this);
        view->setObjectName(QString::fromLatin1(name));
        view->setModel(side);
        view->setAlternatingRowColors(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(18);
        return view;
    };
    inView_ = makeView(&in_, "MonitorIn");
    outView_ = makeView(&out_, "MonitorOut");

    // The button is checkable, so it both pauses and resumes, and its toggled signal sets paused_.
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

    // Both lists side by side, never narrower than their columns.
    const int need = std::max(fitColumns(inView_), fitColumns(outView_));
    // Both views get the larger of the two measured widths, so neither list cuts off a column.
    inView_->setMinimumWidth(need);
    outView_->setMinimumWidth(need);
    // The window opens 420 pixels high and 720 wide, or wider when the layout's minimum needs
    // more.
    resize(std::max(720, minimumSizeHint().width()), 420);

    // Pausing only stops publishing while add keeps queuing, so on resume up to kMaxLines per side
    // appear at once.
    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        paused_ = on;
        pause_->setText(on ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
        if (!on) refreshSoon(); // what came while paused
    });
    // Both sides are cleared, including lines that have not yet been published.
    connect(clear, &QPushButton::clicked, this, [this] {
        in_.clear();
        out_.clear();
    });
    // The timer is single-shot and refreshSoon never restarts a running one, so a steady stream
    // refreshes at most once per kRefreshMs.
    timer_.setInterval(kRefreshMs);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void MidiMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshSoon(); // what came while hidden
}

void MidiMonitor::refreshSoon() {
    // When the window is hidden or paused, lines simply wait in incoming_ until showEvent or the
    // resume handler calls this again.
    if (isVisible() && !paused_ && !timer_.isActive()) timer_.start();
}

void MidiMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A due refresh is dropped, but its lines stay waiting in incoming_.
    timer_.stop();
}

void MidiMonitor::refresh() {
    // Pausing does not stop the timer, so a timeout that was already armed still arrives and must
    // not publish.
    if (paused_ || !isVisible()) return;
    in_.publish();
    out_.publish();
}

} // namespace corvala::shell
