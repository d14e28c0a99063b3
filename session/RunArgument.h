// A replay named on the command line, for --verify and --replay: a file,
// or a run's link from the page (session/ReplayLink.h). The desktop lends
// what touches its disk and its unpacker; which of the two the argument is,
// and what the player is told when it cannot be read, are decided here.
#pragma once

#include "session/ReplayFormat.h"
#include "session/ReplayLink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelvon {

struct TRunArgument {
    std::string Shown;      // the argument as the player wrote it
    bool FileThere = false; // something is there under its name (a file, a folder, anything)
    // The file's bytes, or false with why not ("there is no such file").
    std::function<bool(std::vector<std::uint8_t>& bytes, std::string& error)> ReadFile;
    TRunUnpacker Unpack; // a link's packed run
};

// The replay's bytes, or false with the line the program prints.
bool ReadRunArgument(const TRunArgument& argument, std::vector<std::uint8_t>& bytes,
                     std::string& message);
// For --replay: read as a replay too; false with the line the program
// prints when it is none this copy plays.
bool ReadRunToWatch(const TRunArgument& argument, TReplay& replay, std::string& message);

} // namespace mirelvon
