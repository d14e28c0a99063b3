// The game in a browser: the session (session/Session.h) runs the game's
// life; this file hands it the page's parts (its canvas, clock, storage,
// controllers and glyphs) and is called by the page's script (page.js),
// which owns the events and the timer. Nothing here waits: a step returns
// how long the page may leave the game alone.
#include "platform/web/AtlasGlyphs.h"
#include "platform/web/PageReplays.h"
#include "platform/web/PageStore.h"
#include "records/Settings.h"
#include "records/SettingsText.h"
#include "session/KeyPresets.h"
#include "session/ReplayLink.h"
#include "session/RunVerdict.h"
#include "session/Session.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mirelvon::platform {

namespace {

// clang-format off
EM_JS(void, js_show_error, (const char* message), {
    Module.page.showError(UTF8ToString(message));
});
EM_JS(void, js_open_window, (int width, int height), {
    Module.page.openWindow(width, height);
});
// The room for the picture in device pixels, and the largest whole factor
// that fits it.
EM_JS(void, js_screen, (std::int32_t* facts), {
    const f = Module.page.screenFacts();
    HEAP32[(facts >> 2) + 0] = f[0];
    HEAP32[(facts >> 2) + 1] = f[1];
    HEAP32[(facts >> 2) + 2] = f[2];
});
EM_JS(void, js_set_scale, (int width, int height, int scale), {
    Module.page.setScale(width, height, scale);
});
EM_JS(int, js_set_fullscreen, (int on), {
    return Module.page.setFullscreen(on !== 0) ? 1 : 0;
});
EM_JS(void, js_show_window, (), {
    Module.page.showWindow();
});
EM_JS(void, js_present, (const void* rgba, int width, int height, int x, int y, int w, int h), {
    Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                        x, y, w, h);
});
EM_JS(void, js_play_sound, (const std::int16_t* samples, int count), {
    Module.page.playSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count));
});
EM_JS(double, js_now, (), {
    return Module.page.now();
});
// A seed for the layouts: the tests' fixed one, or a new random one at
// every start of the game (as every start of the desktop program differs).
EM_JS(void, js_seed, (std::uint32_t* seed), {
    const s = Module.page.seed();
    HEAPU32[(seed >> 2) + 0] = s[0];
    HEAPU32[(seed >> 2) + 1] = s[1];
});
EM_JS(int, js_pads_attached, (), {
    return Module.page.padsAttached() ? 1 : 0;
});
// Up to `max` readings of four int32: id, buttons (bit 0 up, 1 down, 2 left,
// 3 right, 4 A, 5 B, 6 Start, 7 Back, 8 X), stick x and y (-32768 to 32767).
EM_JS(int, js_pads_read, (std::int32_t* readings, int max), {
    const pads = Module.page.padsRead().slice(0, max);
    pads.forEach((r, i) => { for (let k = 0; k < 4; k++) HEAP32[(readings >> 2) + i * 4 + k] = r[k]; });
    return pads.length;
});
// A note on the page (a run's link, a challenge): said as the game's
// messages are, green when it is no fault.
EM_JS(void, js_say, (const char* text, int note), {
    Module.page.say(UTF8ToString(text), note !== 0);
});
// What a run's link holds: the packed or plain replay, or why it holds none.
EM_JS(void, js_link_read, (int ok, int deflated, const void* bytes, int length, const char* error), {
    Module.page.linkRead = ok ? { deflated: deflated !== 0, bytes: HEAPU8.slice(bytes, bytes + length) }
                              : { error: UTF8ToString(error) };
});
// The challenge's run has been played (or the challenge was left from its
// title): the page's own settings are back.
EM_JS(void, js_challenge_over, (int played), {
    Module.page.challengeOver(played !== 0);
});
// clang-format on

