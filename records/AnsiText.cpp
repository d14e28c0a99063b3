// Shift-JIS (the Japanese ANSI code page, CP932) to UTF-8 for the screen.
// The bytes are split into characters here: ASCII and half-width katakana
// need no table; a double-byte character is looked up by the system's
// converter (iconv, or the code-page API on Windows). Anything that is not a
// character of the code page shows as U+FFFD.
#include "records/AnsiText.h"

#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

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

#ifdef _WIN32

// One double-byte character through the code-page API; false when the code
// page has no character there.
bool AppendDoubleByte(std::string& out, const char pair[2]) {
    wchar_t wide[2];
    const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, wide, 2);
    if (n != 1) return false;
    AppendUtf8(out, static_cast<std::uint32_t>(wide[0]));
    return true;
}

#else

// One converter for the life of the program: opening one costs far more
// than converting a name.
class TConverter {
  public:
    TConverter() : cd_(iconv_open("UTF-8", "CP932")) {}
    ~TConverter() {
        if (Usable()) iconv_close(cd_);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    bool Convert(const char pair[2], std::string& out) {
        if (!Usable()) return false;
        char in[2] = {pair[0], pair[1]};
        char buf[8];
        char* inPtr = in;
        char* outPtr = buf;
        std::size_t inLeft = 2, outLeft = sizeof buf;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // a fresh start each time
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0)
            return false;
        out.append(buf, static_cast<std::size_t>(outPtr - buf));
        return true;
    }

  private:
    iconv_t cd_;
};

bool AppendDoubleByte(std::string& out, const char pair[2]) {
    static TConverter converter;
    return converter.Convert(pair, out);
}

#endif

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
