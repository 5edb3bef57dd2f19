// --image FILE: what is wrong with a capture, checked before the library
// loads, with the replay companion's own rule for what a capture is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace inventory {

enum class PathKind { kMissing, kFile, kFolder };

struct FileAccess {
    std::function<PathKind(const std::string &path)> kind;
    // The whole file; false when it cannot be read.
    std::function<bool(const std::string &path, std::vector<uint8_t> *bytes)> read;
    char separator = '\\';
};

// "" when the replay companion can serve path; else the message, naming it.
std::string CheckImage(const std::string &path, const FileAccess &files);

// What the replay companion's log says about the run.
struct CompanionLog {
    bool loaded = false;      // a "load ..." line
    bool mapped = false;      // a "map ..." line: the library read through it
    bool short_table = false;
    uint32_t held = 0, announced = 0;
    std::string failure;      // "load missing ..." and the like, as logged
};

CompanionLog ParseCompanionLog(const std::string &text);

// "" when the replay companion served the image to the library; else what
// follows the image's path in the message: it could not use the image, or
// the library read another source (sees_62: the firmware table).
std::string ImageNotServed(const CompanionLog &log, bool sees_62);

// The warning for a short table, in words.
std::string ShortTableWarning(const CompanionLog &log);

}  // namespace inventory
