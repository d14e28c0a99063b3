// The front end without a window.
#include "platform/headless/Headless.h"

#include <algorithm>
#include <stdexcept>

namespace mirelvon::headless {

void THeadlessFrontEnd::ShowError(const std::string& message) {
    Log.push_back("error: " + message);
}

// A non-empty OpenFails throws before anything is logged, so a failed attempt leaves no "open"
// line.
void THeadlessFrontEnd::OpenWindow(const std::string& caption, TSize client) {
    if (!OpenFails.empty()) throw std::runtime_error(OpenFails);
    Log.push_back("open " + caption + " " + std::to_string(client.Width) + "x" +
                  std::to_string(client.Height));
}

void THeadlessFrontEnd::SetWindowScale(TSize, std::int32_t scale) {
    Log.push_back("scale " + std::to_string(scale));
}

// FullscreenWorks answers for both directions, so when it is false, going back to windowed returns
// false too.
bool THeadlessFrontEnd::SetFullscreen(bool on) {
    Log.push_back(on ? "fullscreen" : "windowed");
    return FullscreenWorks;
}

void THeadlessFrontEnd::ShowWindow() {
    Log.push_back("show");
}

void THeadlessFrontEnd::Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) {
    ++Presents;
    if (all) Log.push_back("present all " + std::to_string(frame.Width));
    if (!KeepPicture) return;
    // Rectangles can only patch a picture of the same size, so a frame of another size is taken
    // whole even when all is false.
    if (all || Shown.Width != frame.Width || Shown.Height != frame.Height) {
        Shown = frame;
        return;
    }
    // Right and Bottom are exclusive and nothing is clipped: in a frame 100 wide, Left 10, Right
    // 13, Top 2, Bottom 3 copies pixels 210 to 212.
    for (const TRect& r : changed)
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            const std::size_t row =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Width);
            std::copy(frame.Pixels.begin() +
                          static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(r.Left)),
                      frame.Pixels.begin() +
                          static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(r.Right)),
                      Shown.Pixels.begin() +
                          static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(r.Left)));
        }
}

void THeadlessFrontEnd::HideWindow() {
    Log.push_back("hide");
}

// The session gets pointers to this object's members, so session_ is declared last and destroyed
// first.
THeadlessGame::THeadlessGame(const THeadlessOptions& options) {
    TSessionParts parts;
    parts.FrontEnd = &FrontEnd;
    parts.Clock = &Clock;
    parts.Glyphs = &Glyphs;
    parts.Store = &Store;
    parts.Pads = options.Pads;
    parts.RunEvents = options.RunEvents;
    parts.KeptRuns = options.KeptRuns;
    parts.Seeds = TRunSeeds(options.Seed);
    parts.Challenge = options.Challenge;
    parts.Watch = options.Watch;
    parts.Sound = options.Sound;
    parts.Cues = options.Cues;
    session_ = std::make_unique<TSession>(parts);
}

bool THeadlessGame::Advance() {
    const TSession::TStep step = session_->Step();
    if (step.Quit || step.WaitMs < 0) return false;
    // At least 1 ms, so that a wait of 0 still moves the clock.
    Clock.Now += std::max<std::int64_t>(step.WaitMs, 1);
    return true;
}

// The state is read again at the end, so leaving it on the step where Advance returns false still
// counts.
bool THeadlessGame::AdvanceWhile(TGameState state, int maxSteps) {
    for (int i = 0; i < maxSteps && session_->State() == state; ++i)
        if (!Advance()) break;
    return session_->State() != state;
}

} // namespace mirelvon::headless
