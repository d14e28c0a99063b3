// Packing and unpacking a run's link with zlib.
#include "platform/disk/RunLinkBytes.h"

#include <zlib.h>

namespace mirelvon {

// Unpacks and packs raw deflate data in memory. Unpacking goes through a fixed chunk and sorts
// each failure into its own result; packing is one call into a buffer sized beforehand. Both pass
// negative window bits, which is how zlib is told there is no header, so the two must stay alike.
TUnpacking InflateRaw(std::span<const std::uint8_t> packed, std::size_t most,
                      std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return TUnpacking::Unavailable;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::uint8_t chunk[16384];
    int status = Z_OK;
    bool tooLarge = false;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof chunk - z.avail_out;
        // Checked before the chunk is added, so bytes never exceeds most. With most at 20000, a
        // first full chunk of 16384 fits and a second, making 32768, is refused.
        if (bytes.size() + got > most) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Nothing more to read and nothing more came out: it was cut short.
        if (status == Z_OK && z.avail_in == 0 && got == 0) status = Z_BUF_ERROR;
    }
    // Input left after the stream's end counts against it, and is reported as PastTheEnd.
    const bool whole = !tooLarge && status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (whole) return TUnpacking::Whole;
    bytes.clear();
    return tooLarge                 ? TUnpacking::TooLarge
           : status == Z_STREAM_END ? TUnpacking::PastTheEnd
           : status == Z_BUF_ERROR  ? TUnpacking::CutShort
                                    : TUnpacking::Damaged;
}

std::vector<std::uint8_t> DeflateRaw(std::span<const std::uint8_t> bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst case for these settings, so a single Z_FINISH call has room to
    // end the stream.
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    // Even empty input packs to a few bytes, so an empty result can only mean failure.
    packed.resize(done ? z.total_out : 0);
    deflateEnd(&z);
    return packed;
}

} // namespace mirelvon
