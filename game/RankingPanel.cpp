// The ranking panel of the form: a finished run's place in the table and
// the five lines shown beside the playfield.
#include "game/Form_Game.h"

#include "records/AnsiText.h"
#include "records/Ranking.h"
#include "records/Variables.h"

namespace mirelvon {

void TForm_Game::InsertScore() {
    RankIndex = 5;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(RankCount); ++i) {
        // Strictly lower: an equal score goes below the entry it equals.
        if (Settings.Records.ScoreRanks[static_cast<std::size_t>(i)].Score < Score) {
            RankIndex = i;
            for (std::size_t k = RankCount - 1; k > static_cast<std::size_t>(i); --k)
                Settings.Records.ScoreRanks[k] = Settings.Records.ScoreRanks[k - 1];
            Settings.Records.ScoreRanks[static_cast<std::size_t>(i)] =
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
            SetCaption(
                *l, AnsiToUtf8(FormatRankLine(
                        n, Settings.Records.ScoreRanks[static_cast<std::size_t>(n - 1)], Numbers)));
    }
}

} // namespace mirelvon
