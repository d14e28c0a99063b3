// Unpacking a run's link with zlib.
#include "platform/disk/RunLinkBytes.h"

#include "platform/disk/ReplayFile.h"
#include "session/ReplayFormat.h"
#include "session/ReplayLink.h"

#include <zlib.h>

#include <algorithm>

namespace mirelvon {

bool InflateRaw(std::span<const std::uint8_t> packed, std::size_t most,
                std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        error = "the link could not be unpacked (zlib would not start)";
        return false;
    }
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
        if (bytes.size() + got > most) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Nothing more to read and nothing more came out: it was cut short.
        if (status == Z_OK && z.avail_in == 0 && got == 0) status = Z_BUF_ERROR;
    }
    const bool whole = !tooLarge && status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (whole) return true;
    bytes.clear();
    error = tooLarge                 ? "the run in the link unpacks to more than any replay"
            : status == Z_STREAM_END ? "the link is damaged: it goes on past the run's end"
            : status == Z_BUF_ERROR  ? "the link is damaged: the run in it is cut short"
                                     : "the link is damaged: the run in it cannot be unpacked";
    return false;
}

bool ReadRunLinkBytes(const std::string& link, std::vector<std::uint8_t>& bytes,
                      std::string& error) {
    TRunLinkReading reading = ReadRunLink(link);
    if (!reading.Ok) {
        error = reading.Error;
        return false;
    }
    if (!reading.Deflated) {
        bytes = std::move(reading.Bytes);
        return true;
    }
    return InflateRaw(reading.Bytes, ReplayMaxBytes, bytes, error);
}

} // namespace mirelvon

namespace mirelvon {

bool ReadRunOrFileBytes(const std::string& argument, const std::filesystem::path& file,
                        std::vector<std::uint8_t>& bytes, std::string& error) {
    // A file that is there is read as a file, even when its name looks like
    // a link ("x#run=bAAAA.mrv"); only a name that names nothing is a link.
    std::error_code ec;
    const bool there =
        std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
    if (!there && LinkKind(argument) == TLinkKind::Run)
        return ReadRunLinkBytes(argument, bytes, error);
    return ReadReplayFile(file, bytes, error);
}

} // namespace mirelvon
