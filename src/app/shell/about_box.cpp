/*
 * Builds the About box's four lines from the SoundFont and JACK server in use, and shows them as
 * selectable labels above an OK button.
 */
#include "app/shell/about_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace corvala::shell {

namespace {

QString orNone(const std::string& text) {
    // An empty value is shown as "none", so "SoundFont: none" rather than a bare label.
    return text.empty() ? QStringLiteral("none") : QString::fromStdString(text);
}

} // namespace

AboutLines aboutLines(const live::InUse& in) {
    // CORVALA_VERSION is joined to the literal at compile time, so it must expand to a string
    // literal.
    return {QStringLiteral("Corvala " CORVALA_VERSION),
            QStringLiteral("SoundFont: ") + orNone(in.soundFont),
            QStringLiteral("JACK server: ") + orNone(in.jackServer),
            QStringLiteral("Corvala is free software under the GNU General Public License, "
                           "version 3 or later (GPL-3.0-or-later), and comes with no warranty.")};
}

AboutBox::AboutBox(const AboutLines& lines, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Corvala"));
    // The dialog frees itself on close, so the caller can create it with new and keep no pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    const auto addLine = [&](const char* name, const QString& text) {
        auto* label = new QLabel(text, this);
        // The object names let each label be found by name.
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        // A path can be copied; the keyboard stays with the OK button.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        return label;
    };
    QFont bold = font();
    bold.setBold(true);
    addLine("aboutName", lines.name)->setFont(bold);
    addLine("aboutSoundFont", lines.soundFont);
    addLine("aboutJackServer", lines.jackServer);
    addLine("aboutLicence", lines.licence);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Only OK is wired here; Escape closes the box through QDialog's own reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

} // namespace corvala::shell
