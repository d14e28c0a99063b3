// A run's link on the desktop: the page packs the replay with raw deflate,
// the program unpacks it with zlib, never past a replay's bound, and says
// what is wrong with a damaged one; a command line's argument is a link or
// a file by its shape.
#include "platform/disk/ReplayFile.h"
#include "platform/disk/RunLinkBytes.h"
#include "session/ReplayLink.h"
#include "session/RunArgument.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ReplayCorpus.inc" // the committed replays, embedded by the build

namespace mirelvon::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Raw deflate, as the browser's CompressionStream("deflate-raw") makes it.
Bytes Deflate(const Bytes& in) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(RunLinkDisk, PackedAndPlainLinksGiveTheReplaysBytes) {
    for (const auto& file : CorpusFiles()) {
        SCOPED_TRACE(file.Name);
        for (const bool pack : {false, true}) {
            const std::string link =
                "https://example.org/play/" +
                RunLinkFragment(file.Bytes, pack ? Deflate(file.Bytes) : Bytes{});
            Bytes got;
            std::string message;
            ASSERT_TRUE(ReadRunArgument(DiskRunArgument("no-such-file", link), got, message))
                << message;
            EXPECT_EQ(got, file.Bytes);
        }
    }
}

TEST(RunLinkDisk, DamagedOrOversizedPackingIsRefused) {
    Bytes replay = CorpusFiles()[0].Bytes;
    const Bytes packed = Deflate(replay);
    Bytes trailing = packed;
    trailing.push_back(0);
    Bytes broken = packed;
    broken[0] |= 0x07; // the block type that does not exist
    const Bytes bomb = Deflate(Bytes(2 << 20, 0));
    const struct {
        Bytes Packed;
        std::size_t Most;
        TUnpacking How;
        const char* Error;
    } cases[] = {
        {Bytes(packed.begin(), packed.end() - 3), 1 << 20, TUnpacking::CutShort, "cut short"},
        {trailing, 1 << 20, TUnpacking::PastTheEnd, "past the run's end"},
        {broken, 1 << 20, TUnpacking::Damaged, "cannot be unpacked"},
        {bomb, 1 << 20, TUnpacking::TooLarge, "more than any replay"},
        {Bytes{}, 1 << 20, TUnpacking::CutShort, "cut short"},
    };
    for (const auto& c : cases) {
        Bytes got{1};
        const TUnpacking how = InflateRaw(c.Packed, c.Most, got);
        EXPECT_EQ(how, c.How) << UnpackingFault(how);
        EXPECT_NE(UnpackingFault(how).find(c.Error), std::string::npos) << UnpackingFault(how);
        EXPECT_TRUE(got.empty());
    }
    Bytes got;
    ASSERT_EQ(InflateRaw(bomb, 2 << 20, got), TUnpacking::Whole);
    EXPECT_EQ(got.size(), 2u << 20);
    // In a link, zlib is held to a replay's bound: one byte past it is refused.
    const Bytes past = Deflate(Bytes(ReplayMaxBytes + 1, 0));
    std::string error;
    EXPECT_FALSE(ReadRunLinkBytes("#run=z" + Base64Url(past), InflateRaw, got, error));
    EXPECT_EQ(error, "the run in the link unpacks to more than any replay");
}

TEST(RunLinkDisk, AnArgumentIsALinkOrAFileByItsShape) {
    Bytes got;
    std::string message;
    EXPECT_FALSE(ReadRunArgument(DiskRunArgument("x", "#run=zAAAA"), got, message));
    EXPECT_EQ(message, "mirelvon: cannot read \"#run=zAAAA\": the link is damaged: the run in it "
                       "is cut short\n");
    EXPECT_FALSE(ReadRunArgument(DiskRunArgument("runs #2.mrv", "runs #2.mrv"), got, message));
    EXPECT_EQ(message, "mirelvon: cannot read \"runs #2.mrv\": there is no such file\n");
}

TEST(RunLinkDisk, AFileThatIsThereIsAFileWhateverItsName) {
    // A real file whose name looks like a run's link is opened as the file.
    const auto& run = CorpusFiles()[0];
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("mirelvon-linkname-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "x#run=bAAAA.mrv";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(run.Bytes.data()),
                  static_cast<std::streamsize>(run.Bytes.size()));
    }
    Bytes got;
    std::string message;
    EXPECT_TRUE(ReadRunArgument(DiskRunArgument(file, file.string()), got, message)) << message;
    EXPECT_EQ(got, run.Bytes);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace mirelvon::test
