// The program's options and the texts they print.
#include "session/CommandLine.h"

#include "core/Version.h"

#include <charconv>
#include <initializer_list>
#include <system_error>

namespace mirelvon {

namespace {
// A seed: a decimal number of 64 bits, nothing before or after it.
bool ReadSeed(const std::string& text, std::uint64_t& seed) {
    // from_chars takes no leading space or sign, and it must stop exactly at the end: "12x" stops
    // at the x and is refused, though seed already holds 12. 18446744073709551616 is one too large
    // and comes back as an error.
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, seed);
    return !text.empty() && error == std::errc() && at == end;
}

// A replay file named alone, as a file manager or a drop on the program
// hands it over: only a name ending in ".mrv", so that any other stray
// argument still starts the game as before (an unknown option does not).
bool IsReplayName(const std::string& text) {
    // More than four characters, so ".mrv" with no name before it is no replay, and the
    // subtraction below cannot wrap.
    if (text.size() <= 4 || text[0] == '-') return false;
    // Only the copied ending is lowered: "RUN.MRV" is taken too, and the caller's text keeps its
    // case.
    std::string end = text.substr(text.size() - 4);
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return end == ".mrv";
}

// --format and --page, joined to their value or before it: true when `a`
// is one of them (its value taken, `i` moved past it), with `wrong` set
// when the value is missing or no format.
bool TableOption(const std::vector<std::string>& args, std::size_t& i, TOptions& options,
                 std::string& wrong) {
    const std::string& a = args[i];
    for (const char* name : {"--format", "--page"}) {
        const std::string option = name;
        // Matches only at the start and with the "=" right behind the name, so "--formatx" is not
        // taken for --format.
        if (a != option && a.rfind(option + "=", 0) != 0) continue;
        // Stays empty when the option is the last argument, which sets `wrong` in either branch
        // below.
        std::string value;
        // A separate value is the next argument whatever it looks like: in "--format --page" the
        // format is "--page", and `wrong` is set.
        if (a != option)
            value = a.substr(option.size() + 1);
        else if (i + 1 < args.size())
            value = args[++i];
        if (option == "--page") {
            if (value.empty()) wrong = "mirelvon: --page takes the address of the game's page\n";
            options.Page = value;
        } else {
            // Compared letter for letter, so "CSV" is refused.
            if (value != "text" && value != "csv" && value != "json" && value != "html")
                wrong = "mirelvon: --format takes text, csv, json or html, not " +
                        QuotedArgument(value) + "\n";
            options.Format = value;
        }
        return true;
    }
    return false;
}

// After --verify: every other argument is one more input, but for --format
// and --page.
void VerifyInputs(const std::vector<std::string>& args, std::size_t i, TOptions& options) {
    // The caller passes the index after the first input, which is already in Files. The loop runs
    // to the end even after a mistake, and the first message stays, since each place that sets one
    // checks for TCommand::Wrong before.
    for (; i < args.size(); ++i) {
        std::string wrong;
        if (TableOption(args, i, options, wrong)) {
            if (!wrong.empty() && options.Command != TCommand::Wrong) {
                options.Command = TCommand::Wrong;
                options.Wrong = wrong;
            }
            continue;
        }
        const std::string& a = args[i];
        // A lone "-" is an input like any other name. Options that work elsewhere are refused
        // here: "--verify a.mrv --help" ends as Wrong.
        if (a.size() > 1 && a[0] == '-' && options.Command != TCommand::Wrong) {
            options.Command = TCommand::Wrong;
            options.Wrong =
                "mirelvon: " + QuotedArgument(a) + " is no option of --verify\n" + UsageLine();
            continue;
        }
        options.Files.push_back(a);
    }
}
} // namespace

