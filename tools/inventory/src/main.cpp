// quorvix-inventory: shows what QUORVIX.dll delivers on this machine.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "loader.h"
#include "reports.h"

namespace {

constexpr int kDelivered = 0;
constexpr int kUsage = 1;
constexpr int kNotLoaded = 2;
constexpr int kNoRecord = 3;

const char kHelp[] =
    "Usage: quorvix-inventory.exe [--json | --raw] [--help]\n"
    "\n"
    "Loads QUORVIX.dll from this program's folder and shows every record it\n"
    "delivers: the DMI entry point (code 1) and all records of the structure\n"
    "types 0 to 15 (codes 2 to 17), following the links from record to record.\n"
    "\n"
    "  (no option)  a readable report grouped by structure type\n"
    "  --json       one JSON document with every record, field and string,\n"
    "               raw bytes in hex and addresses\n"
    "  --raw        each record's bytes exactly as delivered, in hex\n"
    "  --help       this text\n"
    "\n"
    "Exit status: 0 records delivered; 1 bad usage; 2 QUORVIX.dll did not load\n"
    "(it needs VEXOHWIO.DLL beside it); 3 it loaded but delivered no record.\n";

enum class Output { kText, kJson, kRaw };

}  // namespace

int main(int argc, char **argv) {
    // The same bytes on every system: no "\r\n" translation.
    _setmode(_fileno(stdout), _O_BINARY);
    Output output = Output::kText;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "/?") {
            std::fputs(kHelp, stdout);
            return kDelivered;
        }
        const Output chosen = arg == "--json" ? Output::kJson : arg == "--raw" ? Output::kRaw : Output::kText;
        if (chosen == Output::kText || (output != Output::kText && output != chosen)) {
            std::fprintf(stderr, "quorvix-inventory: unexpected argument '%s'\n\n%s", argv[i], kHelp);
            return kUsage;
        }
        output = chosen;
    }

    inventory::LoadResult loaded = inventory::LoadQuorvix();
    if (!loaded.loaded) {
        std::fprintf(stderr, "quorvix-inventory: %s\n", loaded.error.c_str());
        return kNotLoaded;
    }
    const inventory::Inventory inv = inventory::ReadInventory(loaded.access);
    switch (output) {
    case Output::kText: inventory::WriteTextReport(inv, std::cout); break;
    case Output::kJson: inventory::WriteJsonReport(inv, std::cout); break;
    case Output::kRaw: inventory::WriteRawReport(inv, std::cout); break;
    }
    std::cout.flush();
    if (inv.RecordCount() == 0 && !inv.entry_point) {
        std::fprintf(stderr,
                     "quorvix-inventory: %s loaded but delivered no record (no SMBIOS table was"
                     " found: under the BIOS-area source no \"_DMI_\" entry point, as on a machine"
                     " with only an SMBIOS 3 or UEFI entry point).\n",
                     loaded.library_path.c_str());
        return kNoRecord;
    }
    return kDelivered;
}
