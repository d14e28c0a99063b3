// The keys after a stage ends, and the end of a run: ranking, then name entry
// or the title.
#include "game/Form_Game.h"

namespace mirelvon {

void TForm_Game::ClearedKey(int key) {
    if (key == vkReturn) BeginStage(true); // Stage was already advanced
}

void TForm_Game::FailedKey(int key) {
    if (key == vkReturn)
        BeginStage(false); // the same layout, full time, the score kept
    else if (key == vkEscape)
        EndRun();
}

void TForm_Game::AllClearedKey(int key) {
    if (key == vkReturn) EndRun();
}

void TForm_Game::EndRun() {
    if (Ranked)
        InsertScore();
    else
        RankIndex = 5;
    if (RankIndex >= 5)
        GoTitle();
    else
        BeginNameEntry();
}

} // namespace mirelvon
