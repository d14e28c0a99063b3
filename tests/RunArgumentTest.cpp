// A replay named on the command line, with the disk and the unpacker lent
// as fakes: whether the argument is a file or a link, the lines --verify and
// --replay print, and where --verify's answer goes.
#include "session/RunArgument.h"
#include "session/ReplayLink.h"
#include "session/RunVerdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An argument whose file, when read, gives `file` (or, when `error` is
// set, that error), counting the reads.
TRunArgument Argument(const std::string& shown, bool there, const Bytes& file,
                      const std::string& error, int& reads) {
    // The lambda holds `reads` by reference, so the counter must outlive the returned argument.
    // `file` and `error` are copied in, so a caller may pass temporaries such as `{}` or "".
    TRunArgument argument;
    argument.Shown = shown;
    argument.FileThere = there;
    // The count goes up before the error is looked at, so a read that fails counts too. On failure
    // `bytes` is left as it was and only `why` is set.
    argument.ReadFile = [&reads, file, error](Bytes& bytes, std::string& why) {
        ++reads;
        if (!error.empty()) {
            why = error;
            return false;
        }
        bytes = file;
        return true;
    };
    return argument;
}

TEST(RunArgument, AFileThatIsThereIsReadElseALinkElseTheFileIsMissing) {
    const Bytes replay = CorpusFiles()[0].Bytes;
    const Bytes other = CorpusFiles()[1].Bytes;
    // The link carries `replay` while the fake file gives `other`, so the bytes that come back
    // tell which of the two was used.
    const std::string link = "https://example.org/" + RunLinkFragment(replay, {});
    struct Case {
        const char* What;
        std::string Shown;
        bool There;
        std::string FileError;
        bool Ok;
        Bytes Got;
        int Reads;
        std::string Message;
    };
    // Presence is settled before shape: the second case looks like a link, yet it costs one read
    // and gives the file's bytes. With no file there, a run link is decoded with no read at all,
    // even when damaged. "runs #2.mrv" and "#challenge=AAAA" hold a '#' but no run, so they go to
    // the file reader, whose error ends the message.
    const Case cases[] = {
        {"a file", "run.mrv", true, "", true, other, 1, ""},
        {"a file named like a link", "x" + RunLinkFragment(replay, {}), true, "", true, other, 1,
         ""},
        {"a link", link, false, "", true, replay, 0, ""},
        {"a damaged link",
         "#run=b",
         false,
         "",
         false,
         {},
         0,
         "mirelvon: cannot read \"#run=b\": the link is damaged: it holds characters or a length "
         "no link has\n"},
        {"no file",
         "runs #2.mrv",
         false,
         "there is no such file",
         false,
         {},
         1,
         "mirelvon: cannot read \"runs #2.mrv\": there is no such file\n"},
        {"a challenge's link is no run",
         "#challenge=AAAA",
         false,
         "there is no such file",
         false,
         {},
         1,
         "mirelvon: cannot read \"#challenge=AAAA\": there is no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Set to zero for each case, since `c.Reads` counts one call's reads and not a running
        // sum.
        int reads = 0;
        Bytes got;
        std::string message;
        EXPECT_EQ(
            ReadRunArgument(Argument(c.Shown, c.There, other, c.FileError, reads), got, message),
            c.Ok);
        EXPECT_EQ(reads, c.Reads);
        EXPECT_EQ(message, c.Message);
        if (c.Ok) {
            EXPECT_EQ(got, c.Got);
        }
    }
}

TEST(RunArgument, VerifyAnswersOnTheRightStreamAndWatchRefusesWhatIsNoReplay) {
    const Bytes replay = CorpusFiles()[0].Bytes;
    int reads = 0;
    const TVerifyAnswer good = VerifyArgument(Argument("run.mrv", true, replay, "", reads));
    EXPECT_EQ(good.Status, ReplayAgrees);
    EXPECT_FALSE(good.ToErrorStream);
    // Comparing with VerifyReplay on the same bytes keeps this test free of the report's wording,
    // and shows that VerifyArgument adds nothing to it.
    EXPECT_EQ(good.Text, VerifyReplay(replay).Text);

    Bytes edited = replay;
    // The xor always changes the byte, whatever it held. A replay's last four bytes are its
    // checksum, so the run itself stays as it was and only the sum disagrees.
    edited.back() ^= 0x01;
    const TVerifyAnswer edit = VerifyArgument(Argument("run.mrv", true, edited, "", reads));
    EXPECT_FALSE(edit.ToErrorStream);
    EXPECT_EQ(edit.Status, VerifyReplay(edited).Status);
    EXPECT_EQ(edit.Text, VerifyReplay(edited).Text);

    const TVerifyAnswer missing =
        VerifyArgument(Argument("gone.mrv", false, {}, "there is no such file", reads));
    EXPECT_EQ(missing.Status, ReplayUnreadable);
    EXPECT_TRUE(missing.ToErrorStream);
    EXPECT_EQ(missing.Text, "mirelvon: cannot read \"gone.mrv\": there is no such file\n");

    // Not a replay: --verify says so on its answer's stream, --replay refuses it.
    const Bytes text{'h', 'i', '\n'};
    const TVerifyAnswer notOne = VerifyArgument(Argument("notes.txt", true, text, "", reads));
    EXPECT_EQ(notOne.Status, ReplayUnreadable);
    EXPECT_FALSE(notOne.ToErrorStream);
    EXPECT_EQ(notOne.Text, "not played: not a replay\n");
    TReplay watched;
    std::string message;
    EXPECT_FALSE(ReadRunToWatch(Argument("notes.txt", true, text, "", reads), watched, message));
    EXPECT_EQ(message, "mirelvon: \"notes.txt\": not a replay\n");
    EXPECT_TRUE(ReadRunToWatch(Argument("run.mrv", true, replay, "", reads), watched, message))
        << message;
    // Writing the watched run back must give the very bytes that were read, so a field lost or
    // altered in reading would show here.
    EXPECT_EQ(WriteReplay(watched), replay);
}

} // namespace
} // namespace mirelvon::test
