/*
 * Turns the text printed by dmidecode -u into a list of structures, and locates and runs the
 * program that prints it. ParseDmidecodeRaw reads line by line through a small state machine: a
 * handle line opens a structure, later lines fill the last one in the list, and a blank line
 * closes it. Hex rows go through ParseHexRow, and any line that does not suit the current state
 * ends in Fail, which throws. The command helpers have a POSIX body and a Windows one that runs
 * nothing.
 */
#include "support/dmidecode_output.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace quorvix::test {
namespace {

[[noreturn]] void Fail(size_t line_number, const std::string &line, const char *what) {
    throw std::runtime_error("dmidecode output line " + std::to_string(line_number) + ": " + what +
                             ": \"" + line + "\"");
}

// Lower-case digits give -1 as well, so a row printed in another style is rejected rather than
// read.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "XX XX XX" (upper-case, one blank apart) into bytes; false on anything else.
bool ParseHexRow(const std::string &row, std::vector<uint8_t> *out) {
    // A row of n bytes has 3n - 1 characters: "5F 53 4D" has 8, and 8 + 1 divides by 3. This also
    // guarantees that row[i + 1] exists for the last byte.
    if (row.empty() || (row.size() + 1) % 3 != 0) return false;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < row.size(); i += 3) {
        const int hi = HexDigit(row[i]);
        const int lo = HexDigit(row[i + 1]);
        if (hi < 0 || lo < 0 || (i + 2 < row.size() && row[i + 2] != ' ')) return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    // The bytes are appended only once the whole row has parsed, so a bad row leaves the caller's
    // vector as it was.
    out->insert(out->end(), bytes.begin(), bytes.end());
    return true;
}

bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<DmiStructure> ParseDmidecodeRaw(const std::string &text) {
    enum class Mode { kPreamble, kAfterHandle, kData, kStrings, kStringText, kBetween };
    std::vector<DmiStructure> out;
    Mode mode = Mode::kPreamble;
    std::vector<uint8_t> pending;  // hex rows of the string being read
    std::istringstream in(text);
    std::string line;
    size_t number = 0;

    // A string is incomplete while its hex rows lack the final zero byte, or while the text line
    // that follows them has not been seen.
    auto finish = [&](const std::string &at) {
        if (mode == Mode::kStringText || !pending.empty()) Fail(number, at, "string cut short");
    };

    while (std::getline(in, line)) {
        ++number;
        unsigned handle = 0, type = 0, length = 0;
        char tail = 0;
        // The fourth conversion takes the character after "byte", normally the s of "bytes", so a
        // line that breaks off before it does not count as a handle line.
        if (std::sscanf(line.c_str(), "Handle 0x%4X, DMI type %u, %u byte%c", &handle, &type, &length,
                        &tail) == 4) {
            if (mode != Mode::kPreamble && mode != Mode::kBetween) Fail(number, line, "no blank line");
            if (handle > 0xFFFF || type > 255) Fail(number, line, "bad header");
            DmiStructure s;
            s.handle = static_cast<uint16_t>(handle);
            s.type = static_cast<uint8_t>(type);
            s.length = length;
            out.push_back(s);
            mode = Mode::kAfterHandle;
            continue;
        }
        // Banner lines before the first handle are skipped, but an indented one means that a
        // handle line was missed. Past this point the list has at least one structure, which
        // out.back() below relies on.
        if (mode == Mode::kPreamble) {
            if (!line.empty() && line[0] == '\t') Fail(number, line, "data before the first handle");
            continue;
        }
        if (line.empty()) {
            if (mode == Mode::kBetween) continue;
            finish(line);
            mode = Mode::kBetween;
            continue;
        }
        if (mode == Mode::kBetween) Fail(number, line, "unexpected line between structures");
        DmiStructure &s = out.back();
        if (line == "\tHeader and Data:") {
            if (mode != Mode::kAfterHandle) Fail(number, line, "misplaced data");
            mode = Mode::kData;
        } else if (line == "\tStrings:") {
            if (mode != Mode::kData) Fail(number, line, "misplaced strings");
            mode = Mode::kStrings;
        } else if (StartsWith(line, "\t\t")) {
            const std::string item = line.substr(2);
            if (mode == Mode::kData) {
                if (!ParseHexRow(item, &s.data)) Fail(number, line, "bad data row");
            } else if (mode == Mode::kStrings) {
                if (!ParseHexRow(item, &pending)) Fail(number, line, "bad string row");
                // A row that parsed added at least one byte, so back() is valid. A long string
                // spans several rows and ends at the row whose last byte is zero: "41 42 00" gives
                // "AB".
                if (pending.back() == 0) {
                    pending.pop_back();
                    s.strings.emplace_back(pending.begin(), pending.end());
                    pending.clear();
                    mode = Mode::kStringText;  // the filtered text follows; not used
                }
            } else if (mode == Mode::kStringText) {
                mode = Mode::kStrings;
            } else {
                Fail(number, line, "misplaced item");
            }
        } else {
            Fail(number, line, "unknown line");
        }
    }
    // Output may end without a closing blank line, so the last string is checked here too.
    if (mode != Mode::kPreamble && mode != Mode::kBetween) finish("<end of output>");
    return out;
}

#if defined(_WIN32)

std::string RunCommand(const std::string &, int *) {
    throw std::runtime_error("RunCommand is not available on Windows");
}

// Gives the same answer as a system without dmidecode, so a caller that tests for "" never reaches
// the throwing RunCommand.
std::string FindDmidecode() { return ""; }

#else

std::string RunCommand(const std::string &command, int *status) {
    std::FILE *p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The value is passed on as pclose returns it, in the form that waitpid uses; 0 means that the
    // command exited with code 0.
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

std::string FindDmidecode() {
    // The first path that opens for reading wins, in this order.
    for (const char *path : {"/usr/sbin/dmidecode", "/sbin/dmidecode", "/usr/bin/dmidecode"}) {
        if (std::FILE *f = std::fopen(path, "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return "";
}

#endif

}  // namespace quorvix::test
