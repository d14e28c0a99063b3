// TEMPORARY scaffolding until the settings file lands: defaults only.
#include "records/Settings.h"
#include "records/Variables.h"

namespace mirelvon {
std::filesystem::path DefaultUserSettingsDir() { return {}; }
std::string LoadSettings(const TSettingsPlace&) {
    ResetSettingsToDefaults();
    return {};
}
void SaveSettings(const TSettingsPlace&) {}
} // namespace mirelvon