// A text in a malloc'd block, for the page to read and free.
char* Handed(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

class TPageFrontEnd final : public IFrontEnd {
  public:
    void ShowError(const std::string& message) override { js_show_error(message.c_str()); }
    void OpenWindow(const std::string&, TSize client) override {
        js_open_window(client.Width, client.Height);
    }
    TScreenFacts Screen() override {
        std::int32_t facts[3] = {0, 0, 1};
        js_screen(facts);
        TScreenFacts screen;
        screen.Usable = {facts[0], facts[1]};
        screen.AutomaticScale = facts[2];
        return screen;
    }
    void SetWindowScale(TSize client, std::int32_t scale) override {
        js_set_scale(client.Width, client.Height, scale);
    }
    bool SetFullscreen(bool on) override { return js_set_fullscreen(on ? 1 : 0) != 0; }
    void ShowWindow() override { js_show_window(); }
    void Present(const TFrame& frame, const std::vector<TRect>& changed, bool all) override {
        const std::size_t size =
            static_cast<std::size_t>(frame.Width) * static_cast<std::size_t>(frame.Height) * 4;
        if (rgba_.size() != size) {
            rgba_.assign(size, 0xFF);
            all = true;
        }
        if (all) {
            Send(frame, TRect{0, 0, frame.Width, frame.Height});
            return;
        }
        for (const TRect& r : changed)
            Send(frame, r);
    }
    void HideWindow() override {} // a page does not close itself

  private:
    // The rectangle's pixels as the canvas takes them (R, G, B, A bytes).
    void Send(const TFrame& frame, TRect r) {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, frame.Width);
        r.Bottom = std::min(r.Bottom, frame.Height);
        if (r.Empty()) return;
        for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
            std::uint8_t* out =
                rgba_.data() + (static_cast<std::size_t>(y) * frame.Width + r.Left) * 4;
            for (std::int32_t x = r.Left; x < r.Right; ++x, out += 4) {
                const TColor c = frame.PixelAt(x, y);
                out[0] = static_cast<std::uint8_t>(c >> 16);
                out[1] = static_cast<std::uint8_t>(c >> 8);
                out[2] = static_cast<std::uint8_t>(c);
            }
        }
        js_present(rgba_.data(), frame.Width, frame.Height, r.Left, r.Top, r.Right - r.Left,
                   r.Bottom - r.Top);
    }

    std::vector<std::uint8_t> rgba_;
};

// The page's millisecond clock (performance.now(), or the tests' own).
class TPageClock final : public IClock {
  public:
    std::int64_t NowMs() override { return static_cast<std::int64_t>(js_now()); }
};

// Controllers through the page's Gamepad API, which tracks plugging in and
// out by itself.
class TPagePads final : public IPadSource {
  public:
    bool Attached() const override { return js_pads_attached() != 0; }
    // The page steps the game when the browser says one was plugged in, so
    // without one the title costs nothing at all.
    bool SaysWhenPluggedIn() const override { return true; }
    std::vector<TPadReading> Read(bool) override {
        constexpr int Max = 8;
        std::int32_t raw[Max * 4] = {};
        const int n = js_pads_read(raw, Max);
        std::vector<TPadReading> readings;
        for (int i = 0; i < n && i < Max; ++i) {
            const std::int32_t* r = raw + i * 4;
            TPadReading reading;
            reading.Id = r[0];
            const std::int32_t b = r[1];
            reading.State.Up = (b & 1) != 0;
            reading.State.Down = (b & 2) != 0;
            reading.State.Left = (b & 4) != 0;
            reading.State.Right = (b & 8) != 0;
            reading.State.A = (b & 16) != 0;
            reading.State.B = (b & 32) != 0;
            reading.State.Start = (b & 64) != 0;
            reading.State.Back = (b & 128) != 0;
            reading.State.X = (b & 256) != 0;
            reading.State.StickX = r[2];
            reading.State.StickY = r[3];
            readings.push_back(reading);
        }
        return readings;
    }
};

