#include "app/shell/command_line.h"

namespace corvala::shell {

CommandLine readCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        if (a == "--help" || a == "-h") return {CommandLine::Request::Help};
        if (a == "--version") line.request = CommandLine::Request::Version;
    }
    return line;
}

std::string usageText() {
    return "Usage: corvala [Qt options]\n"
           "Play a MIDI guitar in alternate tunings: each string's notes are shifted by\n"
           "its own offset plus a capo and sent to the chosen MIDI output.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Devices: JACK MIDI ports (when a JACK server runs), ALSA sequencer ports and\n"
           "the built-in General MIDI synthesizer. Problems are reported on standard\n"
           "error, one line each. See corvala(1).\n";
}

std::string versionText() {
    return "corvala " CORVALA_VERSION "\n";
}

} // namespace corvala::shell
