// The runs --verify is given, on the desktop's disk: files and links named
// on the command line, and folders, whose .mrv files are taken one level
// deep in bytewise order of their names. A name given on the command line
// is followed when it is a link; a link found in a folder is not (anyone
// may plant one there), and its row says so. Nothing is waited on (a pipe,
// a device) and nothing larger than a replay can be is read.
#pragma once

#include "session/RunTable.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mirelvon {

// Whether a name in a folder is a run's: it ends in ".mrv", in any case.
bool EndsInMrv(std::string_view name);

// What a folder holds of runs: the names ending in ".mrv" (in any case),
// bytewise sorted. False, with why, when it cannot be listed.
bool ListRunFolder(const std::filesystem::path& folder, std::vector<std::string>& names,
                   std::string& error);

// A run's file, only a regular file of at most ReplayMaxBytes, opened
// without waiting; with `followLink` false a link is refused. False, with
// why, otherwise.
bool ReadRunFile(const std::filesystem::path& file, bool followLink,
                 std::vector<std::uint8_t>& bytes, std::string& why);

// The path of an argument, whose text is UTF-8 on every system.
std::filesystem::path ArgumentPath(const std::string& utf8);

// True when `path`, followed if it is a link, is a folder.
bool IsRunFolder(const std::filesystem::path& path);

// The inputs of --verify, folders listed as they are met.
class TDiskRunInputs final : public IRunInputs {
  public:
    explicit TDiskRunInputs(const std::vector<std::string>& args);
    std::size_t Count() const override { return inputs_.size(); }
    std::string Shown(std::size_t i) const override { return inputs_[i].Shown; }
    bool Read(std::size_t i, std::vector<std::uint8_t>& bytes, std::string& why) const override;

  private:
    struct TInput {
        std::string Shown;
        std::filesystem::path Path;
        bool InFolder = false; // found in a folder: a link there is not followed
        bool Link = false;     // a run's link, no file
        std::string Refusal;   // why it cannot be read at all
    };
    std::vector<TInput> inputs_;
};

} // namespace mirelvon
