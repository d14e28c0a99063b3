// The settings file's format: the profile functions' reading rules and
// editing in place, over bytes.
#include "records/IniFile.h"

#include <algorithm>
#include <string>

namespace mirelvon {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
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

TIniDocument::TLine TIniDocument::MakeLine(std::string_view text, std::string_view eol,
                                           bool first) {
    TLine line;
    line.Text = text;
    line.Eol = eol;
    std::string_view s = text;
    // A byte-order mark left by an editor is no part of the first line's
    // structure (the bytes themselves are kept).
    if (first && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    const std::size_t lead = s.find_first_not_of(" \t\r\v\f");
    if (lead == std::string_view::npos) return line;
    s.remove_prefix(lead);
    if (s.front() == '[') {
        const std::size_t close = s.find(']');
        if (close != std::string_view::npos) {
            line.Kind = TKind::Section;
            line.Name = TrimBlanks(s.substr(1, close - 1));
        }
        return line;
    }
    if (s.front() == ';') return line; // a comment
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) return line;
    const std::string_view key = TrimBlanks(s.substr(0, eq));
    if (key.empty()) return line;
    line.Kind = TKind::Key;
    line.Name = key;
    line.Value = static_cast<std::size_t>(s.data() - text.data()) + eq + 1;
    return line;
}

TIniDocument::TLine TIniDocument::NewLine(std::string text, std::string_view eol) {
    added_.push_back(std::move(text));
    return MakeLine(added_.back(), eol, false);
}

TIniDocument::TIniDocument(std::string_view bytes) : source_(bytes) {
    const std::string_view all = source_;
    // Room for the lines a save adds, so they do not move the whole vector.
    lines_.reserve(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 64);
    bool sawEol = false;
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t lf = all.find('\n', pos);
        std::string_view text, eol;
        if (lf == std::string_view::npos) {
            text = all.substr(pos);
            pos = all.size();
        } else {
            text = all.substr(pos, lf - pos);
            eol = "\n";
            if (!text.empty() && text.back() == '\r') {
                text.remove_suffix(1);
                eol = "\r\n";
            }
            pos = lf + 1;
            if (!sawEol) {
                eol_ = eol; // new lines follow the file's own line ends
                sawEol = true;
            }
        }
        lines_.push_back(MakeLine(text, eol, lines_.empty()));
    }
}

std::size_t TIniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].Kind == TKind::Section && SameName(lines_[i].Name, section)) return i;
    return lines_.size();
}

std::size_t TIniDocument::FindKey(std::size_t sectionLine, std::string_view key) const {
    for (std::size_t i = sectionLine + 1; i < lines_.size(); ++i) {
        if (lines_[i].Kind == TKind::Section) break;
        if (lines_[i].Kind == TKind::Key && SameName(lines_[i].Name, key)) return i;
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
    return std::string(IniValueText(std::string_view(line.Text).substr(line.Value)));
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
    value = value.substr(0, value.find('\n'));
    std::string text = std::string(key) + "=" + std::string(value);

    const std::size_t s = FindSection(section);
    if (s == lines_.size()) {
        // A new section goes to the end, after a blank line when the file
        // already holds something.
        if (!lines_.empty()) {
            if (lines_.back().Eol.empty()) lines_.back().Eol = eol_;
            if (!TrimBlanks(lines_.back().Text).empty())
                lines_.push_back(MakeLine("", eol_, false));
        }
        std::string header = "[";
        header.append(section).append("]");
        lines_.push_back(NewLine(std::move(header), eol_));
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
    if (lines_[after].Eol.empty()) lines_[after].Eol = eol_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                  NewLine(std::move(text), eol_));
}

void TIniDocument::WriteInteger(std::string_view section, std::string_view key,
                                std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniDocument::RemoveKey(std::string_view section, std::string_view key) {
    const std::size_t s = FindSection(section);
    if (s == lines_.size()) return;
    for (std::size_t k = FindKey(s, key); k != lines_.size(); k = FindKey(s, key))
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
}

void TIniDocument::RemoveSectionIfEmpty(std::string_view section) {
    const std::size_t s = FindSection(section);
    if (s == lines_.size()) return;
    std::size_t end = s + 1;
    for (; end < lines_.size() && lines_[end].Kind != TKind::Section; ++end)
        if (!TrimBlanks(lines_[end].Text).empty()) return;
    for (std::size_t i = end; i < lines_.size(); ++i)
        if (lines_[i].Kind == TKind::Section && SameName(lines_[i].Name, section)) return;
    std::size_t begin = s;
    if (end == lines_.size() && begin > 0 && TrimBlanks(lines_[begin - 1].Text).empty()) --begin;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(begin),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string TIniDocument::Text() const {
    std::size_t size = 0;
    for (const TLine& l : lines_)
        size += l.Text.size() + l.Eol.size();
    std::string out;
    out.reserve(size);
    for (const TLine& l : lines_) {
        out += l.Text;
        out += l.Eol;
    }
    return out;
}

} // namespace mirelvon
