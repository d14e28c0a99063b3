// The sentence each screen says.
#include "session/SpokenWords.h"

#include "core/NumberFormat.h"
#include "records/AnsiText.h"

namespace mirelvon {

namespace {

// A name as letters a screen reader spells out: "A, B, space".
std::string Spelled(const std::string& name) {
    std::string out;
    for (const char c : name) {
        if (!out.empty()) out += ", ";
        out += c == ' ' ? std::string("space") : AnsiToUtf8(std::string(1, c));
    }
    return out;
}

// The readouts of the header, as the picture shows them after an outcome.
std::string Readouts(const TForm_Game& form) {
    return form.Lbl_Rest.Caption + ", " + form.Lbl_Score.Caption + ".";
}

std::string CardWords(const TForm_Game& form) {
    std::string out;
    for (const std::string& line : form.KeyCard) {
        std::string said = line;
        for (char& c : said)
            if (c == '\t') c = ':';
        out += (out.empty() ? "" : ". ") + said;
    }
    return out + ".";
}

} // namespace

std::string RunEndWords(std::int32_t score, std::int32_t rankIndex, bool ranked,
                        const TNumberSeparators& numbers) {
    std::string out = "Run over with " + FormatN(std::int64_t{score}, 0, 0, numbers) + " points";
    if (!ranked) return out + ", a challenge: no place in the ranking.";
    if (rankIndex >= 0 && rankIndex < 5)
        return out + ": place " + std::to_string(rankIndex + 1) + " in the ranking.";
    return out + ": no place in the ranking.";
}

std::string SpokenWords(const TForm_Game& form, const std::string& runWords, TKeyPreset keys) {
    if (!form.KeyCard.empty()) return CardWords(form);
    const std::string stage = "Stage " + std::to_string(form.Stage);
    switch (form.GameState) {
    case gsTitle: {
        std::string out = runWords.empty() ? "" : runWords + " ";
        out += "Title: mode " + ModeName(form.Mode) + ", start stage " + std::to_string(form.Stage);
        if (keys != TKeyPreset::Arrows) out += std::string(", keys ") + KeyPresetName(keys);
        return out + ". Return starts.";
    }
    case gsPlaying:
        if (form.Paused) return "Paused. P goes on.";
        if (form.StartPhase == TStartPhase::Ready) return stage + ": Ready.";
        // "Go!" stays the words while the stage is played: nothing new to say.
        return "Go!";
    case gsCleared:
        // Stage already names the next one; the readout changes when it starts.
        return "Goal! Stage " + std::to_string(form.RunLastStage) + " cleared. " + Readouts(form) +
               " Return: next stage.";
    case gsFailed:
        return "Failed at " + stage + ". " + Readouts(form) + " Return retries, Esc gives up.";
    case gsAllCleared:
        return "Last stage cleared! " + Readouts(form) + " Return: the ranking.";
    case gsNameEntry: {
        // The run's end was said on its last screen: here its place, and the
        // name as it is edited.
        const std::size_t at = static_cast<std::size_t>(form.NameCursor - 1);
        const std::string letter =
            at < form.EditName.size() ? Spelled(form.EditName.substr(at, 1)) : "";
        return "Place " + std::to_string(form.RankIndex + 1) +
               " in the ranking. Name: " + Spelled(form.EditName) + ". Letter " +
               std::to_string(form.NameCursor) + " is " + letter + ".";
    }
    case gsNone:
        break;
    }
    return "";
}

} // namespace mirelvon
