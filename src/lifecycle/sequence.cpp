#include "lifecycle/sequence.h"

#include <new>

#include "aids/aids.h"
#include "sources/sources.h"

namespace quorvix {

OsClass g_os_class = OsClass::kOther;

bool ClassifyOsVersion() {
    const PlatformOps &os = Platform();
    VersionInfo v = {};
    if (!os.get_version(kVersionRecordEx, &v) && !os.get_version(kVersionRecord, &v)) return false;
    if (v.platform_id == kPlatformNt && v.major == 6 && v.minor == 2) g_os_class = OsClass::kNt62;
    return true;
}

bool AttachSequence() {
    try {
        ClassifyOsVersion();
        if (g_os_class == OsClass::kNt62) {
            LoadFromFirmwareTable();
            return true;
        }
        if (!PrepareBiosArea()) return false;
        LoadFromBiosArea();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool DetachSequence() {
    ReleaseBiosArea();
    return true;
}

void ResetLibraryState() {
    ResetDecodeState();
    ResetSourcesState();
    ResetAidsState();
    g_os_class = OsClass::kOther;
}

}  // namespace quorvix
