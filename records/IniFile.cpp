// The settings file's format: the profile functions' reading rules and
// editing in place, over bytes.
#include "records/IniFile.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace mirelvon {

namespace {

// The DOS end-of-file mark (^Z) an old editor may leave is a blank too.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared like the profile functions do for our ASCII names.
// Shift-JIS lead bytes are never ASCII letters, so a double-byte name can
// never be taken for one of ours.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    // Eight hex digits are all 32 bits: "$FFFFFFFF" is -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

std::optional<std::int32_t> ParseDecimal(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -v : v);
}

} // namespace

std::string_view IniValueText(std::string_view raw) {
    std::string_view v = TrimBlanks(raw);
    // The profile functions hold a value as a C string: it ends at a NUL.
    // The blanks before that NUL stay (the line's blanks went first).
    v = v.substr(0, v.find('\0'));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '$' || text.front() == 'x' || text.front() == 'X')
        return ParseHex(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2));
    return ParseDecimal(text);
}

std::string_view TIniDocument::EolText(TEol eol) {
    switch (eol) {
    case TEol::Lf:
        return "\n";
    case TEol::CrLf:
        return "\r\n";
    case TEol::Cr:
        return "\r";
    case TEol::None:
        break;
    }
    return {};
}

TIniDocument::TLine TIniDocument::MakeLine(std::string_view text, TEol eol, bool first) {
    TLine line;
    line.Text = text;
    line.Eol = eol;
    std::string_view s = text;
    // A byte-order mark left by an editor is no part of the first line's
    // structure (the bytes themselves are kept).
    if (first && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const std::size_t lead = s.find_first_not_of(" \t\r\v\f\x1a");
    if (lead == std::string_view::npos) return line;
    s.remove_prefix(lead);
    const auto setName = [&](std::string_view name) {
        line.NameAt = static_cast<std::uint32_t>(name.data() - text.data());
        line.NameSize = static_cast<std::uint32_t>(name.size());
    };
    if (s.front() == '[') {
        // The last bracket on the line closes the name: "[Basic]]" names "Basic]".
        const std::size_t close = s.rfind(']');
        if (close != std::string_view::npos) {
            line.Kind = TKind::Section;
            const std::string_view name = TrimBlanks(s.substr(1, close - 1));
            setName(name.substr(0, name.find('\0')));
        }
        return line;
    }
    if (s.front() == ';') return line; // a comment
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view key = TrimBlanks(s.substr(0, eq));
    // A name, too, ends at a NUL for the profile functions.
    key = key.substr(0, key.find('\0'));
    if (key.empty()) return line;
    line.Kind = TKind::Key;
    setName(key);
    line.Value =
        static_cast<std::uint32_t>(static_cast<std::size_t>(s.data() - text.data()) + eq + 1);
    return line;
}

TIniDocument::TLine TIniDocument::NewLine(std::string text, TEol eol) {
    added_.push_back(std::move(text));
    return MakeLine(added_.back(), eol, false);
}

bool TIniDocument::EndsBlank(const TLine& line) {
    const std::size_t eol = line.Text.find_last_of("\r\n");
    return TrimBlanks(eol == std::string_view::npos ? line.Text : line.Text.substr(eol + 1))
        .empty();
}

bool TIniDocument::AllBlank(const TLine& line) {
    return std::all_of(line.Text.begin(), line.Text.end(),
                       [](char c) { return c == '\n' || IsBlank(c); });
}

void TIniDocument::SplitLastLine(std::size_t at) {
    TLine& run = lines_[at];
    const std::size_t eol = run.Text.find_last_of("\r\n");
    if (run.Kind != TKind::Other || eol == std::string_view::npos) return;
    TLine last = MakeLine(run.Text.substr(eol + 1), run.Eol, false);
    std::string_view rest = run.Text.substr(0, eol);
    TEol restEol = TEol::Cr;
    if (run.Text[eol] == '\n') {
        restEol = TEol::Lf;
        if (!rest.empty() && rest.back() == '\r') {
            rest.remove_suffix(1);
            restEol = TEol::CrLf;
        }
    }
    run.Text = rest;
    run.Eol = restEol;
    Insert(at + 1, last);
}

void TIniDocument::Insert(std::size_t at, TLine line) {
    for (std::size_t& s : sections_)
        if (s >= at) ++s;
    if (line.Kind == TKind::Section)
        sections_.insert(std::upper_bound(sections_.begin(), sections_.end(), at), at);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
}

void TIniDocument::Erase(std::size_t begin, std::size_t end) {
    const std::size_t n = end - begin;
    std::erase_if(sections_, [&](std::size_t s) { return s >= begin && s < end; });
    for (std::size_t& s : sections_)
        if (s >= end) s -= n;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

TIniDocument::TIniDocument(std::string_view bytes) : source_(bytes) {
    const std::string_view all = source_;
    bool sawEol = false;
    std::size_t pos = 0;
    // The run of lines the game reads nothing from that is being gathered.
    std::size_t runBegin = 0, runEnd = 0;
    TEol runEol = TEol::None;
    bool inRun = false;
    const auto endRun = [&] {
        if (!inRun) return;
        TLine run;
        run.Text = all.substr(runBegin, runEnd - runBegin);
        run.Eol = runEol;
        lines_.push_back(run);
        inRun = false;
    };
    // CR, LF and CR LF each end a line, as for the profile functions: a file
    // an old editor left with bare CRs holds the same lines as any other.
    const auto eolAt = [&](std::size_t at, std::size_t& size) {
        if (all[at] == '\n') {
            size = 1;
            return TEol::Lf;
        }
        if (at + 1 < all.size() && all[at + 1] == '\n') {
            size = 2;
            return TEol::CrLf;
        }
        size = 1;
        return TEol::Cr;
    };
    const auto noteEol = [&](TEol eol) {
        if (sawEol) return;
        // New lines follow the file's own LF or CR LF; after a bare CR they
        // are the game's own CR LF.
        eol_ = eol == TEol::Lf ? TEol::Lf : TEol::CrLf;
        sawEol = true;
    };
    std::size_t nextLf = all.find('\n');
    while (pos < all.size()) {
        const std::size_t begin = pos;
        // Empty lines, the bulk of a padded file, go straight into the run.
        if ((all[pos] == '\n' || all[pos] == '\r') && begin != 0) {
            std::size_t size = 0;
            const TEol eol = eolAt(pos, size);
            noteEol(eol);
            if (inRun && begin - runBegin > (std::size_t{1} << 30)) endRun();
            if (!inRun) {
                runBegin = begin;
                inRun = true;
            }
            runEnd = begin;
            runEol = eol;
            pos += size;
            continue;
        }
        // The next LF is kept between lines, so a file of bare CRs is not
        // searched to its end once per line; a CR is looked for only up to it.
        if (nextLf != std::string_view::npos && nextLf < pos) nextLf = all.find('\n', pos);
        const std::size_t limit = std::min(nextLf, all.size());
        const void* cr = std::memchr(all.data() + pos, '\r', limit - pos);
        const std::size_t end =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - all.data()) : nextLf;
        std::string_view text;
        TEol eol = TEol::None;
        if (end == std::string_view::npos) {
            text = all.substr(pos);
            pos = all.size();
        } else {
            text = all.substr(pos, end - pos);
            std::size_t size = 0;
            eol = eolAt(end, size);
            pos = end + size;
            noteEol(eol);
        }
        const TLine line = MakeLine(text, eol, begin == 0);
        if (line.Kind == TKind::Other) {
            // Runs stay well within what a line's 32-bit offsets can say.
            if (inRun && begin - runBegin > (std::size_t{1} << 30)) endRun();
            if (!inRun) {
                runBegin = begin;
                inRun = true;
            }
            runEnd = begin + text.size();
            runEol = eol;
            continue;
        }
        endRun();
        if (line.Kind == TKind::Section) sections_.push_back(lines_.size());
        lines_.push_back(line);
    }
    endRun();
}

std::size_t TIniDocument::FindSection(std::string_view section) const {
    for (const std::size_t i : sections_)
        if (SameName(lines_[i].Name(), section)) return i;
    return lines_.size();
}

std::size_t TIniDocument::FindKey(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].Kind == TKind::Section) break;
        if (lines_[i].Kind == TKind::Key && SameName(lines_[i].Name(), key)) return i;
    }
    return lines_.size();
}

