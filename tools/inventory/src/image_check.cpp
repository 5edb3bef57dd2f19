#include "image_check.h"

#include <cstdlib>
#include <sstream>

#include "capture_format.h"

namespace inventory {

std::string CheckImage(const std::string &path, const FileAccess &files) {
    const std::string named = "--image " + path + ": ";
    switch (files.kind(path)) {
    case PathKind::kMissing: return named + "no such file or folder";
    case PathKind::kFolder: {
        const std::string folder = path.empty() || path.back() == files.separator ? path : path + files.separator;
        if (files.kind(folder + "smbios_entry_point") == PathKind::kFile &&
            files.kind(folder + "DMI") == PathKind::kFile)
            return "";
        return named + "a folder, and not a Linux sysfs capture (that holds the files"
                       " smbios_entry_point and DMI)";
    }
    case PathKind::kFile: break;
    }
    std::vector<uint8_t> bytes;
    if (!files.read(path, &bytes)) return named + "the file cannot be read";
    if (bytes.empty()) return named + "the file is empty";
    if (bytes.size() > UINT32_MAX ||
        vexohwio::DetectCapture(bytes.data(), static_cast<uint32_t>(bytes.size())) ==
            vexohwio::Capture::kUnknown)
        return named + "not a capture: no SMBIOS entry point at offset 0 (a dmidecode --dump-bin file),"
                       " not a memory image of at least 1 MiB, not a firmware-table service answer,"
                       " not a structure table";
    return "";
}

CompanionLog ParseCompanionLog(const std::string &text) {
    CompanionLog log;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("map ", 0) == 0) log.mapped = true;
        if (line.rfind("load ", 0) != 0) continue;
        log.loaded = true;
        std::istringstream fields(line.substr(5));
        std::string word, held, of, announced;
        fields >> word;
        if (word == "short" && fields >> held >> of >> announced && of == "of") {
            log.short_table = true;
            log.held = static_cast<uint32_t>(std::strtoul(held.c_str(), nullptr, 16));
            log.announced = static_cast<uint32_t>(std::strtoul(announced.c_str(), nullptr, 16));
        } else if (word != "ok") {
            log.failure = line;
        }
    }
    return log;
}

std::string ImageNotServed(const CompanionLog &log, bool sees_62) {
    if (!log.failure.empty()) return ": the replay companion could not use it (" + log.failure + ")";
    if (log.mapped) return "";
    if (sees_62)
        return " was not used: this program sees Windows 6.2 (Windows 8 to 11 without a compatibility"
               " manifest), so QUORVIX.dll read the firmware table instead";
    if (log.loaded) return " was not used: QUORVIX.dll did not read the BIOS area through the replay companion";
    return " was not used: no replay companion (VEXOHWIO.DLL of the replay build) logged a load beside"
           " QUORVIX.dll";
}

std::string ShortTableWarning(const CompanionLog &log) {
    return "the capture is cut short: it holds " + std::to_string(log.held) + " of the " +
           std::to_string(log.announced) +
           " table bytes its entry point announces, and the records stop where it ends";
}

}  // namespace inventory
