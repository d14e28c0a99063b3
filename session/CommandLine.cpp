// The program's options and the texts they print.
#include "session/CommandLine.h"

#include "core/Version.h"

namespace mirelvon {

TCommand ParseCommandLine(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--version" || a == "-v") return TCommand::Version;
        if (a == "--help" || a == "-h") return TCommand::Help;
    }
    return TCommand::Play;
}

std::string VersionText() {
    return std::string("Mirelvon ") + GameVersion + "\n";
}

std::string HelpText(const std::string& settingsPlace) {
    return "Usage: mirelvon [--help | --version]\n"
           "\n"
           "Steer a dot that never stops through the stage to the green goal on\n"
           "the right edge without touching a red wall.\n"
           "\n"
           "  --help, -h      show this help and leave\n"
           "  --version, -v   show the version and leave\n"
           "\n"
           "Keys:\n"
           "  Up, Down        the mode (title); push the dot (stage)\n"
           "  Left, Right     the first stage (title); push the dot (stage)\n"
           "  Return          start; the next stage, a retry or the end of the run\n"
           "  Esc             leave the game (title); give up (after a failure)\n"
           "  F11, Alt+Return fullscreen on or off\n"
           "  +, -            a larger or smaller window (whole factors)\n"
           "A game controller works too: the D-pad or the left stick are the\n"
           "arrows, A and Start are Return, B and Back are Esc.\n"
           "\n"
           "Settings and the ranking: " +
           settingsPlace + "\n";
}

} // namespace mirelvon
