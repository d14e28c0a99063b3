// The version the game shows on its title and writes into its settings file
// is the one the build, the package and the metainfo take from the top
// CMakeLists.txt: bumping one without the other is caught here.
#include "GameFixture.h"
#include "records/SettingsText.h"

#include <gtest/gtest.h>

#include <string>

namespace mirelvon::test {
namespace {

class Version : public GameFixture {};

TEST_F(Version, TitleAndSettingsFileCarryTheProjectVersion) {
    const std::string version = MIRELVON_PROJECT_VERSION;
    EXPECT_EQ(form->Lbl_maker.Caption.rfind("Version " + version + "\r\n", 0), 0u)
        << form->Lbl_maker.Caption;
    const std::string file = WriteSettingsText("", TGameSettings{});
    const std::size_t at = file.find("Version=" + version);
    ASSERT_NE(at, std::string::npos) << file;
    const std::size_t end = at + 8 + version.size();
    EXPECT_TRUE(end < file.size() && (file[end] == '\r' || file[end] == '\n')) << file;
}

} // namespace
} // namespace mirelvon::test
