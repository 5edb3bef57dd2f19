#include "options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "keywords.h"
#include "quorvix.h"

namespace inventory {
namespace {

// One keyword stands for several structure types, so "-t memory" selects 5, 6, 16 and 17. The
// footer and the error text in ParseTypeList repeat these names by hand and must change with the
// table.
struct TypeKeyword {
    const char *name;
    std::vector<int> types;
};

// dmidecode's -t keywords with its type lists.
const TypeKeyword kTypeKeywords[] = {
    {"bios", {0, 13}},      {"system", {1, 12, 15, 23, 32}}, {"baseboard", {2, 10, 41}},
    {"chassis", {3}},       {"processor", {4}},              {"memory", {5, 6, 16, 17}},
    {"cache", {7}},         {"connector", {8}},              {"slot", {9}},
};

const char kDescription[] =
    "Loads QUORVIX.dll from this program's folder and shows every record it\n"
    "delivers: the DMI entry point (code 1), the library's own record (0x100),\n"
    "the records of the structure types 0 to 15 (codes 2 to 17), the typed\n"
    "records (0x100 + type) and every structure (0x200 + type), following the\n"
    "links from record to record.  Without an output option: a summary of the\n"
    "machine, then a readable report grouped by structure type.";

// Ends with an empty line because the keyword paragraph is appended straight after it.
const char kFooterCaptures[] =
    "Captures for --image: a dmidecode --dump-bin file (\"_SM3_\", \"_SM_\" or \"_DMI_\" entry\n"
    "point), a firmware-table service answer, a bare structure table, a Linux sysfs\n"
    "folder holding smbios_entry_point and DMI, or a flat memory image (1 MiB or more).\n"
    "--image needs the replay companion (VEXOHWIO.DLL of the replay build): beside\n"
    "this program, or, as the package holds it, in ..\\replay\\ (the tool loads it\n"
    "from there itself).  It is for tests and the lab; it never ships beside a host.\n"
    "\n";

const char kFooter[] =
    "Type keywords for -t: bios (0,13), system (1,12,15,23,32), baseboard (2,10,41),\n"
    "chassis (3), processor (4), memory (5,6,16,17), cache (7), connector (8),\n"
    "slot (9).\n"
    "\n"
    "--image works where a host does not see Windows 6.2 (XP to 7, Wine): on\n"
    "Windows 8 to 11 the library reads the firmware table instead, and the\n"
    "tool says so.\n"
    "\n"
    "Exit status:\n"
    "  0  records delivered (--dump-bin: the file was written)\n"
    "  1  bad usage, an unknown keyword or type, an image that cannot be used or\n"
    "     was not used, --dump-bin without the firmware-table service\n"
    "  2  QUORVIX.dll did not load (it needs VEXOHWIO.DLL beside it)\n"
    "  3  QUORVIX.dll loaded but delivered no record";

std::string Trim(const std::string &s) {
    // Only spaces and tabs count as blank. Once a first other character is found, a last one
    // exists too, so the length below cannot go wrong.
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> Split(const std::string &words) {
    std::vector<std::string> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool TypeNumber(const std::string &item, int *type) {
    // Digits only, so a sign is refused, and at most three of them, which keeps atoi far from
    // overflow.
    if (item.empty() || item.size() > 3 || item.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *type = std::atoi(item.c_str());
    // For 256 to 999 the number has already been stored, so *type counts only when the result is
    // true.
    return *type <= 255;
}

}  // namespace

// Numbers and keywords can be mixed: "memory,7" selects 5, 6, 7, 16 and 17. Duplicates merge in
// the set, and one bad item rejects the whole list.
std::optional<std::bitset<256>> ParseTypeList(const std::string &list, std::string *error) {
    std::bitset<256> types;
    std::stringstream items(list);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
        item = Trim(item);
        // Leaves item empty on purpose: the test after the loop then rejects a list such as
        // "4,,17".
        if (item.empty()) break;
        int type = 0;
        bool known = TypeNumber(item, &type);
        if (known) types.set(static_cast<size_t>(type));
        for (const TypeKeyword &k : kTypeKeywords) {
            if (item != k.name) continue;
            known = true;
            for (int t : k.types) types.set(static_cast<size_t>(t));
        }
        if (!known) {
            *error = "unknown structure type '" + item +
                     "': give 0 to 255 or one of bios, system, baseboard, chassis, processor,"
                     " memory, cache, connector, slot";
            return std::nullopt;
        }
        any = true;
    }
    // A trailing comma is caught here too. After "4," one more getline clears item before it
    // fails, whereas after "4" the stream is already at its end and item keeps its text.
    if (!any || item.empty()) {
        *error = "-t needs a structure type";
        return std::nullopt;
    }
    return types;
}

ParsedCommandLine ParseCommandLine(int argc, const char *const *argv) {
    ParsedCommandLine result;
    Options &o = result.options;
    CLI::App app{kDescription, "quorvix-inventory.exe"};
    std::string keywords = "Keywords for -s:";
    // Tracks the width of the current line to wrap the keywords at 78 characters. At column 70 an
    // eight-letter keyword would reach 79, so it starts a new line; the break's space and the
    // keyword's own make an indent of two.
    size_t column = keywords.size();
    for (const std::string &k : Split(KeywordList(" "))) {
        if (column + 1 + k.size() > 78) {
            keywords += "\n ";
            column = 1;
        }
        keywords += " " + k;
        column += 1 + k.size();
    }
    app.footer(kFooterCaptures + keywords + "\n\n" + kFooter);
    app.get_formatter()->column_width(24);
    app.set_version_flag("--version", "quorvix-inventory " QUORVIX_VERSION);
    // CLI11 keeps references to these variables and to the fields of o, and fills them during
    // parse, so they must outlive it.
    bool json = false, raw = false;
    std::vector<std::string> type_lists;
    CLI::Option *json_flag = app.add_flag("--json", json,
        "one JSON document with every record, field and string");
    CLI::Option *raw_flag = app.add_flag("--raw", raw, "each record's bytes exactly as delivered, in hex");
    CLI::Option *type_opt = app.add_option("-t,--type", type_lists,
        "show only these structure types, 0 to 255 or keywords")
        ->type_name("N[,N...]");
    CLI::Option *string_opt = app.add_option("-s,--string", o.keyword,
        "print one value per structure, as dmidecode -s does (keywords below)")
        ->type_name("KEYWORD");
    CLI::Option *image_opt = app.add_option("--image", o.image,
        "replay a captured machine (captures below)")->type_name("FILE");
    CLI::Option *dump_opt = app.add_option("--dump-bin", o.dump_bin,
        "write this machine's table from the firmware-table service as dmidecode --dump-bin does")->type_name("FILE");
    // An exclusion works in both directions, so each pair is named once. --image goes with every
    // report option but not with --dump-bin, and -t goes with --json and --raw.
    json_flag->excludes(raw_flag);
    string_opt->excludes(json_flag)->excludes(raw_flag)->excludes(type_opt);
    dump_opt->excludes(json_flag)->excludes(raw_flag)->excludes(type_opt)->excludes(string_opt)
        ->excludes(image_opt);

    std::vector<std::string> args;
    // CLI11's vector overload takes the arguments last to first, hence the backward loop. It stops
    // at 1 to leave out the program name.
    for (int i = argc - 1; i >= 1; --i) args.push_back(std::string(argv[i]) == "/?" ? "--help" : argv[i]);
    std::ostringstream out, err;
    try {
        app.parse(args);
    } catch (const CLI::ParseError &e) {
        const int code = app.exit(e, out, err);
        result.out = out.str();
        result.err = err.str();
        result.status = code == 0 ? kExitDelivered : kExitUsage;
        return result;
    }
    // From here on an empty error means that all is well, and each later check runs only while it
    // is, so the first problem is the one reported.
    std::string error;
    if (!type_lists.empty()) {
        std::bitset<256> all;
        for (const std::string &list : type_lists) {
            const auto types = ParseTypeList(list, &error);
            if (!types) break;
            all |= *types;
        }
        // Without -t the types stay unset, which the caller takes as no filter; several -t options
        // add up.
        if (error.empty()) o.types = all;
    }
    // The caller dereferences FindKeyword's result without a test, so an unknown keyword has to
    // stop here.
    if (error.empty() && string_opt->count() && !FindKeyword(o.keyword))
        error = "unknown keyword '" + o.keyword + "' for -s; valid keywords:\n  " + KeywordList("\n  ");
    // The caller takes an empty name as an option not given, so an explicit empty one must be
    // refused before it gets there.
    if (error.empty() && image_opt->count() && o.image.empty()) error = "--image needs a file name";
    if (error.empty() && dump_opt->count() && o.dump_bin.empty()) error = "--dump-bin needs a file name";
    if (!error.empty()) {
        result.err = error + "\nRun with --help for more information.\n";
        result.status = kExitUsage;
        return result;
    }
    // The exclusions above let at most one of these be set, so the order of the tests decides
    // nothing.
    o.output = string_opt->count() ? Output::kKeyword : json ? Output::kJson : raw ? Output::kRaw : Output::kText;
    result.run = true;
    return result;
}

}  // namespace inventory
