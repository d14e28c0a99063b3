// Fuzzes the replay reader with any bytes at all. Beyond "no crash, no
// sanitizer report", it checks that a replay the reader takes is written
// and read again as the same run, and that a file it refuses says why. The
// same bytes, read as a link's text, go through the readers of runs' and
// challenges' links: a challenge taken makes a link that reads back the same.
#include "session/ReplayFormat.h"
#include "session/ReplayLink.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mirelvon;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TRunLinkReading run = ReadRunLink(text);
    const TChallengeReading challenge = ReadChallengeLink(text);
    if ((!run.Ok && run.Error.empty()) || (!challenge.Ok && challenge.Error.empty())) {
        std::fprintf(stderr, "replay fuzzer: a link refused without a reason\n");
        std::abort();
    }
    if (challenge.Ok) {
        const TChallengeReading again =
            ReadChallengeLink(ChallengeLinkFragment(challenge.Challenge));
        if (!again.Ok || !(again.Challenge == challenge.Challenge)) {
            std::fprintf(stderr, "replay fuzzer: a challenge read does not make the same link\n");
            std::abort();
        }
    }
    const TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        if (reading.Error.empty()) {
            std::fprintf(stderr, "replay fuzzer: refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    // Numbers may come longer than they need and later events are stepped
    // over, so the bytes written may be fewer; the run they hold is the same.
    const std::vector<std::uint8_t> written = WriteReplay(reading.Replay);
    const TReplayReading again = ReadReplay(written);
    if (!again.Ok || WriteReplay(again.Replay) != written ||
        again.Replay.Events != reading.Replay.Events ||
        !(again.Replay.Claim == reading.Replay.Claim) || again.Replay.Name != reading.Replay.Name) {
        std::fprintf(stderr, "replay fuzzer: a replay read does not write back as the same run\n");
        std::abort();
    }
    return 0;
}
