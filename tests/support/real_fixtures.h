// The real tables among the fixtures (firmware images, dumps of real
// machines, a bare table, a firmware-table answer), their structure tables,
// and what dmidecode -u says of each.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/dmidecode_output.h"
#include "support/fixture_tables.h"

namespace quorvix::test {

enum class FixtureSource {
    kFlatImage,      // unpacked firmware image: dmidecode -d
    kDump,           // dmidecode dump file: dmidecode --from-dump
    kBareTable,      // a table alone: wrapped in a dump file for dmidecode
    kRawSmbiosData,  // GetSystemFirmwareTable('RSMB') result: likewise
};

struct RealFixture {
    const char *name;
    FixtureSource source;
    const char *file;  // under fixtures/ (for flat images: the unpacked name)
};

// Every real table, by the name tests print.
const std::vector<RealFixture> &RealFixtures();

// Names the fixture in test output instead of dumping its bytes.
inline void PrintTo(const RealFixture &f, std::ostream *os) { *os << f.name; }

std::string PathOf(const RealFixture &f);
ExtractedTable TableOf(const RealFixture &f);

// The output of dmidecode 3.4 -d -u kept beside each firmware image.
std::vector<DmiStructure> StoredDmidecode(const RealFixture &f);

#if !defined(_WIN32)
// Output of dmidecode -u for the fixture, run on the file itself or on a
// dump file made from its table; "" when dmidecode gives no answer within
// kDmidecodeSeconds.
std::string DmidecodeOutput(const RealFixture &f, const std::string &dmidecode, const std::vector<uint8_t> &table);
#endif

bool SameStructures(const std::vector<DmiStructure> &a, const std::vector<DmiStructure> &b);

}  // namespace quorvix::test
