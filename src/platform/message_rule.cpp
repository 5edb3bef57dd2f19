/*
 * Asks about the station, the thread's desktop and the input desktop in that order, stopping once
 * the answer is settled; a failed answer counts as not seen.
 */
#include "platform/message_rule.h"

namespace quorvix {
namespace {

const HostWindowOps *g_host_window = nullptr;

constexpr uint32_t kNameRoom = 256;
const char kDefaultDesktop[] = "Default";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Object names compare without regard to case.
bool SameName(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    // Equal only if both names ended together: "Default" and "Default2" differ here.
    return *a == *b;
}

}  // namespace

bool MessageBoxWouldBeSeen(const HostWindowOps &ops) {
    if (ops.station_visible() != Known::kYes) return false;
    char thread[kNameRoom] = {};
    if (!ops.thread_desktop(thread, kNameRoom)) return false;
    // Decided before the input desktop is asked for, so failing to open that one cannot refuse
    // "Default".
    if (SameName(thread, kDefaultDesktop)) return true;
    char input[kNameRoom] = {};
    return ops.input_desktop(input, kNameRoom) && SameName(thread, input);
}

const HostWindowOps &HostWindow() { return g_host_window ? *g_host_window : DefaultHostWindow(); }

void SetHostWindow(const HostWindowOps *ops) { g_host_window = ops; }

}  // namespace quorvix
