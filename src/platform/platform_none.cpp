// Native builds have no Windows: every platform call fails.  Tests install
// a fake platform before they use a source.
#include "platform/platform.h"

namespace quorvix {
namespace {

bool NoVersion(uint32_t, VersionInfo *) { return false; }
void *NoLoad(const char *) { return nullptr; }
void *NoProc(void *, const char *) { return nullptr; }
void NoFree(void *) {}
void NoMessage(const char *, const char *) {}
uint32_t NoFirmware(uint32_t, uint32_t, void *, uint32_t) { return 0; }
void *NoHeap(uint32_t) { return nullptr; }
const uint8_t *NoPhysical(uint32_t, uint32_t) { return nullptr; }
void NoWrite(const char *, uint32_t) {}

const PlatformOps kNone = {NoVersion, NoLoad,     NoProc, NoFree,     NoMessage,
                           NoFirmware, NoHeap, NoFree, NoPhysical, NoWrite};
}  // namespace

const PlatformOps &DefaultPlatform() { return kNone; }

}  // namespace quorvix
