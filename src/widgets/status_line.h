#pragma once
// The line under the window's panel: what is in use and whether it is
// connected, a recording's time and name, and the latest problem for a few
// seconds, shortened to the line's width. A click (or Enter or Space while it
// has the keyboard focus) opens the list of every problem so far, newest
// first, each in full; Escape, a click outside it or a second click on the
// line closes the list. GUI thread only.
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

namespace corvala {

class StatusLine : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kHeight = 22;   // pixels
    static constexpr int kShowMs = 6000; // how long a problem stays in the line
    static constexpr int kHistory = 200; // problems kept in the list

    explicit StatusLine(QWidget* parent);

    // What the line shows while no problem is fresh: devices, a recording.
    void setState(const QString& text);
    // Shows a problem for kShowMs and keeps it in the history.
    void showProblem(const QString& text);

    // Shows what the player just did (not a problem, so not kept) for kShowMs.
    void showNote(const QString& text);

    // The whole text the line stands for; the line itself may show it
    // shortened.
    QString text() const { return text_; }
    // What the line shows, shortened to its width.
    QString shownText() const { return label_->text(); }
    // What setState last gave, shown again once no problem is fresh.
    QString state() const { return state_; }
    bool showingProblem() const { return problemShown_ && problemTimer_.isActive(); }
    // The history list, newest first; visible while its popup is open.
    QListWidget* historyList() const { return history_; }

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void showState();
    void showText(const QString& text);
    void toggleHistory();

    QLabel* label_;
    QFrame* popup_;
    QListWidget* history_;
    QTimer problemTimer_;
    QString state_;
    QString text_;
    int problemCount_ = 0;
    bool problemShown_ = false; // the fresh text is a problem, not a note
};

} // namespace corvala