std::optional<std::string> TIniDocument::ReadValue(std::string_view section,
                                                   std::string_view key) const {
    const std::size_t s = FindSection(section);
    if (s == lines_.size()) return std::nullopt;
    const std::size_t k = FindKey(s, key);
    if (k == lines_.size()) return std::nullopt;
    const TLine& line = lines_[k];
    return std::string(IniValueText(line.Text.substr(line.Value)));
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     const std::string& defaultValue) const {
    return ReadValue(section, key).value_or(defaultValue);
}

std::int32_t TIniDocument::ReadInteger(std::string_view section, std::string_view key,
                                       std::int32_t defaultValue) const {
    const std::optional<std::string> v = ReadValue(section, key);
    if (!v) return defaultValue;
    return ParseIniInteger(*v).value_or(defaultValue);
}

void TIniDocument::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
    // A value is one line, and a C string to the profile functions.
    value = value.substr(0, value.find_first_of(std::string_view("\r\n\0", 3)));
    std::string text = std::string(key) + "=" + std::string(value);

    const std::size_t s = FindSection(section);
    if (s == lines_.size()) {
        // A new section goes to the end, after a blank line when the file
        // already holds something.
        if (!lines_.empty()) {
            if (lines_.back().Eol == TEol::None) lines_.back().Eol = eol_;
            if (!EndsBlank(lines_.back())) lines_.push_back(MakeLine("", eol_, false));
        }
        std::string header = "[";
        header.append(section).append("]");
        Insert(lines_.size(), NewLine(std::move(header), eol_));
        lines_.push_back(NewLine(std::move(text), eol_));
        return;
    }
    const std::size_t k = FindKey(s, key);
    if (k != lines_.size()) {
        lines_[k] = NewLine(std::move(text), lines_[k].Eol);
        return;
    }
    // A missing key goes after the last key of its section (or right after
    // the header), so comments and blank lines before the next section stay
    // with that section.
    std::size_t after = s;
    for (std::size_t i = s + 1; i < lines_.size() && lines_[i].Kind != TKind::Section; ++i)
        if (lines_[i].Kind == TKind::Key) after = i;
    if (lines_[after].Eol == TEol::None) lines_[after].Eol = eol_;
    Insert(after + 1, NewLine(std::move(text), eol_));
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key,
                                std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniDocument::RemoveKey(std::string_view section, std::string_view key) {
    const std::size_t s = FindSection(section);
    if (s == lines_.size()) return;
    for (std::size_t k = FindKey(s, key); k != lines_.size(); k = FindKey(s, key))
        Erase(k, k + 1);
}

