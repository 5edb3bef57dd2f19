// --image: the check before the load, the tool's own reading of the
// capture, and whether the library read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "image_check.h"
#include "inventory.h"
#include "library_names.h"
#include "quorvix.h"

namespace inventory {
namespace {

using Bytes = std::vector<uint8_t>;

// A file system of a few paths; a path ending in '/' is a folder.
FileAccess Files(const std::map<std::string, Bytes> &files, const std::vector<std::string> &unreadable = {}) {
    FileAccess a;
    a.separator = '/';
    // The lambdas keep their own copies of the map and the list, so a test may pass temporaries,
    // as Files({{"t", table}}) does, and the FileAccess stays usable after them.
    a.kind = [files](const std::string &path) {
        // An exact key wins: "sysfs/" is a key and ends in '/', so it is a folder. The empty()
        // test comes first because back() on an empty string is undefined.
        if (files.count(path)) return !path.empty() && path.back() == '/' ? PathKind::kFolder : PathKind::kFile;
        // A folder named without its slash, "sysfs", is found through the key "sysfs/". Keys below
        // it do not count: "sysfs/DMI" without a "sysfs/" entry would leave "sysfs" missing.
        if (files.count(path + "/")) return PathKind::kFolder;
        return PathKind::kMissing;
    };
    a.read = [files, unreadable](const std::string &path, Bytes *bytes) {
        // The refusal comes before the lookup and kind() does not know of it, so a listed path
        // exists as a file but fails to read. That is how "locked.bin" differs from "missing.bin".
        for (const std::string &u : unreadable)
            if (u == path) return false;
        const auto it = files.find(path);
        if (it == files.end()) return false;
        *bytes = it->second;
        return true;
    };
    return a;
}

// An "_SM3_" entry point with its length (0x18) and checksum made right.
Bytes Sound(Bytes ep) {
    // The length goes in before the sum because it is one of the summed bytes, and the checksum
    // byte is cleared so that an old value does not count. ep must hold at least 0x18 bytes.
    ep[6] = 0x18;
    ep[5] = 0;
    uint8_t sum = 0;
    for (size_t i = 0; i < 0x18; ++i) sum = static_cast<uint8_t>(sum + ep[i]);
    // Brings the 0x18 bytes to 0 modulo 256. For the dump below they add up to 0x1CA, kept as
    // 0xCA, and 0x100 - 0xCA = 0x36. A sum of 0 gives 0x100, which the cast turns back into 0.
    ep[5] = static_cast<uint8_t>(0x100 - sum);
    return ep;
}

TEST(ImageCheck, SaysWhatIsWrongNamingThePath) {
    // The smallest structure there is: type 127 (end of table), Length 4, handle 0 and the two
    // NULs of an empty string-set, 6 bytes in all.
    const Bytes table = {0x7F, 0x04, 0x00, 0x00, 0x00, 0x00};
    // An "_SM3_" entry point whose table (of at most 0x100 bytes) lies at 0x20.
    Bytes dump(0x20, 0);
    std::copy_n("_SM3_", 5, dump.begin());
    // The second byte of the little-endian maximum size at 0x0C, hence 0x100; the byte at 0x10 is
    // the lowest of the table's address.
    dump[0x0D] = 0x01;
    dump[0x10] = 0x20;
    // A checksum of 0 where its bytes (0x1CA with the length 0x18) call for 0x36.
    Bytes bad_sum = dump;
    // Taken from dump before Sound() ran, so byte 5 is still 0. The length has to be right here,
    // or the checksum would not be the only thing wrong.
    bad_sum[6] = 0x18;
    dump = Sound(dump);
    // Copied between Sound() and the append: 0x20 bytes with a valid checksum, whose table address
    // 0x20 is exactly the end of the file.
    Bytes entry_point_only = dump;
    dump.insert(dump.end(), table.begin(), table.end());
    // The files of /sys/firmware/dmi/tables one after the other: the entry
    // point gives the table's physical address.
    Bytes concatenated(dump.begin(), dump.begin() + 0x18);
    // Little-endian 0x7AC6B000. Changing the address changes the sum, so Sound() runs again; the
    // file is then 0x18 + 6 = 30 bytes, far short of that address.
    concatenated[0x10] = 0x00, concatenated[0x11] = 0xB0, concatenated[0x12] = 0xC6, concatenated[0x13] = 0x7A;
    concatenated = Sound(concatenated);
    concatenated.insert(concatenated.end(), table.begin(), table.end());
    // The firmware-table service's form: an 8-byte header whose last four bytes are the
    // little-endian Length, here 6, and then the 6 table bytes.
    const Bytes blob = {0, 3, 2, 0, 6, 0, 0, 0, 0x7F, 0x04, 0x00, 0x00, 0x00, 0x00};
    // A memory image whose entry point names a table above it.
    Bytes above(0x100000, 0);
    // Length 0x043D (1085) at 6, address 0x00FFFBC0 at 8, 28 structures at 12. The checksum byte
    // stays 0 although the bytes add up to 0x4D7; the message expected for "above.mem" is about
    // the table's place all the same.
    const uint8_t ep[15] = {'_', 'D', 'M', 'I', '_', 0, 0x3D, 0x04, 0xC0, 0xFB, 0xFF, 0x00, 28, 0, 0x28};
    std::copy(ep, ep + 15, above.begin() + 0xF5B50);
    Bytes below_table = above;
    // One byte short of 1 MiB, so it no longer counts as a memory image. Its first bytes are
    // zeros, which read as a service answer with Length 0; the expected message gives both
    // findings.
    below_table.resize(0xFFFFF);
    // A copy of the BIOS area alone: an "_SM_" anchor at 0x5B40 and zeros before it.
    Bytes f_segment(0x10000, 0);
    std::copy_n("_SM_", 4, f_segment.begin() + 0x5B40);
    // Long enough for an 8-byte answer header, but with no anchor in front, and as a structure its
    // Length byte 0x42 would ask for 66 bytes of the 9.
    const Bytes noise = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49};  // "ABCDEFGHI"
    bad_sum.insert(bad_sum.end(), table.begin(), table.end());
    Bytes good_sum = bad_sum;
    // The only byte in which the two files differ: 0x1CA + 0x36 = 0x200. One must pass and the
    // other fail, so the checksum alone decides between them.
    good_sum[5] = 0x36;
    // An "_SM_" entry point whose "_DMI_" part is right and whole is not.
    Bytes sm(0x20, 0);
    std::copy_n("_SM_", 4, sm.begin());
    // Length 0x1F and version 2.8. Byte 4, the checksum of the whole, is left 0 on purpose: it is
    // what the "sm.bin" case reports.
    sm[5] = 0x1F, sm[6] = 2, sm[7] = 8;
    std::copy_n("_DMI_", 5, sm.begin() + 0x10);
    // The inner part's own fields: table length 6 at 0x16, table address 0x20 at 0x18, where the
    // table is appended below.
    sm[0x16] = static_cast<uint8_t>(table.size()), sm[0x18] = 0x20, sm[0x1E] = 0x28;
    // 0x1E6 + 0x1A = 0x200, so the inner 15 bytes add nothing modulo 256 to the sum over all 0x1F.
    // That leaves 0x187, and 0x187 + 0x79 = 0x200. A change to an inner field needs a new 0x1A, or
    // the expected 0x79 is wrong too.
    sm[0x15] = 0x1A;   // "_DMI_" sums to 0x198, with 0x06, 0x20 and 0x28 to 0x1E6
    // The rest: "_SM_" 0x15E, with 0x1F, 2 and 8 0x187, so 0x79 is right.
    sm.insert(sm.end(), table.begin(), table.end());
    // The folders differ in one respect each: "half/" lacks the entry point, "ep-alone/" lacks
    // DMI, "empty-dmi/" has a DMI of no bytes. Where dump serves as smbios_entry_point it still
    // carries a table at 0x20, but "empty-dmi" must be reported as empty: the table of a sysfs
    // capture comes from DMI alone.
    const std::map<std::string, Bytes> fs = {
        {"dump.bin", dump},
        {"blob.dat", blob},
        {"table.bin", table},
        {"flat.mem", Bytes(0x100000, 0)},
        {"above.mem", above},
        {"below.mem", below_table},
        {"fseg.bin", f_segment},
        {"zeros.bin", Bytes(8, 0)},
        {"ep-only.bin", entry_point_only},
        {"cat.bin", concatenated},
        {"empty-dmi/", {}},
        {"empty-dmi/smbios_entry_point", dump},
        {"empty-dmi/DMI", {}},
        {"empty.bin", {}},
        {"noise.txt", noise},
        {"locked.bin", dump},
        {"sysfs/", {}},
        {"sysfs/smbios_entry_point", dump},
        {"sysfs/DMI", table},
        {"half/", {}},
        {"half/DMI", table},
        {"plain/", {}},
        {"ep-alone/", {}},
        {"ep-alone/smbios_entry_point", dump},
        {"locked-sysfs/", {}},
        {"locked-sysfs/smbios_entry_point", dump},
        {"locked-sysfs/DMI", table},
        {"bad-sum.bin", bad_sum},
        {"good-sum.bin", good_sum},
        {"sm.bin", sm},
        {"bad-sysfs/", {}},
        {"bad-sysfs/smbios_entry_point", Bytes(bad_sum.begin(), bad_sum.begin() + 0x18)},
        {"bad-sysfs/DMI", table},
    };
    // Both paths remain in the map, so they are seen as present and fail only when read. In
    // "locked-sysfs" the entry point can be read and DMI cannot, which must be enough for the
    // complaint.
    const FileAccess files = Files(fs, {"locked.bin", "locked-sysfs/DMI"});
    struct Case {
        const char *path;
        const char *said;  // "" for a usable capture
    };
    const Case cases[] = {
        {"dump.bin", ""},
        {"blob.dat", ""},
        {"table.bin", ""},
        {"sysfs", ""},
        {"sysfs/", ""},
        {"missing.bin", "--image missing.bin: no such file or folder"},
        {"empty.bin", "--image empty.bin: the file is empty"},
        {"noise.txt", "--image noise.txt: not a capture"},
        {"locked.bin", "--image locked.bin: the file cannot be read"},
        {"half", "--image half: a folder, and not a Linux sysfs capture"},
        {"plain", "--image plain: a folder, and not a Linux sysfs capture"},
        {"ep-alone", "--image ep-alone: a folder, and not a Linux sysfs capture"},
        {"locked-sysfs", "--image locked-sysfs: a Linux sysfs capture whose files cannot be read"},
        {"good-sum.bin", ""},
        {"bad-sum.bin", "--image bad-sum.bin: a dmidecode --dump-bin file whose entry point is not sound: its"
                        " \"_SM3_\" checksum (byte 0x05) is 0x00, where its bytes call for 0x36 (dmidecode finds"
                        " no entry point in it)"},
        {"sm.bin", "--image sm.bin: a dmidecode --dump-bin file whose entry point is not sound: its \"_SM_\""
                   " checksum (byte 0x04) is 0x00, where its bytes call for 0x79"},
        {"bad-sysfs", "--image bad-sysfs: a Linux sysfs capture whose smbios_entry_point is not sound: its"
                      " \"_SM3_\" checksum (byte 0x05) is 0x00, where its bytes call for 0x36"},
        {"flat.mem", "--image flat.mem: a memory image without a \"_DMI_\" entry point in its BIOS area"},
        {"above.mem", "--image above.mem: a memory image whose entry point (at 0x000F5B50) puts the table of 1085"
                      " bytes at 0x00FFFBC0, beyond the image's 1048576 bytes"},
        {"below.mem", "--image below.mem: it holds an SMBIOS entry point at offset 0x000F5B50, as a part of a"
                      " memory image does (a memory image holds at least the first 1 MiB); read as it stands, it is"
                      " a firmware-table service answer whose table is empty (Length 0): it holds no structure"},
        {"fseg.bin", "--image fseg.bin: it holds an SMBIOS entry point at offset 0x00005B40, as a part of a memory"
                     " image does"},
        {"zeros.bin", "--image zeros.bin: a firmware-table service answer whose table is empty (Length 0)"},
        {"ep-only.bin", "--image ep-only.bin: a dmidecode --dump-bin file that holds its entry point and no table"},
        {"cat.bin", "--image cat.bin: an SMBIOS entry point at offset 0 that puts the table at 0x7AC6B000, outside"
                    " the file of 30 bytes"},
        {"empty-dmi", "--image empty-dmi: a Linux sysfs capture whose DMI is empty"},
    };
    for (const Case &c : cases) {
        const std::string said = CheckImage(c.path, files);
        // rfind(text, 0) looks for a match at position 0 only, so this is a prefix test and the
        // message may go on with advice. An empty prefix would match anything, so a usable capture
        // is compared exactly instead.
        if (*c.said)
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.path << ": " << said;
        else
            EXPECT_EQ(said, "") << c.path;
    }
}

// A structure: its formatted bytes (type, Length, handle, then body) and strings.
Bytes Structure(uint8_t type, uint16_t handle, const Bytes &body, const std::vector<std::string> &strings) {
    // The Length byte covers the header and the body, not the strings, so body may have at most
    // 251 bytes. Structure(1, 0x0003, {1, 2}, {"Maker", "Model"}) starts 01 06 03 00 01 02.
    Bytes s = {type, static_cast<uint8_t>(4 + body.size()), static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8)};
    for (uint8_t b : body) s.push_back(b);
    for (const std::string &text : strings) {
        for (char c : text) s.push_back(static_cast<uint8_t>(c));
        s.push_back(0);
    }
    // Every string ends in its own NUL and the set in one more. Without strings the set is still
    // two NULs, so this supplies the first of them. A single "" would give the same bytes as no
    // strings at all.
    if (strings.empty()) s.push_back(0);
    s.push_back(0);
    return s;
}

