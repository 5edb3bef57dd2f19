// Selection of the active platform.
#include "platform/platform.h"

namespace quorvix {
namespace {
const PlatformOps *g_platform = nullptr;
}

const PlatformOps &Platform() { return g_platform ? *g_platform : DefaultPlatform(); }

void SetPlatform(const PlatformOps *ops) { g_platform = ops; }

}  // namespace quorvix
