// Running a host process under Wine from an end-to-end test: its output,
// the message boxes it showed and the debug strings it wrote (from Wine's
// trace on the Unix stderr that e2e-run.sh puts into a file).
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quorvix::e2e {

namespace fs = std::filesystem;

fs::path FromUnix(const std::string &unix_path);

// root/<suite>.<test> of the running test, emptied.
fs::path FreshTestFolder(const fs::path &root);

void SetRegistryString(const wchar_t *key, const wchar_t *name, const wchar_t *value);

struct HostRun {
    DWORD exit_code = 0;
    std::string out;
    std::vector<std::pair<std::string, std::string>> boxes;   // (text, caption) shown
    std::vector<std::string> debug_strings;   // OutputDebugStringA texts (with +debugstr)
    bool finished = true;                     // false: killed at the time limit

    bool Has(const std::string &line) const { return ("\n" + out).find("\n" + line + "\n") != std::string::npos; }
    // The record lines: "records ..." and "type ...".
    std::string Records() const {
        std::istringstream in(out);
        std::string line, text;
        while (std::getline(in, line))
            if (line.rfind("records ", 0) == 0 || line.rfind("type ", 0) == 0) text += line + "\n";
        return text;
    }
    std::string Value(const std::string &key) const {
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
        return "(missing)";
    }
};

using Boxes = std::vector<std::pair<std::string, std::string>>;

// A text file with its line ends as "\n" (the host writes "\r\n").
std::string ReadText(const fs::path &p);

// Runs exe with args in cwd; env entries replace (or, with an empty value,
// remove) variables of this process's environment.  VEXOHWIO_* variables
// are never inherited.  WINEDEBUG is "-all,+relay" unless env names it.
// A host still running after time_limit_ms is killed (finished is false).
HostRun RunHost(const fs::path &exe, const std::vector<std::string> &args, const fs::path &cwd,
                std::map<std::string, std::string> env, const fs::path &work, DWORD time_limit_ms = 300000);

}  // namespace quorvix::e2e
