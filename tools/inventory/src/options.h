// The tool's command line, parsed with CLI11.  No Windows header: the unit
// tests parse the same way the program does.
#pragma once

#include <bitset>
#include <optional>
#include <string>

namespace inventory {

enum class Output { kText, kJson, kRaw, kKeyword };

struct Options {
    Output output = Output::kText;
    std::optional<std::bitset<256>> types;  // -t: the structure types shown; nullopt: all
    std::string keyword;                   // -s
    std::string image;                     // --image
    std::string dump_bin;                  // --dump-bin
};

// Exit statuses, also listed by --help.
constexpr int kExitDelivered = 0;
constexpr int kExitUsage = 1;
constexpr int kExitNotLoaded = 2;
constexpr int kExitNoRecord = 3;

struct ParsedCommandLine {
    bool run = false;     // false: print out and err and exit with status
    int status = kExitDelivered;
    std::string out;      // --help, --version
    std::string err;      // what was wrong, with a pointer to --help
    Options options;
};

ParsedCommandLine ParseCommandLine(int argc, const char *const *argv);

// "4", "0,13", "bios,4", "memory": the types of -t (0 to 255 and the
// keywords); on a bad item nullopt and *error says which.
std::optional<std::bitset<256>> ParseTypeList(const std::string &list, std::string *error);

}  // namespace inventory
