/*
 * Lets the player pick and load a SoundFont for the built-in synthesizer and keeps the last one
 * that loaded. use() hands the path to the synthesizer's loader. Its answer arrives on another
 * thread and is queued to this object, so finish() runs on the window's thread. finish stores the
 * path on success, logs the outcome and runs the caller's callback.
 */
#include "app/live/soundfont_choice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "core/guard.h"

namespace corvala::live {

namespace {

QSettings settings() {
    return QSettings(QStringLiteral("Corvala"), QStringLiteral("synthesizer"));
}

const QString kKey = QStringLiteral("soundfont");

} // namespace

SoundFontChoice::SoundFontChoice(SynthBackend* synth, QWidget* window)
    : synth_(synth), window_(window) {}

SoundFontChoice::~SoundFontChoice() {
    if (synth_) synth_->settle();
}

void SoundFontChoice::chooseSoundFont() {
    if (!synth_) {
        logLine("SoundFont: this program has no built-in synthesizer");
        return;
    }
    const QString current = soundFontInUse();
    // Qt's own dialog, the same on every desktop.
    QFileDialog dialog(window_, QStringLiteral("SoundFont"), QFileInfo(current).absolutePath(),
                       QStringLiteral("SoundFonts (*.sf2 *.sf3);;All files (*)"));
    dialog.setObjectName(QStringLiteral("soundFontDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog or an empty selection leaves the synthesizer as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    use(dialog.selectedFiles().first());
}

void SoundFontChoice::use(const QString& path, std::function<void(bool)> loaded) {
    if (!synth_) {
        if (loaded) loaded(false);
        return;
    }
    // The callback waits here until finish moves it out, so it runs at most once.
    loaded_ = std::move(loaded);
    synth_->useSoundFont(path.toStdString(), [this, path](const std::string& error) {
        // The loader's thread: the answer goes to the window's.
        QMetaObject::invokeMethod(
            this, [this, path, why = QString::fromStdString(error)] { finish(path, why); },
            Qt::QueuedConnection);
    });
}

void SoundFontChoice::finish(const QString& path, const QString& error) {
    const QString name = QFileInfo(path).fileName();
    // An empty error string from the loader means the file loaded.
    if (error.isEmpty()) {
        // The absolute path is stored, so a relative choice still resolves at the next start.
        settings().setValue(kKey, QFileInfo(path).absoluteFilePath());
        logLine("built-in synthesizer: now playing the SoundFont " + name.toStdString());
    } else {
        logLine(error.toStdString() + "; the synthesizer still plays " +
                QFileInfo(soundFontInUse()).fileName().toStdString());
    }
    if (auto done = std::move(loaded_)) done(error.isEmpty());
}

QString SoundFontChoice::soundFontInUse() const {
    return synth_ ? QString::fromStdString(synth_->soundFont()) : QString();
}

QString SoundFontChoice::keptChoice() {
    const QString path = settings().value(kKey).toString();
    // A stored path whose file is gone gives an empty result, and main then falls back to the
    // default SoundFont.
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

} // namespace corvala::live
