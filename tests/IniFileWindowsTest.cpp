// The settings file read two ways on Windows: by the game's own reader and by
// the system's GetPrivateProfileStringA, over a table of files that editors,
// transfer tools and players leave behind. Every string value of every key
// the game reads must come out the same; integers must follow the game's own
// rule (optional sign, decimal or the hex prefixes, 32 bits) applied to the
// system's string. Where the two must differ, the difference is listed with
// its reason and checked to be there still.
#ifdef _WIN32

#include "records/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace mirelvon {
namespace {

namespace fs = std::filesystem;

// N counts the literal's closing NUL, so N - 1 is the length: "A\0B" has N = 4 and gives three
// bytes. Building the string from the pointer alone would stop at the first NUL inside the
// literal.
template <std::size_t N> std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// The lines joined with one line end.
std::string Lines(std::initializer_list<const char*> lines, const char* eol = "\r\n") {
    std::string text;
    // The last line gets its line end too, so a file that stops without one has to be written out
    // as a literal. An empty entry becomes a blank line.
    for (const char* line : lines)
        text.append(line).append(eol);
    return text;
}

// A player's file in the game's own shape.
std::string PlayersFile(const char* eol) {
    // The line end is the only thing that varies here, so the CR LF, LF and bare CR cases in the
    // table hold the same sections, keys and values.
    return Lines({"[Head]",
                  "Name=Mirelvon File",
                  "Version=1.03",
                  "",
                  "[Basic]",
                  "LastStage=12",
                  "GameTime=90",
                  "LastName=KEI",
                  "Interval=20",
                  "",
                  "[Score0]",
                  "Score=15234",
                  "Name=KEI",
                  "StartStage=2",
                  "LastStage=12",
                  "Mode=2",
                  "",
                  "[Score1]",
                  "Score=700",
                  "Name=ANN",
                  "StartStage=1",
                  "LastStage=4",
                  "Mode=3",
                  "",
                  "[Window]",
                  "Fullscreen=1",
                  "Scale=2"},
                 eol);
}

// What is more than a label: StatedDifference looks a file up by this text, so a case named in
// Differences must be renamed in both places and must not share its name with another.
struct TTrickyFile {
    const char* What;
    std::string Bytes;
};

std::vector<TTrickyFile> TrickyFiles() {
    // Serves as a comment, a value and a key's name in the "long lines" case. At 3000 bytes it
    // still fits easily in the 65536-byte buffer the test hands to the system.
    const std::string longText(3000, 'L');
    // Care with escapes when adding cases: a hex escape takes in every hex digit after it, so
    // "\x1a" and "90" stand as two literals, while an octal one ends after three digits, so
    // "\0002" is a NUL and then the digit 2. Content with NUL bytes has to go through Bytes(), or
    // it would be cut at the first one.
    return {
        {"the game's own file", PlayersFile("\r\n")},
        {"LF line ends", PlayersFile("\n")},
        {"bare CR line ends", PlayersFile("\r")},
        {"line ends mixed",
         "[Basic]\rLastStage=12\nGameTime=90\r\n\r\r\n\n\rLastName=KEI\n\r[Score0]\r\rScore=5\n"
         "\nName=AB\r"},
        {"no line end at the end", "[Basic]\r\nLastName=KEI"},
        {"empty file", ""},
        {"blanks and tabs", Lines({"  [Basic]  ", "\t LastStage \t= \t12 \t", "GameTime=   90",
                                   "LastName = K I ", "Interval\t=\t\t", "\t[Score0]",
                                   "  Name  =  A B  ", "Score\t=\t-7\t", "\v Mode=\f3"})},
        {"blanks inside the brackets", Lines({"[Basic ]", "LastStage=12", "[ Score0]", "Name=X"})},
        {"quotes of every kind", Lines({"[Basic]",
                                        "LastStage=\"12\"",
                                        "GameTime='90'",
                                        "LastName=\" AB \"",
                                        "Interval= ' 20 ' ",
                                        "[Score0]",
                                        "Name=\"AB'",
                                        "Score=\"5",
                                        "[Score1]",
                                        "Name=\"\"\"\"",
                                        "Score='-3'",
                                        "[Score2]",
                                        "Name='",
                                        "Mode=\"\"",
                                        "[Score3]",
                                        "Name=A\"B\"",
                                        "StartStage=\"'4'\"",
                                        "[Score4]",
                                        "Name=\"\"",
                                        "Score=\"\"1\"\""})},
        {"case of names", Lines({"[bASIC]", "laststage=12", "GAMETIME=90", "lastNAME=kei",
                                 "[score0]", "SCORE=5", "nAmE=ab", "[WINDOW]", "scale=3"})},
        {"duplicate sections and keys",
         Lines({"[Basic]", "LastStage=12", "LastStage=13", "laststage=14", "[Score0]", "Name=A",
                "[basic]", "GameTime=99", "LastStage=15", "[Score0]", "Name=B", "Score=9",
                "[Score1]", "Name=C", "Name=D"})},
        {"keys before any section",
         Lines({"LastStage=5", "Name=X", "Score=1", "[Basic]", "GameTime=90"})},
        {"odd section headers",
         Lines({"[Basic] ; the settings", "LastStage=12", "[Score0", "Name=NOHEAD", "[]",
                "Name=EMPTY", "[[Score1]", "Name=TWO", "[Score2]junk", "Name=JUNK", "x[Score3]",
                "Name=LATE", "[Score4] [x", "Name=FOUR"})},
        {"brackets within headers", Lines({"[Basic]]", "LastStage=12", "[Score0] x ]", "Name=X",
                                           "[Score1]]x]", "Name=Y", "[Score2", "]", "Name=Z"})},
        {"comments", Lines({"; my notes", "[Basic]", ";LastStage=1", "#GameTime=2",
                            "LastName=AB ; note", "Interval=20 ; note", "  ; Mode=1", "[Score0]",
                            "//Score=3", "Name=;", "Score=1;2"})},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF" + Lines({"[Basic]", "LastStage=12", "LastName=KEI"})},
        {"byte-order mark and Shift-JIS",
         "\xEF\xBB\xBF" + Lines({"[Basic]", "LastName=\x82\x6c\x82\x72"})},
        {"DOS end-of-file marks", Lines({"[Basic]", "LastName=AB\x1a", "Interval=20\x1a",
                                         "GameTime=\x1a"
                                         "90"}) +
                                      "\x1a"},
        {"byte-order mark before a key", "\xEF\xBB\xBFLastStage=3\r\n[Basic]\r\nGameTime=90\r\n"},
        {"long lines", "; " + longText + "\r\n[Basic]\r\nLastName=" + longText + "\r\n" + longText +
                           "=1\r\nGameTime=" + std::string(2000, ' ') + "90" +
                           std::string(2000, '\t') + "\r\n[Score0]\r\nName=" + longText + "\r\n"},
        {"numbers in every form", Lines({"[Basic]",
                                         "LastStage=+12",
                                         "GameTime=0x5A",
                                         "Interval=$14",
                                         "[Score0]",
                                         "Score=-2147483648",
                                         "StartStage=x10",
                                         "LastStage=0X0c",
                                         "Mode=007",
                                         "[Score1]",
                                         "Score=2147483648",
                                         "StartStage=1.5",
                                         "LastStage=1e3",
                                         "Mode=-0",
                                         "[Score2]",
                                         "Score=$FFFFFFFF",
                                         "StartStage=$100000000",
                                         "LastStage=12a",
                                         "Mode= +7 ",
                                         "[Score3]",
                                         "Score=99999999999999999999",
                                         "StartStage=-$10",
                                         "LastStage=0x",
                                         "Mode=$",
                                         "[Score4]",
                                         "Score=-",
                                         "StartStage=$000000000A",
                                         "LastStage= - 5",
                                         "Mode=0x7FFFFFFF",
                                         "[Window]",
                                         "Scale=X2",
                                         "Fullscreen=0x"})},
        {"Shift-JIS names",
         Lines({"[Basic]", "LastName=\x82\x6c\x82\x72\x82\x6a", "[Score0]", "Name=\xB1\xB2\xB3",
                "[Score1]", "Name=\x83\x5c\x83\x74\x83\x67", "[Score2]", "Name=\x95\x5c\x8e\xa6",
                "[Score3]", "Name=\x83\x5b\x83\x5d", "[Score4]", "Name=\x81\x99\x81\x9a"})},
        {"Shift-JIS around the structure",
         Lines({"\x83\x5c[Basic]", "LastStage=1", "[Basic]", "\x83\x5c=1", "LastStage=12",
                "[\x95\x5c]", "Name=X", "[Score0]", "Name=\x83\x5c\x83\x5c"})},
        {"NUL bytes", Bytes("[Basic]\r\nLastName=A\0BC\r\nInterval=1\0002\r\nGameTime= \0 90\r\n"
                            "LastStage=1\0\r\n[Score0]\r\nName=AB \0 C\r\nScore=\"5\0\"\r\n"
                            "Name\0x=Q\r\nMode\0=3\r\n[Score1\0x]\r\nName=NULSECTION\r\n")},
        {"NUL bytes in a bare-CR file", Bytes("[Basic]\rLastName=\0KEI\rGameTime=90\0\r")},
        {"binary junk", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[Basic]\xff\xfe\r\n=\r\n[Basic]\r\n"
                              "LastStage=12\r\n\x01\x02=\x03\r\n")},
        {"only the ranking", Lines({"[Score0]", "Score=1", "Name=ONE", "[Score4]", "Name=FIVE"})},
    };
}

