// What both settings-file suites (the portable one and the POSIX one) share:
// the lock file's name, whole-file reads and writes for laying and checking
// files byte for byte, and one fixture: a fresh folder with the program's
// folder "game" and a user's folder "config/mirelvon" (made by a save).
#pragma once

#include "SettingsUnderTest.h"
#include "platform/disk/DiskSettingsStore.h"
#include "records/SettingsText.h"
#include "records/Variables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace mirelvon::testing_support {

inline const std::string LockName = std::string(SettingsFileName) + ".lock";

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A path as UTF-8, as the game's messages show it.
inline std::string Utf8(const std::filesystem::path& p) {
    const std::u8string u8 = p.u8string();
    return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

inline std::filesystem::path FromUtf8(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::set<std::string> Names(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(Utf8(e.path().filename()));
    return names;
}

class TSettingsFileFixture : public ::testing::Test, public test::SettingsUnderTest {
  protected:
    using SettingsUnderTest::LoadSettings;
    using SettingsUnderTest::SaveSettings;
    // The game's settings read from, and saved to, the disk store of `place`.
    std::string LoadSettings(const TSettingsPlace& place) {
        return mirelvon::LoadSettings(place, Game);
    }
    void SaveSettings(const TSettingsPlace& place,
                      std::chrono::milliseconds lockWait = SettingsLockWait) {
        mirelvon::SaveSettings(place, Game, lockWait);
    }

    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device seed;
        std::mt19937_64 gen(seed());
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            const fs::path dir =
                fs::temp_directory_path() / ("mirelvon-settings-" + std::to_string(gen()));
            if (fs::create_directory(dir)) root_ = dir;
        }
        ASSERT_FALSE(root_.empty());
        exeDir_ = root_ / "game";
        fs::create_directory(exeDir_);
        place_ = {exeDir_, root_ / "config" / "mirelvon"};
    }
    void TearDown() override {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& e : fs::recursive_directory_iterator(root_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    std::filesystem::path ExeFile() const { return exeDir_ / SettingsFileName; }
    std::filesystem::path UserFile() const { return place_.UserDir / SettingsFileName; }

    // A ranking and settings that differ from the defaults everywhere.
    void SetSomething(std::int32_t seed) {
        LastStage = 10 + seed;
        GameTime = 20 + seed;
        LastName = seed % 2 ? "\x82\x6c\xB1" : "A&B";
        Interval = 30 + seed;
        for (std::size_t n = 0; n < RankCount; ++n)
            ScoreRanks[n] = {1000 * seed - static_cast<std::int32_t>(n),
                             std::string("N").append(std::to_string(n)), seed, seed + 1, seed % 5};
    }

    // The message of a refused save, or "" when it was not refused.
    std::string RefusedSave(std::chrono::milliseconds wait = SettingsLockWait) {
        try {
            SaveSettings(place_, wait);
        } catch (const ESettingsWriteError& e) {
            return e.what();
        }
        return {};
    }

    // Expects a save to be refused with a message that names the file and
    // holds `words`.
    void ExpectSaveRefused(const std::filesystem::path& file, const std::string& words) {
        const std::string message = RefusedSave();
        EXPECT_NE(message, "") << "no error";
        EXPECT_NE(message.find(Utf8(file)), std::string::npos) << message;
        EXPECT_NE(message.find(words), std::string::npos) << message;
    }

    std::filesystem::path root_, exeDir_;
    TSettingsPlace place_;
};

} // namespace mirelvon::testing_support
