// The Win32 answers behind the message rule (message_rule.h): the process's
// window station and the desktops of this thread and of the input.  Only
// functions that Windows XP SP3 has.
#include <windows.h>

#include "platform/message_rule.h"

namespace quorvix {
namespace {

// The name of a window station or desktop; false when it cannot be read
// whole.
bool ObjectName(HANDLE object, char *out, uint32_t size) {
    DWORD needed = 0;
    if (!object || size == 0 || !GetUserObjectInformationA(object, UOI_NAME, out, size, &needed)) return false;
    out[size - 1] = '\0';
    return true;
}

Known Win32StationVisible() {
    HWINSTA station = GetProcessWindowStation();
    if (!station) return Known::kUnknown;
    USEROBJECTFLAGS flags;
    ZeroMemory(&flags, sizeof flags);
    DWORD needed = 0;
    if (!GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return Known::kUnknown;
    return (flags.dwFlags & WSF_VISIBLE) ? Known::kYes : Known::kNo;
}

// The thread's desktop handle needs no closing.
bool Win32ThreadDesktop(char *out, uint32_t size) {
    return ObjectName(GetThreadDesktop(GetCurrentThreadId()), out, size);
}

bool Win32InputDesktop(char *out, uint32_t size) {
    HDESK input = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!input) return false;
    const bool ok = ObjectName(input, out, size);
    CloseDesktop(input);
    return ok;
}

const HostWindowOps kWin32HostWindow = {Win32StationVisible, Win32ThreadDesktop, Win32InputDesktop};

}  // namespace

const HostWindowOps &DefaultHostWindow() { return kWin32HostWindow; }

}  // namespace quorvix
