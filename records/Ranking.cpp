// The ranking table: inserting a run's score and showing the five places.
#include "records/Ranking.h"

#include "core/Form_Game.h"
#include "core/NumberFormat.h"
#include "records/AnsiText.h"

namespace mirelvon {

std::string FormatRankLine(std::int32_t n, const TScoreRank& entry) {
    const std::string mode = ModeName(entry.Mode);
    std::string line = std::to_string(n) + " " + PadLeft(entry.Name, 3) + " " +
                       PadLeft(std::to_string(entry.StartStage), 2) + "-" +
                       PadLeft(std::to_string(entry.LastStage), 2) + " " + mode.substr(0, 1);
    return line + "\r\n   " + FormatN(std::int64_t{entry.Score}, 0, 10);
}

void TForm_Game::InsertScore() {
    RankIndex = 5;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(RankCount); ++i) {
        // Strictly lower: an equal score goes below the entry it equals.
        if (ScoreRanks[static_cast<std::size_t>(i)].Score < Score) {
            RankIndex = i;
            for (std::size_t k = RankCount - 1; k > static_cast<std::size_t>(i); --k)
                ScoreRanks[k] = ScoreRanks[k - 1];
            ScoreRanks[static_cast<std::size_t>(i)] =
                TScoreRank{Score, "", RunStartStage, RunLastStage, Mode};
            return;
        }
    }
}

void TForm_Game::ShowRanking() {
    Pnl_Rank.Visible = true;
    Realign();
    for (std::int32_t n = 1; n <= 5; ++n)
        FindRankLabel(n)->Font.Color = clBlack;
    for (std::int32_t n = 1; n <= 5; ++n) {
        if (TLabel* l = FindRankLabel(n))
            SetCaption(*l,
                       AnsiToUtf8(FormatRankLine(n, ScoreRanks[static_cast<std::size_t>(n - 1)])));
    }
}

} // namespace mirelvon