// Reads the arguments from left to right. --version, --help, --verify, --replay and a bare replay
// name settle the command and return at once; a bad --seed or an unknown option only records
// TCommand::Wrong and goes on, so in "--bogus --help" the help still wins.
TOptions ParseOptions(const std::vector<std::string>& args) {
    TOptions options;
    // Holds a mistake in a --format or --page that comes before --verify, since it is not yet
    // known whether a --verify follows.
    std::string tableWrong;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // TableOption has moved i onto the value when that was a separate argument, so the loop's
        // own step goes past it.
        if (TableOption(args, i, options, tableWrong)) continue;
        if (a == "--version" || a == "-v" || a == "--help" || a == "-h") {
            options.Command = a == "--version" || a == "-v" ? TCommand::Version : TCommand::Help;
            return options;
        }
        for (const char* name : {"--verify", "--replay"}) {
            const std::string option = name;
            if (a != option && a.rfind(option + "=", 0) != 0) continue;
            // Both spellings are taken: "--replay=a.mrv" is cut after the "=", "--replay a.mrv"
            // uses up the next argument.
            if (a != option)
                options.File = a.substr(option.size() + 1);
            else if (i + 1 < args.size())
                options.File = args[++i];
            // Empty for "--replay=" as well as for an option with nothing behind it.
            if (options.File.empty()) {
                options.Command = TCommand::Wrong;
                options.Wrong = "mirelvon: " + option + " takes a replay file\n";
            } else {
                options.Command = option == "--verify" ? TCommand::Verify : TCommand::Replay;
            }
            // Only a --verify that has its file reads the rest of the arguments; --replay leaves
            // whatever follows unread.
            if (options.Command == TCommand::Verify) {
                options.Files.push_back(options.File);
                // A mistake made before --verify is entered first, so VerifyInputs keeps it over
                // any later one.
                if (!tableWrong.empty()) {
                    options.Command = TCommand::Wrong;
                    options.Wrong = tableWrong;
                }
                VerifyInputs(args, i + 1, options);
            }
            return options;
        }
        // Stands after the named options, which use up their own values, so the file in "--replay
        // a.mrv" does not arrive here and Opened stays false for it.
        if (IsReplayName(a)) {
            options.Command = TCommand::Replay;
            options.File = a;
            options.Opened = true;
            return options;
        }
        const bool joined = a.rfind("--seed=", 0) == 0;
        if (a != "--seed" && !joined) {
            // A typo of an option must not start the game as if nothing was asked.
            if (!a.empty() && a[0] == '-') {
                options.Command = TCommand::Wrong;
                options.Wrong =
                    "mirelvon: " + QuotedArgument(a) + " is no option of the game\n" + UsageLine();
            }
            // Any other argument, such as a stray word or an empty one, is passed over.
            continue;
        }
        std::string value;
        // 7 is the length of "--seed=". With nothing after --seed the value stays empty, which
        // ReadSeed refuses.
        if (joined)
            value = a.substr(7);
        else if (i + 1 < args.size())
            value = args[++i];
        // Links are sorted out first, because ReadSeed would refuse one as no number.
        if (LinkKind(value) == TLinkKind::Challenge) {
            const TChallengeReading challenge = ReadChallengeLink(value);
            if (!challenge.Ok) {
                options.Command = TCommand::Wrong;
                options.Wrong =
                    "mirelvon: --seed: the challenge cannot be played: " + challenge.Error + "\n";
                continue;
            }
            // HasSeed is left alone, so "--seed 5" together with a challenge's link ends with both
            // flags set.
            options.HasChallenge = true;
            options.Challenge = challenge.Challenge;
            continue;
        }
        if (!ReadSeed(value, options.Seed)) {
            options.Command = TCommand::Wrong;
            options.Wrong = "mirelvon: --seed takes a whole number from 0 to "
                            "18446744073709551615, not " +
                            QuotedArgument(value) + "\n";
            continue;
        }
        options.HasSeed = true;
    }
    // --verify returns above, so a format or page still set here has no table to go with.
    // "--format xml" gets its own message about xml, "--format csv" the general one, and an
    // earlier mistake keeps its message.
    if (options.Command != TCommand::Wrong && (!options.Format.empty() || !options.Page.empty())) {
        options.Command = TCommand::Wrong;
        options.Wrong =
            tableWrong.empty() ? "mirelvon: --format and --page go with --verify\n" : tableWrong;
    }
    return options;
}

