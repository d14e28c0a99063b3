// Runs and challenges as links: base64url, the run's packing mark, the
// challenge's bytes and their check.
#include "session/ReplayLink.h"

#include "game/Rules.h"

#include <array>
#include <utility>

namespace mirelvon {

namespace {

// The '=' belongs to the key, so a fragment such as "#runs=" does not pass for a run's.
constexpr std::string_view RunKey = "run=";
constexpr std::string_view ChallengeKey = "challenge=";
constexpr char PackedMark = 'z';   // raw deflate
constexpr char UnpackedMark = 'b'; // the bytes as they are
constexpr std::size_t ChallengeBytes = 24;

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of `key` in the address's fragment, blanks around it dropped;
// false when the fragment is not that key's.
bool FragmentValue(std::string_view link, std::string_view key, std::string_view& value) {
    // Blanks go first because a pasted link often ends in a line break, which would otherwise be
    // handed to the base64 reading as part of the value.
    while (!link.empty() && Blank(link.front()))
        link.remove_prefix(1);
    while (!link.empty() && Blank(link.back()))
        link.remove_suffix(1);
    // The first '#' splits the address, so a second one stays in the value. A fragment shorter
    // than the key just compares unequal, since substr clips its count. The value is a view into
    // the caller's text and lasts no longer than that text.
    const std::size_t hash = link.find('#');
    if (hash == std::string_view::npos) return false;
    const std::string_view fragment = link.substr(hash + 1);
    if (fragment.substr(0, key.size()) != key) return false;
    value = fragment.substr(key.size());
    return true;
}

// Takes the plain number so that a byte from a link is judged before it is cast to TMode.
bool ValidMode(std::int64_t m) {
    return m == mdNormal || m == mdCross || m == mdMaze || m == mdRandom;
}

} // namespace

// Judges by the key alone: a damaged run's link is still a Run, and ReadRunLink then gives the
// player the reason.
TLinkKind LinkKind(std::string_view text) {
    std::string_view value;
    if (FragmentValue(text, RunKey, value)) return TLinkKind::Run;
    if (FragmentValue(text, ChallengeKey, value)) return TLinkKind::Challenge;
    return TLinkKind::None;
}

std::string RunLinkFragment(std::span<const std::uint8_t> replay,
                            std::span<const std::uint8_t> deflated) {
    // Packing must win outright: 100 bytes that deflate to 100 go out plain. An empty deflate
    // means the front end could not pack, not that the run packed to nothing.
    const bool packed = !deflated.empty() && deflated.size() < replay.size();
    return "#" + std::string(RunKey) + (packed ? PackedMark : UnpackedMark) +
           Base64Url(packed ? deflated : replay);
}

TRunLinkReading ReadRunLink(std::string_view link) {
    TRunLinkReading reading;
    std::string_view value;
    // The whole text is measured, address and blanks included, before anything is decoded, so an
    // endless argument costs no memory here.
    if (link.size() > LinkMaxChars) {
        reading.Error = "the link is longer than any run's";
        return reading;
    }
    if (!FragmentValue(link, RunKey, value)) {
        reading.Error = "it is not a run's link (no #run= in it)";
        return reading;
    }
    // Has to come before the mark is looked at, since front() on an empty view is undefined.
    if (value.empty()) {
        reading.Error = "the link holds no run: it was cut short";
        return reading;
    }
    if (value.front() != PackedMark && value.front() != UnpackedMark) {
        // Only the replay's own version byte can say a newer game made it.
        reading.Error = "the link is damaged: its run is marked neither packed nor plain";
        return reading;
    }
    reading.Deflated = value.front() == PackedMark;
    // The mark is no part of the base64url, hence substr(1). A mark with nothing decoded after it
    // is refused as well, and a refused reading hands back no bytes.
    if (!FromBase64Url(value.substr(1), reading.Bytes) || reading.Bytes.empty()) {
        reading.Error = "the link is damaged: it holds characters or a length no link has";
        reading.Bytes.clear();
        return reading;
    }
    reading.Ok = true;
    return reading;
}

std::string UnpackingFault(TUnpacking how) {
    // Without a default, a compiler can warn when a new TUnpacking has no case here. Damaged
    // shares the last return with a value outside the enum.
    switch (how) {
    case TUnpacking::Whole:
        return {};
    case TUnpacking::TooLarge:
        return "the run in the link unpacks to more than any replay";
    case TUnpacking::CutShort:
        return "the link is damaged: the run in it is cut short";
    case TUnpacking::PastTheEnd:
        return "the link is damaged: it goes on past the run's end";
    case TUnpacking::Damaged:
        break;
    case TUnpacking::Unavailable:
        return "the link could not be unpacked: this copy of the game has no way to";
    }
    return "the link is damaged: the run in it cannot be unpacked";
}

bool ReadRunLinkBytes(std::string_view link, const TRunUnpacker& unpack,
                      std::vector<std::uint8_t>& bytes, std::string& error) {
    // Emptied before the link is read, so a refusal on the way leaves no bytes of an earlier run
    // behind. `error` is written only on failure and keeps its old text on success.
    bytes.clear();
    TRunLinkReading reading = ReadRunLink(link);
    if (!reading.Ok) {
        error = reading.Error;
        return false;
    }
    if (!reading.Deflated) {
        bytes = std::move(reading.Bytes);
        return true;
    }
    // An empty std::function would throw when called, so a front end that lends no unpacker gets
    // the Unavailable message instead.
    const TUnpacking how =
        unpack ? unpack(reading.Bytes, ReplayMaxBytes, bytes) : TUnpacking::Unavailable;
    return TakeUnpackedRun(how, bytes, error);
}

bool TakeUnpackedRun(TUnpacking how, std::vector<std::uint8_t>& bytes, std::string& error) {
    // The bound holds whatever the unpacker did: a link comes from outside.
    if (how == TUnpacking::Whole && bytes.size() > ReplayMaxBytes) how = TUnpacking::TooLarge;
    // Comes after the size test, which may just have turned Whole into TooLarge. On the other
    // outcomes, whatever the unpacker had written is dropped.
    if (how == TUnpacking::Whole) return true;
    bytes.clear();
    error = UnpackingFault(how);
    return false;
}

TChallenge ChallengeOf(const TReplayHeader& header) {
    // The values are matched by position, so they must follow the order of TChallenge's fields.
    // The last four share a type, and swapping two of them would still compile.
    return {header.Seed,      header.Mode,     header.StartStage,
            header.LastStage, header.GameTime, header.Interval};
}

std::string ChallengeLinkFragment(const TChallenge& c) {
    std::vector<std::uint8_t> bytes;
    // Appends the low n bytes of v, lowest first: put(300, 2) adds 0x2C, then 0x01. The order and
    // widths of the calls below must match the get calls in ReadChallengeLink.
    const auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    };
    put(ChallengeLinkVersion, 1);
    put(RulesVersion, 2);
    put(static_cast<std::uint64_t>(c.Mode), 1);
    put(static_cast<std::uint64_t>(c.StartStage), 1);
    put(static_cast<std::uint64_t>(c.LastStage), 1);
    put(static_cast<std::uint64_t>(c.GameTime), 2);
    // A negative Interval travels as its two's complement: -1000 is 0xFFFFFC18, written 18 FC FF
    // FF.
    put(static_cast<std::uint32_t>(c.Interval), 4);
    put(c.Seed, 8);
    // The sum is worked out before put appends it, so it covers just the 20 bytes so far.
    put(Fnv1a(bytes), 4);
    return "#" + std::string(ChallengeKey) + Base64Url(bytes);
}

