// File names as the tool hands them to Windows: UTF-16, and in the
// extended-length form where a plain path would be cut at MAX_PATH.  No
// Windows header: the unit tests build it in every preset.
#pragma once

#include <string>

namespace inventory {

// Longest plain path a file call takes without long-path support: MAX_PATH
// (260) less the terminating NUL.
constexpr size_t kLongestPlainPath = 259;

// path unchanged when it is relative, already "\\?\" or "\\.\", or at most
// kLongestPlainPath UTF-16 units; else its extended-length form: "\\?\"
// before a drive path, "\\?\UNC\" in place of the "\\" of a UNC path.
// Windows takes such a path literally, so the form also turns '/' into '\',
// drops empty and "." parts and resolves ".." (never above the drive or the
// share), as the plain call would have done.
std::u16string LongPathForm(const std::u16string &path);

}  // namespace inventory
