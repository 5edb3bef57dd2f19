// Names of the values of port connectors and system slots (types 8 and 9),
// with dmidecode's wording.
#pragma once

#include <cstdint>

namespace inventory {

const char *ConnectorTypeName(uint8_t code);
const char *PortTypeName(uint8_t code);
const char *SlotTypeName(uint8_t code);
const char *SlotDataBusWidthName(uint8_t code);
const char *SlotCurrentUsageName(uint8_t code);
const char *SlotLengthName(uint8_t code);

}  // namespace inventory