TChallengeReading ReadChallengeLink(std::string_view link) {
    TChallengeReading reading;
    std::string_view value;
    std::vector<std::uint8_t> bytes;
    if (!FragmentValue(link, ChallengeKey, value)) {
        reading.Error = "it is not a challenge's link (no #challenge= in it)";
        return reading;
    }
    // The 24 bytes make 32 characters. The bound of 64 lets up to 48 bytes through, so a longer
    // link of a later version can still reach the version message below.
    if (value.size() > 64 || !FromBase64Url(value, bytes)) {
        reading.Error = "the link is damaged: it holds characters or a length no challenge has";
        return reading;
    }
    if (bytes.empty()) {
        reading.Error = "the link holds no challenge: it was cut short";
        return reading;
    }
    // Asked before the length and the check, because a later version may lay out its bytes
    // differently and would otherwise be called damaged.
    if (bytes[0] > ChallengeLinkVersion) {
        reading.Error = "the challenge is of link version " + std::to_string(bytes[0]) +
                        "; this copy reads version " + std::to_string(ChallengeLinkVersion) +
                        " (a newer game made it)";
        return reading;
    }
    // Version 0 ends here too. From here on there are exactly 24 bytes, which is why get needs no
    // bounds test.
    if (bytes.size() != ChallengeBytes || bytes[0] != ChallengeLinkVersion) {
        reading.Error = "the link is damaged: the challenge is cut short or too long";
        return reading;
    }
    std::size_t at = 0;
    // Reads n bytes, lowest first, and moves `at` past them, so each call depends on those before
    // it. The byte is widened to 64 bits before the shift, as the seed's last byte moves by 56.
    const auto get = [&](int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t{bytes[at++]} << (8 * i);
        return v;
    };
    get(1);
    const std::uint64_t rules = get(2);
    const std::uint64_t mode = get(1);
    const std::uint64_t start = get(1);
    const std::uint64_t last = get(1);
    const std::uint64_t time = get(2);
    const std::uint64_t interval = get(4);
    const std::uint64_t seed = get(8);
    const std::uint32_t sum = static_cast<std::uint32_t>(get(4));
    // Compared before the fields are judged, so a flipped bit is reported as damage and not as
    // another rules version or a strange stage.
    if (sum != Fnv1a(std::span<const std::uint8_t>(bytes).first(ChallengeBytes - 4))) {
        reading.Error = "the link is damaged: its check does not match";
        return reading;
    }
    if (rules != RulesVersion) {
        reading.Error = "the challenge is for rules version " + std::to_string(rules) +
                        "; this copy plays rules version " + std::to_string(RulesVersion);
        return reading;
    }
    // The values are unsigned and start is held to last, so stages 5 to 3 are refused. Once past
    // this test they fit the 32-bit fields they are cast to.
    if (!ValidMode(static_cast<std::int64_t>(mode)) || last < 1 || last > 100 || start < 1 ||
        start > last || time < 5 || time > 180) {
        reading.Error = "the challenge names a mode or stages this game does not have";
        return reading;
    }
    // Back through 32 bits to regain the sign: 4294966296 becomes -1000. Widened directly, it
    // would stay a large positive number and fail the Interval's bounds.
    const std::int64_t signedInterval =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(interval));
    if (const std::string fault = IntervalFault(signedInterval); !fault.empty()) {
        reading.Error = fault;
        return reading;
    }
    // Filled only after the last check, so a refused reading still holds the default challenge.
    TChallenge& c = reading.Challenge;
    c.Seed = seed;
    c.Mode = static_cast<TMode>(mode);
    c.StartStage = static_cast<std::int32_t>(start);
    c.LastStage = static_cast<std::int32_t>(last);
    c.GameTime = static_cast<std::int32_t>(time);
    c.Interval = static_cast<std::int32_t>(signedInterval);
    reading.Ok = true;
    return reading;
}

// Interval is not told, so two challenges that differ only there read the same.
std::string ChallengeText(const TChallenge& c) {
    return ModeName(c.Mode) + ", stages " + std::to_string(c.StartStage) + " to " +
           std::to_string(c.LastStage) + ", " + std::to_string(c.GameTime) +
           " seconds a stage, seed " + std::to_string(c.Seed);
}

} // namespace mirelvon