// The page's speaker: Web Audio, once the player's first key or tap has let
// the page sound; silent in a hidden tab.
class TPageSound final : public ISoundOut {
  public:
    void Play(const std::vector<std::int16_t>& samples) override {
        js_play_sound(samples.data(), static_cast<int>(samples.size()));
    }
};

class TPageGame final : public IRunEvents {
  public:
    TPageFrontEnd FrontEnd;
    TPageSound Sound;
    TPageClock Clock;
    TAtlasGlyphs Glyphs;
    TPageStore Store;
    TPagePads Pads;
    TPageShelfStorage ShelfStorage;
    TTextShelf Replays{ShelfStorage,
                       [](const std::vector<std::uint8_t>& run) { return ReplayHolds(run); },
                       [this](const std::string& message) { FrontEnd.ShowError(message); }};
    std::unique_ptr<TSession> Session;
    // The words last handed to the page's live region.
    std::string Words;
    // A challenge from the page's address, until its run has been played.
    bool HasChallenge = false;
    TChallenge Challenge;

    bool Start() {
        Store.MakeRoom = [this] { return Replays.DropOne(PlayerRanking()); };
        TSessionParts parts;
        parts.FrontEnd = &FrontEnd;
        parts.Clock = &Clock;
        parts.Glyphs = &Glyphs;
        parts.Store = &Store;
        parts.Pads = &Pads;
        parts.RunEvents = this;
        parts.KeptRuns = &Replays; // the ranking's runs watched from the title
        parts.InPage = true;       // the page says a watch beside the picture, and its own keys
        parts.Sound = &Sound;
        parts.Challenge = HasChallenge ? &Challenge : nullptr;
        if (Session) {
            parts.Seeds = Session->Seeds(); // one page, one sequence of runs
        } else {
            std::uint32_t seed[2] = {0, 0};
            js_seed(seed);
            parts.Seeds = TRunSeeds((static_cast<std::uint64_t>(seed[1]) << 32) | seed[0]);
        }
        Session = std::make_unique<TSession>(parts);
        return Session->Start();
    }

    // The player's own ranking, by which the kept runs are trimmed and
    // listed (a run watched is a game of its own, with its own).
    TScoreRanks PlayerRanking() const { return Session ? Session->Ranking() : TScoreRanks{}; }

    // The way out of the desktop game, which on a page shows the title again.
    bool Restart() {
        Session->Finish();
        return Start();
    }

    // A run is saved as soon as its entry is settled: a page may be closed
    // at any moment.
    void RunBegins(const TRunStart&) override {}
    void RunEnds(const TRunEnd&) override {}
    void RunSettled(const TRunEnd&) override {
        Session->SaveNow(); // nothing, for a challenge's run
        if (Session->ChallengePending()) {
            HasChallenge = false;
            js_challenge_over(1);
        }
    }
    // Its replay is kept after the save, so the settings have taken their
    // room first.
    void RunRecorded(const TRunEnd&, const std::vector<std::uint8_t>& replay,
                     const TScoreRanks& ranking) override {
        Replays.RunRecorded(replay, ranking);
    }
};

TPageGame* Game = nullptr;

} // namespace

} // namespace mirelvon::platform

using mirelvon::platform::Game;
using mirelvon::platform::TPageGame;

