#include "lifecycle/sequence.h"

#include "aids/aids.h"
#include "sources/sources.h"

namespace quorvix {

OsClass g_os_class = OsClass::kOther;

namespace {
// The last attach failed: its detach gives everything back whatever the
// loader says about the unload.
bool g_attach_failed = false;
}  // namespace

bool ClassifyOsVersion() {
    const PlatformOps &os = Platform();
    VersionInfo v = {};
    if (!os.get_version(kVersionRecordEx, &v) && !os.get_version(kVersionRecord, &v)) return false;
    if (v.platform_id == kPlatformNt && v.major == 6 && v.minor == 2) g_os_class = OsClass::kNt62;
    return true;
}

namespace {
bool Attach() {
    ClassifyOsVersion();
    if (g_os_class == OsClass::kNt62) return LoadFromFirmwareTable();
    if (!PrepareBiosArea()) return false;
    return LoadFromBiosArea() >= 0;
}
}  // namespace

bool AttachSequence() {
    const bool ok = Attach();
    g_attach_failed = !ok;
    return ok;
}

bool DetachSequence(Unload unload) {
    // At process exit other threads may still read the records, and the
    // process's memory goes anyway: nothing is freed then, and the table
    // they read stays mapped.  A dynamic unload gives back the records and
    // the table mapping, which the companion unmaps before it is unloaded.
    const bool everything = unload == Unload::kDynamic || g_attach_failed;
    ReleaseBiosArea(everything);
    if (everything) ResetLibraryState();
    return true;
}

void ResetLibraryState() {
    ResetDecodeState();
    ResetSourcesState();
    ResetAidsState();
    g_os_class = OsClass::kOther;
    g_attach_failed = false;
}

}  // namespace quorvix
