// quorvix-inventory: shows what QUORVIX.dll delivers on this machine, replays
// a captured one (--image) or captures this one (--dump-bin).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "capture.h"
#include "host.h"
#include "image_check.h"
#include "keywords.h"
#include "loader.h"
#include "options.h"
#include "reports.h"

namespace inventory {
namespace {

void Say(const std::string &text) { std::fprintf(stderr, "quorvix-inventory: %s\n", text.c_str()); }

// The replay companion's log for this run: the user's VEXOHWIO_LOG (what
// this run appends to it) or a file of the tool's own.
class RunLog {
public:
    RunLog() {
        if (GetEnvironment("VEXOHWIO_LOG", &path_)) {
            start_ = FileSize(path_);
        } else {
            path_ = NewTemporaryFile();
            own_ = !path_.empty();
            if (own_) SetEnvironment("VEXOHWIO_LOG", path_);
        }
    }
    ~RunLog() {
        if (own_) RemoveFile(path_);
    }
    RunLog(const RunLog &) = delete;
    RunLog &operator=(const RunLog &) = delete;
    CompanionLog Read() const { return ParseCompanionLog(path_.empty() ? "" : ReadFileFrom(path_, start_)); }

private:
    std::string path_;
    uint64_t start_ = 0;
    bool own_ = false;
};

int Run(const Options &options) {
    if (!options.dump_bin.empty())
        return CaptureToFile(options.dump_bin, CaptureSystem{ReadFirmwareTable, WriteWholeFile}, std::cout, std::cerr);
    if (!options.image.empty()) {
        const std::string problem = CheckImage(options.image, WindowsFiles());
        if (!problem.empty()) {
            Say(problem);
            return kExitUsage;
        }
        SetEnvironment("VEXOHWIO_IMAGE", options.image);
    }
    const RunLog log;
    LoadResult loaded = LoadQuorvix();
    if (!loaded.loaded) {
        Say(loaded.error);
        return kExitNotLoaded;
    }
    const CompanionLog companion = log.Read();
    std::string image = options.image;
    const bool from_environment = image.empty() && GetEnvironment("VEXOHWIO_IMAGE", &image) && !image.empty();
    const std::string unused = image.empty() ? "" : ImageNotServed(companion, SeesVersion62());
    if (!unused.empty() && !from_environment) {
        Say("--image " + image + unused);
        return kExitUsage;
    }
    Inventory inv = ReadInventory(loaded.access);
    if (companion.short_table) inv.warnings.insert(inv.warnings.begin(), ShortTableWarning(companion));
    if (!unused.empty()) inv.warnings.insert(inv.warnings.begin(), "VEXOHWIO_IMAGE " + image + unused);
    const bool nothing = inv.RecordCount() == 0 && !inv.entry_point;
    if (options.types) SelectTypes(inv, *options.types);
    switch (options.output) {
    case Output::kText: WriteTextReport(inv, std::cout); break;
    case Output::kJson: WriteJsonReport(inv, std::cout); break;
    case Output::kRaw: WriteRawReport(inv, std::cout); break;
    case Output::kKeyword: WriteKeyword(inv, *FindKeyword(options.keyword), std::cout); break;
    }
    std::cout.flush();
    if (options.output != Output::kText && options.output != Output::kJson)
        for (const std::string &w : inv.warnings) Say("warning: " + w);
    if (nothing) {
        Say(loaded.library_path +
            " loaded but delivered no record (no SMBIOS table was found: under the BIOS-area source no"
            " \"_DMI_\" entry point, as on a machine with only an SMBIOS 3 or UEFI entry point).");
        return kExitNoRecord;
    }
    return kExitDelivered;
}

}  // namespace
}  // namespace inventory

int main(int argc, char **argv) {
    // The same bytes on every system: no "\r\n" translation.
    _setmode(_fileno(stdout), _O_BINARY);
    const inventory::ParsedCommandLine parsed = inventory::ParseCommandLine(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        return parsed.status;
    }
    try {
        return inventory::Run(parsed.options);
    } catch (const std::exception &e) {
        inventory::Say(std::string("stopped: ") + e.what());
        return inventory::kExitUsage;
    }
}
