/*
 * Reads the program's arguments into a CommandLine: a help, version or wrong-usage request, and
 * the setup file to open. Qt's own options are stepped over, together with any value they take, so
 * neither is taken for the file. "--" ends option handling. The text functions give the full
 * usage, a two-line error and the version line.
 */
#include "app/shell/command_line.h"

#include <initializer_list>

namespace corvala::shell {

namespace {
// Qt's own options (QGuiApplication, QApplication and the X11 platform), with
// one dash or two.
bool isQtOption(const std::string& a, std::initializer_list<const char*> options) {
    for (const char* o : options)
        if (a == o || a == std::string("-") + o) return true;
    return false;
}
// Those that take a value, so that value is not a file name.
bool qtOptionTakesValue(const std::string& a) {
    return isQtOption(a, {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                          "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-style",
                          "-stylesheet", "-session", "-display", "-geometry", "-title", "-name"});
}
bool qtFlag(const std::string& a) {
    return isQtOption(
               a, {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount", "-testability"}) ||
           a.starts_with("-qmljsdebugger=") || a.starts_with("-style=") ||
           a.starts_with("-stylesheet=");
}
} // namespace

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    // Index 0 is the program's name.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (a == "--help" || a == "-h")) {
            line.request = CommandLine::Request::Help;
            // Help returns at once, but Version does not, so "--version --help" gives Help and
            // "--version -x" gives Wrong.
            return line;
        } else if (!optionsEnded && a == "--version") {
            line.request = CommandLine::Request::Version;
        } else if (!optionsEnded && a.starts_with('-') && a != "-") {
            if (qtOptionTakesValue(a)) {
                // The value is skipped by advancing i; "-style" as the last argument gives "option
                // -style needs a value".
                if (++i == args.size()) {
                    line.request = CommandLine::Request::Wrong;
                    line.problem = "option " + a + " needs a value";
                    return line;
                }
            } else if (!qtFlag(a)) {
                line.request = CommandLine::Request::Wrong;
                line.problem = "unknown option " + a;
                return line;
            }
        } else if (!a.empty()) {
            // The last plain argument wins: "a b" opens b. After "--", even "-x" is taken as a
            // file.
            line.setupFile = a;
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: corvala [-h | --help | --version] [Qt options] [SETUP-FILE]\n"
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

std::string wrongUsageText(const CommandLine& line) {
    const std::string usage = usageText();
    // Only the usage's first line follows the problem: everything up to and including the first
    // newline.
    return "corvala: " + line.problem + "\n" + usage.substr(0, usage.find('\n') + 1);
}

std::string versionText() {
    return "corvala " CORVALA_VERSION "\n";
}

} // namespace corvala::shell
