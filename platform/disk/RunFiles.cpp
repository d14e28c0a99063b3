// The inputs of --verify taken apart: what is a folder, a file or a link.
// The system's own calls are in RunFilesPosix.cpp and RunFilesWindows.cpp.
#include "platform/disk/RunFiles.h"

#include "platform/disk/RunLinkBytes.h"
#include "session/ReplayLink.h"

#include <system_error>

namespace mirelvon {

namespace fs = std::filesystem;

fs::path ArgumentPath(const std::string& utf8) {
    // The u8string makes the path constructor read the bytes as UTF-8; a plain std::string would
    // be taken in the system's own narrow encoding, which on Windows is often another one.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

bool EndsInMrv(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    // Only ASCII letters are folded, by hand, so the locale has no say: ".MRV" and ".Mrv" both
    // become ".mrv".
    for (char& c : end)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return end == ".mrv";
}

bool IsRunFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

TDiskRunInputs::TDiskRunInputs(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const fs::path path = ArgumentPath(arg);
        std::error_code ec;
        // The link itself is looked at, not its target, so a dangling link counts as there and
        // fails later, when read. Any error counts as not there, so a run's link too long to be a
        // file name still reaches the link test below.
        const bool there = fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
        if (!there) {
            // As with one input: a name that names nothing may be a run's link.
            TInput input{arg, path, false, false, {}};
            if (LinkKind(arg) == TLinkKind::Run)
                input.Link = true;
            else
                input.Refusal = "there is no such file";
            inputs_.push_back(std::move(input));
            continue;
        }
        if (!IsRunFolder(path)) {
            inputs_.push_back({arg, path, false, false, {}});
            continue;
        }
        std::vector<std::string> names;
        std::string error;
        if (!ListRunFolder(path, names, error)) {
            // A folder that cannot be listed still gets one row, whose refusal Read hands back;
            // the other arguments go on.
            inputs_.push_back({arg, path, false, false, "the folder cannot be read: " + error});
            continue;
        }
        const char separator = static_cast<char>(fs::path::preferred_separator);
        // Keeps the shown name free of a doubled separator: "runs" and "runs/" both give
        // "runs/a.mrv". A folder without runs adds no row.
        const bool ends = !arg.empty() && (arg.back() == '/' || arg.back() == separator);
        for (const std::string& name : names)
            inputs_.push_back({arg + (ends ? "" : std::string(1, separator)) + name,
                               path / ArgumentPath(name),
                               true,
                               false,
                               {}});
    }
}

bool TDiskRunInputs::Read(std::size_t i, std::vector<std::uint8_t>& bytes, std::string& why) const {
    // The index is not checked: i must be below Count().
    const TInput& input = inputs_[i];
    if (!input.Refusal.empty()) {
        why = input.Refusal;
        return false;
    }
    if (input.Link) return ReadRunLinkBytes(input.Shown, InflateRaw, bytes, why);
    return ReadRunFile(input.Path, !input.InFolder, bytes, why);
}

} // namespace mirelvon
