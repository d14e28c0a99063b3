// A whole game without a window: the form wired to a fake clock, a scripted
// random source, a fixed-pitch measurer and a settings store in memory.
#pragma once

#include "TestSupport.h"
#include "game/Form_Game.h"
#include "records/MemorySettingsStore.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace mirelvon::test {

inline int ProcessId() {
#ifdef _WIN32
    return ::_getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("mirelvon-" + tag + "-" + std::to_string(ProcessId()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override { MakeForm(); }
    void TearDown() override { form.reset(); }

    // What the form sizes its labels with: the fixed-pitch measurer, or the
    // glyph cache of a fixture that paints the form.
    virtual ITextMeasurer& Measurer() { return measurer; }

    // A fresh form, created and shown, reading the settings in `store`;
    // reading them must give no message unless `notice` is expected.
    void MakeForm(std::deque<std::int32_t> draws = {}, const std::string& notice = "") {
        random = std::make_unique<ScriptedRandom>(std::move(draws));
        form = std::make_unique<TForm_Game>(clock, *random, Measurer(), store, settings);
        EXPECT_EQ(form->FormCreate(), notice);
        form->FormShow();
    }

    // The player's rules, as if the settings file had held them: the game
    // plays by them and saves them.
    void UseRules(const TRules& rules) {
        settings.Rules = rules;
        form->Rules = rules;
    }

    void Key(int key) { form->FormKeyDown(key); }
    void Keys(int key, int times) {
        for (int i = 0; i < times; ++i)
            Key(key);
    }

    // Moves the clock on by `ms`, one millisecond at a time, giving the game
    // an idle call at every reading, as a fast machine would.
    void Run(std::int64_t ms) {
        for (std::int64_t i = 0; i < ms; ++i) {
            clock.Now += 1;
            bool done = false;
            form->AppIdle(done);
        }
    }
    // Runs until the state leaves gsPlaying (or `limitMs` passes).
    void RunUntilStageEnds(std::int64_t limitMs = 400'000) {
        for (std::int64_t i = 0; i < limitMs && form->GameState == gsPlaying; ++i)
            Run(1);
    }
    // Lets the "Ready" and "Go!" messages pass.
    void PassStartMessages() { Run(1501); }

    std::string Message() const { return form->Lbl_Message.Caption; }

    FakeClock clock;
    FixedPitchMeasurer measurer;
    std::unique_ptr<ScriptedRandom> random;
    TMemorySettingsStore store;
    TGameSettings settings; // the game's, which the form reads and saves
    std::unique_ptr<TForm_Game> form;
};

} // namespace mirelvon::test
