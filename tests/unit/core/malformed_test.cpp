// Malformed tables of the kinds real firmware ships, through the source that
// would hand them over: each case states every record the library keeps.
//
// A record is written as "type:handle", followed for the types whose strings
// show what went wrong by their string references, "-" for none:
//   1:0100(Maker,Model,-,-)       system: the four strings
//   11:0B00[2](a,b)               OEM strings: Count, then the string array
//   5:0500<0601,0602>             memory controller: the handle array
// Bytes outside printable ASCII are written \xNN.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "lifecycle/sequence.h"
#include "quorvix.h"
#include "support/decoded.h"
#include "support/fake_platform.h"
#include "support/table_builder.h"

namespace quorvix::test {
namespace {

std::string Escaped(const char *s) {
    if (!s) return "-";
    std::string out;
    for (; *s; ++s) {
        const auto c = static_cast<unsigned char>(*s);
        if (c >= 0x20 && c < 0x7F && c != ',' && c != '(' && c != ')') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

std::string StringList(const char *const *strings, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + Escaped(strings[i]);
    return out;
}

// Every record on the sixteen lists, types in order, each list in order.
std::string Records() {
    std::string out;
    for (unsigned type = 0; type < kTypesWithTypeRecord; ++type) {
        for (const uint8_t *r : Decoded::List(type)) {
            if (!out.empty()) out += ' ';
            out += std::to_string(type) + ":" + Hex4(GetU16(r + 2));
            if (type == 1) {
                const auto &s = *reinterpret_cast<const SystemRecord *>(r);
                out += "(" + Escaped(s.Manufacturer) + "," + Escaped(s.ProductName) + "," + Escaped(s.Version) +
                       "," + Escaped(s.SerialNumber) + ")";
            } else if (type == 11) {
                const auto &o = *reinterpret_cast<const OemStringsRecord *>(r);
                out += "[" + std::to_string(o.Count) + "](" + StringList(o.Strings, o.Count) + ")";
            } else if (type == 5) {
                const auto &m = *reinterpret_cast<const MemoryControllerRecord *>(r);
                out += "<";
                for (unsigned i = 0; m.Length >= 15 && i < (m.Length - 15u) / 2u; ++i) {
                    out += (i ? "," : "") + Hex4(m.MemoryModuleConfigurationHandles[i]);
                }
                out += ">";
            }
        }
    }
    return out;
}

// ---- the tables ---------------------------------------------------------

std::vector<uint8_t> Bytes(TableBuilder t) { return t.Bytes(); }

TableBuilder System(uint16_t handle = 0x0100) {
    TableBuilder t;
    t.Add(1, handle, {1, 2, 0, 0}, {"Maker", "Model"});
    return t;
}

// A type 5 structure of Length 255 whose closing NULs are the table's last
// two bytes: 120 handles, 0x1000 to 0x1077, from offset 0x0F to 0xFE.
std::vector<uint8_t> MemoryControllerOf255() {
    std::vector<uint8_t> body(11, 0x03);
    for (uint16_t h = 0x1000; h < 0x1078; ++h) {
        body.push_back(static_cast<uint8_t>(h));
        body.push_back(static_cast<uint8_t>(h >> 8));
    }
    TableBuilder t = System();
    t.Add(5, 0x0500, body);
    EXPECT_EQ(t.Bytes()[t.Offset() - 2 - 255 + 1], 255);   // the Length byte
    return t.Bytes();
}

std::string HandlesOf255() {
    std::string out;
    for (uint16_t h = 0x1000; h < 0x1078; ++h) out += (h > 0x1000 ? "," : "") + Hex4(h);
    return out;
}

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> s;
    for (int i = 1; i <= n; ++i) s.push_back("s" + std::to_string(i));
    return s;
}

std::string Joined(const std::vector<std::string> &parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
    return out;
}

// ---- the cases ----------------------------------------------------------

enum class Via {
    kTable,      // WalkStructureTable over exactly these bytes
    kFirmware,   // the firmware-table service answers with these bytes
    kBiosArea,   // the BIOS area's entry point names these bytes
};

struct Case {
    const char *name;
    Via via;
    std::vector<uint8_t> table;   // the bytes as they lie in memory
    std::string records;          // every record afterwards
    uint32_t declared = 0;        // the length the source states; 0: the table's size
    uint32_t address = 0x000E1000;   // BIOS area: the table address of the entry point
    bool table_read = true;          // BIOS area: the entry point holds a table address
};

std::vector<Case> Cases() {
    std::vector<Case> c;
    {
        // One hypervisor ships a structure of Length 0 in the middle of its
        // table: its end cannot be found, so the walk ends there.
        TableBuilder t;
        t.Add(0, 0x0000, {1, 2, 0, 0xF0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"Vendor", "1.0", "01/01/2000"});
        t.Raw(System().Bytes());
        t.Raw({0x03, 0x00, 0x00, 0x03, 0x00, 0x00});
        t.Add(2, 0x0200, {1, 0, 0, 0}, {"Board"});
        c.push_back({"Length 0 in the middle", Via::kTable, t.Bytes(), "0:0000 1:0100(Maker,Model,-,-)"});
    }
    c.push_back({"last structure cut inside its header", Via::kTable, Bytes(System().Raw({0x02, 0x08, 0x00})),
                 "1:0100(Maker,Model,-,-)"});
    c.push_back({"last structure cut inside its formatted area", Via::kTable,
                 Bytes(System().Raw({0x02, 0x08, 0x00, 0x02, 0x01, 0x00})), "1:0100(Maker,Model,-,-)"});
    c.push_back({"last structure cut inside its strings", Via::kTable,
                 Bytes(System().Raw({0x02, 0x08, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 'B', 'o', 'a'})),
                 "1:0100(Maker,Model,-,-)"});
    c.push_back({"last string without the extra NUL", Via::kTable,
                 Bytes(System().Raw({0x02, 0x08, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 'B', 'o', 'a', 'r', 'd', 0})),
                 "1:0100(Maker,Model,-,-)"});
    {
        // Without its extra NUL the string-set runs on into the next
        // structure, a type 14 whose header holds NULs: its bytes become
        // strings 2 and 3, its own NUL pair closes the set, and the walk
        // goes on at the structure after it.
        TableBuilder t;
        t.Raw({0x01, 0x08, 0x00, 0x01, 1, 2, 3, 0, 'M', 'a', 'k', 'e', 'r', 0});
        t.Add(14, 0x0E00, {});
        t.Add(3, 0x0300, {1, 0x03, 0, 0, 0}, {"Case"});
        c.push_back({"missing double NUL", Via::kTable, t.Bytes(), "1:0100(Maker,\\x0E\\x04,\\x0E,-) 3:0300"});
    }
    {
        Case k{"firmware Length larger than the data", Via::kFirmware,
               Bytes(System().Add(2, 0x0200, {1, 0, 0, 0}, {"Board"})), "1:0100(Maker,Model,-,-) 2:0200"};
        k.declared = 0x8000;
        c.push_back(k);
    }
    {
        // The entry point states 0x400 bytes; after the real table the
        // mapping holds zeros, a type 0 structure of Length 0.
        Case k{"entry-point length larger than the table", Via::kBiosArea,
               Bytes(System().Add(2, 0x0200, {1, 0, 0, 0}, {"Board"})), "1:0100(Maker,Model,-,-) 2:0200"};
        k.declared = 0x400;
        c.push_back(k);
    }
    {
        // Slots 1 to 255 hold the first 255 strings; the next structure is
        // found after the 300th.
        TableBuilder t;
        t.Add(11, 0x0B00, {255}, Numbered(300));
        t.Add(1, 0x0100, {1, 0, 0, 0}, {"own"});
        std::vector<std::string> first255 = Numbered(255);
        c.push_back({"300 strings", Via::kTable, t.Bytes(),
                     "1:0100(own,-,-,-) 11:0B00[255](" + Joined(first255) + ")"});
    }
    {
        // Count 255 with one string: entries 2 and 3 are what the system
        // structure before left in slots 2 and 3, the rest were never
        // written.
        TableBuilder t;
        t.Add(1, 0x0100, {1, 2, 3, 0}, {"a", "b", "c"});
        t.Add(11, 0x0B00, {255}, {"only"});
        std::vector<std::string> entries = {"only", "b", "c"};
        entries.resize(255, "-");
        c.push_back({"Count 255 with one string", Via::kTable, t.Bytes(),
                     "1:0100(a,b,c,-) 11:0B00[255](" + Joined(entries) + ")"});
    }
    c.push_back({"type 5 of Length 255 at the very end", Via::kTable, MemoryControllerOf255(),
                 "1:0100(Maker,Model,-,-) 5:0500<" + HandlesOf255() + ">"});
    {
        std::vector<uint8_t> cut = MemoryControllerOf255();
        cut.resize(cut.size() - 3);   // ends inside the last handle
        c.push_back({"type 5 of Length 255 cut inside its formatted area", Via::kTable, cut,
                     "1:0100(Maker,Model,-,-)"});
    }
    {
        // A good table lies at 0xFFFFFF00, but address + length passes
        // 4 GiB: on NT the companion refuses both mappings, elsewhere the
        // table is not read at all.
        Case k{"entry point wrapping past 4 GiB", Via::kBiosArea, Bytes(System()), ""};
        k.address = 0xFFFFFF00;
        k.declared = 0x200;
        k.table_read = false;
        c.push_back(k);
    }
    return c;
}

std::string RecordsThrough(const Case &c, bool nt) {
    const uint32_t declared = c.declared ? c.declared : static_cast<uint32_t>(c.table.size());
    if (c.via == Via::kTable) {
        Decoded d(c.table);
        return Records();
    }
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    if (c.via == Via::kFirmware) {
        fake.version = {6, 2, 9200, kPlatformNt};
        fake.SetFirmwareAnswer(c.table, declared);
    } else {
        if (!nt) fake.version = {4, 10, 2222, 1};
        fake.PutEntryPoint(0x10, static_cast<uint16_t>(declared), c.address);
        fake.PutMemory(c.address, c.table);
    }
    EXPECT_TRUE(AttachSequence());
    if (c.via == Via::kBiosArea) {
        const std::vector<uint8_t> ep = QueryEntryPoint();
        EXPECT_EQ(ep.size(), kEntryPointRecordSize);
        if (ep.size() == kEntryPointRecordSize) {
            EXPECT_EQ(AddressAt(ep.data(), offsetof(EntryPointRecord, StructureTableAddress)) != 0, c.table_read);
        }
    }
    std::string records = Records();
    DetachSequence(Unload::kDynamic);
    return records;
}

TEST(MalformedTables, EachCaseKeepsExactlyTheRecordsBeforeTheFault) {
    for (const Case &c : Cases()) {
        for (const bool nt : {true, false}) {
            if (!nt && c.via != Via::kBiosArea) continue;
            SCOPED_TRACE(std::string(c.name) + (c.via == Via::kBiosArea ? (nt ? " (NT)" : " (9x answer)") : ""));
            EXPECT_EQ(RecordsThrough(c, nt), c.records);
        }
    }
}

}  // namespace
}  // namespace quorvix::test
