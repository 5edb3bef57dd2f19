#include "names.h"

#include "library_names.h"
#include "memory_names.h"
#include "port_slot_names.h"
#include "processor_names.h"
#include "system_names.h"

namespace inventory {
namespace {

// Callers pass a masked value as the condition, so a nonzero bit such as 0x80 counts as true
// without being shifted down.
const char *Pick(bool condition, const char *yes, const char *no) { return condition ? yes : no; }

// A bit field: one part per set bit that has a name.
std::vector<NamePart> BitNames(Naming naming, uint32_t value) {
    std::vector<NamePart> parts;
    // Sixteen bits cover the widest of these fields; higher bits of value are ignored.
    for (uint32_t bit = 0; bit < 16; ++bit) {
        if (!(value & (1u << bit))) continue;
        // The part's value is the bit's number, not its mask. The name may be null, for example
        // for bit 0, and the part is still added, so a caller must be ready for a part without a
        // name.
        parts.push_back({"Bit", bit, naming == Naming::kMemoryTypeDetail ? MemoryTypeDetailBit(bit)
                                     : naming == Naming::kProcessorCharacteristics ? ProcessorCharacteristicsBit(bit)
                                                                                   : OperatingModeBit(bit)});
    }
    return parts;
}

}  // namespace

std::vector<NamePart> NameValue(Naming naming, uint32_t value) {
    const auto byte = static_cast<uint8_t>(value);
    switch (naming) {
    case Naming::kNone:
        return {};
    case Naming::kMemoryArrayLocation:
        return {{"Location", value, MemoryArrayLocationName(byte)}};
    case Naming::kMemoryArrayUse:
        return {{"Use", value, MemoryArrayUseName(byte)}};
    case Naming::kMemoryErrorCorrection:
        return {{"Error Correction Type", value, MemoryErrorCorrectionName(byte)}};
    case Naming::kMemoryFormFactor:
        return {{"Form Factor", value, MemoryFormFactorName(byte)}};
    case Naming::kMemoryType:
        return {{"Type", value, MemoryTypeName(byte)}};
    case Naming::kMemoryTechnology:
        return {{"Memory Technology", value, MemoryTechnologyName(byte)}};
    case Naming::kProcessorFamily2:
        return {{"Family", value, ProcessorFamily2Name(static_cast<uint16_t>(value))}};
    case Naming::kTableSource:
        return {{"Source", value, TableSourceName(byte)}};
    case Naming::kTableStatus:
        return {{"Status", value, TableStatusName(byte)}};
    case Naming::kMemoryTypeDetail:
    case Naming::kProcessorCharacteristics:
    case Naming::kMemoryOperatingModeCapability:
        return BitNames(naming, value);
    case Naming::kChassisType:
        return {{"Type", value & 0x7Fu, ChassisTypeName(byte)},
                {"Lock", value >> 7 & 1u, Pick(value & 0x80u, "Present", "Not Present")}};
    case Naming::kProcessorType:
        return {{"Type", value, ProcessorTypeName(byte)}};
    case Naming::kProcessorUpgrade:
        return {{"Upgrade", value, ProcessorUpgradeName(byte)}};
    case Naming::kCacheConfiguration:
        return {{"Level", (value & 7u) + 1u, CacheLevelName(value & 7u)},
                {"Socketed", value >> 3 & 1u, Pick(value & 0x08u, "Socketed", "Not Socketed")},
                {"Location", value >> 5 & 3u, CacheLocationName(value >> 5 & 3u)},
                {"Enabled", value >> 7 & 1u, Pick(value & 0x80u, "Enabled", "Disabled")},
                {"Operational Mode", value >> 8 & 3u, CacheOperationalModeName(value >> 8 & 3u)}};
    case Naming::kConnectorType:
        return {{"Connector", value, ConnectorTypeName(byte)}};
    case Naming::kPortType:
        return {{"Port", value, PortTypeName(byte)}};
    case Naming::kSlotType:
        return {{"Slot Type", value, SlotTypeName(byte)}};
    case Naming::kSlotDataBusWidth:
        return {{"Width", value, SlotDataBusWidthName(byte)}};
    case Naming::kSlotCurrentUsage:
        return {{"Usage", value, SlotCurrentUsageName(byte)}};
    case Naming::kSlotLength:
        return {{"Length", value, SlotLengthName(byte)}};
    case Naming::kOnboardDeviceType:
        return {{"Device", value & 0x7Fu, OnboardDeviceTypeName(byte)},
                {"Status", value >> 7 & 1u, Pick(value & 0x80u, "Enabled", "Disabled")}};
    }
    return {};
}

}  // namespace inventory
