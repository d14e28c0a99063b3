// The program's options: --version and --help print and leave without a
// window; --verify FILE checks a recorded run without a window (several
// files, folders and links make a table of them, in the --format asked
// for, its runs linked to the --page that plays them); --replay
// FILE shows it in the window (so does a FILE.mrv named alone, as a file
// manager opens it; FILE may be a run's link, as the page makes them);
// --seed N names the first run's layouts, and --seed LINK with a
// challenge's link plays that challenge first; anything else starts the
// game as before.
#pragma once

#include "session/ReplayLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon {

enum class TCommand { Play, Version, Help, Verify, Replay, Wrong };

struct TOptions {
    TCommand Command = TCommand::Play;
    bool HasSeed = false;
    std::uint64_t Seed = 0; // the first run's seed (--seed N or --seed=N)
    std::string Wrong;      // with TCommand::Wrong: what is wrong, one line
    std::string File;       // with TCommand::Verify and Replay: the replay, as given
    // With TCommand::Verify: every input, File first (files, folders, links).
    std::vector<std::string> Files;
    std::string Format;     // --format: "text", "csv", "json" or "html"; empty when not given
    std::string Page;       // --page: the page a table's runs link to; empty when not given
    bool Opened = false;    // the replay was named alone, as a file manager opens it
    bool HasChallenge = false;
    TChallenge Challenge; // --seed with a challenge's link
};

// `args` without the program's own name.
TOptions ParseOptions(const std::vector<std::string>& args);
inline TCommand ParseCommandLine(const std::vector<std::string>& args) {
    return ParseOptions(args).Command;
}

// An argument as an error line quotes it: whole when short, else its first
// few characters and "..." (a run's link can be 100,000 characters long).
std::string QuotedArgument(const std::string& text);

// An error line as a window shows it: without the program's name before it
// and without the line's end.
std::string WindowText(const std::string& line);

// "Mirelvon 1.03", one line.
std::string VersionText();

// A short usage: the options, the keys, and where the settings live
// (`settingsPlace`, in words).
// One line of usage, for a refused argument.
std::string UsageLine();
std::string HelpText(const std::string& settingsPlace);

} // namespace mirelvon
