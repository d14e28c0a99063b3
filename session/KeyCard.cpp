// The key card's lines for each screen.
#include "session/KeyCard.h"

#include "session/KeyPresets.h"

namespace mirelvon {

namespace {

// The keys of the screen itself, by the state that routes them.
std::vector<std::string> ScreenKeys(TGameState screen, bool inPage) {
    switch (screen) {
    case gsTitle:
        // A page cannot close: Esc there saves, and the title comes again.
        return {"Start\tReturn", "Mode\t\u2191 \u2193", "Stage\t\u2190 \u2192",
                inPage ? "Save\tEsc" : "Close\tEsc"};
    case gsPlaying:
        return {"Push the dot that way\t\u2190 \u2191 \u2192 \u2193",
                "(the opposite arrow brakes)"};
    case gsCleared:
        return {"Next stage\tReturn"};
    case gsFailed:
        return {"Retry\tReturn", "Give up\tEsc"};
    case gsAllCleared:
        return {"Ranking\tReturn"};
    case gsNameEntry:
        return {"Letter\t\u2191 \u2193", "Place\t\u2190 \u2192", "Done\tReturn"};
    case gsNone:
        break;
    }
    return {};
}

} // namespace

std::vector<std::string> KeyCardLines(TGameState screen, const TKeyCardFacts& facts) {
    std::vector<std::string> lines{"Keys"};
    for (std::string& line : ScreenKeys(screen, facts.InPage))
        lines.push_back(std::move(line));
    if (screen == gsTitle && facts.KeptRuns) lines.push_back("Watch a ranked run\t1 to 5");
    // The preset's keys act wherever the arrows do; the title names the
    // preset on F2's line, which keeps its card within the form.
    const bool arrowsAct = screen == gsPlaying || screen == gsNameEntry;
    if (arrowsAct && facts.Keys != TKeyPreset::Arrows)
        lines.push_back("As the arrows, too\t" + KeyPresetKeys(facts.Keys));
    if (screen == gsTitle)
        lines.push_back(std::string("Next key preset\tF2 (now ") + KeyPresetName(facts.Keys) + ")");
    lines.push_back("Pause a stage, resume\tP, Pause");
    lines.push_back("This card, close it\tF1 (or Esc)");
    lines.push_back("Sound on, off\tM");
    lines.push_back("Fullscreen\tF11, Alt+Return");
    lines.push_back(facts.InPage ? "Picture larger, smaller\t+  -"
                                 : "Window larger, smaller\t+  -");
    if (facts.Controller) {
        lines.push_back("Controller\tD-pad, left stick: arrows");
        lines.push_back("\tA, Start: Return   B, Back: Esc");
        lines.push_back("\tX: pause");
    }
    lines.push_back("Watching a kept run\tEsc stops, a held key speeds up");
    return lines;
}

} // namespace mirelvon
