// A run's link on the desktop: the page packs the replay with raw deflate,
// the program unpacks it with zlib, never past a replay's bound, and says
// what is wrong with a damaged one; a command line's argument is a link or
// a file by its shape.
#include "platform/disk/RunLinkBytes.h"
#include "session/ReplayLink.h"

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
            std::string error;
            ASSERT_TRUE(ReadRunOrFileBytes(link, "no-such-file", got, error)) << error;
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
        const char* Error;
    } cases[] = {
        {Bytes(packed.begin(), packed.end() - 3), 1 << 20, "cut short"},
        {trailing, 1 << 20, "past the run's end"},
        {broken, 1 << 20, "cannot be unpacked"},
        {bomb, 1 << 20, "more than any replay"},
        {Bytes{}, 1 << 20, "cut short"},
    };
    for (const auto& c : cases) {
        Bytes got{1};
        std::string error;
        EXPECT_FALSE(InflateRaw(c.Packed, c.Most, got, error));
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        EXPECT_TRUE(got.empty());
    }
    Bytes got;
    std::string error;
    ASSERT_TRUE(InflateRaw(bomb, 2 << 20, got, error)) << error;
    EXPECT_EQ(got.size(), 2u << 20);
}

TEST(RunLinkDisk, AnArgumentIsALinkOrAFileByItsShape) {
    Bytes got;
    std::string error;
    EXPECT_FALSE(ReadRunOrFileBytes("#run=zAAAA", "x", got, error));
    EXPECT_NE(error.find("the link is damaged"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(ReadRunOrFileBytes("runs #2.mrv", "runs #2.mrv", got, error));
    EXPECT_EQ(error, "there is no such file");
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
    std::string error;
    const std::string shown = file.string();
    EXPECT_TRUE(ReadRunOrFileBytes(shown, file, got, error)) << error;
    EXPECT_EQ(got, run.Bytes);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace mirelvon::test
