// What both settings-file suites (the portable one and the POSIX one) need:
// the lock file's name and whole-file reads and writes for laying and
// checking files byte for byte.
#pragma once

#include "records/SettingsText.h"

#include <filesystem>
#include <fstream>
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

} // namespace mirelvon::testing_support
