// The front end without a window: a clock the caller steps, the settings in
// memory, every character a blank cell of a fixed pitch (session/UnseenGame.h),
// and a front end that only writes down what it is asked to do. It runs
// whole games with no system at all: the tests that need a session and the
// benchmarks. (A recorded run is checked by the library, session/RunVerdict.h.)
#pragma once

#include "platform/headless/SteppedClock.h"
#include "records/MemorySettingsStore.h"
#include "session/Session.h"
#include "session/UnseenGame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirelvon::headless {

// Every character a blank cell half as wide as the line is high: the
// glyphs a check of a recorded run draws with too.
using mirelvon::TFixedGlyphs;

// A window nobody sees: each request is written down in Log ("open CAPTION
// WxH", "scale N", "fullscreen", "windowed", "show", "present all W",
// "hide", "error: MESSAGE").
class THeadlessFrontEnd final : public IFrontEnd {
  public:
    std::vector<std::string> Log;
    TScreenFacts Facts{{1900, 1000}, 1}; // the screen it pretends to be on
    std::string OpenFails;               // when set, the window cannot be made, with this message
    bool FullscreenWorks = true;
    int Presents = 0; // frames put on the screen, whole or in part
    // With KeepPicture, what the window would show: each present copied in,
    // whole or the rectangles that changed.
    bool KeepPicture = false;
    TFrame Shown;

    void ShowError(const std::string& message) override;
    void OpenWindow(const std::string& caption, TSize client) override;
    TScreenFacts Screen() override { return Facts; }
    void SetWindowScale(TSize client, std::int32_t scale) override;
    bool SetFullscreen(bool on) override;
    void ShowWindow() override;
    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override;
    void HideWindow() override;
};

struct THeadlessOptions {
    std::uint64_t Seed = 0;                // the first run's seed
    IPadSource* Pads = nullptr;            // may be null: no controllers
    IRunEvents* RunEvents = nullptr;       // may be null
    IKeptRuns* KeptRuns = nullptr;         // may be null
    const TChallenge* Challenge = nullptr; // may be null: a challenge to play first
    const TReplay* Watch = nullptr;        // may be null: a run to watch, as --replay does
    ISoundOut* Sound = nullptr;            // may be null: nobody hears the game
    ICueSink* Cues = nullptr;              // may be null: nobody listens to its cues
};

// A whole game on the headless front end. Set up the store and the front
// end's screen before Start; the clock moves only through Advance (or by
// hand).
class THeadlessGame {
  public:
    explicit THeadlessGame(const THeadlessOptions& options = {});

    TSteppedClock Clock;
    TFixedGlyphs Glyphs;
    THeadlessFrontEnd FrontEnd;
    TMemorySettingsStore Store;

    TSession& Session() { return *session_; }
    bool Start() { return session_->Start(); }
    // A key as the keyboard gives it: pressed once, no Alt, no repeat.
    void Press(int virtualKey) { session_->KeyDown(virtualKey, false, false); }
    // One step of the loop, then the clock moved on to when the session
    // wants the next. False when it waits for a key, or the game is over.
    bool Advance();
    // Advances while the game is in `state`, at most `maxSteps` steps;
    // returns whether it left the state.
    bool AdvanceWhile(TGameState state, int maxSteps = 100'000);

  private:
    std::unique_ptr<TSession> session_;
};

} // namespace mirelvon::headless
