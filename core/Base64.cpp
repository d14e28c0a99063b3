// The two base64 forms: one coder of groups of three bytes, two alphabets.
#include "core/Base64.h"

#include <algorithm>
#include <cstring>

namespace mirelvon {

namespace {

constexpr const char* Standard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr const char* UrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// A last group short of three bytes ends in "=" padding, or in nothing.
std::string Encode(std::span<const std::uint8_t> bytes, const char* digits, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (n > 1) v |= std::uint32_t{bytes[i + 1]} << 8;
        if (n > 2) v |= bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        if (n > 1)
            out += digits[(v >> 6) & 63];
        else if (pad)
            out += '=';
        if (n > 2)
            out += digits[v & 63];
        else if (pad)
            out += '=';
    }
    return out;
}

int UrlDigitValue(char c) {
    const char* at = c != '\0' ? std::strchr(UrlSafe, c) : nullptr;
    return at == nullptr ? -1 : static_cast<int>(at - UrlSafe);
}

} // namespace

std::string Base64(std::span<const std::uint8_t> bytes) {
    return Encode(bytes, Standard, true);
}

std::string Base64Url(std::span<const std::uint8_t> bytes) {
    return Encode(bytes, UrlSafe, false);
}

bool FromBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            std::uint32_t d = 0;
            if (c == '=' && k >= 2 && i + 4 == text.size()) {
                ++pad;
            } else {
                const char* at = pad == 0 && c != '\0' ? std::strchr(Standard, c) : nullptr;
                if (at == nullptr) return false;
                d = static_cast<std::uint32_t>(at - Standard);
            }
            v = (v << 6) | d;
        }
        if (pad == 1 && text[i + 3] != '=') return false;
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

bool FromBase64Url(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    // A last group of one digit holds no whole byte.
    if (text.size() % 4 == 1) return false;
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t v = 0;
    int bits = 0;
    for (const char c : text) {
        const int d = UrlDigitValue(c);
        if (d < 0) return false;
        v = (v << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(v >> bits));
            v &= (1u << bits) - 1;
        }
    }
    // The bits left over are the padding of the last byte: zero in a link
    // this game made, so anything else is damage.
    return v == 0;
}

} // namespace mirelvon
