#pragma once
// Help → About: the program's name and version, the SoundFont and the JACK
// server in use, and the licence. GUI thread only.
#include <QDialog>
#include <QString>

#include "engine/live/device_catalog.h"

namespace corvala::shell {

// The lines the box shows, each as "What: value" ("none" for nothing).
struct AboutLines {
    QString name;       // "Corvala 0.1.0"
    QString soundFont;  // "SoundFont: /usr/share/sounds/sf2/…"
    QString jackServer; // "JACK server: default"
    QString licence;
};
AboutLines aboutLines(const live::InUse& in);

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    // A window-modal dialog that deletes itself when closed; OK, Enter and
    // Escape close it.
    AboutBox(const AboutLines& lines, QWidget* parent);
};

} // namespace corvala::shell
