// Names of the values of the system's enclosure and of its on-board
// devices (types 3 and 10), with dmidecode's wording.
#pragma once

#include <cstdint>

namespace inventory {

const char *ChassisTypeName(uint8_t type);          // bits 0-6 of the Type byte
const char *OnboardDeviceTypeName(uint8_t type);    // bits 0-6 of the Device Type

}  // namespace inventory
