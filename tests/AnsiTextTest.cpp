// Names in the Japanese ANSI code page shown on screen: Shift-JIS to UTF-8.
#include "records/AnsiText.h"

#include <gtest/gtest.h>

namespace mirelvon {
namespace {

// Feeds byte strings to AnsiToUtf8 and checks the UTF-8 that comes back, first against a table of
// expected texts, then for form alone over all two-byte inputs. The table also fixes how much a
// replacement swallows: after an unassigned pair an ASCII second byte survives (85 40 5A gives
// U+FFFD, @, Z), while a high second byte goes with its lead.
TEST(AnsiText, ConvertsShiftJisAndShowsTheReplacementForBrokenBytes) {
    const struct {
        const char* What;
        std::string Bytes;
        std::string Utf8;
    } cases[] = {
        {"empty", "", ""},
        {"ASCII unchanged, backslash included", "AB&\\~ 09", "AB&\\~ 09"},
        {"full-width MS", "\x82\x6c\x82\x72", "\uFF2D\uFF33"},
        {"the font's name", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e",
         "\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"},
        {"half-width katakana", "\xB1\xB2\xDF\xA1", "\uFF71\uFF72\uFF9F\uFF61"},
        {"arrows", "\x81\xA9\x81\xAA\x81\xA8\x81\xAB", "\u2190\u2191\u2192\u2193"},
        {"a code page 932 extension (circled one)", "\x87\x40", "\u2460"},
        {"mixed",
         "A\x8A\xBF"
         "B",
         "A\u6F22B"},
        // Broken input: never a crash, U+FFFD in place of what is not a character.
        {"lead byte at the end", "AB\x82", "AB\uFFFD"},
        {"lead byte before a blank", "\x82 A", "\uFFFD A"},
        {"bytes that start nothing", "\x80\xA0\xFD\xFE\xFF", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"unassigned pair with a high second byte", "\x85\x80Z", "\uFFFDZ"},
        {"unassigned pair with an ASCII second byte", "\x85\x40Z", "\uFFFD@Z"},
        {"NUL kept", std::string("A\0B", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiToUtf8(c.Bytes), c.Utf8) << c.What;
}

TEST(AnsiText, EveryByteStringGivesValidUtf8) {
    // All 65536 two-byte strings: whatever they are, the result is well-formed.
    std::string all;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            const std::string u = AnsiToUtf8(bytes);
            // The loop below would accept an empty string without running, so a conversion that
            // silently dropped both bytes has to fail here.
            ASSERT_FALSE(u.empty());
            // Each step jumps over a whole sequence, so a stray continuation byte (80 to BF) shows
            // up as a first byte, gets length 0 and fails.
            for (std::size_t i = 0; i < u.size();) {
                const unsigned char c = static_cast<unsigned char>(u[i]);
                const std::size_t len = c < 0x80    ? 1
                                        : c >= 0xF0 ? 4
                                        : c >= 0xE0 ? 3
                                        : c >= 0xC0 ? 2
                                                    : 0;
                ASSERT_NE(len, 0u) << a << "," << b;
                // Tested before the continuation bytes are read, so a sequence cut short at the
                // end fails here instead of indexing past the string.
                ASSERT_LE(i + len, u.size()) << a << "," << b;
                for (std::size_t k = 1; k < len; ++k)
                    ASSERT_EQ(static_cast<unsigned char>(u[i + k]) & 0xC0, 0x80) << a << "," << b;
                i += len;
            }
        }
}

} // namespace
} // namespace mirelvon
