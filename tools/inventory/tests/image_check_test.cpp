// --image: the check before the load, and what the replay companion's log
// tells the tool.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "image_check.h"

namespace inventory {
namespace {

using Bytes = std::vector<uint8_t>;

// A file system of a few paths; a path ending in '/' is a folder.
FileAccess Files(const std::map<std::string, Bytes> &files, const std::vector<std::string> &unreadable = {}) {
    FileAccess a;
    a.separator = '/';
    a.kind = [files](const std::string &path) {
        if (files.count(path)) return !path.empty() && path.back() == '/' ? PathKind::kFolder : PathKind::kFile;
        if (files.count(path + "/")) return PathKind::kFolder;
        return PathKind::kMissing;
    };
    a.read = [files, unreadable](const std::string &path, Bytes *bytes) {
        for (const std::string &u : unreadable)
            if (u == path) return false;
        *bytes = files.at(path);
        return true;
    };
    return a;
}

TEST(ImageCheck, SaysWhatIsWrongNamingThePath) {
    Bytes dump(0x40, 0);
    std::copy_n("_SM3_", 5, dump.begin());
    const Bytes blob = {0, 3, 2, 0, 6, 0, 0, 0, 0x7F, 0x04, 0x00, 0x00, 0x00, 0x00};
    const Bytes table = {0x7F, 0x04, 0x00, 0x00, 0x00, 0x00};
    const Bytes noise = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49};  // "ABCDEFGHI"
    const std::map<std::string, Bytes> fs = {
        {"dump.bin", dump},
        {"blob.dat", blob},
        {"table.bin", table},
        {"flat.mem", Bytes(0x100000, 0)},
        {"empty.bin", {}},
        {"noise.txt", noise},
        {"locked.bin", dump},
        {"sysfs/", {}},
        {"sysfs/smbios_entry_point", dump},
        {"sysfs/DMI", table},
        {"half/", {}},
        {"half/DMI", table},
        {"plain/", {}},
    };
    const FileAccess files = Files(fs, {"locked.bin"});
    struct Case {
        const char *path;
        const char *said;  // "" for a usable capture
    };
    const Case cases[] = {
        {"dump.bin", ""},
        {"blob.dat", ""},
        {"table.bin", ""},
        {"flat.mem", ""},
        {"sysfs", ""},
        {"sysfs/", ""},
        {"missing.bin", "--image missing.bin: no such file or folder"},
        {"empty.bin", "--image empty.bin: the file is empty"},
        {"noise.txt", "--image noise.txt: not a capture"},
        {"locked.bin", "--image locked.bin: the file cannot be read"},
        {"half", "--image half: a folder, and not a Linux sysfs capture"},
        {"plain", "--image plain: a folder, and not a Linux sysfs capture"},
    };
    for (const Case &c : cases) {
        const std::string said = CheckImage(c.path, files);
        if (*c.said)
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.path << ": " << said;
        else
            EXPECT_EQ(said, "") << c.path;
    }
}

TEST(CompanionLog, ShortTableLoadFailuresAndMaps) {
    CompanionLog log = ParseCompanionLog(
        "load short 0x00001388 of 0x00004A4F\r\nload ok Z:\\cut.bin\r\nmap 0x000F0000 0x00010000 -> 0x00DB7190\r\n");
    EXPECT_TRUE(log.loaded);
    EXPECT_TRUE(log.mapped);
    EXPECT_TRUE(log.short_table);
    EXPECT_EQ(log.held, 5000u);
    EXPECT_EQ(log.announced, 0x4A4Fu);
    EXPECT_EQ(log.failure, "");
    EXPECT_EQ(ShortTableWarning(log),
              "the capture is cut short: it holds 5000 of the 19023 table bytes its entry point announces,"
              " and the records stop where it ends");

    log = ParseCompanionLog("load ok Z:\\whole.bin\nunload\n");
    EXPECT_TRUE(log.loaded);
    EXPECT_FALSE(log.mapped);  // loaded, but the library read another source
    EXPECT_FALSE(log.short_table);

    for (const char *line : {"load missing Z:\\gone.bin", "load directory Z:\\tmp", "load empty Z:\\e.bin",
                             "load unknown Z:\\noise.txt", "load unreadable Z:\\x.bin"}) {
        log = ParseCompanionLog(std::string(line) + "\n");
        EXPECT_EQ(log.failure, line);
        EXPECT_FALSE(log.short_table);
    }

    log = ParseCompanionLog("");
    EXPECT_FALSE(log.loaded);
    EXPECT_FALSE(log.mapped);
}

TEST(CompanionLog, WhetherTheImageWasServed) {
    struct Case {
        const char *log;
        bool sees_62;
        const char *said;  // "" when served
    };
    const Case cases[] = {
        {"load ok Z:\\a.bin\nmap 0x000F0000 0x00010000 -> 0x00DB7190\n", false, ""},
        {"load short 0x00000010 of 0x00000020\nload ok Z:\\a.bin\nmap 0x000F0000 0x00010000 -> 0x00DB7190\n",
         true, ""},
        {"load unknown Z:\\a.bin\nmap 0x000F0000 0x00010000 -> 0x00000000\n", false,
         ": the replay companion could not use it (load unknown Z:\\a.bin)"},
        {"load ok Z:\\a.bin\nunload\n", true, " was not used: this program sees Windows 6.2"},
        {"load ok Z:\\a.bin\nunload\n", false, " was not used: QUORVIX.dll did not read the BIOS area"},
        {"", false, " was not used: no replay companion"},
    };
    for (const Case &c : cases) {
        const std::string said = ImageNotServed(ParseCompanionLog(c.log), c.sees_62);
        if (*c.said)
            EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.log << said;
        else
            EXPECT_EQ(said, "") << c.log;
    }
}

}  // namespace
}  // namespace inventory
