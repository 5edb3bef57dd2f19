/*
 * Runs a host program under Wine for a test and gathers what it did. RunHost merges the caller's
 * variables into this process's environment, starts the host with its output redirected to files
 * in the work folder, and waits for it up to a time limit. It then takes the printed text from the
 * output file, and the message boxes and debug strings from the trace file named by
 * QUORVIX_E2E_TRACE. That file is shared by all runs, so each reads only what was added since it
 * began, and runs must not overlap. The work folder must exist beforehand; FreshTestFolder can
 * make one.
 */
#include "host_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>

namespace quorvix::e2e {

fs::path FromUnix(const std::string &unix_path) { return fs::path("Z:" + unix_path).make_preferred(); }

// Must be called while a test is running, since current_test_info is null otherwise.
fs::path FreshTestFolder(const fs::path &root) {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests have slashes in their names, which would create nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path folder = root / name;
    std::error_code ec;
    // An error in removal is ignored, but create_directories throws if the folder cannot be made.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    return folder;
}

// A failed ASSERT_EQ returns from here, before there is a key to close.
void SetRegistryString(const wchar_t *key, const wchar_t *name, const wchar_t *value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr), ERROR_SUCCESS);
    const auto bytes = static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value), bytes), ERROR_SUCCESS);
    RegCloseKey(k);
}

std::string ReadText(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    // Dropping carriage returns lets callers compare lines ending in "\n".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

namespace {
std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

HostRun RunHost(const fs::path &exe, const std::vector<std::string> &args, const fs::path &cwd,
                std::map<std::string, std::string> env, const fs::path &work, DWORD time_limit_ms) {
    // emplace leaves a WINEDEBUG supplied by the caller as it is.
    env.emplace("WINEDEBUG", "-all,+relay");
    std::map<std::string, std::string> block;
    if (char *all = GetEnvironmentStringsA()) {
        for (const char *p = all; *p; p += std::strlen(p) + 1) {
            const std::string entry = p;
            // Skips a leading '=', which belongs to the name in entries such as "=C:=C:\dir".
            const size_t eq = entry.find('=', 1);
            if (eq == std::string::npos) continue;
            const std::string key = entry.substr(0, eq);
            if (Upper(key).rfind("VEXOHWIO_", 0) == 0) continue;
            block[key] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsA(all);
    }
    // Names are compared without case, so a caller's "PATH" replaces an inherited "Path"; an empty
    // value just removes it.
    for (const auto &kv : env) {
        for (auto it = block.begin(); it != block.end();)
            it = Upper(it->first) == Upper(kv.first) ? block.erase(it) : std::next(it);
        if (!kv.second.empty()) block[kv.first] = kv.second;
    }
    std::string env_block;
    for (const auto &kv : block) env_block += kv.first + "=" + kv.second + '\0';
    env_block += '\0';

    // Wine's trace of the host goes to the Unix stderr it inherits from this
    // process, which e2e-run.sh has put into a file: read what it adds.
    const char *trace_file = std::getenv("QUORVIX_E2E_TRACE");
    if (!trace_file) ADD_FAILURE() << "QUORVIX_E2E_TRACE is not set: run the driver through e2e-run.sh";
    const fs::path trace_path = trace_file ? FromUnix(trace_file) : fs::path();
    std::error_code ec;
    // The end of the trace before the start: at 5000 bytes, reading later begins at offset 5000.
    const uintmax_t trace_from = trace_file ? fs::file_size(trace_path, ec) : 0;
    const fs::path out_path = work / "host.out", err_path = work / "host.err";
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    std::string command = "\"" + exe.string() + "\"";
    for (const std::string &a : args) command += " \"" + a + "\"";
    PROCESS_INFORMATION pi = {};
    HostRun run;
    // The command and environment go in as writable, NUL-separated buffers, and TRUE lets the
    // child inherit the output handles.
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, &env_block[0],
                                        cwd.string().c_str(), &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        ADD_FAILURE() << "cannot start " << command << ": error " << GetLastError();
        return run;
    }
    if (WaitForSingleObject(pi.hProcess, time_limit_ms) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        // Termination is asynchronous, so wait again before reading the exit code and output.
        WaitForSingleObject(pi.hProcess, INFINITE);
        run.finished = false;
        ADD_FAILURE() << command << " did not finish";
    }
    GetExitCodeProcess(pi.hProcess, &run.exit_code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    run.out = ReadText(out_path);
    std::string trace;
    if (trace_file) {
        std::ifstream in(trace_path, std::ios::binary);
        // Falls back to the beginning when the earlier size could not be read.
        in.seekg(static_cast<std::streamoff>(ec ? 0 : trace_from));
        std::stringstream s;
        s << in.rdbuf();
        trace = s.str();
    }
    // Static, so the pattern is compiled only once; it captures the text first and the caption
    // second.
    static const std::regex box(R"re(Call user32\.MessageBoxA\(00000000,[0-9a-fA-F]+ "([^"]*)",[0-9a-fA-F]+ "([^"]*)",00000000\))re");
    for (std::sregex_iterator it(trace.begin(), trace.end(), box), end; it != end; ++it)
        run.boxes.emplace_back((*it)[1].str(), (*it)[2].str());
    // Finds matches only when WINEDEBUG includes +debugstr, which the default does not.
    static const std::regex debug(R"re(:debugstr:OutputDebugStringA "([^"]*)")re");
    for (std::sregex_iterator it(trace.begin(), trace.end(), debug), end; it != end; ++it)
        run.debug_strings.push_back((*it)[1].str());
    return run;
}

}  // namespace quorvix::e2e
