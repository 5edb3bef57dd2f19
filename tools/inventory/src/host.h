// What the tool asks of Windows besides loading the library: files, the
// environment, the version it sees and the firmware-table service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_check.h"

namespace inventory {

FileAccess WindowsFiles();

// Whether GetVersionExA reports 6.2 to this process, as it does on
// Windows 8 to 11 to a program without a compatibility manifest: the
// library then reads the firmware-table service.
bool SeesVersion62();

bool GetEnvironment(const char *name, std::string *value);
void SetEnvironment(const char *name, const std::string &value);

// A new empty file in the temporary folder; "" when none can be made.
std::string NewTemporaryFile();
void RemoveFile(const std::string &path);
// The bytes of path from offset on ("" when it cannot be read).
std::string ReadFileFrom(const std::string &path, uint64_t offset);
uint64_t FileSize(const std::string &path);  // 0 when missing

// GetSystemFirmwareTable('RSMB', 0), looked up at run time (32-bit XP lacks
// it).  false and *error when the service is missing or answers nothing.
bool ReadFirmwareTable(std::vector<uint8_t> *answer, std::string *error);

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

}  // namespace inventory
