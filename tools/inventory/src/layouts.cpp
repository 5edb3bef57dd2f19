#include "layouts.h"

namespace inventory {
namespace {

using K = FieldKind;
using N = Naming;

// Every record opens with a copy of the structure header.
#define HEADER                                              \
    {"Type", 0, 1, 0x00, K::kInteger, N::kNone},            \
    {"Length", 1, 1, 0x01, K::kInteger, N::kNone},          \
    {"Handle", 2, 2, 0x02, K::kInteger, N::kNone}

const std::vector<RecordLayout> &Layouts() {
    static const std::vector<RecordLayout> layouts = {
        {1, -1, "EntryPointRecord", "DMI Entry Point", 15, -1, {
            {"Anchor", 0, 5, 0x00, K::kChars, N::kNone},
            {"Checksum", 5, 1, 0x05, K::kInteger, N::kNone},
            {"Structure Table Length", 6, 2, 0x06, K::kInteger, N::kNone},
            {"Structure Table Address", 8, 4, -1, K::kTableAddress, N::kNone},
            {"Number of Structures", 12, 2, 0x0C, K::kInteger, N::kNone},
            {"BCD Revision", 14, 1, 0x0E, K::kInteger, N::kNone}}},
        {2, 0, "BiosRecord", "BIOS Information", 35, 31, {HEADER,
            {"Vendor", 4, 4, 0x04, K::kString, N::kNone},
            {"BIOS Version", 8, 4, 0x05, K::kString, N::kNone},
            {"BIOS Starting Address Segment", 12, 2, 0x06, K::kInteger, N::kNone},
            {"BIOS Release Date", 14, 4, 0x08, K::kString, N::kNone},
            {"BIOS ROM Size", 18, 1, 0x09, K::kInteger, N::kNone},
            {"BIOS Characteristics", 19, 8, 0x0A, K::kBytes, N::kNone},
            {"BIOS Characteristics Extension Bytes", 27, 4, 0x12, K::kExtension, N::kNone}}},
        {3, 1, "SystemRecord", "System Information", 24, 20, {HEADER,
            {"Manufacturer", 4, 4, 0x04, K::kString, N::kNone},
            {"Product Name", 8, 4, 0x05, K::kString, N::kNone},
            {"Version", 12, 4, 0x06, K::kString, N::kNone},
            {"Serial Number", 16, 4, 0x07, K::kString, N::kNone}}},
        {4, 2, "BaseboardRecord", "Baseboard Information", 24, 20, {HEADER,
            {"Manufacturer", 4, 4, 0x04, K::kString, N::kNone},
            {"Product", 8, 4, 0x05, K::kString, N::kNone},
            {"Version", 12, 4, 0x06, K::kString, N::kNone},
            {"Serial Number", 16, 4, 0x07, K::kString, N::kNone}}},
        {5, 3, "ChassisRecord", "System Enclosure or Chassis", 25, 21, {HEADER,
            {"Manufacturer", 4, 4, 0x04, K::kString, N::kNone},
            {"Type", 8, 1, 0x05, K::kInteger, N::kChassisType},
            {"Version", 9, 4, 0x06, K::kString, N::kNone},
            {"Serial Number", 13, 4, 0x07, K::kString, N::kNone},
            {"Asset Tag Number", 17, 4, 0x08, K::kString, N::kNone}}},
        {6, 4, "ProcessorRecord", "Processor Information", 39, 35, {HEADER,
            {"Socket Designation", 4, 4, 0x04, K::kString, N::kNone},
            {"Processor Type", 8, 1, 0x05, K::kInteger, N::kProcessorType},
            {"Processor Family", 9, 1, 0x06, K::kInteger, N::kNone},
            {"Processor Manufacturer", 10, 4, 0x07, K::kString, N::kNone},
            {"Processor ID", 14, 8, 0x08, K::kBytes, N::kNone},
            {"Processor Version", 22, 4, 0x10, K::kString, N::kNone},
            {"Voltage", 26, 1, 0x11, K::kInteger, N::kNone},
            {"External Clock", 27, 2, 0x12, K::kInteger, N::kNone},
            {"Max Speed", 29, 2, 0x14, K::kInteger, N::kNone},
            {"Current Speed", 31, 2, 0x16, K::kInteger, N::kNone},
            {"Status", 33, 1, 0x18, K::kInteger, N::kNone},
            {"Processor Upgrade", 34, 1, 0x19, K::kInteger, N::kProcessorUpgrade}}},
        {7, 5, "MemoryControllerRecord", "Memory Controller Information", 23, 19, {HEADER,
            {"Error Detecting Method", 4, 1, 0x04, K::kInteger, N::kNone},
            {"Error Correcting Capability", 5, 1, 0x05, K::kInteger, N::kNone},
            {"Supported Interleave", 6, 1, 0x06, K::kInteger, N::kNone},
            {"Current Interleave", 7, 1, 0x07, K::kInteger, N::kNone},
            {"Maximum Memory Module Size", 8, 1, 0x08, K::kInteger, N::kNone},
            {"Supported Speeds", 9, 2, 0x09, K::kInteger, N::kNone},
            {"Supported Memory Types", 11, 2, 0x0B, K::kInteger, N::kNone},
            {"Memory Module Voltage", 13, 1, 0x0D, K::kInteger, N::kNone},
            {"Number of Associated Memory Slots", 14, 1, 0x0E, K::kInteger, N::kNone},
            {"Memory Module Configuration Handles", 15, 4, 0x0F, K::kHandleArray, N::kNone}}},
        {8, 6, "MemoryModuleRecord", "Memory Module Information", 19, 15, {HEADER,
            {"Socket Designation", 4, 4, 0x04, K::kString, N::kNone},
            {"Bank Connections", 8, 1, 0x05, K::kInteger, N::kNone},
            {"Current Speed", 9, 1, 0x06, K::kInteger, N::kNone},
            {"Current Memory Type", 10, 2, 0x07, K::kInteger, N::kNone},
            {"Installed Size", 12, 1, 0x09, K::kInteger, N::kNone},
            {"Enabled Size", 13, 1, 0x0A, K::kInteger, N::kNone},
            {"Error Status", 14, 1, 0x0B, K::kInteger, N::kNone}}},
        {9, 7, "CacheRecord", "Cache Information", 22, 18, {HEADER,
            {"Socket Designation", 4, 4, 0x04, K::kString, N::kNone},
            {"Cache Configuration", 8, 2, 0x05, K::kInteger, N::kCacheConfiguration},
            {"Maximum Cache Size", 10, 2, 0x07, K::kInteger, N::kNone},
            {"Installed Size", 12, 2, 0x09, K::kInteger, N::kNone},
            {"Supported SRAM Type", 14, 2, 0x0B, K::kInteger, N::kNone},
            {"Current SRAM Type", 16, 2, 0x0D, K::kInteger, N::kNone}}},
        {10, 8, "PortConnectorRecord", "Port Connector Information", 19, 15, {HEADER,
            {"Internal Reference Designator", 4, 4, 0x04, K::kString, N::kNone},
            {"Internal Connector Type", 8, 1, 0x05, K::kInteger, N::kConnectorType},
            {"External Reference Designator", 9, 4, 0x06, K::kString, N::kNone},
            {"External Connector Type", 13, 1, 0x07, K::kInteger, N::kConnectorType},
            {"Port Type", 14, 1, 0x08, K::kInteger, N::kPortType}}},
        {11, 9, "SystemSlotRecord", "System Slots", 19, 15, {HEADER,
            {"Slot Designation", 4, 4, 0x04, K::kString, N::kNone},
            {"Slot Type", 8, 1, 0x05, K::kInteger, N::kSlotType},
            {"Slot Data Bus Width", 9, 1, 0x06, K::kInteger, N::kSlotDataBusWidth},
            {"Current Usage", 10, 1, 0x07, K::kInteger, N::kSlotCurrentUsage},
            {"Slot Length", 11, 1, 0x08, K::kInteger, N::kSlotLength},
            {"Slot ID", 12, 2, 0x09, K::kInteger, N::kNone},
            {"Slot Characteristics 1", 14, 1, 0x0B, K::kInteger, N::kNone}}},
        {12, 10, "OnboardDevicesRecord", "On Board Devices Information", 18, 14, {HEADER,
            {"Device Type 1", 4, 1, 0x04, K::kInteger, N::kOnboardDeviceType},
            {"Description String 1", 5, 4, 0x05, K::kString, N::kNone},
            {"Device Type 2", 9, 1, 0x06, K::kInteger, N::kOnboardDeviceType},
            {"Description String 2", 10, 4, 0x07, K::kString, N::kNone}}},
        {13, 11, "OemStringsRecord", "OEM Strings", 13, 9, {HEADER,
            {"Count", 4, 1, 0x04, K::kInteger, N::kNone},
            {"Strings", 5, 4, -1, K::kStringArray, N::kNone}}},
        {14, 12, "ConfigOptionsRecord", "System Configuration Options", 13, 9, {HEADER,
            {"Count", 4, 1, 0x04, K::kInteger, N::kNone},
            {"Strings", 5, 4, -1, K::kStringArray, N::kNone}}},
        {15, 13, "BiosLanguageRecord", "BIOS Language Information", 13, 9, {HEADER,
            {"Installable Languages", 4, 1, 0x04, K::kInteger, N::kNone},
            {"Current Language", 5, 4, 0x15, K::kString, N::kNone}}},
        {16, 14, "GroupAssociationsRecord", "Group Associations", 8, 4, {HEADER}},
        {17, 15, "EventLogRecord", "System Event Log", 8, 4, {HEADER}},
    };
    return layouts;
}

#undef HEADER

}  // namespace

const RecordLayout *LayoutForCode(uint32_t code) {
    if (code < 1 || code > 17) return nullptr;
    return &Layouts()[code - 1];
}

uint32_t HandleCount(uint8_t length) { return length < 15 ? 0u : (length - 15u) / 2u; }

uint32_t ExtensionCount(uint8_t length) { return length > 18 ? length - 18u : 0u; }

}  // namespace inventory
