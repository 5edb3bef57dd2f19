// Whether a message box would be seen by a person, from what the host's
// window station and desktops answer.  A box nobody can see blocks the
// loading thread for good (LoadLibrary never returns), so it is shown only
// where a person will see it: on a window station known to be visible,
// with the calling thread on that station's input desktop or on its
// "Default" desktop (a locked workstation, a secure desktop or a screen
// saver hide "Default" only for a while).  Anywhere else, and whenever an
// answer cannot be had, the message goes to the debugger instead.
//
// The answers come through a seam of their own, below the platform's
// message_box, so that tests can give any of them (Wine's answers never
// fail).  No Windows header.
#pragma once

#include <cstdint>

namespace quorvix {

enum class Known { kYes, kNo, kUnknown };

struct HostWindowOps {
    // Whether the process's window station has WSF_VISIBLE; kUnknown when
    // its flags cannot be read.
    Known (*station_visible)();
    // The name of the calling thread's desktop, NUL-terminated in out (of
    // size bytes); false when it cannot be had.
    bool (*thread_desktop)(char *out, uint32_t size);
    // The name of the window station's input desktop, likewise; false when
    // it cannot be opened or read (a secure desktop is not ours to open).
    bool (*input_desktop)(char *out, uint32_t size);
};

// The rule above over these answers: true for the box.
bool MessageBoxWouldBeSeen(const HostWindowOps &ops);

// The answers in use: the system's, unless a test installed its own
// (null restores the system's).
const HostWindowOps &HostWindow();
void SetHostWindow(const HostWindowOps *ops);
// The system's answers: Win32 in the Windows builds; in native builds
// every answer is unknown.
const HostWindowOps &DefaultHostWindow();

}  // namespace quorvix
