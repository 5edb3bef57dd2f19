// Running dmidecode -u and reading what it prints: for every structure the
// handle, type and Length, the bytes of the formatted area ("Header and
// Data") and the bytes of each string ("Strings", hex rows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvix::test {

struct DmiStructure {
    uint16_t handle = 0;
    uint8_t type = 0;
    unsigned length = 0;                 // "M bytes": the Length byte
    // The formatted area as shown, header included: Length bytes, except
    // where dmidecode shortens a structure for display (a type 34 of
    // Length 16 is shown with 11 bytes).
    std::vector<uint8_t> data;
    std::vector<std::string> strings;    // string 1 first, each without its NUL
};

// Parses the output of dmidecode -u.  Throws std::runtime_error, naming the
// line, on anything it does not understand, so a change in the format fails
// loudly instead of comparing against nothing.
std::vector<DmiStructure> ParseDmidecodeRaw(const std::string &text);

// Runs a shell command and returns its standard output; *status receives
// its exit status.  Not available on Windows (throws).
std::string RunCommand(const std::string &command, int *status);

// dmidecode 3.4 spins at full CPU on a structure of 255 strings or more: a
// run of it is given this long, and what it has not said by then is no
// answer (DmidecodeOutput gives "" for it).
constexpr int kDmidecodeSeconds = 20;

// Path of the dmidecode program, or "" when it is not installed.
std::string FindDmidecode();

}  // namespace quorvix::test
