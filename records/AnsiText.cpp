// TEMPORARY scaffolding until the Shift-JIS conversion lands: ASCII only.
#include "records/AnsiText.h"

namespace mirelvon {
std::string AnsiToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}
} // namespace mirelvon
