// Section [Window] of the settings file: read with its defaults, written only
// when a setting differs from them, and gone again when the player goes back,
// so a file that never saw other window settings stays byte for byte.
#include "records/WindowSettings.h"
#include "SettingsUnderTest.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <string>

namespace mirelvon {
namespace {

// The tests put WindowSettings into a known state, then read a text into it or write it out.
// WriteSettingsText takes the old file's text and returns the new one, which is why lines the game
// does not own can survive a save.
class WindowSection : public ::testing::Test, public test::SettingsUnderTest {
  protected:
};

// A file as the game writes it with every setting at its default.
std::string DefaultFile() {
    return WriteSettingsText("", TGameSettings{});
}

// Bad values are not all treated alike: a volume above the range is brought down to 10, while an
// unknown palette or a negative scale falls back to the default. Fullscreen is on for 7 as well as
// 1, but off for a word such as yes.
TEST_F(WindowSection, ValuesAreReadWithTheirDefaults) {
    const struct {
        const char* File;
        bool Fullscreen;
        std::int32_t Scale;
        // The fields from here on have default values, so a case lists only what its file changes.
        // They are filled by position, so a new field belongs at the end.
        bool PauseOnFocusLoss = false;
        std::int32_t Palette = PaletteGame;
        std::int32_t Sound = 0;
        bool SoundOff = false;
    } cases[] = {
        {"", false, 0},
        {"[Basic]\r\nLastStage=30\r\n", false, 0}, // an older file
        {"[Window]\r\nFullscreen=1\r\nScale=2\r\n", true, 2},
        {"[window]\nfullscreen = 7\nscale=' 3 '\n", true, 0}, // quotes keep the blanks: no number
        {"[Window]\r\nFullscreen=0\r\nScale=1\r\n", false, 1},
        {"[Window]\r\nFullscreen=yes\r\nScale=0\r\n", false, 0},
        {"[Window]\r\nScale=-2\r\n", false, 0},
        {"[Window]\r\nScale=big\r\n", false, 0},
        {"[Window]\r\nScale=$4\r\n", false, 4},
        {"[Window]\r\nPauseOnFocusLoss=1\r\nPalette=1\r\n", false, 0, true, PaletteColourBlind},
        {"[Window]\r\nPauseOnFocusLoss=no\r\nPalette=2\r\n", false, 0}, // unknown: the game's
        {"[Window]\r\nPalette=-1\r\n", false, 0},
        {"[Window]\r\nSound=6\r\nSoundOff=1\r\n", false, 0, false, PaletteGame, 6, true},
        {"[Window]\r\nSound=11\r\n", false, 0, false, PaletteGame, 10}, // the loudest
        {"[Window]\r\nSound=-3\r\nSoundOff=0\r\n", false, 0},
        {"[Window]\r\nSound=loud\r\nSoundOff=yes\r\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Every field starts away from its default. A reader that merely skipped a missing key
        // would leave the old value standing and fail here.
        WindowSettings = {true, 9, true, PaletteColourBlind, TKeyPreset::Ijkl, 4, true};
        ReadSettingsText(c.File);
        EXPECT_EQ(WindowSettings,
                  (TWindowSettings{c.Fullscreen, c.Scale, c.PauseOnFocusLoss, c.Palette,
                                   TKeyPreset::Arrows, c.Sound, c.SoundOff}));
    }
}

// The whole name has to match, whatever its case: WASDX is not taken for WASD, and a number does
// not pick a preset by its position.
TEST_F(WindowSection, KeysNamesAPresetInAnyCaseAndAnythingElseIsTheArrows) {
    const struct {
        const char* File;
        TKeyPreset Keys;
    } cases[] = {
        {"[Window]\r\nKeys=WASD\r\n", TKeyPreset::Wasd},
        {"[Window]\r\nKeys=ijkl\r\n", TKeyPreset::Ijkl},
        {"[Window]\r\nKeys=Keypad\r\n", TKeyPreset::Keypad},
        {"[Window]\r\nKeys=Arrows\r\n", TKeyPreset::Arrows},
        {"[Window]\r\nKeys=ZQSD\r\n", TKeyPreset::Arrows},
        {"[Window]\r\nKeys=WASDX\r\n", TKeyPreset::Arrows},
        {"[Window]\r\nKeys=1\r\n", TKeyPreset::Arrows},
        {"[Window]\r\nKeys=\r\n", TKeyPreset::Arrows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Starting from a preset other than the arrows shows that an unknown or empty name really
        // resets the keys.
        WindowSettings.Keys = TKeyPreset::Ijkl;
        ReadSettingsText(c.File);
        EXPECT_EQ(WindowSettings.Keys, c.Keys);
    }
}

TEST_F(WindowSection, ADefaultFileStaysByteForByte) {
    const std::string file = DefaultFile();
    EXPECT_EQ(file.find("Window"), std::string::npos);
    ReadSettingsText(file);
    EXPECT_EQ(WriteSettingsText(file), file);
    // An older file in LF line ends with a comment.
    const std::string older = "; mine\n[Basic]\nLastStage=30\n";
    // Only the beginning is compared, since saving adds the keys an older file lacks after its own
    // lines.
    ReadSettingsText(older);
    const std::string saved = WriteSettingsText(older);
    EXPECT_EQ(saved.substr(0, older.size()), older);
    EXPECT_EQ(saved.find("Window"), std::string::npos);
}

// The whole text is compared, so a key written at its default value would fail too. The new
// section comes after one blank line, and its keys keep a fixed order, Scale before
// PauseOnFocusLoss before Palette, whichever of them are present.
TEST_F(WindowSection, OnlyTheKeysThatDifferAreWrittenAtTheEnd) {
    const std::string file = DefaultFile();
    const struct {
        TWindowSettings Settings;
        const char* Added;
    } cases[] = {
        {{true, 0}, "\r\n[Window]\r\nFullscreen=1\r\n"},
        {{false, 2}, "\r\n[Window]\r\nScale=2\r\n"},
        {{true, 3}, "\r\n[Window]\r\nFullscreen=1\r\nScale=3\r\n"},
        {{false, 0, true}, "\r\n[Window]\r\nPauseOnFocusLoss=1\r\n"},
        {{false, 0, false, PaletteColourBlind}, "\r\n[Window]\r\nPalette=1\r\n"},
        {{false, 2, true, PaletteColourBlind},
         "\r\n[Window]\r\nScale=2\r\nPauseOnFocusLoss=1\r\nPalette=1\r\n"},
        {{false, 0, false, PaletteGame, TKeyPreset::Keypad}, "\r\n[Window]\r\nKeys=Keypad\r\n"},
        {{false, 0, false, PaletteGame, TKeyPreset::Arrows, 6}, "\r\n[Window]\r\nSound=6\r\n"},
        // Muted, the volume kept for unmuting.
        {{false, 0, false, PaletteGame, TKeyPreset::Arrows, 6, true},
         "\r\n[Window]\r\nSound=6\r\nSoundOff=1\r\n"},
    };
    for (const auto& c : cases) {
        WindowSettings = c.Settings;
        EXPECT_EQ(WriteSettingsText(file), file + c.Added);
    }
}

// Each choice goes through a full circle: written into the default file, read back unchanged, then
// set to the defaults and written over the longer text. The section must go together with the
// blank line put before it, or the file would grow with each change of mind.
TEST_F(WindowSection, GoingBackToTheDefaultsRestoresTheFileExactly) {
    const std::string file = DefaultFile();
    for (const TWindowSettings& chosen :
         {TWindowSettings{true, 0}, TWindowSettings{false, 2}, TWindowSettings{true, 4},
          TWindowSettings{false, 0, true}, TWindowSettings{false, 0, false, PaletteColourBlind},
          TWindowSettings{false, 0, false, PaletteGame, TKeyPreset::Wasd},
          TWindowSettings{false, 0, false, PaletteGame, TKeyPreset::Arrows, 10, true}}) {
        WindowSettings = chosen;
        const std::string withWindow = WriteSettingsText(file);
        ReadSettingsText(withWindow);
        EXPECT_EQ(WindowSettings, chosen);
        WindowSettings = {};
        EXPECT_EQ(WriteSettingsText(withWindow), file);
    }
    // Back from fullscreen only: the scale stays.
    WindowSettings = {true, 2};
    const std::string both = WriteSettingsText(file);
    // One key back at its default takes only its own line away; the section stays as long as
    // another key needs it.
    WindowSettings = {false, 2};
    EXPECT_EQ(WriteSettingsText(both), file + "\r\n[Window]\r\nScale=2\r\n");
}

// A key new to an existing section goes after its last line and before the blank line, with the
// file's own LF ending. So Fullscreen lands behind Colour here, although it comes first in a
// section written afresh.
TEST_F(WindowSection, ASectionElsewhereIsUpdatedInPlaceAndKeepsWhatItDoesNotOwn) {
    const std::string before = "[Window]\nScale=2\nColour=teal\n\n[Basic]\nLastStage=30\n";
    ReadSettingsText(before);
    WindowSettings.Fullscreen = true;
    std::string saved = WriteSettingsText(before);
    // The comparison stops at [Basic], because saving also fills in the keys missing there.
    EXPECT_EQ(saved.substr(0, saved.find("[Basic]")),
              "[Window]\nScale=2\nColour=teal\nFullscreen=1\n\n");
    // With the defaults back, Fullscreen and Scale go, but the unknown Colour line keeps the
    // section alive.
    WindowSettings = {};
    saved = WriteSettingsText(saved);
    EXPECT_EQ(saved.substr(0, saved.find("[Basic]")), "[Window]\nColour=teal\n\n");
    // An empty section in the middle goes, and the blank line after it with it.
    const std::string middle = "[Basic]\nLastStage=30\n\n[Window]\nScale=2\n\n[Score0]\nScore=0\n";
    // WindowSettings still holds the defaults and this text was never read, so its Scale=2 is
    // dropped: the settings in memory decide what is written, not the old text.
    saved = WriteSettingsText(middle);
    EXPECT_EQ(saved.find("[Window]"), std::string::npos);
    EXPECT_NE(saved.find("Interval=50\n\n[Score0]\nScore=0\n"), std::string::npos);
}

TEST_F(WindowSection, ADefaultAgainIsReadBackAsTheDefault) {
    // Every line of a key goes, so no second one of the same name takes its place.
    const std::string twice = "[Window]\r\nScale=no\r\nScale=3\r\n";
    // The first line of a name counts even when its value is no number, so the scale is 0 and not
    // 3. Removing just that line on saving would uncover Scale=3, and the next start would read 3.
    ReadSettingsText(twice);
    EXPECT_EQ(WindowSettings.Scale, 0);
    const std::string saved = WriteSettingsText(twice);
    ReadSettingsText(saved);
    EXPECT_EQ(WindowSettings.Scale, 0);
    // Saving a second time must change nothing, or the file would keep shifting from one save to
    // the next.
    EXPECT_EQ(WriteSettingsText(saved), saved);
    // A second section of the name stays hidden behind the first.
    const std::string sections = "[Window]\r\nScale=no\r\n[Window]\r\nScale=3\r\n";
    // The same trap one level up: if only the emptied first section went, the second would become
    // the first and its Scale=3 would take effect.
    ReadSettingsText(sections);
    const std::string once = WriteSettingsText(sections);
    ReadSettingsText(once);
    EXPECT_EQ(WindowSettings.Scale, 0);
    EXPECT_EQ(WriteSettingsText(once), once);
}

} // namespace
} // namespace mirelvon
