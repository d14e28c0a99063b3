// A table of checked runs: SHA-256 against the standard's own examples;
// inputs with known verdicts (the committed replays, files changed, cut,
// forged and sent twice, files that are no replay); places among runs of
// the same settings; and the table's four forms.
#include "session/RunTable.h"
#include "SessionFixture.h"
#include "core/Sha256.h"
#include "game/Rules.h"
#include "platform/headless/Headless.h"
#include "session/ReplayFormat.h"
#include "session/RunTableFormats.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from the string and not from a terminator. Characters above 0x7F keep their bit
// pattern as bytes, which the Shift-JIS names need.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(Sha256, GivesTheStandardsExamples) {
    struct Case {
        Bytes Message;
        const char* Digest;
    };
    // The lengths reach different padding paths. The empty message is padding alone. The 112-byte
    // one leaves 48 bytes in its second block, where the padding still fits. A million bytes is
    // exactly 15625 blocks of 64, so the padding needs a block of its own.
    const Case cases[] = {
        {Text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block's end.
        {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Text("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklm"
              "nopqrlmnopqrsmnopqrstnopqrstu"),
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {Bytes(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sha256Hex(c.Message), c.Digest) << c.Message.size() << " bytes";
}

// Inputs held in memory, some of which cannot be read.
class TMemoryInputs final : public IRunInputs {
  public:
    struct TInput {
        std::string Name;
        Bytes Bytes_;
        std::string Refusal; // non-empty: it cannot be read, and why
    };
    std::vector<TInput> Inputs;
    std::size_t Count() const override { return Inputs.size(); }
    std::string Shown(std::size_t i) const override { return Inputs[i].Name; }
    // The refusal is checked first, so an input with one never hands out its bytes, and `bytes` is
    // then left untouched. Nothing in the object changes during a read.
    bool Read(std::size_t i, Bytes& bytes, std::string& why) const override {
        if (!Inputs[i].Refusal.empty()) {
            why = Inputs[i].Refusal;
            return false;
        }
        bytes = Inputs[i].Bytes_;
        return true;
    }
};

// The result is a reference into what CorpusFiles() gives, so that storage must outlive the call.
// For an unknown name the test is marked failed but goes on, and the static empty vector keeps the
// returned reference valid.
const Bytes& Corpus(const std::string& name) {
    for (const auto& f : CorpusFiles())
        if (name == f.Name) return f.Bytes;
    ADD_FAILURE() << "no committed replay " << name;
    static const Bytes none;
    return none;
}

// WriteReplay computes the checksum afresh, so an edited run is not taken for a damaged one and
// gets as far as being played again. That is how the forged score ends as Differs and not Damaged.
// `bytes` must be a readable replay, as the result of the read is not checked here.
Bytes Rewritten(const Bytes& bytes, const std::function<void(TReplay&)>& edit) {
    TReplay replay = ReadReplay(bytes).Replay;
    edit(replay);
    return WriteReplay(replay);
}

// Seed 38's first Normal stage lies open ahead: five Right presses reach
// the goal. Pressed after `wait` ticks, the goal comes later with less
// time left: a lower score and more ticks.
Bytes StraightRun(int wait, const std::string& name, std::int32_t interval = 50) {
    // Declared before the game, which holds a pointer to it, so that it is destroyed after the
    // game.
    KeptReplays kept;
    headless::THeadlessGame game({38, nullptr, &kept});
    game.Start();
    // These are LastStage, GameTime and Interval. They are set before Return starts the run, and a
    // LastStage of 1 makes the first goal the end of it. An interval of 0 gives the clock-timed
    // run that the table can only call watchable.
    game.Session().Form().Rules = {1, 60, interval};
    game.Press(vkReturn);
    // The state is tested as well as the ticks, so a `wait` longer than the stage lasts ends the
    // loop instead of hanging it.
    while (game.Session().State() == gsPlaying && game.Session().Form().RunTicks < wait)
        game.Advance();
    for (int i = 0; i < 5; ++i)
        game.Press(vkRight);
    game.AdvanceWhile(gsPlaying);
    game.Press(vkReturn);
    // The name is typed only if the game asks for one. Otherwise `name` goes unused.
    if (game.Session().State() == gsNameEntry) {
        game.Session().Form().EditName = name;
        game.Press(vkReturn);
    }
    // Empty bytes mean that no replay was kept, so callers assert on the result before relying on
    // it.
    return kept.Replays.empty() ? Bytes{} : kept.Replays.back();
}

// Every kind of input a moderator meets, with what the table makes of it.
TEST(RunTable, EachInputGetsItsVerdictDuplicatesAndPlaces) {
    const Bytes retry = Corpus("normal-retry-clear.mrv");
    const Bytes first = StraightRun(0, "ANN");
    const Bytes later = StraightRun(30, "BOB");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(later.empty());
    Bytes flipped = retry;
    // The checksum is left alone here, unlike in the next input, so this one flipped bit must be
    // found as damage.
    flipped[45] ^= 0x04;
    // A later rules version, its checksum put back as a newer game would write it.
    Bytes otherRules = retry;
    otherRules[10] = static_cast<std::uint8_t>(RulesVersion + 1);
    // The sum covers everything but the last four bytes, which hold the sum itself. It must be
    // taken after byte 10 is changed, or the row would come out as Damaged and the rules version
    // would never be reported.
    const std::uint32_t sum =
        Fnv1a(std::span<const std::uint8_t>(otherRules.data(), otherRules.size() - 4));
    // Lowest byte first: a sum of 0x11223344 is stored as 44 33 22 11.
    for (std::size_t i = 0; i < 4; ++i)
        otherRules[otherRules.size() - 4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    const Bytes clockTimed = StraightRun(0, "CAL", 0);
    TMemoryInputs in;
    in.Inputs = {
        {"first.mrv", first, ""},                                                         // 1
        {"later.mrv", later, ""},                                                         // 2
        {"retry.mrv", retry, ""},                                                         // 3
        {"flipped.mrv", flipped, ""},                                                     // 4
        {"cut.mrv", Bytes(retry.begin(), retry.end() - 9), ""},                           // 5
        {"forged.mrv", Rewritten(first, [](TReplay& r) { r.Claim.Score += 500; }), ""},   // 6
        {"newer.mrv", otherRules, ""},                                                    // 7
        {"again.mrv", first, ""},                                                         // 8
        {"renamed.mrv", Rewritten(first, [](TReplay& r) { r.Name = "\x83\x41&E"; }), ""}, // 9
        {"Mirelvon.ini.mrv", Text("[Basic]\r\nLastStage=30\r\n"), ""},                    // 10
        {"pipe.mrv", {}, "it is a pipe, not a file"},                                     // 11
        {"clock.mrv", clockTimed, ""},                                                    // 12
    };
    // `DuplicateOf` and `Place` count from 1, and 0 means no duplicate and no place. `DuplicateOf`
    // matches the row numbers written beside the inputs.
    struct Want {
        TRunFinding Finding;
        int Status;
        const char* Detail; // found in the row's detail
        std::size_t DuplicateOf;
        std::size_t Place;
    };
    // Rows 1 and 2 compete under the same settings and take places 1 and 2, while row 3 is first
    // in a category of its own. Rows 8 and 9 are verified but get no place, since they repeat row
    // 1. Row 6 shows that a forged claim is still traced to the run it was made from: its keys and
    // seed are those of row 1.
    const Want want[] = {
        {TRunFinding::Verified, 0, "verified", 0, 1},
        {TRunFinding::Verified, 0, "verified", 0, 2},
        {TRunFinding::Verified, 0, "verified", 0, 1},
        {TRunFinding::Damaged, 2, "its checksum does not match", 0, 0},
        {TRunFinding::Damaged, 2, "cut short", 0, 0},
        {TRunFinding::Differs, 1, "the result played again is not the one claimed", 1, 0},
        {TRunFinding::OtherRules, 2, "rules version 2", 0, 0},
        {TRunFinding::Verified, 0, "verified", 1, 0},
        {TRunFinding::Verified, 0, "verified", 1, 0},
        {TRunFinding::NotReplay, 2, "not a replay", 0, 0},
        {TRunFinding::NotReplay, 2, "it is a pipe", 0, 0},
        {TRunFinding::WatchOnly, 1, "can be watched but not proven", 0, 0},
    };
    // The number of workers must not show in the result: order, duplicates and places are held to
    // the same values for one and for two.
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(workers);
        TCheckOptions options;
        options.Workers = workers;
        std::size_t told = 0;
        options.Progress = [&](std::size_t done, std::size_t total) {
            // `done` must go 1, 2, 3 up to 12 with no gap or repeat. `told` is a plain counter, so
            // the calls must not overlap, even with two workers.
            EXPECT_EQ(done, ++told);
            EXPECT_EQ(total, in.Inputs.size());
        };
        const TRunTable table = CheckRuns(in, options);
        EXPECT_EQ(told, in.Inputs.size());
        // An assertion that stops the test, because the loop below indexes `want` and the inputs
        // by the table's rows.
        ASSERT_EQ(table.Rows.size(), std::size(want));
        for (std::size_t i = 0; i < table.Rows.size(); ++i) {
            const TRunRow& row = table.Rows[i];
            SCOPED_TRACE(row.File);
            EXPECT_EQ(row.File, in.Inputs[i].Name);
            EXPECT_EQ(row.Finding, want[i].Finding) << row.Detail;
            EXPECT_EQ(row.Status, want[i].Status);
            EXPECT_NE(row.Detail.find(want[i].Detail), std::string::npos) << row.Detail;
            EXPECT_EQ(row.DuplicateOf, want[i].DuplicateOf);
            EXPECT_EQ(row.Place, want[i].Place);
            // Only the pipe, at index 10, gave no bytes to hash. Damaged files and files that are
            // no replay still get a digest.
            EXPECT_EQ(row.Sha256.empty(), i == 10);
        }
        const std::vector<TRunRow>& r = table.Rows;
        // These indexes count from 0, so r[7] is the row numbered 8. Identical bytes are reported
        // as such, although their keys and seed agree too.
        EXPECT_EQ(r[7].DuplicateHow, "the same bytes");
        EXPECT_EQ(r[8].DuplicateHow, "the same keys and seed");
        EXPECT_EQ(r[5].DuplicateHow, "the same keys and seed");
        EXPECT_EQ(r[0].Name, "ANN");
        EXPECT_EQ(r[8].Name, "\xE3\x82\xA2&E"); // Shift-JIS's katakana A, '&' as written
        // The earlier goal: the higher score in fewer ticks.
        EXPECT_GT(r[0].Replayed.Score, r[1].Replayed.Score);
        EXPECT_LT(r[0].Ticks, r[1].Ticks);
        // Categories by rules and settings: the straight runs (1, 2, the
        // duplicates, the forgery), the retried run, the newer rules' run
        // and the clock-timed one; nothing unread in any.
        ASSERT_EQ(table.Categories.size(), 4u);
        EXPECT_EQ(r[0].Category, r[1].Category);
        EXPECT_EQ(r[0].Category, r[8].Category);
        EXPECT_NE(r[0].Category, r[2].Category);
        EXPECT_NE(r[2].Category, r[6].Category);
        EXPECT_NE(r[0].Category, r[11].Category);
        // Category 0 means none. Real categories count from 1, which is why 1 is taken off before
        // indexing `Categories`.
        EXPECT_EQ(r[3].Category, 0u);
        EXPECT_EQ(r[9].Category, 0u);
        const TRunCategory& straight = table.Categories[r[0].Category - 1];
        // The members are indexes from 0, unlike `DuplicateOf`. The forgery and the duplicates
        // belong to the category even though they hold no place in it.
        EXPECT_EQ(straight.Rows, (std::vector<std::size_t>{0, 1, 5, 7, 8}));
        EXPECT_EQ(CategoryText(straight),
                  "rules version 1, Normal from stage 1, LastStage 1, GameTime 60, Interval 50");
        // Rows with 0, 1 and 2 are all present, and the table takes the highest.
        EXPECT_EQ(table.Status, 2);
        // The counts add up to the 12 inputs. The five verified include the two duplicates, rows 8
        // and 9.
        EXPECT_EQ(CountsLine(table.Counts),
                  "5 verified, 1 differ, 2 damaged; counted apart: 1 watch-only (not proven), 1 "
                  "of other rules versions, 2 not replays");
    }
}

// The committed run with a failure, a retry, the goal and the next stage
// given up: stage 1 cleared on its second attempt.
TEST(RunTable, ClearedStagesTakeTheTicksOfTheirLastAttempt) {
    const TRunRow row = CheckRun("retry.mrv", Corpus("normal-retry-clear.mrv"));
    ASSERT_EQ(row.Finding, TRunFinding::Verified) << row.Detail;
    const TReplay replay = ReadReplay(Corpus("normal-retry-clear.mrv")).Replay;
    std::vector<std::int32_t> ends;
    // Each attempt ends in a checkpoint, so the three ticks are the failure, the goal and the
    // giving up.
    for (const TReplayEvent& e : replay.Events)
        if (e.Kind == TReplayEventKind::Checkpoint) ends.push_back(e.Tick);
    ASSERT_EQ(ends.size(), 3u);
    ASSERT_EQ(row.Clears.size(), 1u);
    EXPECT_EQ(row.Clears[0].Stage, 1);
    EXPECT_EQ(row.Clears[0].Attempts, 2);
    // From the failure to the goal: the ticks of the failed first attempt are left out of the
    // stage's time, though the attempt itself is counted.
    EXPECT_EQ(row.Clears[0].Ticks, ends[1] - ends[0]);
    struct Case {
        std::int64_t Ticks;
        std::int32_t Interval;
        const char* Seconds;
    };
    // Ticks times the interval in milliseconds, shown to two places: 90 x 50 = 4500 ms gives 4.50
    // and 77 x 33 = 2541 ms gives 2.54. 3 x 5 = 15 ms rounds up to 0.02, while 1 ms rounds down to
    // 0.00. With an interval of 0 a tick has no fixed length, so the text is empty.
    for (const Case& c : {Case{90, 50, "4.50"}, Case{77, 33, "2.54"}, Case{1, 1, "0.00"},
                          Case{3, 5, "0.02"}, Case{40000, 1000, "40000.00"}, Case{90, 0, ""}})
        EXPECT_EQ(ClearSeconds({1, c.Ticks, 1}, c.Interval), c.Seconds);
}

TEST(RunTable, FormsCarryTheRowsAndEscapeWhatTheyMust) {
    const Bytes first = StraightRun(0, "ANN");
    TMemoryInputs in;
    // The names carry what the forms treat specially: a comma and quotes for CSV, a quote for
    // JSON, angle brackets and '&' for HTML, and a byte that is not valid UTF-8.
    in.Inputs = {
        {"a,\"b\".mrv", Rewritten(first, [](TReplay& r) { r.Name = "<A&\"B>"; }), ""},
        {"retry.mrv", Corpus("normal-retry-clear.mrv"), ""},
        {"fold\xff.mrv", {}, "it is a folder"}, // a name in no UTF-8
    };
    TCheckOptions options;
    options.Links = true;
    const TRunTable table = CheckRuns(in, options);
    ASSERT_EQ(table.Rows.size(), 3u);

    const std::string csv = TableCsv(table);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "row,file,sha256,duplicate_of,duplicate_how,name,verdict,detail,status,rules_version,"
              "mode,start_stage,last_stage,claimed_score,played_score,seed,LastStage,GameTime,"
              "Interval,ticks,stage_times,category,place");
    // A field holding a comma or a quote is wrapped in quotes and its own quotes are doubled, so
    // a,"b".mrv stays one column.
    EXPECT_NE(csv.find("\r\n1,\"a,\"\"b\"\".mrv\","), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"<A&\"\"B>\",verified,verified,0,1,Normal,1,1,"), std::string::npos)
        << csv;
    // The unread row still has all 23 columns, most of them empty, so later columns do not shift.
    // The stray 0xFF becomes EF BF BD, the UTF-8 form of the replacement character.
    EXPECT_NE(
        csv.find("\r\n3,fold\xEF\xBF\xBD.mrv,,,,,not a replay,not read: it is a folder,2,,,,,,,,,"
                 ",,,,,"
                 "\r\n"),
        std::string::npos)
        << csv;

    const std::string json = TableJson(table);
    // Searching backwards from position 0 can match only at the very start, so this is a test of
    // the prefix.
    EXPECT_EQ(json.rfind("{\n  \"runs\": [", 0), 0u);
    // JSON needs only the quote escaped here. '<' and '&' stay as they are, unlike in the HTML
    // below.
    EXPECT_NE(json.find("\"name\": \"<A&\\\"B>\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"stages\": [{\"stage\": 1, \"ticks\": "), std::string::npos) << json;

    const std::string html = TableHtml(table, "https://example.org/play/");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Looks for the raw name anywhere in the page, so one place that forgot to escape it would
    // fail the test even if the others did.
    EXPECT_EQ(html.find("<A&"), std::string::npos);
    EXPECT_NE(html.find("&lt;A&amp;&quot;B&gt;"), std::string::npos);
    EXPECT_NE(html.find("<td>fold\xEF\xBF\xBD.mrv</td>"), std::string::npos);
    EXPECT_NE(html.find("<a href=\"https://example.org/play/#run=b"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos); // nothing loaded from elsewhere
    // One table a category, and one for what was not played.
    std::size_t tables = 0;
    // Starting one past the last match keeps the search from finding the same table again.
    for (std::size_t at = html.find("<table>"); at != std::string::npos;
         at = html.find("<table>", at + 1))
        ++tables;
    EXPECT_EQ(tables, table.Categories.size() + 1);

    const std::string text = TableText(table);
    EXPECT_NE(text.find("1. a,\"b\".mrv: verified; Normal 1-1 "), std::string::npos) << text;
    // The plain text form leaves names as they came: the quotes are not doubled and the 0xFF byte
    // is not replaced.
    EXPECT_NE(text.find("3. fold\xff.mrv: not read: it is a folder\n"), std::string::npos) << text;
    EXPECT_NE(text.find("stages 1: 4.50 s (2 attempts)"), std::string::npos) << text;
    // The search starts before the final newline, so it finds the break ahead of the last line and
    // not the one that ends it. Zeros are printed for differ and damaged, but kinds counted apart
    // are named only when there are some.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
              "2 verified, 0 differ, 0 damaged; counted apart: 1 not replays\n");
}

} // namespace
} // namespace mirelvon::test
