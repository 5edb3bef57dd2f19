// Where every field of every record comes from: one field list per record.
//
// The public header's packed structs are the layout; these lists say, for
// each field of a struct, its place in the record (offsetof and sizeof of
// the struct's member), the structure offset it is taken from, how it is
// made (its kind), the name a reader is shown and which list of value names
// explains it.  The decoders, the inventory tool's layouts, the fuzzers'
// field checks and the benchmark's limit all read these lists.
//
// Constant data only: no Windows header and nothing of the C++ runtime
// library, so that the DLL (which runs no C start-up code) and the tool
// share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/bytes.h"
#include "quorvix.h"

namespace quorvix {

// How a field is made.
enum class FieldKind : uint8_t {
    // OpOf has no case for this kind, nor for kBytes, kQword and kChars, so all four become the
    // same plain copy. The difference between them matters to readers that show the value, not to
    // the decoder.
    kInteger,        // 1, 2 or 4 bytes copied from the structure, little-endian
    kBytes,          // a run of bytes copied as stored (shown in hex)
    kQword,          // 8 bytes copied: a little-endian value, two 32-bit halves
    kChars,          // a run of characters copied (the "_DMI_" anchor)
    // The kinds below are addresses: pointer-sized (kAddressSize) fields.
    kString,         // string number at the structure offset, as a reference
    kTableAddress,   // the address at which the library reads the table
    // The decoder compares Length with the field's own structure_offset. A Length of 0x12 gives 0;
    // a Length of 0x13 gives the address of the one extension byte.
    kBiosExtension,  // address of structure offset 0x12 when Length > 0x12, else 0
    // A Length of 19 gives (19 - 15) / 2 = 2 handles, and 20 gives 2 as well because the odd byte
    // is dropped. A Length below 15 gives no handles rather than a wrapped count.
    kHandleArray,    // address of (Length - 15) / 2 handles copied from 0x0F
    // The decoder takes the count from the finished record, not from the structure, so a one-byte
    // count field must stand directly before this one in the list and be filled first.
    kStringArray,    // address of as many string references as the record byte before it says
    // This is a reference into the table itself; no bytes are copied, so it can only be read while
    // the table stays where it is.
    kFormatted,      // address of the structure's first byte (Length bytes)
    // FindOwnStrings stops storing at 255 strings, which is why the count fits the single record
    // byte it is written to.
    kStringCount,    // the strings of the structure's string-set, at most 255
    // Such a field belongs only in a record that no decoder makes. MakeRuns turns offset -1 into 0
    // and OpOf falls back to a copy, so a decoder would fill it with the structure's first bytes.
    kLibrary,        // a value of the library itself, not of a structure
};

// Whether a field of kind k holds an address.
constexpr bool IsAddressKind(FieldKind k) {
    return k == FieldKind::kString || k == FieldKind::kTableAddress || k == FieldKind::kBiosExtension ||
           k == FieldKind::kHandleArray || k == FieldKind::kStringArray || k == FieldKind::kFormatted;
}

// The legacy "_DMI_" entry point's bytes, where code 1's fields come from.
namespace entry_point {
constexpr int16_t kAnchor = 0x00;
constexpr uint32_t kAnchorLength = 5;
constexpr int16_t kChecksum = 0x05;
constexpr int16_t kTableLength = 0x06;
constexpr int16_t kTableAddress = 0x08;    // 4 bytes: a 32-bit physical address
constexpr int16_t kStructureCount = 0x0C;
constexpr int16_t kBcdRevision = 0x0E;
constexpr uint32_t kLength = 0x0F;         // bytes of the entry point
}  // namespace entry_point

// Which list of value names explains a field (the tool holds the names).
enum class ValueNames : uint8_t {
    kNone,
    kChassisType,
    kProcessorType,
    kProcessorUpgrade,
    kCacheConfiguration,
    // Shared by the internal and the external connector type of PortConnectorRecord.
    kConnectorType,
    kPortType,
    kSlotType,
    kSlotDataBusWidth,
    kSlotCurrentUsage,
    kSlotLength,
    kOnboardDeviceType,
    kMemoryArrayLocation,
    kMemoryArrayUse,
    kMemoryErrorCorrection,
    kMemoryFormFactor,
    kMemoryType,
    kMemoryTypeDetail,
    kProcessorCharacteristics,
    // Used for the two-byte family at offset 0x28 only; the one-byte ProcessorFamily at 0x06
    // carries kNone.
    kProcessorFamily2,
    kMemoryTechnology,
    kMemoryOperatingModeCapability,
    kTableSource,
    kTableStatus,
};

// How string numbers are resolved, and what collecting them does.
enum class StringRule : uint8_t {
    // Collecting overwrites only as many slots as the structure has strings. After a structure
    // with five strings, one with two replaces slots 1 and 2, and number 4 still resolves to the
    // earlier structure's string.
    kCollect,           // through the slot table, after collecting into it
    // After the clearing, a number above the structure's own string count resolves to 0 instead of
    // to an earlier structure's string.
    kClearThenCollect,  // type 4 of code 6: empties all 255 slots first
    // The lists of types 5 and 15 hold no string field, so the effect is on what follows: later
    // structures find the slots as they were before.
    kNone,              // types 5 and 15: the slot table as it is
    // A number above the structure's own count gives 0. The rule also decides where a string array
    // comes from: the arena here, a block of its own under the other rules.
    kOwn,               // the structure's own strings; the slot table untouched
};

// Which structure bytes a field may take.
enum class FieldReads : uint8_t {
    // With a short Length the byte at that offset may belong to the string-set or to the next
    // structure, and it is taken all the same.
    kFixedOffset,   // at its offset whatever the Length (past the table: 0)
    // A field that is cut through becomes 0 as a whole. ExtendedSize of type 17 takes 0x1C to
    // 0x1F, so a Length of 0x1E gives 0 and a Length of 0x20 gives the value.
    kWithinLength,  // only when all its bytes lie inside the formatted area, else 0
};

// The order of the entries matters: the decoder fills in list order, merges neighbouring copies,
// and the checks at the end of this header expect ascending record offsets without gaps.
struct FieldSpec {
    const char *name;           // after the SMBIOS standard
    uint8_t record_offset;
    // For strings, addresses and arrays this is the size of the reference, not of what is read
    // from the structure.
    uint8_t width;              // bytes in the record
    // Signed so that -1 can be told from offset 0, which is a real place. The decoder's runs keep
    // offsets in a uint8_t, so a real offset must not pass 0xFF.
    int16_t structure_offset;   // -1: not from a structure field
    FieldKind kind;
    // The decoders never look at this; changing it alters what a reader is shown, not the record.
    ValueNames names;
};

struct RecordSpec {
    uint32_t code;              // query code (0x200 for StructureRecord: 0x200 + type)
    int16_t type;               // structure type; -1: not of one type
    const char *record_name;    // "BiosRecord"
    const char *structure_name; // "BIOS Information"
    uint8_t size;
    int16_t link_offset;        // -1: no link
    StringRule strings;
    FieldReads reads;
    const FieldSpec *fields;
    uint8_t field_count;
};

namespace record_fields {

using K = FieldKind;
using N = ValueNames;

// Place and width come from the struct member itself, so reordering or resizing a member in the
// public header is followed here automatically. Only the structure offset is written by hand.
#define QUORVIX_FIELD(Rec, member, src, kind, name, names) \
    FieldSpec{name, offsetof(Rec, member), sizeof(Rec::member), src, FieldKind::kind, ValueNames::names}
// Must come first in each list of a structure's record. The three fields lie together in both
// structure and record, so they merge into one 4-byte copy, which skips the Length test because
// NextStructure accepts no Length below 4.
#define QUORVIX_HEADER(Rec)                                  \
    QUORVIX_FIELD(Rec, Type, 0x00, kInteger, "Type", kNone), \
    QUORVIX_FIELD(Rec, Length, 0x01, kInteger, "Length", kNone), \
    QUORVIX_FIELD(Rec, Handle, 0x02, kInteger, "Handle", kNone)
// Short names like this one are undefined again after the last list, so they do not leak into the
// files that include this header.
#define F QUORVIX_FIELD

// The table address is where the library reads the table, not the entry
// point's 32-bit physical address.
inline constexpr FieldSpec kEntryPoint[] = {
    F(EntryPointRecord, Anchor, entry_point::kAnchor, kChars, "Anchor", kNone),
    F(EntryPointRecord, Checksum, entry_point::kChecksum, kInteger, "Checksum", kNone),
    F(EntryPointRecord, StructureTableLength, entry_point::kTableLength, kInteger, "Structure Table Length", kNone),
    F(EntryPointRecord, StructureTableAddress, -1, kTableAddress, "Structure Table Address", kNone),
    F(EntryPointRecord, NumberOfStructures, entry_point::kStructureCount, kInteger, "Number of Structures", kNone),
    F(EntryPointRecord, BcdRevision, entry_point::kBcdRevision, kInteger, "BCD Revision", kNone),
};

// Two strings after the 4-byte header put the segment at record offset 4 + 4 + 4 = 12, although it
// comes from structure offset 0x06. ROM size and characteristics lie side by side on both sides
// and are copied together.
inline constexpr FieldSpec kBios[] = {
    QUORVIX_HEADER(BiosRecord),
    F(BiosRecord, Vendor, 0x04, kString, "Vendor", kNone),
    F(BiosRecord, BiosVersion, 0x05, kString, "BIOS Version", kNone),
    F(BiosRecord, BiosStartingAddressSegment, 0x06, kInteger, "BIOS Starting Address Segment", kNone),
    F(BiosRecord, BiosReleaseDate, 0x08, kString, "BIOS Release Date", kNone),
    F(BiosRecord, BiosRomSize, 0x09, kInteger, "BIOS ROM Size", kNone),
    F(BiosRecord, BiosCharacteristics, 0x0A, kBytes, "BIOS Characteristics", kNone),
    F(BiosRecord, CharacteristicsExtension, 0x12, kBiosExtension, "BIOS Characteristics Extension Bytes", kNone),
};

// Structure bytes after 0x07 have no field here; a reader reaches them through the Formatted
// reference of the StructureRecord made for the same structure.
inline constexpr FieldSpec kSystem[] = {
    QUORVIX_HEADER(SystemRecord),
    F(SystemRecord, Manufacturer, 0x04, kString, "Manufacturer", kNone),
    F(SystemRecord, ProductName, 0x05, kString, "Product Name", kNone),
    F(SystemRecord, Version, 0x06, kString, "Version", kNone),
    F(SystemRecord, SerialNumber, 0x07, kString, "Serial Number", kNone),
};

// Four string references after the header fill 4 + 16 = 20 bytes, so the link is at 20 and the
// record takes 24.
inline constexpr FieldSpec kBaseboard[] = {
    QUORVIX_HEADER(BaseboardRecord),
    F(BaseboardRecord, Manufacturer, 0x04, kString, "Manufacturer", kNone),
    F(BaseboardRecord, Product, 0x05, kString, "Product", kNone),
    F(BaseboardRecord, Version, 0x06, kString, "Version", kNone),
    F(BaseboardRecord, SerialNumber, 0x07, kString, "Serial Number", kNone),
};

// The type byte stands between two strings, so it cannot merge with anything and becomes a
// one-byte run of its own.
inline constexpr FieldSpec kChassis[] = {
    QUORVIX_HEADER(ChassisRecord),
    F(ChassisRecord, Manufacturer, 0x04, kString, "Manufacturer", kNone),
    F(ChassisRecord, ChassisType, 0x05, kInteger, "Type", kChassisType),
    F(ChassisRecord, Version, 0x06, kString, "Version", kNone),
    F(ChassisRecord, SerialNumber, 0x07, kString, "Serial Number", kNone),
    F(ChassisRecord, AssetTagNumber, 0x08, kString, "Asset Tag Number", kNone),
};

// Ends at 0x19, and kProcessorDetail goes on at 0x1A. A type 4 structure therefore gets both
// records, this one first, and a later processor field belongs in the other list.
inline constexpr FieldSpec kProcessor[] = {
    QUORVIX_HEADER(ProcessorRecord),
    F(ProcessorRecord, SocketDesignation, 0x04, kString, "Socket Designation", kNone),
    F(ProcessorRecord, ProcessorType, 0x05, kInteger, "Processor Type", kProcessorType),
    F(ProcessorRecord, ProcessorFamily, 0x06, kInteger, "Processor Family", kNone),
    F(ProcessorRecord, ProcessorManufacturer, 0x07, kString, "Processor Manufacturer", kNone),
    F(ProcessorRecord, ProcessorId, 0x08, kBytes, "Processor ID", kNone),
    F(ProcessorRecord, ProcessorVersion, 0x10, kString, "Processor Version", kNone),
    F(ProcessorRecord, Voltage, 0x11, kInteger, "Voltage", kNone),
    F(ProcessorRecord, ExternalClock, 0x12, kInteger, "External Clock", kNone),
    F(ProcessorRecord, MaxSpeed, 0x14, kInteger, "Max Speed", kNone),
    F(ProcessorRecord, CurrentSpeed, 0x16, kInteger, "Current Speed", kNone),
    F(ProcessorRecord, Status, 0x18, kInteger, "Status", kNone),
    F(ProcessorRecord, ProcessorUpgrade, 0x19, kInteger, "Processor Upgrade", kProcessorUpgrade),
};

// The slot count at 0x0E is copied but does not size the handle array; Length does. With a slot
// count of 4 and a Length of 19 the array holds 2 handles, so a reader has to work out the number
// from the record's Length.
inline constexpr FieldSpec kMemoryController[] = {
    QUORVIX_HEADER(MemoryControllerRecord),
    F(MemoryControllerRecord, ErrorDetectingMethod, 0x04, kInteger, "Error Detecting Method", kNone),
    F(MemoryControllerRecord, ErrorCorrectingCapability, 0x05, kInteger, "Error Correcting Capability", kNone),
    F(MemoryControllerRecord, SupportedInterleave, 0x06, kInteger, "Supported Interleave", kNone),
    F(MemoryControllerRecord, CurrentInterleave, 0x07, kInteger, "Current Interleave", kNone),
    F(MemoryControllerRecord, MaximumMemoryModuleSize, 0x08, kInteger, "Maximum Memory Module Size", kNone),
    F(MemoryControllerRecord, SupportedSpeeds, 0x09, kInteger, "Supported Speeds", kNone),
    F(MemoryControllerRecord, SupportedMemoryTypes, 0x0B, kInteger, "Supported Memory Types", kNone),
    F(MemoryControllerRecord, MemoryModuleVoltage, 0x0D, kInteger, "Memory Module Voltage", kNone),
    F(MemoryControllerRecord, NumberOfAssociatedMemorySlots, 0x0E, kInteger, "Number of Associated Memory Slots",
      kNone),
    F(MemoryControllerRecord, MemoryModuleConfigurationHandles, 0x0F, kHandleArray,
      "Memory Module Configuration Handles", kNone),
};

inline constexpr FieldSpec kMemoryModule[] = {
    QUORVIX_HEADER(MemoryModuleRecord),
    F(MemoryModuleRecord, SocketDesignation, 0x04, kString, "Socket Designation", kNone),
    F(MemoryModuleRecord, BankConnections, 0x05, kInteger, "Bank Connections", kNone),
    F(MemoryModuleRecord, CurrentSpeed, 0x06, kInteger, "Current Speed", kNone),
    F(MemoryModuleRecord, CurrentMemoryType, 0x07, kInteger, "Current Memory Type", kNone),
    F(MemoryModuleRecord, InstalledSize, 0x09, kInteger, "Installed Size", kNone),
    F(MemoryModuleRecord, EnabledSize, 0x0A, kInteger, "Enabled Size", kNone),
    F(MemoryModuleRecord, ErrorStatus, 0x0B, kInteger, "Error Status", kNone),
};

inline constexpr FieldSpec kCache[] = {
    QUORVIX_HEADER(CacheRecord),
    F(CacheRecord, SocketDesignation, 0x04, kString, "Socket Designation", kNone),
    F(CacheRecord, CacheConfiguration, 0x05, kInteger, "Cache Configuration", kCacheConfiguration),
    F(CacheRecord, MaximumCacheSize, 0x07, kInteger, "Maximum Cache Size", kNone),
    F(CacheRecord, InstalledSize, 0x09, kInteger, "Installed Size", kNone),
    F(CacheRecord, SupportedSramType, 0x0B, kInteger, "Supported SRAM Type", kNone),
    F(CacheRecord, CurrentSramType, 0x0D, kInteger, "Current SRAM Type", kNone),
};

// Strings and type bytes alternate, so only the external connector type and the port type, the
// last two fields, merge into one copy.
inline constexpr FieldSpec kPortConnector[] = {
    QUORVIX_HEADER(PortConnectorRecord),
    F(PortConnectorRecord, InternalReferenceDesignator, 0x04, kString, "Internal Reference Designator", kNone),
    F(PortConnectorRecord, InternalConnectorType, 0x05, kInteger, "Internal Connector Type", kConnectorType),
    F(PortConnectorRecord, ExternalReferenceDesignator, 0x06, kString, "External Reference Designator", kNone),
    F(PortConnectorRecord, ExternalConnectorType, 0x07, kInteger, "External Connector Type", kConnectorType),
    F(PortConnectorRecord, PortType, 0x08, kInteger, "Port Type", kPortType),
};

inline constexpr FieldSpec kSystemSlot[] = {
    QUORVIX_HEADER(SystemSlotRecord),
    F(SystemSlotRecord, SlotDesignation, 0x04, kString, "Slot Designation", kNone),
    F(SystemSlotRecord, SlotType, 0x05, kInteger, "Slot Type", kSlotType),
    F(SystemSlotRecord, SlotDataBusWidth, 0x06, kInteger, "Slot Data Bus Width", kSlotDataBusWidth),
    F(SystemSlotRecord, CurrentUsage, 0x07, kInteger, "Current Usage", kSlotCurrentUsage),
    F(SystemSlotRecord, SlotLength, 0x08, kInteger, "Slot Length", kSlotLength),
    F(SystemSlotRecord, SlotId, 0x09, kInteger, "Slot ID", kNone),
    F(SystemSlotRecord, SlotCharacteristics1, 0x0B, kInteger, "Slot Characteristics 1", kNone),
};

// Takes two pairs whatever the Length says. Further devices of the structure are reachable only
// through the Formatted reference of its StructureRecord.
inline constexpr FieldSpec kOnboardDevices[] = {
    QUORVIX_HEADER(OnboardDevicesRecord),
    F(OnboardDevicesRecord, DeviceType1, 0x04, kInteger, "Device Type 1", kOnboardDeviceType),
    F(OnboardDevicesRecord, DescriptionString1, 0x05, kString, "Description String 1", kNone),
    F(OnboardDevicesRecord, DeviceType2, 0x06, kInteger, "Device Type 2", kOnboardDeviceType),
    F(OnboardDevicesRecord, DescriptionString2, 0x07, kString, "Description String 2", kNone),
};

// Count must stay directly before Strings: the decoder reads it back from the record byte before
// the reference. A Count of 3 allocates 12 bytes and copies slots 1 to 3.
inline constexpr FieldSpec kOemStrings[] = {
    QUORVIX_HEADER(OemStringsRecord),
    F(OemStringsRecord, Count, 0x04, kInteger, "Count", kNone),
    F(OemStringsRecord, Strings, -1, kStringArray, "Strings", kNone),
};

// The array is cut from the slot table, not from the structure's own strings. With a Count of 3
// and only two strings in the structure, the third entry is whatever slot 3 held before.
inline constexpr FieldSpec kConfigOptions[] = {
    QUORVIX_HEADER(ConfigOptionsRecord),
    F(ConfigOptionsRecord, Count, 0x04, kInteger, "Count", kNone),
    F(ConfigOptionsRecord, Strings, -1, kStringArray, "Strings", kNone),
};

// The structure offset jumps from 0x04 to 0x15 while the record goes on without a gap. Only record
// bytes have to be tiled; structure bytes may be left out.
inline constexpr FieldSpec kBiosLanguage[] = {
    QUORVIX_HEADER(BiosLanguageRecord),
    F(BiosLanguageRecord, InstallableLanguages, 0x04, kInteger, "Installable Languages", kNone),
    F(BiosLanguageRecord, CurrentLanguage, 0x15, kString, "Current Language", kNone),
};

// The record is the header and the link, 8 bytes in all, but the structure's strings are still
// collected into the slots and so can show up in later structures.
inline constexpr FieldSpec kGroupAssociations[] = {QUORVIX_HEADER(GroupAssociationsRecord)};
// Also header and link only, and unlike type 14 it leaves the slot table untouched.
inline constexpr FieldSpec kEventLog[] = {QUORVIX_HEADER(EventLogRecord)};

// No decoder runs over this list; BuildLibraryInfo makes the record. The list still serves readers
// and takes part in the tiling check, so it has to follow the struct member for member.
inline constexpr FieldSpec kLibraryInfo[] = {
    F(LibraryInfoRecord, LibraryMajor, -1, kLibrary, "Library Major", kNone),
    F(LibraryInfoRecord, LibraryMinor, -1, kLibrary, "Library Minor", kNone),
    F(LibraryInfoRecord, LibraryPatch, -1, kLibrary, "Library Patch", kNone),
    F(LibraryInfoRecord, Source, -1, kLibrary, "Source", kTableSource),
    F(LibraryInfoRecord, SmbiosMajor, -1, kLibrary, "SMBIOS Major", kNone),
    F(LibraryInfoRecord, SmbiosMinor, -1, kLibrary, "SMBIOS Minor", kNone),
    F(LibraryInfoRecord, SmbiosDocrev, -1, kLibrary, "SMBIOS Docrev", kNone),
    F(LibraryInfoRecord, Status, -1, kLibrary, "Status", kTableStatus),
    F(LibraryInfoRecord, TableLength, -1, kLibrary, "Table Length", kNone),
    F(LibraryInfoRecord, TableAddress, -1, kTableAddress, "Table Address", kNone),
    F(LibraryInfoRecord, StructureCount, -1, kLibrary, "Structure Count", kNone),
};

// The three cache handles merge into one run, which is filled field by field when Length ends
// inside it. A Length of 0x1D keeps the L1 handle (ends at 0x1C) and zeroes L2 (would end at 0x1E)
// and L3.
inline constexpr FieldSpec kProcessorDetail[] = {
    QUORVIX_HEADER(ProcessorDetailRecord),
    F(ProcessorDetailRecord, L1CacheHandle, 0x1A, kInteger, "L1 Cache Handle", kNone),
    F(ProcessorDetailRecord, L2CacheHandle, 0x1C, kInteger, "L2 Cache Handle", kNone),
    F(ProcessorDetailRecord, L3CacheHandle, 0x1E, kInteger, "L3 Cache Handle", kNone),
    F(ProcessorDetailRecord, SerialNumber, 0x20, kString, "Serial Number", kNone),
    F(ProcessorDetailRecord, AssetTag, 0x21, kString, "Asset Tag", kNone),
    F(ProcessorDetailRecord, PartNumber, 0x22, kString, "Part Number", kNone),
    F(ProcessorDetailRecord, CoreCount, 0x23, kInteger, "Core Count", kNone),
    F(ProcessorDetailRecord, CoreEnabled, 0x24, kInteger, "Core Enabled", kNone),
    F(ProcessorDetailRecord, ThreadCount, 0x25, kInteger, "Thread Count", kNone),
    F(ProcessorDetailRecord, ProcessorCharacteristics, 0x26, kInteger, "Processor Characteristics",
      kProcessorCharacteristics),
    F(ProcessorDetailRecord, ProcessorFamily2, 0x28, kInteger, "Processor Family 2", kProcessorFamily2),
    F(ProcessorDetailRecord, CoreCount2, 0x2A, kInteger, "Core Count 2", kNone),
    F(ProcessorDetailRecord, CoreEnabled2, 0x2C, kInteger, "Core Enabled 2", kNone),
    F(ProcessorDetailRecord, ThreadCount2, 0x2E, kInteger, "Thread Count 2", kNone),
    F(ProcessorDetailRecord, ThreadEnabled, 0x30, kInteger, "Thread Enabled", kNone),
    F(ProcessorDetailRecord, SocketType, 0x32, kString, "Socket Type", kNone),
};

// Without strings, record offsets equal structure offsets and the whole list is one copy of 0x0F +
// 8 = 23 bytes. A structure with a Length of 0x0F gets an extended capacity of 0.
inline constexpr FieldSpec kMemoryArray[] = {
    QUORVIX_HEADER(MemoryArrayRecord),
    F(MemoryArrayRecord, Location, 0x04, kInteger, "Location", kMemoryArrayLocation),
    F(MemoryArrayRecord, Use, 0x05, kInteger, "Use", kMemoryArrayUse),
    F(MemoryArrayRecord, MemoryErrorCorrection, 0x06, kInteger, "Memory Error Correction", kMemoryErrorCorrection),
    F(MemoryArrayRecord, MaximumCapacity, 0x07, kInteger, "Maximum Capacity", kNone),
    F(MemoryArrayRecord, MemoryErrorInformationHandle, 0x0B, kInteger, "Memory Error Information Handle", kNone),
    F(MemoryArrayRecord, NumberOfMemoryDevices, 0x0D, kInteger, "Number of Memory Devices", kNone),
    F(MemoryArrayRecord, ExtendedMaximumCapacity, 0x0F, kQword, "Extended Maximum Capacity", kNone),
};

// Fixes the record type for the longest list and is undefined right after it.
#define D(member, src, kind, name, names) F(MemoryDeviceRecord, member, src, kind, name, names)
// The offsets run to 0x64 without a gap, 100 bytes, and each of the seven strings adds three, so
// the link lies at 121. That is close to the 127 that link_offset can hold: more fields here need
// a wider type there.
inline constexpr FieldSpec kMemoryDevice[] = {
    QUORVIX_HEADER(MemoryDeviceRecord),
    D(PhysicalMemoryArrayHandle, 0x04, kInteger, "Physical Memory Array Handle", kNone),
    D(MemoryErrorInformationHandle, 0x06, kInteger, "Memory Error Information Handle", kNone),
    D(TotalWidth, 0x08, kInteger, "Total Width", kNone),
    D(DataWidth, 0x0A, kInteger, "Data Width", kNone),
    D(Size, 0x0C, kInteger, "Size", kNone),
    D(FormFactor, 0x0E, kInteger, "Form Factor", kMemoryFormFactor),
    D(DeviceSet, 0x0F, kInteger, "Device Set", kNone),
    D(DeviceLocator, 0x10, kString, "Device Locator", kNone),
    D(BankLocator, 0x11, kString, "Bank Locator", kNone),
    D(MemoryType, 0x12, kInteger, "Memory Type", kMemoryType),
    D(TypeDetail, 0x13, kInteger, "Type Detail", kMemoryTypeDetail),
    D(Speed, 0x15, kInteger, "Speed", kNone),
    D(Manufacturer, 0x17, kString, "Manufacturer", kNone),
    D(SerialNumber, 0x18, kString, "Serial Number", kNone),
    D(AssetTag, 0x19, kString, "Asset Tag", kNone),
    D(PartNumber, 0x1A, kString, "Part Number", kNone),
    D(Attributes, 0x1B, kInteger, "Attributes", kNone),
    D(ExtendedSize, 0x1C, kInteger, "Extended Size", kNone),
    D(ConfiguredMemorySpeed, 0x20, kInteger, "Configured Memory Speed", kNone),
    D(MinimumVoltage, 0x22, kInteger, "Minimum Voltage", kNone),
    D(MaximumVoltage, 0x24, kInteger, "Maximum Voltage", kNone),
    D(ConfiguredVoltage, 0x26, kInteger, "Configured Voltage", kNone),
    D(MemoryTechnology, 0x28, kInteger, "Memory Technology", kMemoryTechnology),
    D(MemoryOperatingModeCapability, 0x29, kInteger, "Memory Operating Mode Capability",
      kMemoryOperatingModeCapability),
    D(FirmwareVersion, 0x2B, kString, "Firmware Version", kNone),
    D(ModuleManufacturerId, 0x2C, kInteger, "Module Manufacturer ID", kNone),
    D(ModuleProductId, 0x2E, kInteger, "Module Product ID", kNone),
    D(MemorySubsystemControllerManufacturerId, 0x30, kInteger, "Memory Subsystem Controller Manufacturer ID",
      kNone),
    D(MemorySubsystemControllerProductId, 0x32, kInteger, "Memory Subsystem Controller Product ID", kNone),
    D(NonVolatileSize, 0x34, kQword, "Non-volatile Size", kNone),
    D(VolatileSize, 0x3C, kQword, "Volatile Size", kNone),
    D(CacheSize, 0x44, kQword, "Cache Size", kNone),
    D(LogicalSize, 0x4C, kQword, "Logical Size", kNone),
    D(ExtendedSpeed, 0x54, kInteger, "Extended Speed", kNone),
    D(ExtendedConfiguredMemorySpeed, 0x58, kInteger, "Extended Configured Memory Speed", kNone),
    D(Pmic0ManufacturerId, 0x5C, kInteger, "PMIC0 Manufacturer ID", kNone),
    D(Pmic0RevisionNumber, 0x5E, kInteger, "PMIC0 Revision Number", kNone),
    D(RcdManufacturerId, 0x60, kInteger, "RCD Manufacturer ID", kNone),
    D(RcdRevisionNumber, 0x62, kInteger, "RCD Revision Number", kNone),
};
#undef D

// One single copy again, as there are no strings. With a Length of 0x17 the extended starting
// address, which ends exactly there, is kept and the extended ending address is 0.
inline constexpr FieldSpec kMemoryMappedAddress[] = {
    QUORVIX_HEADER(MemoryMappedAddressRecord),
    F(MemoryMappedAddressRecord, StartingAddress, 0x04, kInteger, "Starting Address", kNone),
    F(MemoryMappedAddressRecord, EndingAddress, 0x08, kInteger, "Ending Address", kNone),
    F(MemoryMappedAddressRecord, MemoryArrayHandle, 0x0C, kInteger, "Memory Array Handle", kNone),
    F(MemoryMappedAddressRecord, PartitionWidth, 0x0E, kInteger, "Partition Width", kNone),
    F(MemoryMappedAddressRecord, ExtendedStartingAddress, 0x0F, kQword, "Extended Starting Address", kNone),
    F(MemoryMappedAddressRecord, ExtendedEndingAddress, 0x17, kQword, "Extended Ending Address", kNone),
};

// StringCount has to come before Strings, since the array step reads the count from the record.
// With no strings the array is still the arena's minimum of 4 bytes, so the reference is not null.
inline constexpr FieldSpec kStructure[] = {
    QUORVIX_HEADER(StructureRecord),
    F(StructureRecord, Formatted, 0x00, kFormatted, "Formatted", kNone),
    F(StructureRecord, StringCount, -1, kStringCount, "String Count", kNone),
    F(StructureRecord, Strings, -1, kStringArray, "Strings", kNone),
};

#undef F
#undef QUORVIX_HEADER
#undef QUORVIX_FIELD

// Taking the array by reference lets the compiler deduce N; a plain pointer would not match, so
// the count cannot drift from the list.
template <size_t N>
constexpr uint8_t CountOf(const FieldSpec (&)[N]) {
    // The cast would turn 256 entries into 0, but a list counted as empty then fails the tiling
    // check instead of passing unnoticed.
    return static_cast<uint8_t>(N);
}

}  // namespace record_fields

// Rec must have a member named Link, whose offset is taken here. The list is named once and used
// for both pointer and count, so the two always agree.
#define QUORVIX_RECORD(code, type, Rec, structure, strings, reads, list)                                        \
    RecordSpec{code, type, #Rec, structure, sizeof(Rec), offsetof(Rec, Link), StringRule::strings,              \
               FieldReads::reads, record_fields::list, record_fields::CountOf(record_fields::list)}

// Codes 2 to 17: the records of structure types 0 to 15, in type order.
inline constexpr RecordSpec kTypeRecords[] = {
    QUORVIX_RECORD(2, 0, BiosRecord, "BIOS Information", kCollect, kFixedOffset, kBios),
    QUORVIX_RECORD(3, 1, SystemRecord, "System Information", kCollect, kFixedOffset, kSystem),
    QUORVIX_RECORD(4, 2, BaseboardRecord, "Baseboard Information", kCollect, kFixedOffset, kBaseboard),
    QUORVIX_RECORD(5, 3, ChassisRecord, "System Enclosure or Chassis", kCollect, kFixedOffset, kChassis),
    QUORVIX_RECORD(6, 4, ProcessorRecord, "Processor Information", kClearThenCollect, kFixedOffset, kProcessor),
    QUORVIX_RECORD(7, 5, MemoryControllerRecord, "Memory Controller Information", kNone, kFixedOffset,
                   kMemoryController),
    QUORVIX_RECORD(8, 6, MemoryModuleRecord, "Memory Module Information", kCollect, kFixedOffset, kMemoryModule),
    QUORVIX_RECORD(9, 7, CacheRecord, "Cache Information", kCollect, kFixedOffset, kCache),
    QUORVIX_RECORD(10, 8, PortConnectorRecord, "Port Connector Information", kCollect, kFixedOffset,
                   kPortConnector),
    QUORVIX_RECORD(11, 9, SystemSlotRecord, "System Slots", kCollect, kFixedOffset, kSystemSlot),
    QUORVIX_RECORD(12, 10, OnboardDevicesRecord, "On Board Devices Information", kCollect, kFixedOffset,
                   kOnboardDevices),
    QUORVIX_RECORD(13, 11, OemStringsRecord, "OEM Strings", kCollect, kFixedOffset, kOemStrings),
    QUORVIX_RECORD(14, 12, ConfigOptionsRecord, "System Configuration Options", kCollect, kFixedOffset,
                   kConfigOptions),
    QUORVIX_RECORD(15, 13, BiosLanguageRecord, "BIOS Language Information", kCollect, kFixedOffset,
                   kBiosLanguage),
    QUORVIX_RECORD(16, 14, GroupAssociationsRecord, "Group Associations", kCollect, kFixedOffset,
                   kGroupAssociations),
    QUORVIX_RECORD(17, 15, EventLogRecord, "System Event Log", kNone, kFixedOffset, kEventLog),
};

// Codes 0x100 + type: the typed records of later fields and later types.
inline constexpr RecordSpec kDetailRecords[] = {
    QUORVIX_RECORD(VEXO_QUERY_PROCESSOR_DETAIL, 4, ProcessorDetailRecord, "Processor Information", kOwn,
                   kWithinLength, kProcessorDetail),
    QUORVIX_RECORD(VEXO_QUERY_MEMORY_ARRAY, 16, MemoryArrayRecord, "Physical Memory Array", kOwn, kWithinLength,
                   kMemoryArray),
    QUORVIX_RECORD(VEXO_QUERY_MEMORY_DEVICE, 17, MemoryDeviceRecord, "Memory Device", kOwn, kWithinLength,
                   kMemoryDevice),
    QUORVIX_RECORD(VEXO_QUERY_MEMORY_MAPPED_ADDRESS, 19, MemoryMappedAddressRecord, "Memory Array Mapped Address",
                   kOwn, kWithinLength, kMemoryMappedAddress),
};

// Code 0x200 + type: any structure.  type -1: the record is of every type.
inline constexpr RecordSpec kStructureRecord =
    QUORVIX_RECORD(VEXO_QUERY_STRUCTURE_BASE, -1, StructureRecord, "Structure", kOwn, kWithinLength, kStructure);

#undef QUORVIX_RECORD

// Code 1 and code 0x100: no structure header, no link.
inline constexpr RecordSpec kEntryPointRecord = {
    VEXO_QUERY_ENTRY_POINT, -1, "EntryPointRecord", "DMI Entry Point", sizeof(EntryPointRecord), -1,
    StringRule::kNone, FieldReads::kFixedOffset, record_fields::kEntryPoint,
    record_fields::CountOf(record_fields::kEntryPoint)};
// With no link, the fields have to reach the very end of the struct to pass the tiling check.
inline constexpr RecordSpec kLibraryInfoRecord = {
    VEXO_QUERY_LIBRARY_INFO, -1, "LibraryInfoRecord", "Library Information", sizeof(LibraryInfoRecord), -1,
    StringRule::kNone, FieldReads::kFixedOffset, record_fields::kLibraryInfo,
    record_fields::CountOf(record_fields::kLibraryInfo)};

// The bytes of a formatted area of length bytes from structure offset on:
// a kBiosExtension field's extension bytes, or twice the handles of a
// kHandleArray field (rounded down).
constexpr uint32_t BytesToEnd(uint8_t length, int16_t structure_offset) {
    return structure_offset >= 0 && length > structure_offset ? length - static_cast<uint32_t>(structure_offset) : 0u;
}

// The list numbers in decode.h are built on this count: detail lists start at 16 and structure
// lists at 16 + 4 = 20.
constexpr unsigned kTypeRecordCount = sizeof kTypeRecords / sizeof kTypeRecords[0];
// One more entry in kDetailRecords adds a list and a decoder and moves the structure lists up by
// one, without further edits there.
constexpr unsigned kDetailRecordCount = sizeof kDetailRecords / sizeof kDetailRecords[0];
// One for each value of the type byte, so a lookup by a structure's type can never run past the
// end.
constexpr unsigned kStructureTypeCount = 256;   // codes 0x200 to 0x2FF

// The record of a query code, or null for a code that has none.  For codes
// 0x200 to 0x2FF, the one StructureRecord description.
constexpr const RecordSpec *RecordForCode(uint32_t code) {
    if (code == VEXO_QUERY_ENTRY_POINT) return &kEntryPointRecord;
    // Plain arithmetic, valid only because the table is in type order: code 6 gives index 4, the
    // processor record.
    if (code >= 2 && code < 2 + kTypeRecordCount) return &kTypeRecords[code - 2];
    if (code == VEXO_QUERY_LIBRARY_INFO) return &kLibraryInfoRecord;
    // Searched by code, so these entries need not be consecutive or sorted.
    for (const RecordSpec &r : kDetailRecords) {
        if (r.code == code) return &r;
    }
    // The description is the same for all 256 codes, so the type has to be taken from the code
    // itself: 0x211 asks for type 17, but the returned type field is -1.
    if (code >= VEXO_QUERY_STRUCTURE_BASE && code < VEXO_QUERY_STRUCTURE_BASE + kStructureTypeCount)
        return &kStructureRecord;
    return nullptr;
}

// The fields write every record byte once, in order: from byte 0 to the
// link (or the end), the link being the last kAddressSize bytes; a field of
// a structure fits in one structure's formatted area; a field of an address
// kind is kAddressSize bytes and no other field is.
constexpr bool FieldsTileTheRecord(const RecordSpec &r) {
    uint32_t next = 0;
    for (uint8_t i = 0; i < r.field_count; ++i) {
        const FieldSpec &f = r.fields[i];
        if (f.record_offset != next || f.width == 0) return false;
        if (f.structure_offset > 0xFF - f.width + 1) return false;
        if (IsAddressKind(f.kind) && f.width != kAddressSize) return false;
        if (f.kind == FieldKind::kQword && f.width != 8) return false;
        next += f.width;
    }
    if (r.link_offset < 0) return next == r.size;
    return next == static_cast<uint32_t>(r.link_offset) && next + kAddressSize == r.size;
}

constexpr bool AllRecordsTile() {
    for (const RecordSpec &r : kTypeRecords) {
        if (!FieldsTileTheRecord(r)) return false;
    }
    for (const RecordSpec &r : kDetailRecords) {
        if (!FieldsTileTheRecord(r)) return false;
    }
    return FieldsTileTheRecord(kStructureRecord) && FieldsTileTheRecord(kEntryPointRecord) &&
           FieldsTileTheRecord(kLibraryInfoRecord);
}
// DecodeAs relies on this. For a record without an array it zeroes only the link and leaves the
// rest to the fields, so an undescribed byte would keep stale heap contents.
static_assert(AllRecordsTile(), "a field list leaves a record byte undescribed or describes one twice");

constexpr bool TypeRecordsInOrder() {
    for (unsigned t = 0; t < kTypeRecordCount; ++t) {
        // ListRecord and DecodeStructure index the table by type, and RecordForCode by code - 2.
        // Two swapped entries would still compile everywhere else and decode one type with the
        // fields of another.
        if (kTypeRecords[t].type != static_cast<int16_t>(t) || kTypeRecords[t].code != t + 2) return false;
    }
    return true;
}
static_assert(TypeRecordsInOrder(), "codes 2 to 17 are types 0 to 15 in order");

}  // namespace quorvix
