// Where a message box is shown and where a debug string stands for it:
// the rule over every arrangement of a host's window station and desktops,
// and, under Wine, the system's own answers for the default desktop and for
// a desktop of the host's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/message_rule.h"

#if defined(_WIN32)
#include <windows.h>

#include <thread>
#endif

namespace quorvix {
namespace {

// The answers of one arrangement; an empty name: the answer cannot be had.
struct Arrangement {
    const char *what;
    Known station;
    const char *thread;
    const char *input;
    bool box;
};

const Arrangement *g_arrangement = nullptr;

bool Name(const char *name, char *out, uint32_t size) {
    if (!name || std::strlen(name) >= size) return false;
    std::strcpy(out, name);
    return true;
}

const HostWindowOps kArranged = {
    [] { return g_arrangement->station; },
    [](char *out, uint32_t size) { return Name(g_arrangement->thread, out, size); },
    [](char *out, uint32_t size) { return Name(g_arrangement->input, out, size); },
};

TEST(MessageRule, BoxOnlyWhereAPersonWillSeeIt) {
    const Arrangement rows[] = {
        {"the default desktop of the interactive station", Known::kYes, "Default", "Default", true},
        {"a service's station", Known::kNo, "Default", "Default", false},
        {"station flags that cannot be read", Known::kUnknown, "Default", "Default", false},
        {"a desktop of the host's own", Known::kYes, "quorvix-own", "Default", false},
        {"the host's own desktop, switched to", Known::kYes, "quorvix-own", "quorvix-own", true},
        {"Default while the workstation is locked", Known::kYes, "Default", nullptr, true},
        {"Default, spelled otherwise", Known::kYes, "DEFAULT", "Winlogon", true},
        {"the thread's desktop cannot be named", Known::kYes, nullptr, "Default", false},
        {"its own desktop, the input desktop cannot be opened", Known::kYes, "quorvix-own", nullptr, false},
        {"a name that only begins like Default", Known::kYes, "Default2", "Default", false},
    };
    for (const Arrangement &row : rows) {
        SCOPED_TRACE(row.what);
        g_arrangement = &row;
        EXPECT_EQ(MessageBoxWouldBeSeen(kArranged), row.box);
        SetHostWindow(&kArranged);
        EXPECT_EQ(MessageBoxWouldBeSeen(HostWindow()), row.box);
        SetHostWindow(nullptr);
    }
    g_arrangement = nullptr;
}

#if defined(_WIN32)
// The system's answers under Wine: this thread on "Default" of a visible
// station gets the box; a thread on a desktop of its own does not, and the
// answers name that desktop.
TEST(MessageRule, SystemAnswersForTheDefaultAndAnOwnDesktop) {
    const HostWindowOps &system = DefaultHostWindow();
    char name[256] = {};
    EXPECT_EQ(system.station_visible(), Known::kYes);
    ASSERT_TRUE(system.thread_desktop(name, sizeof name));
    EXPECT_STREQ(name, "Default");
    EXPECT_TRUE(MessageBoxWouldBeSeen(system));

    HDESK own = CreateDesktopA("quorvix-own", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(own, nullptr) << GetLastError();
    std::string seen_name;
    bool seen = true, entered = false;
    std::thread t([&] {
        entered = SetThreadDesktop(own) != FALSE;
        char n[256] = {};
        if (system.thread_desktop(n, sizeof n)) seen_name = n;
        seen = MessageBoxWouldBeSeen(system);
    });
    t.join();
    CloseDesktop(own);
    ASSERT_TRUE(entered);
    EXPECT_EQ(seen_name, "quorvix-own");
    EXPECT_FALSE(seen);
}
#endif

}  // namespace
}  // namespace quorvix
