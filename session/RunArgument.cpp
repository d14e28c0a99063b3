// A replay named on the command line: a file that is there, else a link.
#include "session/RunArgument.h"

#include "session/CommandLine.h"

#include <utility>

namespace mirelvon {

bool ReadRunArgument(const TRunArgument& argument, std::vector<std::uint8_t>& bytes,
                     std::string& message) {
    std::string error;
    // A file that is there is read as a file, even when its name looks like
    // a link ("x#run=bAAAA.mrv"); only a name that names nothing is a link,
    // and a run's link from the page names no file: only its fragment counts.
    const bool link = !argument.FileThere && LinkKind(argument.Shown) == TLinkKind::Run;
    bool read = false;
    if (link)
        read = ReadRunLinkBytes(argument.Shown, argument.Unpack, bytes, error);
    else if (argument.ReadFile)
        read = argument.ReadFile(bytes, error);
    else
        error = "there is no such file";
    if (read) return true;
    message = "mirelvon: cannot read " + QuotedArgument(argument.Shown) + ": " + error + "\n";
    return false;
}

bool ReadRunToWatch(const TRunArgument& argument, TReplay& replay, std::string& message) {
    std::vector<std::uint8_t> bytes;
    if (!ReadRunArgument(argument, bytes, message)) return false;
    TReplayReading reading = ReadReplay(bytes);
    if (!reading.Ok) {
        message = "mirelvon: " + QuotedArgument(argument.Shown) + ": " + reading.Error + "\n";
        return false;
    }
    replay = std::move(reading.Replay);
    return true;
}

} // namespace mirelvon