extern "C" {

// The atlas's bytes (a malloc'd block the game now owns); 0 when they are
// not an atlas (said on the page).
EMSCRIPTEN_KEEPALIVE int mirelvon_set_glyphs(char* bytes, int length) {
    if (Game == nullptr) Game = new TPageGame;
    const std::string atlas(bytes, static_cast<std::size_t>(length));
    std::free(bytes);
    std::string error;
    if (Game->Glyphs.Read(atlas, error)) return 1;
    Game->FrontEnd.ShowError("The game's letters could not be read: " + error + ".");
    return 0;
}

// Starts the game; 0 when it cannot run (said on the page).
EMSCRIPTEN_KEEPALIVE int mirelvon_start() {
    if (Game == nullptr) Game = new TPageGame;
    return Game->Start() ? 1 : 0;
}

// One step: controllers, the game's own work, the frame. Returns how long
// the page may wait before the next step (-1: until an event).
EMSCRIPTEN_KEEPALIVE double mirelvon_step() {
    if (Game == nullptr || !Game->Session) return -1;
    const mirelvon::TSession::TStep step = Game->Session->Step();
    if (step.Quit) {
        // Esc on a challenge's title leaves the challenge.
        if (Game->Session->ChallengePending()) {
            Game->HasChallenge = false;
            mirelvon::platform::js_challenge_over(0);
        }
        Game->Restart();
        return 0;
    }
    return static_cast<double>(step.WaitMs);
}

// A key as a virtual-key code (0 for none of the game's) with its place,
// the KeyboardEvent.code (null for a touch key); 1 when the game or the
// window took it (the page then keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int mirelvon_key(int virtualKey, int alt, int repeat, const char* code) {
    if (Game == nullptr || !Game->Session) return 0;
    const int place = code != nullptr ? mirelvon::PlaceOfKeyCode(code) : 0;
    // A key that is neither the game's nor a preset's place stays the
    // browser's (Tab, a screen reader's keys), even while a run is watched.
    if (virtualKey == 0 && place == 0) return 0;
    return Game->Session->KeyDown(virtualKey, alt != 0, repeat != 0, place) ? 1 : 0;
}

// A key let go: watching goes at its own pace again.
EMSCRIPTEN_KEEPALIVE void mirelvon_key_up() {
    if (Game != nullptr && Game->Session) Game->Session->KeyUp(0);
}

// The page went out of sight (its timers stop): a stage pauses. Watching a
// replay waits on its own.
EMSCRIPTEN_KEEPALIVE void mirelvon_hidden() {
    if (Game != nullptr && Game->Session) Game->Session->Hidden();
}

// The page lost the keyboard focus: a stage pauses if the settings ask so.
EMSCRIPTEN_KEEPALIVE void mirelvon_focus_lost() {
    if (Game != nullptr && Game->Session) Game->Session->FocusLost();
}

// The palette of the picture ([Window] Palette), kept in the page's copy
// of the settings at once; -1 before the game runs.
EMSCRIPTEN_KEEPALIVE int mirelvon_palette() {
    return Game != nullptr && Game->Session ? Game->Session->Window().Palette() : -1;
}
EMSCRIPTEN_KEEPALIVE void mirelvon_set_palette(int palette) {
    if (Game == nullptr || !Game->Session) return;
    Game->Session->SetPalette(palette);
    Game->Session->SaveNow();
}

// The volume (0 to 10; 0 while muted), and the page's volume control,
// kept in the page's copy of the settings at once; -1 before the game runs.
EMSCRIPTEN_KEEPALIVE int mirelvon_volume() {
    return Game != nullptr && Game->Session ? Game->Session->Volume() : -1;
}
EMSCRIPTEN_KEEPALIVE void mirelvon_set_volume(int volume) {
    if (Game == nullptr || !Game->Session) return;
    Game->Session->SetVolume(volume);
    Game->Session->SaveNow();
}

EMSCRIPTEN_KEEPALIVE void mirelvon_repaint_all() {
    if (Game != nullptr && Game->Session) Game->Session->RepaintAll();
}

// The page is going away (or hidden for good): the settings and the ranking
// are saved.
EMSCRIPTEN_KEEPALIVE void mirelvon_save() {
    if (Game != nullptr && Game->Session) Game->Session->SaveNow();
}

// The game's state (core/Types.h: 1 the title, 2 a stage, ...), of the
// watched run while a replay is watched.
EMSCRIPTEN_KEEPALIVE int mirelvon_state() {
    if (Game == nullptr || !Game->Session) return 0;
    const mirelvon::TSession* watched = Game->Session->Watched();
    return watched != nullptr ? watched->State() : Game->Session->State();
}

