/*
 * Rewrites an absolute path too long for a plain file call into the extended-length form.
 * LongPathForm tells drive paths from UNC paths by their first characters, and Normalised then
 * cleans up what follows the prefix. A long path of neither kind comes back as it was.
 */
#include "paths.h"

#include <vector>

namespace inventory {
namespace {

bool Separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool DrivePath(const std::u16string &p) {
    return p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
           p[1] == u':' && Separator(p[2]);
}

bool UncPath(const std::u16string &p) {
    return p.size() >= 3 && Separator(p[0]) && Separator(p[1]) && !Separator(p[2]);
}

// The parts of rest between separators, with "." and ".." applied; keep
// is how many leading parts ".." may not remove (the UNC server and share).
std::u16string Normalised(const std::u16string &rest, size_t keep) {
    std::vector<std::u16string> parts;
    std::u16string part;
    // Ends the current part. A ".." with nothing left to remove is dropped: with keep 2,
    // "srv\share\..\x" gives "srv\share\x".
    const auto flush = [&] {
        if (part == u"..") {
            if (parts.size() > keep) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char16_t c : rest) {
        if (Separator(c))
            flush();
        else
            part += c;
    }
    // The last part has no separator after it, so the loop has not stored it yet.
    flush();
    std::u16string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? u"\\" : u"") + parts[i];
    // Splitting loses a trailing separator; it is put back here.
    if (!rest.empty() && Separator(rest.back()) && !out.empty()) out += u'\\';
    return out;
}

}  // namespace

std::u16string LongPathForm(const std::u16string &path) {
    if (path.size() <= kLongestPlainPath) return path;
    if (path.rfind(u"\\\\?\\", 0) == 0 || path.rfind(u"\\\\.\\", 0) == 0) return path;
    if (DrivePath(path)) return u"\\\\?\\" + path.substr(0, 2) + u"\\" + Normalised(path.substr(3), 0);
    if (UncPath(path)) return u"\\\\?\\UNC\\" + Normalised(path.substr(2), 2);
    return path;
}

}  // namespace inventory
