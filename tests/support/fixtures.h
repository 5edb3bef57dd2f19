// Finding and reading the project's fixtures from a test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvix::test {

// Folder of the fixtures: QUORVIX_FIXTURES, set by ctest.  Under Wine a
// Unix path is reached through drive Z:.
inline std::string FixturePath(const std::string &relative) {
    const char *dir = std::getenv("QUORVIX_FIXTURES");
    if (!dir || !*dir) throw std::runtime_error("QUORVIX_FIXTURES is not set");
    std::string path = dir;
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path + "/" + relative;
}

inline std::vector<uint8_t> ReadFile(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

inline std::vector<uint8_t> ReadFixture(const std::string &relative) {
    return ReadFile(FixturePath(relative));
}

}  // namespace quorvix::test
