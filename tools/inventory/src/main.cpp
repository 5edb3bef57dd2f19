// quorvix-inventory: shows what QUORVIX.dll delivers on this machine, replays
// a captured one (--image) or captures this one (--dump-bin).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "capture.h"
#include "dmi_text.h"
#include "host.h"
#include "image_check.h"
#include "keywords.h"
#include "loader.h"
#include "options.h"
#include "quorvix.h"
#include "reports.h"
#include "table_walk.h"

namespace inventory {
namespace {

void Say(const std::string &text) { std::fprintf(stderr, "quorvix-inventory: %s\n", text.c_str()); }

// Where QUORVIX.dll read the BIOS area through the system companion, which
// serves the firmware-table service's answer: what of the service's table
// it could not be served (where the service exists: Vista and later).
std::string BeyondTheView(const Inventory &inv) {
    if (!inv.library || inv.library->source != VEXO_SOURCE_BIOS_AREA) return "";
    std::vector<uint8_t> answer;
    std::string error;
    ImageTable table;
    if (!ReadFirmwareTable(&answer, &error) || !ReadServiceTable(answer, &table)) return "";
    return BeyondViewWarning(table, "the firmware table");
}

int Run(const Options &options) {
    if (!options.dump_bin.empty())
        return CaptureToFile(options.dump_bin, CaptureSystem{ReadFirmwareTable, WriteWholeFile}, std::cout, std::cerr);
    // The image: given with --image, or set by hand in VEXOHWIO_IMAGE.
    std::string image = options.image;
    const bool from_environment = image.empty() && GetEnvironment("VEXOHWIO_IMAGE", &image) && !image.empty();
    // Read as the replay companion reads it, before it loads.
    ImageTable table;
    const std::string problem = image.empty() ? "" : ReadImageOrSayWhy(image, WindowsFiles(), &table);
    const bool table_read = !image.empty() && problem.empty();
    if (!options.image.empty()) {
        if (!problem.empty()) {
            Say("--image " + options.image + ": " + problem);
            return kExitUsage;
        }
        // Before the replay companion loads: it reads the image as it attaches.
        SetPathEnvironment("VEXOHWIO_IMAGE", options.image);
        const std::string companion = LoadReplayCompanion();
        if (!companion.empty()) {
            Say("--image " + options.image + ": " + companion);
            return kExitUsage;
        }
    }
    LoadResult loaded = LoadQuorvix();
    if (!loaded.loaded) {
        Say(loaded.error);
        return kExitNotLoaded;
    }
    Inventory inv = ReadInventory(loaded.access);
    std::string unused;
    if (!image.empty())
        unused = table_read ? ImageNotUsed(table, inv, SeesVersion62()) : ": the replay companion cannot use it: " + problem;
    if (!unused.empty() && !from_environment) {
        Say("--image " + image + unused);
        return kExitUsage;
    }
    // The structure count dmidecode goes by: the capture's own when it was
    // replayed (the replay companion counts the structures it serves).
    const bool replayed = table_read && unused.empty();
    inv.table = WalkLibraryTable(loaded.access, inv, replayed ? table.announced_structures : EntryPointCount(inv));
    std::vector<std::string> table_warnings = inv.table ? TableWarnings(*inv.table) : std::vector<std::string>{};
    const std::string version = UnknownVersionWarning(inv);
    if (!version.empty()) table_warnings.push_back(version);
    inv.warnings.insert(inv.warnings.begin(), table_warnings.begin(), table_warnings.end());
    const std::string short_table = unused.empty() ? ShortTableWarning(table) : "";
    if (!short_table.empty()) inv.warnings.insert(inv.warnings.begin(), short_table);
    std::string beyond;
    if (image.empty()) {
        beyond = BeyondTheView(inv);
    } else if (unused.empty()) {
        beyond = BeyondViewWarning(table, "the capture");
    }
    if (!beyond.empty()) inv.warnings.insert(inv.warnings.begin(), beyond);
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
    // The text and JSON reports hold every warning, the other outputs none:
    // theirs go to standard error, and what is wrong with the table itself
    // (where it breaks, its count, its version) is said there always.
    if (options.output != Output::kText && options.output != Output::kJson)
        for (const std::string &w : inv.warnings) Say("warning: " + w);
    else
        for (const std::string &w : table_warnings) Say("warning: " + w);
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

// The command line in UTF-16, as Windows holds it, handed to the parser in
// UTF-8: a path in any language arrives whole.
int wmain(int argc, wchar_t **argv) {
    // The same bytes on every system: no "\r\n" translation, and one line
    // end (LF) on both streams.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(inventory::Utf8(argv[i]));
    std::vector<const char *> pointers;
    for (const std::string &a : args) pointers.push_back(a.c_str());
    const inventory::ParsedCommandLine parsed = inventory::ParseCommandLine(argc, pointers.data());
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
