// The cross-width test under Wine: the 32-bit DLL in a 32-bit host (the
// windows-x86 builds, run in WoW64) and this width's DLL in a host of this
// width, in the same prefix, give the same answers field by field
// (canonical.h's DescribeAnswersByField: strings as text, links as
// positions, addresses as what they point at).  Built for the 64-bit
// driver only.
#include "harness.h"

#if defined(E2E_X86_HOST)

#include "support/real_fixtures.h"

namespace quorvix::e2e {
namespace {

const fs::path kX86Host = FromUnix(E2E_X86_HOST);
const fs::path kX86Shipped = FromUnix(E2E_X86_SHIPPED_DIR);

class Widths : public E2E {
protected:
    // The host of one width with its DLL (and, for a BIOS-area run, the
    // replay companion serving image) in a folder of its own per run.
    HostRun Fields(const std::string &folder, const fs::path &host, const fs::path &shipped, const char *exe,
                   const fs::path &image) {
        const fs::path app = Dir(folder);
        Copy(host, app / exe);
        Copy(shipped / "QUORVIX.dll", app / "QUORVIX.dll");
        std::map<std::string, std::string> env;
        if (!image.empty()) {
            Copy(shipped / "companion" / "replay" / "VEXOHWIO.DLL", app / "VEXOHWIO.DLL");
            env["VEXOHWIO_IMAGE"] = image.string();
        }
        return RunHost(app / exe, {(app / "QUORVIX.dll").string(), "--fields"}, app, env, work_);
    }

    void ExpectSameAtBothWidths(const char *exe, const fs::path &image, const std::string &name = "") {
        const HostRun x86 = Fields("x86" + name, kX86Host, kX86Shipped, exe, image);
        const HostRun own = Fields("x64" + name, kHost, kShipped, exe, image);
        ASSERT_TRUE(x86.Has("load ok") && own.Has("load ok")) << x86.out << own.out;
        ASSERT_NE(own.out.find("\ncode 256 "), std::string::npos) << own.out;
        EXPECT_NE(own.out.find("\ncode 2 #0 "), std::string::npos) << "no BIOS record: " << own.out;
        EXPECT_EQ(own.out, x86.out);
    }
};

// Windows 8 hosts: the firmware-table source, Wine's own table.
TEST_F(Widths, FirmwareTableAnswersEqualTheX86Dlls) { ExpectSameAtBothWidths(kHost62, {}); }

// Windows 7 hosts: the BIOS-area source through the replay companion of
// each width, every firmware image and dump.
TEST_F(Widths, BiosAreaAnswersEqualTheX86DllsOnEveryImage) {
    for (const test::RealFixture &f : test::RealFixtures()) {
        if (f.source != test::FixtureSource::kFlatImage && f.source != test::FixtureSource::kDump) continue;
        SCOPED_TRACE(f.name);
        ExpectSameAtBothWidths(kHost61, fs::path(test::PathOf(f)).make_preferred(), "-" + std::string(f.name));
    }
}

}  // namespace
}  // namespace quorvix::e2e

#endif
