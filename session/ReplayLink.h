// Runs and challenges as links, so a run or a set of layouts can be sent
// to anyone and opened by the page or the desktop program. Only the part
// after the '#' counts, whatever the address before it:
//
//   #run=zXXXX        a replay file (session/ReplayFormat.h), its bytes packed
//                     with raw deflate ('z') or as they are ('b'), whichever
//                     is shorter, then base64url without padding
//   #challenge=XXXX   the layouts and the settings that decide play, no keys:
//                     base64url of 24 bytes, little-endian: the link's version
//                     (1 byte), the rules version (16 bits), mode, start stage
//                     and LastStage (a byte each), GameTime (16 bits),
//                     Interval (32 bits, signed), the run seed (64 bits), then
//                     FNV-1a (32 bits) of the 20 bytes before it
//
// Packing and unpacking deflate is the front end's (the browser has it, the
// desktop has zlib), lent to the reading here; everything else is here: the
// link taken apart, the bound on what it unpacks to, what the player is told. A link comes from
// outside: its length, and the size it unpacks to, are bounded, and a challenge's Interval is one a
// player could mean (session/ReplayFormat.h).
#pragma once

#include "core/Base64.h"
#include "core/Types.h"
#include "session/ReplayFormat.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirelvon {

constexpr std::uint32_t ChallengeLinkVersion = 1;
// The longest link read: a replay at its own bound, base64url.
constexpr std::size_t LinkMaxChars = ReplayMaxBytes / 3 * 4 + 64;

enum class TLinkKind { None, Run, Challenge };
// What a command-line argument or an address is: a run's link, a
// challenge's, or neither (a file's name, a number).
TLinkKind LinkKind(std::string_view text);

// The fragment of a run's link ("#run=..."), from the replay's bytes and,
// when the front end could pack them, their raw deflate (else empty).
std::string RunLinkFragment(std::span<const std::uint8_t> replay,
                            std::span<const std::uint8_t> deflated);

struct TRunLinkReading {
    bool Ok = false;
    std::string Error;     // when not Ok: what is wrong, for the player
    bool Deflated = false; // Bytes are raw deflate, to unpack
    std::vector<std::uint8_t> Bytes;
};
// The packed replay in a run's link (any address; only the fragment counts).
TRunLinkReading ReadRunLink(std::string_view link);

// How unpacking a link's raw deflate went, as the front end's unpacker
// reports it.
enum class TUnpacking {
    Whole,       // all of it, ending where the packed bytes end
    TooLarge,    // it would unpack past the bound it was given
    CutShort,    // the packed bytes end before the run does
    PastTheEnd,  // bytes follow the packed run's end
    Damaged,     // it is no raw deflate
    Unavailable, // this copy has no way to unpack it
};
// Why a link's run could not be unpacked, for the player; empty when Whole.
std::string UnpackingFault(TUnpacking how);

// A front end's raw deflate (no zlib or gzip header): `packed` into
// `bytes`, never more than `most` of them.
using TRunUnpacker = std::function<TUnpacking(std::span<const std::uint8_t> packed,
                                              std::size_t most, std::vector<std::uint8_t>& bytes)>;

// The replay's bytes in a run's link, unpacked by `unpack` when packed,
// never past a replay's bound; false, with the reason in `error`, when the
// link holds none.
bool ReadRunLinkBytes(std::string_view link, const TRunUnpacker& unpack,
                      std::vector<std::uint8_t>& bytes, std::string& error);
// The same steps for a front end whose unpacking answers later (the page's
// streams): ReadRunLink, then its unpacker, bounded by ReplayMaxBytes, then
// this with what the unpacker gave: false, `bytes` emptied and the player's
// reason in `error`, unless the whole run came out within the bound.
bool TakeUnpackedRun(TUnpacking how, std::vector<std::uint8_t>& bytes, std::string& error);

// What a challenge fixes: the first run's seed and the settings that
// decide its play.
struct TChallenge {
    std::uint64_t Seed = 0;
    TMode Mode = mdNormal;
    std::int32_t StartStage = 1;
    std::int32_t LastStage = 30;
    std::int32_t GameTime = 60;
    std::int32_t Interval = 50;
    friend bool operator==(const TChallenge&, const TChallenge&) = default;
};

// The challenge of a recorded run: its layouts, without its keys.
TChallenge ChallengeOf(const TReplayHeader& header);

std::string ChallengeLinkFragment(const TChallenge& challenge);

struct TChallengeReading {
    bool Ok = false;
    std::string Error; // when not Ok: what is wrong, for the player
    TChallenge Challenge;
};
TChallengeReading ReadChallengeLink(std::string_view link);

// "Normal, stages 3 to 30, 60 seconds a stage, seed 42": the challenge in words.
std::string ChallengeText(const TChallenge& challenge);

} // namespace mirelvon
