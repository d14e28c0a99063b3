// Shift-JIS (the Japanese ANSI code page, CP932) to UTF-8 for the screen.
// The bytes are split into characters here: ASCII and half-width katakana
// need no table; a double-byte character is looked up in the code page's
// own table (records/Cp932Table.cpp), the same on every system. Anything
// that is not a character of the code page shows as U+FFFD.
#include "records/AnsiText.h"

#include "records/Cp932Table.h"

#include <cstdint>

namespace mirelvon {

namespace {

const char* const Replacement = "\xEF\xBF\xBD"; // U+FFFD

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// One double-byte character; false when the code page has no character there.
bool AppendDoubleByte(std::string& out, const char pair[2]) {
    const unsigned lead = static_cast<unsigned char>(pair[0]);
    const unsigned trail = static_cast<unsigned char>(pair[1]);
    const unsigned row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    const unsigned column = trail <= 0x7E ? trail - 0x40 : trail - 0x80 + 63;
    const std::uint16_t cp = Cp932DoubleByte[row * 188 + column];
    if (cp == 0) return false;
    AppendUtf8(out, cp);
    return true;
}

} // namespace

std::string AnsiToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (b >= 0xA1 && b <= 0xDF) {
            AppendUtf8(out, 0xFF61u + (b - 0xA1u)); // half-width katakana
            ++i;
        } else if (IsLeadByte(b) && i + 1 < n &&
                   IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
            if (AppendDoubleByte(out, bytes.data() + i)) {
                i += 2;
            } else {
                // A pair that names no character is one unknown character,
                // unless its second byte is plain ASCII, which then still shows.
                out += Replacement;
                i += static_cast<unsigned char>(bytes[i + 1]) < 0x80 ? 1 : 2;
            }
        } else {
            // A stray byte, or a lead byte without its trail byte: the next
            // byte is read afresh, so "A" after a broken lead still shows.
            out += Replacement;
            ++i;
        }
    }
    return out;
}

} // namespace mirelvon
