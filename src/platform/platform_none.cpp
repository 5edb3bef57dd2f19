// Native builds have no Windows: every platform call fails but the heap,
// which is malloc, so the decoding core runs without a fake.  Tests
// install a fake platform before they use a source.
#include <cstdlib>

#include "platform/message_rule.h"
#include "platform/platform.h"

namespace quorvix {
namespace {

bool NoVersion(uint32_t, VersionInfo *) { return false; }
void *NoLoad(const char *, uint32_t *load_error) {
    *load_error = 0;
    return nullptr;
}
void *NoProc(void *, const char *) { return nullptr; }
void NoFree(void *) {}
void NoMessage(const char *, const char *) {}
uint32_t NoFirmware(uint32_t, uint32_t, void *, uint32_t) { return 0; }
void *HeapAllocate(uint32_t size) { return std::malloc(size ? size : 1); }
void HeapRelease(void *block) { std::free(block); }
void NoWrite(const char *, uint32_t) {}

const PlatformOps kNone = {NoVersion,  NoLoad,       NoProc,      NoFree, NoMessage,
                           NoFirmware, HeapAllocate, HeapRelease, NoWrite};

Known NoStation() { return Known::kUnknown; }
bool NoDesktop(char *, uint32_t) { return false; }
const HostWindowOps kNoHostWindow = {NoStation, NoDesktop, NoDesktop};
}  // namespace

const PlatformOps &DefaultPlatform() { return kNone; }
const HostWindowOps &DefaultHostWindow() { return kNoHostWindow; }

}  // namespace quorvix