std::string QuotedArgument(const std::string& text) {
    // Counted in bytes. A longer text keeps at most 57 of them, which with the "..." makes 60
    // again.
    constexpr std::size_t Most = 60;
    if (text.size() <= Most) return "\"" + text + "\"";
    // Cut before a character, never inside one of UTF-8's several bytes.
    std::size_t cut = Most - 3;
    // A byte of the form 10xxxxxx continues a character. With a two-byte character at 56 and 57,
    // cut goes from 57 back to 56 and the whole character is left out.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // The count is that of the whole text, not of the part shown.
    return "\"" + text.substr(0, cut) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string WindowText(const std::string& line) {
    // 10 is the length of "mirelvon: ".
    std::string text = line.rfind("mirelvon: ", 0) == 0 ? line.substr(10) : line;
    // Only line ends at the very end go; the one between a message and the UsageLine after it
    // stays.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string VersionText() {
    return std::string("Mirelvon ") + GameVersion + "\n";
}

std::string UsageLine() {
    // Brings its own line end, as it is appended straight to an error text.
    return "Usage: mirelvon [--seed N|LINK | --verify FILE|FOLDER|LINK... [--format F] "
           "[--page URL] | --replay FILE|LINK | FILE.mrv | --help | --version]\n";
}

std::string HelpText(const std::string& settingsPlace) {
    // Neighbouring literals are joined by the compiler, so only settingsPlace is added at run
    // time, and the literal after it has to begin with a line end. The options and keys are
    // written out by hand: a change in ParseOptions or KeyTable.cpp does not show up here on its
    // own.
    return "Usage: mirelvon [--seed N | --seed LINK | --verify FILE | --verify LINK |\n"
           "                --verify FILE|FOLDER|LINK... [--format F] [--page URL] |\n"
           "                --replay FILE | --replay LINK | FILE.mrv | --help |\n"
           "                --version]\n"
           "\n"
           "Steer a dot that never stops through the stage to the lime goal on\n"
           "the right edge without touching a red wall.\n"
           "\n"
           "  --seed N        the first run's layouts from seed N (0 to 2^64 - 1);\n"
           "                  each later run's follow from it\n"
           "  --seed LINK     play a challenge's link (...#challenge=...) first: its\n"
           "                  layouts and settings for that run only; the run is not\n"
           "                  ranked and no setting is written\n"
           "  --verify FILE   play the recorded run in FILE again without a window\n"
           "                  and say whether its result holds (status 0 it does,\n"
           "                  1 it does not, 2 the file cannot be played)\n"
           "  --verify FILE|FOLDER|LINK...\n"
           "                  several runs, or a folder's .mrv files, make a table:\n"
           "                  a row each, places among runs of the same settings,\n"
           "                  and the status of the worst row\n"
           "  --format F      the table as text, csv, json or html\n"
           "  --page URL      the page a table's runs link to (default index.html)\n"
           "  --replay FILE   show the recorded run in FILE in the window; Esc\n"
           "                  stops, any other key held goes faster; watching\n"
           "                  writes nothing\n"
           "  FILE.mrv        a replay file named alone is shown as with --replay\n"
           "                  (a double-click on it does that)\n"
           "  --verify LINK, --replay LINK\n"
           "                  the same for a run's link from the page (...#run=...);\n"
           "                  only the part from # on counts\n"
           "  --help, -h      show this help and leave\n"
           "  --version, -v   show the version and leave\n"
           "\n"
           "Keys:\n"
           "  Up, Down        the mode (title); push the dot (stage)\n"
           "  Left, Right     the first stage (title); push the dot (stage)\n"
           "  Return          start; the next stage, a retry or the end of the run\n"
           "  Esc             leave the game (title); give up (after a failure)\n"
           "  1 to 5          watch the run of that ranking entry (title; the\n"
           "                  number row), when it is kept; Esc back to the title\n"
           "  P, Pause        pause a stage, and go on (the game's keys are dropped\n"
           "                  while it is paused)\n"
           "  F1              the keys of the screen; F1 or Esc closes the card\n"
           "  F11, Alt+Return fullscreen on or off\n"
           "  +, -            a larger or smaller window (whole factors)\n"
           "A game controller works too: the D-pad or the left stick are the\n"
           "arrows, A and Start are Return, B and Back are Esc, X pauses.\n"
           "\n"
           "In [Window] of the settings file: PauseOnFocusLoss=1 pauses a stage\n"
           "when another window takes the focus; Palette=1 shows walls, goal and\n"
           "dot in colours told apart with red-green colour blindness.\n"
           "\n"
           "Settings and the ranking: " +
           settingsPlace +
           "\n"
           "Kept runs (the ranking's and the last 20): the replays folder beside it\n";
}

} // namespace mirelvon