// What the picture says in words (session/SpokenWords.h), for the page's
// live region, or null when it is what the last call returned: the page
// asks after every step and sets its region only when something new is to
// be said. The text stays the game's until the next call.
EMSCRIPTEN_KEEPALIVE const char* mirelvon_words() {
    if (Game == nullptr || !Game->Session) return nullptr;
    std::string words = Game->Session->Words();
    if (words == Game->Words) return nullptr;
    Game->Words = std::move(words);
    return Game->Words.c_str();
}

// 1 while a replay is watched (opened, or a ranking entry's from the title).
EMSCRIPTEN_KEEPALIVE int mirelvon_watching() {
    return Game != nullptr && Game->Session && Game->Session->Watching() ? 1 : 0;
}

// Another tab saved: on the title the file is read again (after this tab's
// own save, which merges), so its ranking shows; during a run nothing
// changes until the run's own save merges them.
EMSCRIPTEN_KEEPALIVE void mirelvon_storage_changed() {
    if (Game != nullptr && Game->Session && Game->Session->OnTitle() &&
        !Game->Session->ChallengePending())
        Game->Session->RequestClose();
}

// A settings file the player loaded (a malloc'd block the game now owns):
// it becomes the stored one (records/Settings.h, ImportSettingsText) and the
// game starts again from it. Only on the title. Returns 1 when loaded, 0
// when the game is elsewhere, 2 when the file holds none of the game's
// sections (nothing is changed).
EMSCRIPTEN_KEEPALIVE int mirelvon_load_file(char* bytes, int length) {
    const std::string text(bytes, static_cast<std::size_t>(length));
    std::free(bytes);
    if (Game == nullptr || !Game->Session || !Game->Session->OnTitle()) return 0;
    if (!mirelvon::LooksLikeSettingsText(text)) return 2;
    Game->Session->Finish();
    try {
        mirelvon::ImportSettingsText(Game->Store, text);
    } catch (const std::exception& e) {
        Game->FrontEnd.ShowError(e.what());
    }
    Game->Start();
    return 1;
}

// A run the page opens (a malloc'd block the game now owns): a file, a run's
// link, a kept run. `how` says what is done, in this one call: 1 checks it
// by playing it again without a window (as the desktop's --verify), 2
// watches it on the canvas from the title (as --replay: Esc stops, another
// key goes faster), 3 both. Returns a malloc'd text the page frees: the
// check's status (0 verified, 1 differs, 2 not a replay this game plays;
// -1 when not checked; -2 when a link's run could not be unpacked), a
// space, 1 when it is watched, a line end, then what the check found (or
// why the link holds no run). `unpacking` is how the page's streams
// unpacked a packed link's run (session/ReplayLink.h, TUnpacking), or -1.
EMSCRIPTEN_KEEPALIVE char* mirelvon_open_run(char* bytes, int length, int how, int unpacking) {
    std::vector<std::uint8_t> replay(bytes, bytes + length);
    std::free(bytes);
    int status = -1;
    std::string text;
    if (unpacking >= 0 &&
        !mirelvon::TakeUnpackedRun(static_cast<mirelvon::TUnpacking>(unpacking), replay, text))
        return mirelvon::platform::Handed("-2 0\n" + text);
    if ((how & 1) != 0) {
        const mirelvon::TReplayVerdict verdict = mirelvon::VerifyReplay(replay);
        status = verdict.Status;
        text = verdict.Text;
    }
    bool watched = false;
    if ((how & 2) != 0 && status != 2 && Game != nullptr && Game->Session &&
        Game->Session->OnTitle()) {
        const mirelvon::TReplayReading reading = mirelvon::ReadReplay(replay);
        watched = reading.Ok && Game->Session->Watch(reading.Replay, mirelvon::OpenedWatchStyle);
    }
    return mirelvon::platform::Handed(std::to_string(status) + (watched ? " 1\n" : " 0\n") + text);
}

