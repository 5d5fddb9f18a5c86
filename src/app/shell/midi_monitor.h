#pragma once
// The MIDI monitor: what came in and what went out, side by side, newest
// first, with time, channel, kind, note name and value. It is fed copies on
// the GUI thread and repaints at most 30 times a second, so it never slows the
// live path, and not at all while nothing comes; each side keeps the last
// kMaxLines messages. GUI thread only.
#include <QAbstractTableModel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <deque>

#include "core/midi.h"

namespace corvala::shell {

class MonitorSide : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kMaxLines = 4000;
    struct Line {
        int64_t ms = 0;
        midi::Message message;
    };

    void add(int64_t ms, const midi::Message& m);
    void clear();
    // Shows what was added since the last call; false when nothing was.
    bool publish();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    std::deque<Line> incoming_; // newest last
    std::deque<Line> shown_;    // newest first
};

class MidiMonitor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRefreshMs = 33;

    explicit MidiMonitor(QWidget* parent = nullptr);

    // A message received from the input or sent to the output, with its time
    // in milliseconds.
    void addIn(int64_t ms, const midi::Message& m) {
        in_.add(ms, m);
        refreshSoon();
    }
    void addOut(int64_t ms, const midi::Message& m) {
        out_.add(ms, m);
        refreshSoon();
    }

    const MonitorSide& inSide() const { return in_; }
    const MonitorSide& outSide() const { return out_; }
    bool paused() const { return paused_; }

  protected:
    // The tables repaint only while the window is shown.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // One repaint kRefreshMs from now, unless one is due already.
    void refreshSoon();
    void refresh();

    MonitorSide in_, out_;
    QTableView* inView_;
    QTableView* outView_;
    QPushButton* pause_;
    QTimer timer_;
    bool paused_ = false;
};

} // namespace corvala::shell
