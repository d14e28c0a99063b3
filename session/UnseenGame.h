// What a session nobody sees runs on: every character a blank cell of a
// fixed pitch, and a window that does nothing. Checking a recorded run
// plays it here (session/RunVerdict.h), on every front end alike; the
// headless front end (platform/headless) takes the same glyphs.
#pragma once

#include "session/Session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirelvon {

// Every character a blank cell half as wide as the line is high.
class TFixedGlyphs final : public IGlyphSource {
  public:
    std::int32_t LineHeight(std::int32_t fontHeight) const override;
    std::int32_t Ascent(std::int32_t fontHeight) const override;
    TGlyphImage Glyph(std::int32_t fontHeight, char32_t c) const override;
};

// A window nobody sees and nobody is told about: it opens, scales and
// shows as asked, on the screen the headless front end pretends to be on.
class TUnseenFrontEnd final : public IFrontEnd {
  public:
    void ShowError(const std::string&) override {}
    void OpenWindow(const std::string&, TSize) override {}
    TScreenFacts Screen() override { return {{1900, 1000}, 1}; }
    void SetWindowScale(TSize, std::int32_t) override {}
    bool SetFullscreen(bool) override { return true; }
    void ShowWindow() override {}
    void Present(const TFrame&, const std::vector<TRect>&, bool) override {}
    void HideWindow() override {}
};

} // namespace mirelvon