// A challenge's link (the page's address): its run is played first, from
// the title, with its settings for that run only, not ranked and with no
// setting written. Before mirelvon_start, or on the title. Returns 1 when
// taken, 0 when the game is elsewhere, 2 when the link is damaged (said on
// the page).
EMSCRIPTEN_KEEPALIVE int mirelvon_challenge(const char* link) {
    const mirelvon::TChallengeReading reading = mirelvon::ReadChallengeLink(link);
    if (Game == nullptr) Game = new TPageGame;
    if (!reading.Ok) {
        mirelvon::platform::js_say(
            ("This challenge's link cannot be played: " + reading.Error + ".").c_str(), 0);
        return 2;
    }
    if (Game->Session && !Game->Session->OnTitle()) return 0;
    Game->HasChallenge = true;
    Game->Challenge = reading.Challenge;
    if (Game->Session) Game->Restart();
    mirelvon::platform::js_say(("A challenge: " + mirelvon::ChallengeText(reading.Challenge) +
                                ". Return plays it; the run is not ranked and changes no "
                                "setting.")
                                   .c_str(),
                               1);
    return 1;
}

// A run's link: what it holds goes to the page (page.linkRead). Returns 1
// when it holds a replay's bytes, 0 when not (the reason in linkRead).
EMSCRIPTEN_KEEPALIVE int mirelvon_read_run_link(const char* link) {
    const mirelvon::TRunLinkReading r = mirelvon::ReadRunLink(link);
    mirelvon::platform::js_link_read(r.Ok ? 1 : 0, r.Deflated ? 1 : 0, r.Bytes.data(),
                                     static_cast<int>(r.Bytes.size()), r.Error.c_str());
    return r.Ok ? 1 : 0;
}

// The fragment of a run's link (a malloc'd text the page frees) from the
// replay and its raw deflate (both malloc'd blocks the game now owns; the
// deflate may be empty).
EMSCRIPTEN_KEEPALIVE char* mirelvon_run_link(char* replay, int length, char* packed,
                                             int packedLength) {
    const std::span<const std::uint8_t> plain(reinterpret_cast<std::uint8_t*>(replay),
                                              static_cast<std::size_t>(length));
    const std::span<const std::uint8_t> deflated(reinterpret_cast<std::uint8_t*>(packed),
                                                 static_cast<std::size_t>(packedLength));
    char* text = mirelvon::platform::Handed(mirelvon::RunLinkFragment(plain, deflated));
    std::free(replay);
    std::free(packed);
    return text;
}

// A replay kept among the player's runs (a malloc'd block the game now
// owns); 1 when kept.
EMSCRIPTEN_KEEPALIVE int mirelvon_keep(char* bytes, int length) {
    const std::vector<std::uint8_t> replay(bytes, bytes + length);
    std::free(bytes);
    if (Game == nullptr || !mirelvon::ReadReplay(replay).Ok) return 0;
    return Game->Replays.Keep(replay, Game->PlayerRanking()) ? 1 : 0;
}

// 1 once the run watched has reached its last screen (or nothing is watched).
EMSCRIPTEN_KEEPALIVE int mirelvon_watch_at_end() {
    return Game == nullptr || !Game->Session || Game->Session->WatchAtEnd() ? 1 : 0;
}

// The kept runs as the page lists them (a malloc'd text the page frees):
// session/ShelfText.h, RunsListing.
EMSCRIPTEN_KEEPALIVE char* mirelvon_runs() {
    return mirelvon::platform::Handed(Game != nullptr ? Game->Replays.Listing(Game->PlayerRanking())
                                                      : std::string());
}

} // extern "C"

int main() {
    // The page's script starts the game once the glyphs are in.
    return 0;
}