// The system's answer for a key it does not find (no file here holds it as
// a value).
constexpr const char* Absent = "<absent>";

// One key to ask both readers for. Integer adds a check of ReadInteger to the check of the string;
// the string is compared for either kind.
struct TKey {
    const char* Section;
    const char* Key;
    bool Integer;
};

// Every key the game reads.
std::vector<TKey> GameKeys() {
    // The list comes to 31 keys: 4 of [Basic], 5 for each of the five score sections, and 2 of
    // [Window]. Each file is asked for all of them, so a key that a file lacks checks that both
    // readers call it absent.
    std::vector<TKey> keys = {{"Basic", "LastStage", true},
                              {"Basic", "GameTime", true},
                              {"Basic", "LastName", false},
                              {"Basic", "Interval", true}};
    static const char* const sections[] = {"Score0", "Score1", "Score2", "Score3", "Score4"};
    for (const char* s : sections)
        for (const TKey& k :
             {TKey{s, "Score", true}, TKey{s, "Name", false}, TKey{s, "StartStage", true},
              TKey{s, "LastStage", true}, TKey{s, "Mode", true}})
            keys.push_back(k);
    keys.push_back({"Window", "Fullscreen", true});
    keys.push_back({"Window", "Scale", true});
    return keys;
}

// The game's rule for an integer, written out on its own: an optionally
// signed decimal number, or hexadecimal after "$", "x" or "0x" (either case
// of the x); anything else, or a number beyond 32 bits, is no number.
std::optional<std::int32_t> ByTheRule(const std::string& text) {
    // regex_match must cover the whole text, so "12a", "1.5" and " 12" fit neither pattern.
    // Static, so that each pattern is compiled only once.
    static const std::regex decimal("[+-]?[0-9]+");
    // No sign is allowed before the prefix and at least one digit must follow it, so "-$10" and
    // "0x" are no numbers. The second group holds the digits without the prefix.
    static const std::regex hex("(\\$|[xX]|0[xX])([0-9a-fA-F]+)");
    std::smatch m;
    if (std::regex_match(text, decimal)) {
        // strtoll sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would make a good number look out of range.
        errno = 0;
        // Base 10 is given outright: with base 0 a leading zero would mean octal, and "010" would
        // come out as 8.
        const long long v = std::strtoll(text.c_str(), nullptr, 10);
        // Two limits are at work: 2147483648 fits in a long long and fails the 32-bit comparison,
        // while 99999999999999999999 overflows strtoll itself and is caught by ERANGE.
        if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (std::regex_match(text, m, hex)) {
        std::string digits = m[2].str();
        // Leading zeros go first, so that the length measures the size of the number:
        // "$000000000A" becomes "A" and reads as 10. For zeros alone the search returns npos,
        // which min turns into the full length, leaving an empty string.
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
        // Eight hex digits are exactly 32 bits, so "$100000000" with nine is out. The check must
        // come before stoul, which throws on a number too big for unsigned long, 32 bits wide on
        // Windows.
        if (digits.size() > 8) return std::nullopt;
        // Empty digits mean the number was all zeros; stoul would throw on an empty string.
        const unsigned long v = digits.empty() ? 0 : std::stoul(digits, nullptr, 16);
        // The 32 bits are taken over as they are, sign bit included: "$FFFFFFFF" gives -1, unlike
        // the decimal branch, where 4294967295 is refused.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    return std::nullopt;
}

// Where the game and the system must read a file differently, and why.
struct TDifference {
    // File repeats a TTrickyFile's What letter for letter; an entry that matches no case is never
    // looked up.
    const char* File;
    const char* Section;
    const char* Key;
    const char* Why;
};

// An entry takes its key in that one file out of the equality and integer checks and demands
// instead that the two readings differ, so it has to be removed once they agree.
const std::vector<TDifference> Differences = {
    {"byte-order mark and Shift-JIS", "Basic", "LastName",
     "the system reads a file that begins with a UTF-8 byte-order mark as UTF-8, and Shift-JIS "
     "is no UTF-8; the game's file is in the Japanese ANSI code page whatever mark an editor put "
     "before it, so the game keeps the name's bytes"},
};

// Returns the entry for this file and key, or nullptr when both readers must agree. The pointer
// goes into Differences, which is constant and lives as long as the program.
const TDifference* StatedDifference(const char* file, const TKey& key) {
    // The fields are C strings, so one side of each comparison is made a std::string; a plain ==
    // would compare addresses.
    for (const TDifference& d : Differences)
        if (std::string(d.File) == file && std::string(d.Section) == key.Section &&
            std::string(d.Key) == key.Key)
            return &d;
    return nullptr;
}

std::string Shown(const std::optional<std::string>& v) {
    // Written without quotes, so an absent key looks different from an empty value, which shows as
    // "".
    if (!v) return "(absent)";
    std::string out = "\"";
    // Unsigned, because a plain char from 0x80 up may be negative and would print as FFFFFF82
    // instead of 82.
    for (const unsigned char c : *v) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

TEST(IniFileWindows, TheGameReadsEveryFileAsTheProfileFunctionsDo) {
    // The process id in the name keeps two runs at the same time apart; a directory left over
    // under the same id is cleared before use.
    const fs::path dir =
        fs::temp_directory_path() / ("mirelvon-profile-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<TKey> keys = GameKeys();
    int files = 0, strings = 0, integers = 0, stated = 0;
    std::vector<char> buffer(1 << 16);
    for (const TTrickyFile& f : TrickyFiles()) {
        SCOPED_TRACE(f.What);
        // A name of its own for each file: the system keeps files it has read.
        const fs::path path = dir / ("file" + std::to_string(files) + ".ini");
        // Binary mode matters: text mode would write each LF as CR LF and spoil the line-end
        // cases. The unnamed stream closes at the end of the statement, so the bytes are written
        // out before the system opens the file.
        std::ofstream(path, std::ios::binary) << f.Bytes;
        ++files;
        // The game's reader gets the same bytes straight from memory, while the system reads them
        // from the file.
        const TIniDocument game(f.Bytes);
        for (const TKey& k : keys) {
            SCOPED_TRACE(std::string(k.Section) + "." + k.Key);
            // Absent is passed as the default, which tells a missing key from one with an empty
            // value; an empty default would make them look alike. The path is a full one, since a
            // bare file name would be looked for in the Windows directory.
            const DWORD n =
                GetPrivateProfileStringA(k.Section, k.Key, Absent, buffer.data(),
                                         static_cast<DWORD>(buffer.size()), path.string().c_str());
            // The function cuts a value that is too long and reports it only by returning a length
            // close to the buffer's size, so a longer count means the comparison would be against
            // a shortened value.
            ASSERT_LT(n, buffer.size() - 2) << "a value longer than the buffer";
            std::optional<std::string> system(std::string(buffer.data(), n));
            // From here on a missing key is nullopt on both sides.
            if (*system == Absent) system.reset();
            const std::optional<std::string> ours = game.ReadValue(k.Section, k.Key);

            if (const TDifference* d = StatedDifference(f.What, k)) {
                // A stated difference is tested as well: if both readers come to agree, this fails
                // and the entry is out of date.
                EXPECT_NE(ours, system) << "listed as differing, but both read " << Shown(ours);
                std::cout << "  differs as stated: " << f.What << ", " << k.Section << "." << k.Key
                          << ": game " << Shown(ours) << ", system " << Shown(system) << ": "
                          << d->Why << "\n";
                ++stated;
                continue;
            }
            // Compared in their printed form, so a failure shows bytes outside printable ASCII as
            // hex.
            EXPECT_EQ(Shown(ours), Shown(system));
            ++strings;
            if (!k.Integer) continue;
            // No file in the table holds -777, so this result can only mean that the default was
            // used.
            constexpr std::int32_t defaultValue = -777;
            // A missing key and a text that is no number both lead to the default. With
            // GameTime=0x5A the system returns the text "0x5A", ByTheRule makes it 90, and
            // ReadInteger must return 90 too.
            const std::int32_t want =
                system ? ByTheRule(*system).value_or(defaultValue) : defaultValue;
            EXPECT_EQ(game.ReadInteger(k.Section, k.Key, defaultValue), want)
                << "the system's text " << Shown(system);
            ++integers;
        }
    }
    std::cout << "  compared " << files << " files: " << strings << " string values and "
              << integers << " integers checked; " << stated
              << " values differing for a stated reason (code page " << GetACP() << ")\n";
    // The table is built afresh here, and its size must equal the number of passes through the
    // loop.
    EXPECT_EQ(files, static_cast<int>(TrickyFiles().size()));
    std::error_code ec;
    // The overload with an error code does not throw, so a file that cannot be deleted does not
    // fail the test.
    fs::remove_all(dir, ec);
}

} // namespace
} // namespace mirelvon

#endif
