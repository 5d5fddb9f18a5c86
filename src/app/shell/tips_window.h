#pragma once
// The tip-of-the-day window `Tips`: shows one line of the tips file at a time
// and keeps where the next tip starts (NextOffset) in the settings store.
//
// Threads: GUI thread only.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace corvala::shell {

// Where the tip window finds the tips file and keeps NextOffset.
struct TipPlaces {
    QString programFolder; // the folder that holds tips.txt
    QString
        settingsFile; // an INI file; empty means the per-user store of "Corvala" / "TipOfTheDay"

    // The folder of the running executable (links resolved) and the per-user store.
    static TipPlaces ofRunningProgram();
};

// The next tip of the tips file, advancing NextOffset in the store. A tips
// file that can't be read counts as empty: the empty tip, NextOffset 1.
// A failure to read the file or to write the store gives one log line.
QString TakeNextTip(const TipPlaces& places);

class TipsWindow : public QWidget {
    Q_OBJECT
  public:
    // A top-level window with no owner; it deletes itself when closed.
    explicit TipsWindow(TipPlaces places);

    // Centres the window on its screen and shows the next tip. Runs once,
    // right after creation.
    void startUp();

  public slots:
    void nextTip();
    void closeTips();

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Escape closes the window; Enter presses the button with the focus
    // (Close, unless the player moved to Next Tip).
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TipPlaces places_;
    QPixmap wood_;
    QLabel* tipLabel_;
};

} // namespace corvala::shell
