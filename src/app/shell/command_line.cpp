#include "app/shell/command_line.h"

namespace corvala::shell {

namespace {
// Qt's own options that take a value, so that value is not a file name.
bool qtOptionTakesValue(const std::string& a) {
    for (const char* o : {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                          "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-style",
                          "-stylesheet", "-session", "-display", "-geometry", "-title", "-name"})
        if (a == o || a == std::string("-") + o) return true;
    return false;
}
} // namespace

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            line.request = CommandLine::Request::Help;
            return line;
        } else if (!optionsEnded && a == "--version") {
            line.request = CommandLine::Request::Version;
        } else if (!optionsEnded && a.starts_with('-')) {
            if (qtOptionTakesValue(a)) ++i;
        } else if (!a.empty()) {
            line.setupFile = a;
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: corvala [Qt options] [SETUP-FILE]\n"
           "Play a MIDI guitar in alternate tunings: each string's notes are shifted by\n"
           "its own offset plus a capo and sent to the chosen MIDI output.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "  SETUP-FILE     open this setup after start-up (devices, tuning, capo,\n"
           "                 instruments, volumes, folder)\n"
           "\n"
           "Devices: JACK MIDI ports (when a JACK server runs), ALSA sequencer ports and\n"
           "the built-in General MIDI synthesizer. Problems are reported on standard\n"
           "error, one line each. See corvala(1).\n";
}

std::string versionText() {
    return "corvala " CORVALA_VERSION "\n";
}

} // namespace corvala::shell
