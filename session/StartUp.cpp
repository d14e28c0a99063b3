// Start-up decisions taken before the window exists: the video driver, the
// retries of a display that cannot be reached, and the message when none is.
#include "session/StartUp.h"

#include <cctype>

namespace mirelvon {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether `name` is one of the comma-separated names of `list`.
bool Listed(std::string_view name, std::string_view list) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (SameName(name, list.substr(0, comma))) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

bool VideoDriverAccepted(std::string_view driver, std::string_view requested) {
    if (driver.empty()) return false;
    // These two run without any screen: a window there is one nobody sees.
    const bool drawsNowhere = SameName(driver, "offscreen") || SameName(driver, "dummy");
    return !drawsNowhere || Listed(driver, requested);
}

std::string NoDisplayMessage(const char* display) {
    std::string where;
    if (display == nullptr)
        where = "DISPLAY is not set";
    else if (*display == '\0')
        where = "DISPLAY is empty";
    else
        where = std::string("DISPLAY=") + display;
    // One line, whatever the variable holds.
    for (char& c : where)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return "Mirelvon: no display could be reached (" + where + "); the game needs a window.";
}

bool TryFor(IClock& clock, std::int64_t budgetMs, std::int64_t pauseMs,
            const std::function<bool()>& attempt, const std::function<void(std::int64_t)>& pause) {
    const std::int64_t start = clock.NowMs();
    for (;;) {
        if (attempt()) return true;
        if (clock.NowMs() - start >= budgetMs) return false;
        pause(pauseMs);
    }
}

} // namespace mirelvon
