/*
 * Keeps a list of fixtures and derives from each entry its path, its structure table and
 * dmidecode's reading of it. The entry's source kind steers all of this: it selects the folder,
 * the way the table is taken out and the dmidecode option. Expected structures come either from
 * stored text, parsed here, or from a live run whose raw output goes back to the caller.
 * SameStructures then compares two such parsed lists.
 */
#include "support/real_fixtures.h"

#include <cstdio>
#include <stdexcept>

#include "support/fixtures.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvix::test {

const std::vector<RealFixture> &RealFixtures() {
    using S = FixtureSource;
    // Built on the first call and kept until the program ends, so references to the list and its
    // entries stay valid.
    static const std::vector<RealFixture> fixtures = {
        {"seabios_pc_full", S::kFlatImage, "seabios-pc-full.mem"},
        {"seabios_pc_plain", S::kFlatImage, "seabios-pc-plain.mem"},
        {"seabios_q35_smp8", S::kFlatImage, "seabios-q35-smp8.mem"},
        {"Asus_UX307LA", S::kDump, "public/u-root/Asus-UX307LA.bin"},
        {"Gigabyte_GA_MA74GMT_S2", S::kDump, "public/u-root/Gigabyte-GA-MA74GMT-S2.bin"},
        {"Lenovo_ThinkPad_T480", S::kDump, "public/u-root/Lenovo-ThinkPad-T480.bin"},
        {"Lenovo_ThinkPad_W510", S::kDump, "public/u-root/Lenovo-ThinkPad-W510.bin"},
        {"SuperMicro_X9DBL", S::kDump, "public/u-root/SuperMicro-X9DBL.bin"},
        {"VMWare", S::kDump, "public/u-root/VMWare.bin"},
        {"satellite_pro_l70", S::kDump, "public/u-root/satellite_pro_l70_testdata.bin"},
        {"jcreekmore_dmidecode", S::kDump, "public/jcreekmore-dmidecode/dmidecode.bin"},
        {"jcreekmore_dmi_v3", S::kBareTable, "public/jcreekmore-dmidecode/dmi_v3.bin"},
        {"jeffgerlap_3_2_0", S::kRawSmbiosData, "public/smbios-lib/jeffgerlap_3_2_0.dat"},
    };
    return fixtures;
}

std::string PathOf(const RealFixture &f) {
    return f.source == FixtureSource::kFlatImage ? UnpackedImagePath(f.file) : FixturePath(f.file);
}

ExtractedTable TableOf(const RealFixture &f) {
    switch (f.source) {
        case FixtureSource::kFlatImage: return TableFromFlatImage(PathOf(f));
        case FixtureSource::kDump: return TableFromDump(ReadFile(PathOf(f)));
        // The whole file is the table, with no entry point to look for, so found is set even when
        // the file is empty.
        case FixtureSource::kBareTable: {
            ExtractedTable t;
            t.found = true;
            t.bytes = ReadFile(PathOf(f));
            return t;
        }
        case FixtureSource::kRawSmbiosData: return TableFromRawSmbiosData(ReadFile(PathOf(f)));
    }
    // Reached only by a source value outside the enumerators; found stays false.
    return {};
}

std::vector<DmiStructure> StoredDmidecode(const RealFixture &f) {
    std::string stem = f.file;
    // "seabios-pc-full.mem" becomes "seabios-pc-full", giving
    // firmware/seabios-pc-full.dmidecode-u.txt. A name without ".mem" stays whole, since rfind
    // then returns npos.
    stem = stem.substr(0, stem.rfind(".mem"));
    const std::vector<uint8_t> text = ReadFixture("firmware/" + stem + ".dmidecode-u.txt");
    return ParseDmidecodeRaw(std::string(text.begin(), text.end()));
}

#if !defined(_WIN32)
std::string DmidecodeOutput(const RealFixture &f, const std::string &dmidecode, const std::vector<uint8_t> &table) {
    std::string command = "timeout " + std::to_string(kDmidecodeSeconds) + " " + dmidecode + " -u ";
    std::string temporary;
    if (f.source == FixtureSource::kFlatImage) {
        command += "-d '" + PathOf(f) + "'";
    } else if (f.source == FixtureSource::kDump) {
        command += "--from-dump '" + PathOf(f) + "'";
    } else {
        // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/quorvix-dump-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        const std::vector<uint8_t> dump = DumpFileFor(table);
        const bool written = write(fd, dump.data(), dump.size()) == static_cast<ssize_t>(dump.size());
        close(fd);
        temporary = name;
        if (!written) throw std::runtime_error("cannot write " + temporary);
        command += "--from-dump '" + temporary + "'";
    }
    int status = -1;
    std::string out = RunCommand(command, &status);
    // Removed before the status is looked at, because both checks below can leave the function.
    if (!temporary.empty()) std::remove(temporary.c_str());
    constexpr int kTimedOut = 124;   // timeout's status for a command it stopped
    // Must come before the general failure check, which would turn a timeout into an exception.
    // The status is in wait form: exit code 124 arrives as 124 * 256 = 31744, hence the macros.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTimedOut) return "";
    if (status != 0) throw std::runtime_error(command + " failed");
    return out;
}
#endif

// Order counts: the same structures in another sequence compare unequal. The size check keeps b[i]
// in range.
bool SameStructures(const std::vector<DmiStructure> &a, const std::vector<DmiStructure> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].handle != b[i].handle || a[i].type != b[i].type || a[i].length != b[i].length ||
            a[i].data != b[i].data || a[i].strings != b[i].strings) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvix::test
