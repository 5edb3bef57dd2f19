// What the tool asks of Windows besides loading the library: files, the
// environment, the version it sees and the firmware-table service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_check.h"

namespace inventory {

// Paths and text are UTF-8 inside the tool.  WidePath: what a wide file
// call takes for path, made absolute and in the extended-length form where
// it is longer than a plain call allows (paths.h).
std::wstring WidePath(const std::string &utf8);
std::string Utf8(const std::wstring &wide);

// Files through the wide calls, named in UTF-8.
FileAccess WindowsFiles();

// Whether GetVersionExA reports 6.2 to this process, as it does on
// Windows 8 to 11 to a program without a compatibility manifest: the
// library then reads the firmware-table service.
bool SeesVersion62();

bool GetEnvironment(const char *name, std::string *value);
// A path for another module to open (the replay companion's VEXOHWIO_IMAGE):
// absolute, in the form WidePath gives.
void SetPathEnvironment(const char *name, const std::string &path);

// GetSystemFirmwareTable('RSMB', 0), looked up at run time (32-bit XP lacks
// it), fetched as QUORVIX.dll fetches it (FetchRawAnswer, two calls at
// most).  false and *error when the service is missing, answers nothing
// usable, or its answer grew between the calls.
bool ReadFirmwareTable(std::vector<uint8_t> *answer, std::string *error);

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error);

}  // namespace inventory
