// The settings file's format, read and written the way the Windows profile
// functions do it, as pure functions over bytes: no disk in here.
//
// Reading: CR, LF and CR LF each end a line; a section's name runs to the
// last "]" on its line; section and key names match without regard to
// (ASCII) case; the first section of a name and the first
// key of a name in it win; blanks around a value are dropped, a NUL ends it,
// then one pair of enclosing double or single quotes goes. Writing edits in place: a key that is
// there gets its line rewritten, a missing key goes after the last line of its section, a missing
// section goes to the end; every other line (comments, blank lines, keys and sections the game does
// not know, even garbage) stays byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelvon {

// A value as the profile functions hand it out: blanks before and after
// dropped, cut at a NUL, then one pair of enclosing double or single quotes.
std::string_view IniValueText(std::string_view raw);

// An integer value: an optionally signed decimal number, or hexadecimal after
// "$", "x", "X", "0x" or "0X" (up to 32 bits, so "$FFFFFFFF" is -1). Empty
// text, any other text, or a number that does not fit 32 bits gives nothing.
std::optional<std::int32_t> ParseIniInteger(std::string_view text);

class TIniDocument {
  public:
    TIniDocument() = default;
    // Takes any bytes at all; CR, LF and CR LF each end a line.
    explicit TIniDocument(std::string_view bytes);
    // The lines point into the document's own storage.
    TIniDocument(const TIniDocument&) = delete;
    TIniDocument& operator=(const TIniDocument&) = delete;

    // The value of a key (see IniValueText), or nothing when the section or
    // the key is absent. A key that is present but empty gives "".
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;

    // Writes "key=value". A value is one line and ends at a NUL: it is cut
    // at the first CR, LF or NUL.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

    // Takes every line of the key out of the first section of that name.
    void RemoveKey(std::string_view section, std::string_view key);
    // Takes out the first section of that name when it holds nothing but
    // blank lines and is the only section of that name (so a later one never
    // comes to the fore), with the blank line a new section was given before
    // it when it stands at the end of the file.
    void RemoveSectionIfEmpty(std::string_view section);

    // The whole file as bytes. Unchanged lines come out exactly as they came in.
    std::string Text() const;

  private:
    enum class TKind : std::uint8_t { Other, Section, Key };
    enum class TEol : std::uint8_t { None, Lf, CrLf, Cr };
    // One line, or a run of lines the game reads nothing from (comments,
    // blank lines, garbage) kept as one: a file of 64 MiB of blank lines is
    // then a handful of these, not tens of millions. Text points into
    // source_ or into a text of added_. A run's Text holds the line ends
    // between its lines; Eol is its last line's.
    struct TLine {
        std::string_view Text;
        std::uint32_t NameAt = 0, NameSize = 0; // the section's or key's name, blanks dropped
        std::uint32_t Value = 0;                // for a key: where its raw value begins in Text
        TEol Eol = TEol::None;
        TKind Kind = TKind::Other;
        std::string_view Name() const { return Text.substr(NameAt, NameSize); }
    };
    static std::string_view EolText(TEol eol);
    static TLine MakeLine(std::string_view text, TEol eol, bool first);
    // Keeps a written line's text alive for as long as the document.
    TLine NewLine(std::string text, TEol eol);
    // The last line of a line or run holds nothing but blanks.
    static bool EndsBlank(const TLine& line);
    // Every line of a line or run holds nothing but blanks.
    static bool AllBlank(const TLine& line);
    // Splits the last line off a run, so that it can go alone.
    void SplitLastLine(std::size_t at);
    void Insert(std::size_t at, TLine line);
    void Erase(std::size_t begin, std::size_t end);
    // The first line of the first section of that name, or lines_.size().
    std::size_t FindSection(std::string_view section) const;
    // The first key line of that name in the section starting at the given
    // header line, or lines_.size().
    std::size_t FindKey(std::size_t sectionLine, std::string_view key) const;

    std::string source_;
    std::deque<std::string> added_; // a deque never moves what it holds
    std::vector<TLine> lines_;
    std::vector<std::size_t> sections_; // where the section lines are, in order
    TEol eol_ = TEol::CrLf;             // for new lines: the file's own LF or CR LF, else CR LF
};

} // namespace mirelvon
