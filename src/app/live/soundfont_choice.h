#pragma once
// The built-in synthesizer's SoundFont, chosen by the player: File →
// SoundFont… asks for an .sf2 or .sf3 file, which loads in the background
// while the sound that was playing goes on. Once loaded it plays with the
// channels' programs kept, the status line names it and it is kept per user
// (QSettings "Corvala"/"synthesizer", key "soundfont") for the next start; a
// file that cannot be loaded changes nothing and the status line says why.
// GUI thread only.
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

#include "engine/live/synth/synth_backend.h"

namespace corvala::live {

class SoundFontChoice : public QObject {
  public:
    // Without a synthesizer (synth null) the choice only answers that.
    SoundFontChoice(SynthBackend* synth, QWidget* window);
    // Waits for a load in progress, whose answer would come to this object.
    ~SoundFontChoice() override;

    // File menu "SoundFont…": a file dialog, then use().
    void chooseSoundFont();
    // Loads the file; `loaded` (may be empty) runs on this thread afterwards
    // with whether it loaded.
    void use(const QString& path, std::function<void(bool)> loaded = {});
    // The file the synthesizer plays, empty without one.
    QString soundFontInUse() const;

    // The file the player chose last, when it is still there; else empty.
    static QString keptChoice();

  private:
    void finish(const QString& path, const QString& error);

    SynthBackend* synth_;
    QWidget* window_;
    std::function<void(bool)> loaded_;
};

} // namespace corvala::live