// Three structures: BIOS (two strings), System (one), end of table.
Bytes Table() {
    // 8 formatted bytes and 12 of strings make 20; System adds 5 + 7 = 12 and the end 4 + 2 = 6.
    // The table is 38 bytes (0x26), small enough for the one-byte lengths used below.
    Bytes t = Structure(0, 0x0000, {1, 2, 0x00, 0xE0}, {"Vendor", "1.0"});
    const Bytes system = Structure(1, 0x0001, {1}, {"Maker"});
    const Bytes end = Structure(127, 0x0002, {}, {});
    for (uint8_t b : system) t.push_back(b);
    for (uint8_t b : end) t.push_back(b);
    return t;
}

// Stores the low 16 bits little-endian and drops the rest, so a 32-bit field takes two calls, the
// second with v >> 16 at the offset plus 2. b must already reach at + 1.
void Put16(Bytes &b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A dmidecode dump with a "_SM3_" entry point announcing announced bytes.
Bytes Dump(const Bytes &table, uint32_t announced) {
    // announced is independent of table.size(), so a test can promise more than the file holds.
    // The table starts at 0x20, the address the entry point gives; the 8 bytes from 0x18 are
    // padding outside the checksum.
    Bytes d(0x20, 0);
    std::copy_n("_SM3_", 5, d.begin());
    d[7] = 3;
    Put16(d, 0x0C, announced);
    Put16(d, 0x0E, announced >> 16);
    d[0x10] = 0x20;
    // Has to follow the last field written, since the checksum covers them all.
    d = Sound(d);
    for (uint8_t b : table) d.push_back(b);
    return d;
}

// The same 38-byte table in seven wrappings must come out as the same three structures, whatever
// its wrapping says about its size.
TEST(ImageTable, ReadAsTheCompanionServesIt) {
    const Bytes table = Table();
    const auto size = static_cast<uint32_t>(table.size());
    Bytes blob = {0, 3, 2, 0, 0, 0, 0, 0};
    blob[4] = static_cast<uint8_t>(size);
    for (uint8_t b : table) blob.push_back(b);
    // A flat image: "_DMI_" at 0xF0010 (a 16-byte step), the table at 0x1000.
    Bytes flat(0x100000, 0);
    std::copy_n("_DMI_", 5, flat.begin() + 0xF0010);
    Put16(flat, 0xF0010 + 6, size);
    Put16(flat, 0xF0010 + 8, 0x1000);
    // The structure count. Byte 5 stays 0 although these 15 bytes do not add up to 0 modulo 256,
    // and the read below is still expected to succeed.
    Put16(flat, 0xF0010 + 12, 3);
    std::copy(table.begin(), table.end(), flat.begin() + 0x1000);
    // Gives no table address: in a sysfs capture the table is the DMI file, wherever the firmware
    // had it.
    Bytes sysfs_ep(0x18, 0);
    std::copy_n("_SM3_", 5, sysfs_ep.begin());
    Put16(sysfs_ep, 0x0C, size);
    sysfs_ep = Sound(sysfs_ep);
    // An "_SM3_" length is a maximum: a table shorter than it is whole.
    const Bytes shorter = Dump(table, size + 0x40);
    // Cut short: the answer's exact Length is 0x40 bytes more than it holds.
    Bytes cut = blob;
    // Length says 102 where 38 bytes follow. "shorter.bin" promises the same 102, but as a
    // maximum, so only this file may bring a warning.
    cut[4] = static_cast<uint8_t>(size + 0x40);
    const FileAccess files = Files({{"dump.bin", Dump(table, size)},
                                    {"shorter.bin", shorter},
                                    {"blob.dat", blob},
                                    {"table.bin", table},
                                    {"flat.mem", flat},
                                    {"cut.dat", cut},
                                    {"sysfs/", {}},
                                    {"sysfs/smbios_entry_point", sysfs_ep},
                                    {"sysfs/DMI", table}});
    for (const char *path : {"dump.bin", "shorter.bin", "blob.dat", "table.bin", "flat.mem", "sysfs", "cut.dat"}) {
        ImageTable image;
        ASSERT_TRUE(ReadImageTable(path, files, &image)) << path;
        // The bytes actually held, not those announced: 38 for "cut.dat" and "shorter.bin" too.
        EXPECT_EQ(image.length, size) << path;
        // Only "flat.mem" states a count in its entry point; for the other forms the 3 has to come
        // from the structures themselves.
        EXPECT_EQ(image.entry_structures, 3u) << path;
        ASSERT_EQ(image.structures.size(), 3u) << path;
        EXPECT_EQ(image.structures[0].type, 0);
        EXPECT_EQ(image.structures[0].strings, (std::vector<std::string>{"Vendor", "1.0"}));
        EXPECT_EQ(image.structures[0].formatted, (Bytes{0, 8, 0, 0, 1, 2, 0x00, 0xE0}));
        EXPECT_EQ(image.structures[1].handle, 1);
        EXPECT_EQ(image.structures[2].type, 127);
        EXPECT_TRUE(image.structures[2].strings.empty());
        EXPECT_EQ(ShortTableWarning(image), std::string(path) == "cut.dat"
                                                ? "the capture is cut short: it holds " + std::to_string(size) +
                                                      " of the " + std::to_string(size + 0x40) +
                                                      " table bytes it announces, and the"
                                                      " records stop where it ends"
                                                : "")
            << path;
    }
    ImageTable image;
    EXPECT_FALSE(ReadImageTable("noise.txt", Files({{"noise.txt", {0x41, 0x42, 0x43}}}), &image));

    // Under an "_SM3_" maximum, a table that ends inside a structure is cut.
    const Bytes inside(table.begin(), table.end() - 3);
    ASSERT_TRUE(ReadImageTable("inside.bin", Files({{"inside.bin", Dump(inside, size + 0x40)}}), &image));
    EXPECT_EQ(image.structures.size(), 2u);
    EXPECT_EQ(ShortTableWarning(image), "the capture is cut short: its table ends inside a structure after " +
                                            std::to_string(size - 3) + " bytes (its entry point allows up to " +
                                            std::to_string(size + 0x40) + "), and the records stop where it ends");
}

// The strings of each structure as its StructureRecord holds them: the
// first 255, none for a string-set that opens with a NUL (the library and
// dmidecode read "C8 04 01 00 00 41 00 00" so, not as "" and "A").
TEST(ImageTable, StringsAreTheOnesTheLibraryDelivers) {
    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back("S" + std::to_string(i));
    Bytes table = Structure(200, 0x0001, {}, many);
    // Formatted part C8 04 02 00, then a string-set that opens with NUL. The structure still ends
    // only at the 00 00 after the 'A'.
    const Bytes opens_with_nul = {0xC8, 0x04, 0x02, 0x00, 0x00, 0x41, 0x00, 0x00};
    const Bytes two = Structure(1, 0x0003, {1, 2}, {"Maker", "Model"});
    for (const Bytes *b : {&opens_with_nul, &two}) table.insert(table.end(), b->begin(), b->end());
    ImageTable image;
    ASSERT_TRUE(ReadImageTable("t", Files({{"t", table}}), &image));
    // Three and not more: the reader has to step over the 45 strings it drops and over the stray
    // 'A' to find the next structure's start.
    ASSERT_EQ(image.structures.size(), 3u);
    const std::vector<std::string> first(many.begin(), many.begin() + 255);
    EXPECT_EQ(image.structures[0].strings, first);
    EXPECT_EQ(image.structures[1].strings, std::vector<std::string>{});
    EXPECT_EQ(image.structures[1].formatted, (Bytes{0xC8, 0x04, 0x02, 0x00}));
    EXPECT_EQ(image.structures[2].strings, (std::vector<std::string>{"Maker", "Model"}));
    // Dropped strings still count as table bytes, so the length is that of the whole table.
    EXPECT_EQ(image.length, table.size());
}

// A table past 65,535 bytes: the BIOS-area view serves the whole structures
// that fit, and what lies beyond is counted, from a capture and from the
// firmware-table service's answer alike.
TEST(ImageTable, WhatLiesBeyondTheBiosAreaView) {
    Bytes table;
    uint32_t structures = 0;
    // Each structure takes 9 formatted bytes and 8 of strings, 17 in all, so the loop stops at
    // 5295 structures and 90015 bytes.
    for (uint16_t h = 0; table.size() < 90000; ++h, ++structures) {
        const Bytes port = Structure(8, h, {1, 0, 2, 0, 0}, {"J1", "USB"});
        table.insert(table.end(), port.begin(), port.end());
    }
    const auto size = static_cast<uint32_t>(table.size());
    Bytes answer = {0, 3, 2, 0, 0, 0, 0, 0};
    Put16(answer, 4, size);
    // 90015 is 0x15F9F: the low half 0x5F9F goes to offset 4 and the 1 to offset 6. Without this
    // call Length would read 24479.
    Put16(answer, 6, size >> 16);
    answer.insert(answer.end(), table.begin(), table.end());
    const uint32_t each = static_cast<uint32_t>(Structure(8, 0, {1, 0, 2, 0, 0}, {"J1", "USB"}).size());
    // Rounds down, as only whole structures are served. Here 65535 / 17 is exactly 3855, which
    // leaves 1440 structures and 24480 bytes beyond the view.
    const uint32_t fit = 0xFFFF / each;

    ImageTable image, service;
    ASSERT_TRUE(ReadImageTable("big.bin", Files({{"big.bin", Dump(table, size)}}), &image));
    ASSERT_TRUE(ReadServiceTable(answer, &service));
    for (const ImageTable *t : {&image, &service}) {
        EXPECT_EQ(t->length, fit * each);
        EXPECT_EQ(t->structures.size(), fit);
        EXPECT_EQ(t->beyond_structures, structures - fit);
        EXPECT_EQ(t->beyond_bytes, size - fit * each);
    }
    EXPECT_EQ(BeyondViewWarning(service, "the firmware table"),
              "the firmware table holds " + std::to_string(size - fit * each) + " table bytes (" +
                  std::to_string(structures - fit) + " whole structures) beyond the " + std::to_string(fit * each) +
                  " bytes (" + std::to_string(fit) + " structures) that QUORVIX.dll was served: the BIOS area's"
                  " \"_DMI_\" entry point describes at most 65,535 bytes, and the records stop there");
    // image still holds the counts of the big table. The empty warning expected next shows that a
    // new read must reset them.
    ASSERT_TRUE(ReadImageTable("t", Files({{"t", Table()}}), &image));
    EXPECT_EQ(BeyondViewWarning(image, "the capture"), "");
}

// What a library that read table would deliver: code 0x100 and one
// StructureRecord per structure.
Inventory Delivering(const Bytes &table) {
    // Built with the tool's own reader, so an unchanged result agrees with the image by
    // construction, and each variant in the test below differs only by what it alters.
    Inventory inv;
    LibraryInfo info;
    info.source = VEXO_SOURCE_BIOS_AREA;
    info.status = VEXO_STATUS_TABLE_READ;
    info.table_length = static_cast<uint32_t>(table.size());
    inv.library = info;
    ImageTable image;
    ReadImageTable("t", Files({{"t", table}}), &image);
    for (const CapturedStructure &s : image.structures) {
        StructureValue v;
        v.type = s.type;
        v.handle = s.handle;
        v.formatted = s.formatted;
        for (const std::string &text : s.strings) v.strings.push_back(StringValue{1, text, true});
        // Lists are kept by type and in table order within a type; the handle and the bytes go
        // along for the comparison.
        inv.structures[s.type].push_back(v);
    }
    return inv;
}

TEST(ImageCheck, WhetherTheLibraryReadTheImage) {
    ImageTable image;
    ASSERT_TRUE(ReadImageTable("t", Files({{"t", Table()}}), &image));
    const Inventory same = Delivering(Table());
    Inventory firmware = same;
    firmware.library->source = VEXO_SOURCE_FIRMWARE_TABLE;
    Inventory no_entry = same;
    no_entry.library->status = VEXO_STATUS_NO_ENTRY_POINT;
    no_entry.library->table_length = 0;
    // The lists are emptied along with the status and length, as a library that found no table has
    // no structures to deliver.
    for (auto &list : no_entry.structures) list.clear();
    Inventory longer = same;
    // 39 against 38 with the structures untouched, so the length alone must be noticed.
    longer.library->table_length += 1;
    Inventory other_byte = same;
    // The System structure's one body byte, right after the 4-byte header, goes from 1 to 2.
    other_byte.structures[1][0].formatted[4] = 2;
    Inventory other_string = same;
    // "1.1" is as long as "1.0", so lengths and counts still agree and only comparing the text can
    // tell them apart.
    other_string.structures[0][0].strings[1]->bytes = "1.1";
    Inventory missing = same;
    missing.structures[127].clear();
    // A library without code 0x100: the "_DMI_" entry point it delivered.
    Inventory old_library;
    Record ep;
    ep.raw = Bytes(15, 0);
    std::copy_n("_DMI_", 5, ep.raw.begin());
    // Length and structure count are the fields set here besides the anchor; address and checksum
    // stay 0, and the entry point must still be accepted as the image's.
    Put16(ep.raw, 6, image.length);
    Put16(ep.raw, 12, 3);
    old_library.entry_point = ep;
    Inventory old_other = old_library;
    old_other.entry_point->raw[12] = 4;
    struct Case {
        const char *what;
        const Inventory *inv;
        // Changes the reason given, not the verdict: with the image's own table the answer is ""
        // either way, while for the firmware table the two values call for different messages.
        bool sees_62;
        const char *said;  // "" when the image was read
    };
    // Has neither library information nor an entry point, so nothing shows that the BIOS area was
    // read.
    const Inventory nothing;
    const Case cases[] = {
        {"the image's table", &same, false, ""},
        {"the image's table, seeing 6.2", &same, true, ""},
        {"the firmware table, seeing 6.2", &firmware, true, " was not used: this program sees Windows 6.2"},
        {"the firmware table", &firmware, false, " was not used: QUORVIX.dll read the firmware table instead"},
        {"no entry point", &no_entry, false, " was not used: QUORVIX.dll read no table through VEXOHWIO.DLL (no entry point"},
        {"another length", &longer, false, " was not used: the table QUORVIX.dll read through VEXOHWIO.DLL ("},
        {"another formatted byte", &other_byte, false, " was not used: the table QUORVIX.dll read"},
        {"another string", &other_string, false, " was not used: the table QUORVIX.dll read"},
        {"a structure fewer", &missing, false, " was not used: the table QUORVIX.dll read"},
        {"an older library's entry point", &old_library, false, ""},
        {"an older library, another count", &old_other, false, " was not used: the entry point QUORVIX.dll read"},
        {"an older library, no entry point", &nothing, false, " was not used: QUORVIX.dll did not read the BIOS area"},
    };
    for (const Case &c : cases) {
        const std::string said = ImageNotUsed(image, *c.inv, c.sees_62);
        if (*c.said)
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.what << ": " << said;
        else
            EXPECT_EQ(said, "") << c.what;
    }
}

// Why no table was read, in the words the reports give each status.
TEST(ImageCheck, NamesTheStatusAsTheReportsDo) {
    ImageTable image;
    ASSERT_TRUE(ReadImageTable("t", Files({{"t", Table()}}), &image));
    std::vector<std::string> seen;
    // Walks the status constants by value, so the range must have no gaps: a value without a name
    // would stop the test at the ASSERT below.
    for (uint8_t status = VEXO_STATUS_NO_BIOS_AREA; status <= VEXO_STATUS_NO_TABLE_MEMORY; ++status) {
        // Widened because a uint8_t would be printed as a character.
        SCOPED_TRACE(unsigned{status});
        ASSERT_NE(TableStatusName(status), nullptr);
        // seen holds std::string, so this compares text, not pointers: two statuses may not share
        // a name, or a report could not tell them apart.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), TableStatusName(status)), 0);
        seen.push_back(TableStatusName(status));
        Inventory none = Delivering(Table());
        none.library->status = status;
        none.library->table_length = 0;
        for (auto &list : none.structures) list.clear();
        // An exact match, unlike the prefix tests above: nothing may follow the closing bracket.
        EXPECT_EQ(ImageNotUsed(image, none, false),
                  std::string(" was not used: QUORVIX.dll read no table through VEXOHWIO.DLL (") +
                      TableStatusName(status) + ")");
    }
}

}  // namespace
}  // namespace inventory
