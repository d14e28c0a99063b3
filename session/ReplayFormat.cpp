// A recorded run's file: writing it, and reading it back with every bound
// checked, since a replay may come from anywhere.
#include "session/ReplayFormat.h"

#include "core/NumberFormat.h"
#include "game/Rules.h"

#include <algorithm>
#include <utility>

namespace mirelvon {

namespace {

// These bytes open the file; WriteReplay puts them first, and the readers below compare them
// before they read anything else.
constexpr std::uint8_t Mark[8] = {'M', 'R', 'V', 'N', 'R', 'U', 'N', 0x1A};
// The order is part of the file format, since a key is stored as its place here. Moving an entry
// would change the meaning of keys in files already written.
constexpr int KeyCodes[6] = {vkReturn, vkEscape, vkLeft, vkUp, vkRight, vkDown};

// The first byte of an event. A key takes evKey plus its index, so 0x10 to 0x15 are in use. Codes
// from evLaterFirst to evLaterLast must carry a tick stamp and a length, because ReadReplay steps
// over them by these.
enum : std::uint8_t {
    evEnd = 0x00,
    evKey = 0x10,
    evCheckpoint = 0x20,
    evElapsed = 0x21,
    evClaim = 0x30,
    evName = 0x31,
    evPause = 0x40,
    evLaterFirst = 0x41,
    evLaterLast = 0x7F,
};

// Gives the number that WriteReplay adds to evKey: Esc is at index 1 and so becomes 0x11.
int KeyIndex(int key) {
    for (int k = 0; k < 6; ++k)
        if (KeyCodes[k] == key) return k;
    return -1;
}

class TWriter {
  public:
    std::vector<std::uint8_t> Bytes;
    void U8(std::uint32_t v) { Bytes.push_back(static_cast<std::uint8_t>(v)); }
    // Writes the low n bytes of v, lowest first, whatever the machine's own byte order: 0x0102 in
    // two bytes becomes 02 01.
    void Fixed(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            U8(static_cast<std::uint32_t>((v >> (8 * i)) & 0xFF));
    }
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02, and anything below 128 takes one byte.
    void Var(std::uint64_t v) {
        while (v >= 0x80) {
            U8(static_cast<std::uint32_t>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        U8(static_cast<std::uint32_t>(v));
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short too: 0, -1, 1,
    // -2 become 0, 1, 2, 3.
    void Zig(std::int64_t v) {
        Var((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
    }
};

// Reading stops at the first fault; every read after it yields zero.
class TReader {
  public:
    explicit TReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Once set it stays set, so a caller may read several fields in a row and test it once at the
    // end.
    bool Short = false;
    std::size_t At() const { return at_; }
    std::uint32_t U8() {
        if (at_ >= bytes_.size()) {
            Short = true;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint64_t Fixed(int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t{U8()} << (8 * i);
        return v;
    }
    // False for a number of more than 64 bits.
    bool Var(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            // Past the end this yields 0, which closes the number, so Var can return true on a
            // file cut short; callers must test Short as well.
            const std::uint32_t b = U8();
            // Nine bytes have filled 63 bits, so the tenth has room for one bit; a larger value,
            // or a mark that more bytes follow, is refused.
            if (shift == 63 && b > 1) return false;
            v |= std::uint64_t{b & 0x7F} << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool Zig(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!Var(u)) return false;
        // Undoes the writer's folding: 5 gives 2 with the low bit set, and 2 ^ -1 is -3.
        v = static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
        return true;
    }
    void Skip(std::uint64_t n) {
        // Compares with what is left instead of adding n to at_, since a 64-bit length from the
        // file could make that sum wrap.
        if (n > bytes_.size() - at_) {
            Short = true;
            at_ = bytes_.size();
        } else {
            at_ += static_cast<std::size_t>(n);
        }
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

bool PlayedMode(std::uint32_t m) {
    return m == mdNormal || m == mdCross || m == mdMaze || m == mdRandom;
}

// Zig can bring back a full 64-bit number, so this has to hold before a value is narrowed to the
// 32 bits it is kept in.
bool Fits32(std::int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The header after the two versions; returns the mode's byte, which the
// caller checks.
std::uint32_t ReadHeaderRest(TReader& r, TReplayHeader& h) {
    const std::uint32_t length = r.U8();
    h.GameVersion.clear();
    for (std::uint32_t i = 0; i < length; ++i)
        h.GameVersion.push_back(static_cast<char>(r.U8()));
    const std::uint32_t mode = r.U8();
    h.StartStage = static_cast<std::int32_t>(r.U8());
    h.LastStage = static_cast<std::int32_t>(r.U8());
    h.GameTime = static_cast<std::int32_t>(r.Fixed(2));
    // Going through the unsigned type brings the sign back: four bytes of FF read as -1, which the
    // range check can then report as such.
    h.Interval = static_cast<std::int32_t>(static_cast<std::uint32_t>(r.Fixed(4)));
    h.Seed = r.Fixed(8);
    return mode;
}

} // namespace

// Reads the header alone. It does not compare the rules version, the ranges of the settings or the
// checksum, so true does not mean that ReadReplay will take the file.
bool ReadReplayHeader(std::span<const std::uint8_t> bytes, TReplayHeader& header) {
    if (bytes.size() < sizeof Mark || !std::equal(Mark, Mark + sizeof Mark, bytes.begin()))
        return false;
    TReader r(bytes.subspan(sizeof Mark));
    // Filled apart from the caller's header, which therefore stays as it was when the answer is
    // false.
    TReplayHeader h;
    h.FormatVersion = static_cast<std::uint32_t>(r.Fixed(2));
    h.RulesVersion = static_cast<std::uint32_t>(r.Fixed(2));
    if (r.Short || h.FormatVersion != ReplayFormatVersion) return false;
    const std::uint32_t mode = ReadHeaderRest(r, h);
    if (r.Short || !PlayedMode(mode)) return false;
    h.Mode = static_cast<TMode>(mode);
    header = std::move(h);
    return true;
}

// An empty text means the interval is within bounds, both ends included.
std::string IntervalFault(std::int64_t interval) {
    if (interval >= ReplayMinInterval && interval <= ReplayMaxInterval) return {};
    return "its Interval (" + std::to_string(interval) + " ms) is outside " +
           std::to_string(ReplayMinInterval) + " to " + std::to_string(ReplayMaxInterval);
}

// The 32-bit FNV-1a hash, with h as the value to go on from. The exclusive or comes before the
// multiplication, and the product wraps modulo 2^32; both are part of the result stored in files.
std::uint32_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint32_t h) {
    for (const std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x01000193u;
    }
    return h;
}

// Runs the same hash over the low three bytes of each pixel, lowest first. The bits above them are
// left out, so they cannot make two fields differ. A change of order or constants would break the
// checkpoints already recorded.
std::uint32_t FieldChecksum(const TPlayfield& field) {
    std::uint32_t h = 0x811c9dc5u;
    for (const TColor c : field.Pixels())
        for (int i = 0; i < 3; ++i) {
            h ^= (c >> (8 * i)) & 0xFF;
            h *= 0x01000193u;
        }
    return h;
}

std::string ClaimText(const TReplayClaim& claim) {
    return ModeName(claim.Mode) + " " + std::to_string(claim.StartStage) + "-" +
           std::to_string(claim.LastStage) + " " + FormatN(std::int64_t{claim.Score});
}

// Lays the file out as mark, header, events, claim, name, end mark and checksum, the order
// ReadReplay insists on. The values are not checked against the bounds it applies.
std::vector<std::uint8_t> WriteReplay(const TReplay& replay) {
    const TReplayHeader& h = replay.Header;
    TWriter w;
    for (const std::uint8_t b : Mark)
        w.U8(b);
    w.Fixed(h.FormatVersion, 2);
    w.Fixed(h.RulesVersion, 2);
    // The length is stored in one byte, so the text is cut to 255 bytes; the name further down is
    // treated alike.
    const std::string version = h.GameVersion.substr(0, 255);
    w.U8(static_cast<std::uint32_t>(version.size()));
    for (const char c : version)
        w.U8(static_cast<unsigned char>(c));
    w.U8(static_cast<std::uint32_t>(h.Mode));
    w.U8(static_cast<std::uint32_t>(h.StartStage));
    w.U8(static_cast<std::uint32_t>(h.LastStage));
    w.Fixed(static_cast<std::uint32_t>(h.GameTime), 2);
    w.Fixed(static_cast<std::uint32_t>(h.Interval), 4);
    w.Fixed(h.Seed, 8);
    std::int64_t tick = 0;
    for (const TReplayEvent& e : replay.Events) {
        // A stamp is the distance from the event before: ticks 100, 130, 130 are written as 100,
        // 30, 0. Ticks must not go down along the list, as a negative distance would turn into a
        // huge one that the reader refuses.
        const std::uint64_t delta = static_cast<std::uint64_t>(e.Tick - tick);
        tick = e.Tick;
        switch (e.Kind) {
        case TReplayEventKind::Key:
            w.U8(evKey + static_cast<std::uint32_t>(KeyIndex(e.Key)));
            w.Var(delta);
            break;
        case TReplayEventKind::Checkpoint:
            w.U8(evCheckpoint);
            w.Var(delta);
            w.U8(static_cast<std::uint32_t>(e.Outcome));
            w.Zig(e.Value);
            w.Fixed(e.FieldSum, 4);
            break;
        case TReplayEventKind::Elapsed:
            w.U8(evElapsed);
            w.Var(delta);
            w.Zig(e.Value);
            break;
        case TReplayEventKind::Pause:
            w.U8(evPause);
            w.Var(delta);
            w.Var(0); // no bytes: room for what a later version may tell of it
            break;
        }
    }
    // A run without an ending gets no claim at all, and ReadReplay accepts a file that has none.
    if (replay.Claim.Ending != TRunEnding::None) {
        const TReplayClaim& c = replay.Claim;
        w.U8(evClaim);
        w.U8(static_cast<std::uint32_t>(c.Ending));
        w.Zig(c.Score);
        w.U8(static_cast<std::uint32_t>(c.StartStage));
        w.U8(static_cast<std::uint32_t>(c.LastStage));
        w.U8(static_cast<std::uint32_t>(c.Mode));
    }
    // HasName keeps an empty name, written with length 0, apart from no name.
    if (replay.HasName) {
        w.U8(evName);
        const std::string name = replay.Name.substr(0, 255);
        w.U8(static_cast<std::uint32_t>(name.size()));
        for (const char c : name)
            w.U8(static_cast<unsigned char>(c));
    }
    w.U8(evEnd);
    // The sum covers all bytes so far, the mark and the end mark included, and is worked out
    // before its own four bytes are added.
    w.Fixed(Fnv1a(w.Bytes), 4);
    return w.Bytes;
}

// Looks at the two ends of a file without reading its events. Ok means that the file ends with the
// claim expected; the checksum is not worked out, so damage in between goes unseen.
TReplayGlance GlanceReplay(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                           std::uint64_t size, const TReplayClaim& named) {
    TReplayGlance out;
    if (size > ReplayMaxBytes || head.size() < ReplayHeadBytes ||
        !std::equal(Mark, Mark + sizeof Mark, head.begin()))
        return out;
    TReader versions(head.subspan(sizeof Mark));
    // The two reads follow each other in the file, and || runs them from left to right, so the
    // format version comes first.
    if (versions.Fixed(2) != ReplayFormatVersion || versions.Fixed(2) != RulesVersion) return out;
    // The end: the claim, then a name or none, the end mark and the checksum.
    // The claim the name tells is written out as the file would hold it, and
    // looked for just before each place a name could begin.
    if (tail.size() < 5 || tail[tail.size() - 5] != evEnd) return out;
    // The index of the end mark, which stands before the four bytes of the checksum: in a tail of
    // 64 bytes it is 59.
    const std::size_t end = tail.size() - 5;
    auto claimEndsAt = [&](std::size_t at, TRunEnding& ending) {
        // The claim passed in is not relied on for how the run ended, so both endings are tried
        // and the one that fits is handed back.
        for (const TRunEnding e : {TRunEnding::GaveUp, TRunEnding::AllCleared}) {
            TWriter w;
            w.U8(evClaim);
            w.U8(static_cast<std::uint32_t>(e));
            w.Zig(named.Score);
            w.U8(static_cast<std::uint32_t>(named.StartStage));
            w.U8(static_cast<std::uint32_t>(named.LastStage));
            w.U8(static_cast<std::uint32_t>(named.Mode));
            // `at` is the place just after the claim. The size test keeps the comparison from
            // starting before the tail does.
            if (at >= w.Bytes.size() &&
                std::equal(w.Bytes.begin(), w.Bytes.end(),
                           tail.begin() + static_cast<std::ptrdiff_t>(at - w.Bytes.size()))) {
                ending = e;
                return true;
            }
        }
        return false;
    };
    TRunEnding ending = TRunEnding::None;
    if (claimEndsAt(end, ending)) {
        out.Ok = true;
    } else {
        // Tries each length a name could have. With the end mark at 59 and three letters, the
        // name's code is at 54, its length at 55 and the text at 56 to 58. Code, length and claim
        // must all fit, since the letters of a name may happen to look like a code.
        for (std::size_t n = 0; n <= 255 && n + 2 <= end; ++n) {
            const std::size_t at = end - n - 2;
            if (tail[at] != evName || tail[at + 1] != n || !claimEndsAt(at, ending)) continue;
            out.HasName = true;
            out.Name.assign(tail.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            tail.begin() + static_cast<std::ptrdiff_t>(end));
            out.Ok = true;
            break;
        }
    }
    if (out.Ok) {
        out.Claim = named;
        out.Claim.Ending = ending;
    }
    return out;
}

TReplayReading ReadReplay(std::span<const std::uint8_t> bytes) {
    TReplayReading out;
    // Hands back what has been read so far along with the reason, so a caller must look at Ok
    // before using the replay in it.
    auto fail = [&](std::string why) {
        out.Error = std::move(why);
        return out;
    };
    if (bytes.size() < sizeof Mark || !std::equal(Mark, Mark + sizeof Mark, bytes.begin()))
        return fail("not a replay");
    if (bytes.size() > ReplayMaxBytes)
        return fail("too large for a replay (" + std::to_string(bytes.size()) + " bytes, at most " +
                    std::to_string(ReplayMaxBytes) + ")");
    TReader r(bytes.subspan(sizeof Mark));
    TReplayHeader& h = out.Replay.Header;
    h.FormatVersion = static_cast<std::uint32_t>(r.Fixed(2));
    h.RulesVersion = static_cast<std::uint32_t>(r.Fixed(2));
    // Tested before the versions are compared, as missing bytes read as zero and would be reported
    // as a strange version.
    if (r.Short) return fail("cut short");
    if (h.FormatVersion != ReplayFormatVersion)
        return fail("replay format version " + std::to_string(h.FormatVersion) +
                    ", this copy plays format version " + std::to_string(ReplayFormatVersion));
    if (h.RulesVersion != RulesVersion)
        return fail("rules version " + std::to_string(h.RulesVersion) +
                    ", this copy plays rules version " + std::to_string(RulesVersion));

    // The checksum before anything else is believed; a file cut short is
    // told apart by its missing end.
    const std::uint32_t mode = ReadHeaderRest(r, h);
    if (r.Short) return fail("cut short");
    if (!PlayedMode(mode) || h.LastStage < 1 || h.LastStage > 100 || h.StartStage < 1 ||
        h.StartStage > h.LastStage || h.GameTime < 5 || h.GameTime > 180)
        return fail("damaged: its settings are out of range");
    // The cast waits until PlayedMode has accepted the byte.
    h.Mode = static_cast<TMode>(mode);
    if (const std::string fault = IntervalFault(h.Interval); !fault.empty()) return fail(fault);

    std::int64_t tick = 0;
    std::size_t checkpoints = 0;
    TReplay& replay = out.Replay;
    // Every event takes two bytes at least: one allocation, no copies as it grows.
    replay.Events.reserve(std::min(bytes.size() / 2, ReplayMaxEvents));
    bool ended = false, claimed = false;
    while (!ended) {
        const std::uint32_t code = r.U8();
        // Must come before the test for evEnd: a read past the end yields 0, the same value, and a
        // file cut between events would seem to be complete.
        if (r.Short) return fail("cut short");
        if (code == evEnd) {
            ended = true;
            break;
        }
        if (code == evClaim || code == evName) {
            // Only the claim and then the name come after the events.
            if (code == evClaim && (claimed || replay.HasName))
                return fail("damaged: its events are out of order");
            if (code == evClaim) {
                claimed = true;
                TReplayClaim& c = replay.Claim;
                const std::uint32_t ending = r.U8();
                std::int64_t score = 0;
                const bool zig = r.Zig(score);
                c.StartStage = static_cast<std::int32_t>(r.U8());
                c.LastStage = static_cast<std::int32_t>(r.U8());
                const std::uint32_t m = r.U8();
                // Tested before the ranges, so that zeros from missing bytes are reported as a
                // short file and not as damage.
                if (r.Short) return fail("cut short");
                if (!zig || !Fits32(score) || (ending != 1 && ending != 2) || !PlayedMode(m))
                    return fail("damaged: its claim is out of range");
                c.Ending = static_cast<TRunEnding>(ending);
                c.Score = static_cast<std::int32_t>(score);
                c.Mode = static_cast<TMode>(m);
            } else {
                if (replay.HasName) return fail("damaged: its events are out of order");
                replay.HasName = true;
                const std::uint32_t n = r.U8();
                for (std::uint32_t i = 0; i < n; ++i)
                    replay.Name.push_back(static_cast<char>(r.U8()));
                if (r.Short) return fail("cut short");
            }
            continue;
        }
        if (claimed || replay.HasName) return fail("damaged: its events are out of order");
        std::uint64_t delta = 0;
        if (!r.Var(delta)) return fail("damaged: a tick stamp out of range");
        // Measured against the ticks still allowed, so a huge stamp is refused before it is added.
        // tick therefore stays within 0 to ReplayMaxTicks.
        if (delta > static_cast<std::uint64_t>(ReplayMaxTicks - tick))
            return fail("too long: more than " + std::to_string(ReplayMaxTicks) + " ticks");
        tick += static_cast<std::int64_t>(delta);
        if (code >= evLaterFirst && code <= evLaterLast) {
            std::uint64_t n = 0;
            if (!r.Var(n)) return fail("damaged: an event's length out of range");
            // Its stamp has already been added to tick, as the next event counts from there. If
            // the length runs past the end, the check at the top of the loop reports it.
            r.Skip(n); // a later version's event that changes nothing of the run
            continue;
        }
        if (replay.Events.size() >= ReplayMaxEvents)
            return fail("too long: more than " + std::to_string(ReplayMaxEvents) + " events");
        TReplayEvent e;
        e.Tick = static_cast<std::int32_t>(tick);
        std::int64_t value = 0;
        if (code >= evKey && code < evKey + 6) {
            e.Kind = TReplayEventKind::Key;
            e.Key = KeyCodes[code - evKey];
        } else if (code == evCheckpoint) {
            e.Kind = TReplayEventKind::Checkpoint;
            const std::uint32_t outcome = r.U8();
            const bool zig = r.Zig(value);
            e.FieldSum = static_cast<std::uint32_t>(r.Fixed(4));
            // Of all the game's states, only the three that close an attempt at a stage are
            // accepted, and this is settled before the cast.
            if (!zig || !Fits32(value) ||
                (outcome != gsCleared && outcome != gsFailed && outcome != gsAllCleared))
                return fail("damaged: a checkpoint out of range");
            e.Outcome = static_cast<TGameState>(outcome);
            e.Value = static_cast<std::int32_t>(value);
            if (++checkpoints > ReplayMaxCheckpoints)
                return fail("too long: more than " + std::to_string(ReplayMaxCheckpoints) +
                            " stage outcomes (attempts at the stages)");
        } else if (code == evPause) {
            e.Kind = TReplayEventKind::Pause;
            std::uint64_t n = 0;
            if (!r.Var(n)) return fail("damaged: an event's length out of range");
            // Any bytes told about the pause are passed over, so a file that has some can still be
            // read.
            r.Skip(n);
        } else if (code == evElapsed) {
            e.Kind = TReplayEventKind::Elapsed;
            if (!r.Zig(value) || !Fits32(value))
                return fail("damaged: a tick's milliseconds out of range");
            e.Value = static_cast<std::int32_t>(value);
        } else {
            char hex[8];
            const char* digits = "0123456789abcdef";
            hex[0] = '0';
            hex[1] = 'x';
            // The code is a single byte, so both halves are below 16 and stay within the digits:
            // 0x9C is shown as 0x9c.
            hex[2] = digits[code >> 4];
            hex[3] = digits[code & 15];
            hex[4] = 0;
            return fail(std::string("damaged: an unknown event ") + hex);
        }
        // One test for all the fields of the event, made before it joins the list, so an event
        // filled out with zeros is not kept.
        if (r.Short) return fail("cut short");
        replay.Events.push_back(e);
    }
    // The reader began after the mark, so its position lacks those bytes. Exactly the four bytes
    // of the checksum must follow this point.
    const std::size_t end = sizeof Mark + r.At();
    if (bytes.size() < end + 4) return fail("cut short");
    if (bytes.size() > end + 4) return fail("damaged: bytes after its end");
    const std::uint32_t stored = static_cast<std::uint32_t>(TReader(bytes.subspan(end)).Fixed(4));
    // The sum can be compared only now, because its place is known once the end mark has been
    // found. Ok is set after it matches.
    if (stored != Fnv1a(bytes.first(end))) return fail("damaged: its checksum does not match");
    out.Ok = true;
    return out;
}

} // namespace mirelvon
