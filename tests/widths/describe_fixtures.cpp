// Every answer of the library, field by field (canonical.h), for every real
// fixture: loaded through the firmware-table source (a Windows 8 host) and
// through the BIOS-area source (a Windows 7 host, the fake companion
// serving the table at 1 MiB), both from the fake platform.  The 32-bit
// and the 64-bit native builds print the same text (widths_test.sh).
#include <cstdio>
#include <string>

#include "canonical.h"
#include "lifecycle/sequence.h"
#include "support/fake_platform.h"
#include "support/real_fixtures.h"

namespace {

using quorvix::test::FakePlatform;
using quorvix::test::FakePlatformGuard;

constexpr uint32_t kTableAt = 0x100000;

std::string Loaded(const std::vector<uint8_t> &table, bool firmware_table) {
    FakePlatform fake;
    FakePlatformGuard guard(fake);
    if (firmware_table) {
        fake.version = {6, 2, 9200, quorvix::kPlatformNt};
        fake.SetFirmwareAnswer(table);
    } else {
        fake.firmware_present = false;
        fake.ServeBiosTable(kTableAt, table);
    }
    const bool attached = quorvix::AttachSequence();
    std::string text = std::string("attach ") + (attached ? "ok" : "failed") + "\n";
    text += quorvix::e2e::DescribeAnswersByField(&VEXOIoControl);
    quorvix::ResetLibraryState();
    return text;
}

}  // namespace

int main() {
    for (const quorvix::test::RealFixture &f : quorvix::test::RealFixtures()) {
        const quorvix::test::ExtractedTable t = quorvix::test::TableOf(f);
        if (!t.found) {
            std::printf("fixture %s unreadable\n", f.name);
            return 1;
        }
        std::printf("fixture %s firmware-table\n%s", f.name, Loaded(t.bytes, true).c_str());
        // A legacy entry point states at most 65,535 bytes of table.
        if (t.bytes.size() <= 0xFFFF) std::printf("fixture %s bios-area\n%s", f.name, Loaded(t.bytes, false).c_str());
    }
    return 0;
}