void TIniDocument::RemoveSectionIfEmpty(std::string_view section) {
    const std::size_t s = FindSection(section);
    if (s == lines_.size()) return;
    std::size_t end = s + 1;
    for (; end < lines_.size() && lines_[end].Kind != TKind::Section; ++end)
        if (!AllBlank(lines_[end])) return;
    for (const std::size_t i : sections_)
        if (i > s && SameName(lines_[i].Name(), section)) return;
    std::size_t begin = s;
    if (end == lines_.size() && begin > 0 && EndsBlank(lines_[begin - 1])) {
        // Only the blank line right before the header goes, not a whole run.
        SplitLastLine(begin - 1);
        if (lines_[begin].Kind != TKind::Section) {
            ++begin;
            ++end;
        }
        --begin;
    }
    Erase(begin, end);
}

std::string TIniDocument::Text() const {
    std::size_t size = 0;
    for (const TLine& l : lines_)
        size += l.Text.size() + EolText(l.Eol).size() + 1;
    std::string out;
    out.reserve(size);
    bool afterCr = false;
    const auto put = [&](std::string_view piece) {
        if (piece.empty()) return;
        // A kept CR before an LF that an edit brought next to it would make
        // one line end of two: the CR's line ends in CR LF instead.
        if (afterCr && piece.front() == '\n') out += '\n';
        out += piece;
        afterCr = piece.back() == '\r';
    };
    for (const TLine& l : lines_) {
        put(l.Text);
        put(EolText(l.Eol));
    }
    return out;
}

} // namespace mirelvon
