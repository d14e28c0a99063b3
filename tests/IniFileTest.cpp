// The settings file's format: the reading rules of the profile functions,
// integers, and editing in place that keeps every line the game does not own.
#include "records/IniFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace mirelvon {
namespace {

// A byte string from a literal, NUL bytes included.
template <std::size_t N> std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct TReadCase {
    const char* What;
    std::string File;
    const char* Section;
    const char* Key;
    std::optional<std::string> Expected;
};

TEST(IniFile, ReadsValuesByTheProfileRules) {
    const TReadCase cases[] = {
        {"plain", "[Basic]\r\nLastStage=12\r\n", "Basic", "LastStage", "12"},
        {"names ignore case", "[bASIC]\nlaststage=12\n", "Basic", "LastStage", "12"},
        {"blanks around names and value", "  [ Basic ]  \n \t LastStage \t=  12 \t\r\n", "Basic",
         "LastStage", "12"},
        {"no line end at the end", "[Basic]\nLastStage=12", "Basic", "LastStage", "12"},
        {"double quotes dropped", "[S]\nName=\" AB \"\n", "S", "Name", " AB "},
        {"single quotes dropped", "[S]\nName='AB'\n", "S", "Name", "AB"},
        {"only one pair of quotes", "[S]\nName=\"\"AB\"\"\n", "S", "Name", "\"AB\""},
        {"quotes that do not match stay", "[S]\nName=\"AB'\n", "S", "Name", "\"AB'"},
        {"a lone quote stays", "[S]\nName=\"\n", "S", "Name", "\""},
        {"quotes must enclose the value", "[S]\nName=A\"B\"\n", "S", "Name", "A\"B\""},
        {"present but empty", "[S]\nName=\n", "S", "Name", ""},
        {"empty quotes", "[S]\nName=''\n", "S", "Name", ""},
        {"equals sign inside the value", "[S]\nName=a=b\n", "S", "Name", "a=b"},
        {"Shift-JIS bytes kept", "[S]\nName=\x82\x6c\x82\x72\xB1\n", "S", "Name",
         "\x82\x6c\x82\x72\xB1"},
        {"key absent", "[S]\nOther=1\n", "S", "Name", std::nullopt},
        {"section absent", "[T]\nName=1\n", "S", "Name", std::nullopt},
        {"key of the next section", "[S]\n[T]\nName=1\n", "S", "Name", std::nullopt},
        {"key before any section", "Name=1\n[S]\n", "S", "Name", std::nullopt},
        {"a comment is no key", "[S]\n;Name=1\n", "S", "Name", std::nullopt},
        {"a header without bracket is no section", "[S\nName=1\n", "S", "Name", std::nullopt},
        {"the last bracket closes the header", "[S]]\nName=1\n[S] x ]\nName=2\n[S] ; c\nName=3\n",
         "S", "Name", "3"},
        {"a DOS end-of-file mark is a blank",
         "[S]\nName=\x1a"
         "AB\x1a\n",
         "S", "Name", "AB"},
        {"first key wins", "[S]\nName=1\nname=2\n", "S", "Name", "1"},
        {"first section wins", "[S]\nA=1\n[T]\n[s]\nName=2\n", "S", "Name", std::nullopt},
        {"byte-order mark before the first header", "\xEF\xBB\xBF[S]\nName=1\n", "S", "Name", "1"},
        {"binary junk around", Bytes("\0\xFF[\x01\n[S]\n\xFE=\0\nName=7\n"), "S", "Name", "7"},
        // CR, LF and CR LF each end a line.
        {"bare CR line ends", "[S]\rA=1\rName=7\r", "S", "Name", "7"},
        {"a bare CR ends the section's header", "[S]\rName=7", "S", "Name", "7"},
        {"all three line ends mixed", "[T]\r\nName=1\r[S]\nA=\r\rName=7\r\n", "S", "Name", "7"},
        {"a CR ends the value", "[S]\nName=AB\rC\n", "S", "Name", "AB"},
        {"a CR ends a line a key would continue", "[S]\nNa\rme=7\n", "S", "Name", std::nullopt},
        // The profile functions hold names and values as C strings.
        {"a NUL ends the value", Bytes("[S]\nName=A\0BC\n"), "S", "Name", "A"},
        {"a NUL at the start gives an empty value", Bytes("[S]\nName= \0BC\n"), "S", "Name", ""},
        {"blanks before the NUL stay", Bytes("[S]\nName=AB \0 C \n"), "S", "Name", "AB "},
        {"quotes are matched before the NUL", Bytes("[S]\nName=\"AB\0\"\n"), "S", "Name", "\"AB"},
        {"a NUL ends a key's name", Bytes("[S]\nName\0junk=7\n"), "S", "Name", "7"},
        {"a NUL ends a section's name", Bytes("[S\0junk]\nName=7\n"), "S", "Name", "7"},
        {"the line goes on after the NUL", Bytes("[S]\nA=\0\rName=7\n"), "S", "Name", "7"},
    };
    for (const TReadCase& c : cases) {
        const TIniDocument ini(c.File);
        EXPECT_EQ(ini.ReadValue(c.Section, c.Key), c.Expected) << c.What;
    }
}

TEST(IniFile, ParsesIntegersInDecimalAndHex) {
    const struct {
        const char* Text;
        std::optional<std::int32_t> Expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-5", -5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$1F", 31},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0X7fffffff", 2147483647},
        {"$FFFFFFFF", -1},
        {"$000000000A", 10},
        // Not a number, or not in 32 bits: nothing.
        {"", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {" 12", std::nullopt},
        {"-$10", std::nullopt},
        {"0x-1", std::nullopt},
        {"$G", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniInteger(c.Text), c.Expected) << '"' << c.Text << '"';

    // Through a file the value is trimmed and unquoted first.
    const TIniDocument ini(Bytes("[S]\nA= 0x1A \nB=\"$10\"\nC=ten\nD=\nF=1\0002\n"));
    EXPECT_EQ(ini.ReadInteger("S", "A", -1), 26);
    EXPECT_EQ(ini.ReadInteger("S", "F", -1), 1); // the NUL ends the number
    EXPECT_EQ(ini.ReadInteger("S", "B", -1), 16);
    EXPECT_EQ(ini.ReadInteger("S", "C", -1), -1);
    EXPECT_EQ(ini.ReadInteger("S", "D", -1), -1);
    EXPECT_EQ(ini.ReadInteger("S", "E", -1), -1);
}

TEST(IniFile, UnchangedFileComesOutByteForByte) {
    const std::string files[] = {
        "",
        "\n",
        "[S]\r\nA=1\r\n",
        "[S]\nA=1",
        "; comment\n\n[S]\r\n  a = 1 \n\r\r\n\r\nlone\rcr\n",
        "[S]\rA=1\r\r; c\r\n\n\r",
        "\xEF\xBB\xBF[S]\nA=1\n",
        Bytes("\0\x01\xFF\xFE\n\n\r\n[\0]=\0"),
    };
    for (const std::string& f : files)
        EXPECT_EQ(TIniDocument(f).Text(), f);
}

TEST(IniFile, NewFileHasSectionsAndKeysInTheOrderWritten) {
    TIniDocument ini;
    ini.WriteString("Head", "Name", "Mirelvon File");
    ini.WriteInteger("Basic", "LastStage", 30);
    ini.WriteString("Head", "Version", "1.03");
    ini.WriteString("Basic", "LastName", "");
    EXPECT_EQ(ini.Text(), "[Head]\r\nName=Mirelvon File\r\nVersion=1.03\r\n"
                          "\r\n"
                          "[Basic]\r\nLastStage=30\r\nLastName=\r\n");
}

TEST(IniFile, EditingInPlaceKeepsEverythingElse) {
    // LF line ends, comments, odd spacing and case, an unknown section and
    // key, a duplicate key, and no line end at the very end.
    const std::string before = "; my notes\n"
                               "\n"
                               "[basic]\n"
                               "  laststage = 7 \n"
                               "Color=red\n"
                               "LastStage=99\n"
                               "; about the ranking\n"
                               "\n"
                               "[Mine]\n"
                               "x=1";
    TIniDocument ini(before);
    ini.WriteInteger("Basic", "LastStage", 30); // rewritten where it stands
    ini.WriteInteger("Basic", "GameTime", 60);  // after the section's last key
    ini.WriteString("Score0", "Name", "ABC");   // a new section at the end
    ini.WriteInteger("Mine", "Added", 5);       // into a section without a line end
    EXPECT_EQ(ini.Text(), "; my notes\n"
                          "\n"
                          "[basic]\n"
                          "LastStage=30\n"
                          "Color=red\n"
                          "LastStage=99\n"
                          "GameTime=60\n"
                          "; about the ranking\n"
                          "\n"
                          "[Mine]\n"
                          "x=1\n"
                          "Added=5\n"
                          "\n"
                          "[Score0]\n"
                          "Name=ABC\n");
    EXPECT_EQ(ini.ReadInteger("BASIC", "laststage", 0), 30);
    EXPECT_EQ(ini.ReadString("Score0", "Name", ""), "ABC");
}

// Comments, blank lines and garbage are kept as runs of lines: taking a
// section out removes one blank line before it, never the run around it,
// and a new section after a run ending blank adds no second blank line.
TEST(IniFile, RunsOfForeignLinesStayWholeAroundEdits) {
    struct TCase {
        const char* What;
        std::string Before, After;
    };
    const TCase cases[] = {
        {"a run ending blank before the section", "; a\r\n\r\n\r\n[Window]\r\nScale=2\r\n",
         "; a\r\n\r\n"},
        {"a single blank line", "[B]\nx=1\n\n[Window]\nScale=2\n", "[B]\nx=1\n"},
        {"no blank line before it", "; a\n; b\n[Window]\nScale=2\n", "; a\n; b\n"},
        {"blank lines inside it", "; a\n\n[Window]\n\n  \nScale=2\n\n", "; a\n"},
        {"a foreign line inside it stays", "; a\n\n[Window]\n; mine\nScale=2\n",
         "; a\n\n[Window]\n; mine\n"},
        {"a later section of the name", "\n[Window]\nScale=2\n\n[window]\n",
         "\n[Window]\n\n[window]\n"},
        {"bare CR line ends", "[B]\rx=1\r\r[Window]\rScale=2\r", "[B]\rx=1\r"},
        {"a blank line after a bare CR in a run", "; a\r\r[Window]\rScale=2\r", "; a\r"},
        // Once the key is gone, the header's CR meets the LF of the blank
        // line that followed the key: both lines stay.
        {"a bare CR brought before a blank line", "; a\r\n\r[Window]\rScale=2\r\n\n; b\n",
         "; a\r\n\r[Window]\r\n\n; b\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TIniDocument ini(c.Before);
        EXPECT_EQ(ini.Text(), c.Before);
        ini.RemoveKey("Window", "Scale");
        ini.RemoveSectionIfEmpty("Window");
        EXPECT_EQ(ini.Text(), c.After);
        // The document goes on working after the cut.
        ini.WriteInteger("Head", "V", 1);
        EXPECT_EQ(ini.ReadInteger("head", "v", 0), 1);
    }
    TIniDocument blankEnd("; a\n\n\n");
    blankEnd.WriteInteger("S", "K", 1);
    EXPECT_EQ(blankEnd.Text(), "; a\n\n\n[S]\nK=1\n");
    TIniDocument noEnd("; a\n; b");
    noEnd.WriteInteger("S", "K", 1);
    EXPECT_EQ(noEnd.Text(), "; a\n; b\n\n[S]\nK=1\n");
}

TEST(IniFile, AValueIsOneLineAndEndsAtANul) {
    TIniDocument ini;
    ini.WriteString("S", "Name", "AB\nC=1\n[T]");
    ini.WriteString("S", "Other", "x\ry=2");
    ini.WriteString("S", "Third", Bytes("p\0q"));
    EXPECT_EQ(ini.Text(), "[S]\r\nName=AB\r\nOther=x\r\nThird=p\r\n");
    EXPECT_EQ(ini.ReadValue("S", "C"), std::nullopt);
    EXPECT_EQ(ini.ReadValue("S", "y"), std::nullopt);
    EXPECT_EQ(ini.ReadValue("S", "Other"), "x");
}

// A file an old editor left with bare CRs is edited in place like any
// other: its lines keep their CRs, the game's new lines end in CR LF, and
// nothing is appended as a second copy of what is there.
TEST(IniFile, BareCrFileIsEditedInPlace) {
    const std::string before = "[Basic]\rLastStage=12\r; mine\r[Mine]\rx=1\r";
    TIniDocument ini(before);
    EXPECT_EQ(ini.Text(), before);
    EXPECT_EQ(ini.ReadInteger("Basic", "LastStage", 0), 12);
    ini.WriteInteger("Basic", "LastStage", 30);
    ini.WriteInteger("Basic", "GameTime", 60);
    ini.WriteString("Score0", "Name", "ABC");
    EXPECT_EQ(ini.Text(), "[Basic]\rLastStage=30\rGameTime=60\r\n; mine\r[Mine]\rx=1\r"
                          "\r\n[Score0]\r\nName=ABC\r\n");
    const TIniDocument again(ini.Text());
    EXPECT_EQ(again.ReadInteger("Basic", "LastStage", 0), 30);
    EXPECT_EQ(again.ReadInteger("Basic", "GameTime", 0), 60);
    EXPECT_EQ(again.ReadValue("Mine", "x"), "1");
    EXPECT_EQ(again.ReadValue("Score0", "Name"), "ABC");
}

} // namespace
} // namespace mirelvon
