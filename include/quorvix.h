/*
 * quorvix.h - public interface of QUORVIX.dll
 *
 * QUORVIX.dll reads the machine's SMBIOS (DMI) structure table once, when a
 * process loads it, and keeps a fixed, byte-packed record of every structure
 * of types 0 to 15 until the process unloads it.  A host reads the records
 * through one function, VEXOIoControl:
 *
 *     uint8_t  buf[sizeof(SystemRecord)];
 *     uint32_t got = 0;
 *     if (VEXOIoControl(VEXO_QUERY_SYSTEM, 0, 0, buf, sizeof buf, &got)) ...
 *
 * Every record starts with a copy of the structure header (Type, Length,
 * Handle) and ends with Link, the address of the next record of the same
 * type (0 for the last).  String references point at NUL-terminated strings
 * inside the library's copy of the structure table; they and the links stay
 * valid while the library is loaded.  Multi-byte fields are little-endian and
 * stored unaligned.
 *
 * The library is a 32-bit x86 DLL: hosts must be 32-bit programs.  The header
 * compiles as C99, C11 and C++ (gcc, clang, mingw-w64).
 */
#ifndef QUORVIX_H
#define QUORVIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ != 4
#error "quorvix.h: QUORVIX.dll is a 32-bit library; build the host as a 32-bit program (pointers must be 32 bits)"
#elif defined(_WIN64)
#error "quorvix.h: QUORVIX.dll is a 32-bit library; build the host as a 32-bit program (pointers must be 32 bits)"
#endif

#if defined(_WIN32)
#define VEXO_CDECL __cdecl
#else
#define VEXO_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Query codes: the first argument of VEXOIoControl.  Code n from 2 to 17
 * returns the first record of structure type n - 2. */
enum VexoQueryCode {
    VEXO_QUERY_ENTRY_POINT = 1,       /* EntryPointRecord,        15 bytes */
    VEXO_QUERY_BIOS = 2,              /* BiosRecord,              35 bytes */
    VEXO_QUERY_SYSTEM = 3,            /* SystemRecord,            24 bytes */
    VEXO_QUERY_BASEBOARD = 4,         /* BaseboardRecord,         24 bytes */
    VEXO_QUERY_CHASSIS = 5,           /* ChassisRecord,           25 bytes */
    VEXO_QUERY_PROCESSOR = 6,         /* ProcessorRecord,         39 bytes */
    VEXO_QUERY_MEMORY_CONTROLLER = 7, /* MemoryControllerRecord,  23 bytes */
    VEXO_QUERY_MEMORY_MODULE = 8,     /* MemoryModuleRecord,      19 bytes */
    VEXO_QUERY_CACHE = 9,             /* CacheRecord,             22 bytes */
    VEXO_QUERY_PORT_CONNECTOR = 10,   /* PortConnectorRecord,     19 bytes */
    VEXO_QUERY_SYSTEM_SLOT = 11,      /* SystemSlotRecord,        19 bytes */
    VEXO_QUERY_ONBOARD_DEVICES = 12,  /* OnboardDevicesRecord,    18 bytes */
    VEXO_QUERY_OEM_STRINGS = 13,      /* OemStringsRecord,        13 bytes */
    VEXO_QUERY_CONFIG_OPTIONS = 14,   /* ConfigOptionsRecord,     13 bytes */
    VEXO_QUERY_BIOS_LANGUAGE = 15,    /* BiosLanguageRecord,      13 bytes */
    VEXO_QUERY_GROUP_ASSOCIATIONS = 16, /* GroupAssociationsRecord, 8 bytes */
    VEXO_QUERY_EVENT_LOG = 17         /* EventLogRecord,           8 bytes */
};

/*
 * VEXOIoControl: copies one record into out.
 *   code      query code, 1 to 17
 *   in, in_size   never read (0 is fine)
 *   out       caller buffer of exactly out_size bytes
 *   out_size  must equal the record size of the code
 *   count     receives the number of bytes delivered
 * Returns 1 when a record was delivered, 0 otherwise.  A code outside 1..17
 * stores 0 into *count; a wrong size or a missing record writes nothing.
 * A null out or count answers 0 and writes nothing.
 *
 * Code 6 (processor): before the call put 0, or the address of a second
 * 39-byte buffer, into Link of the output buffer.  The call delivers the
 * first processor record with that value kept in Link, and, when a second
 * processor record exists and the value is not 0, copies the second record
 * (its own Link included) into the second buffer.
 */
int VEXO_CDECL VEXOIoControl(uint32_t code, const void *in, uint32_t in_size,
                             void *out, uint32_t out_size, uint32_t *count);

#if defined(_MSC_VER)
#pragma pack(push, 1)
#define VEXO_PACKED
#else
#pragma pack(push, 1)
#define VEXO_PACKED __attribute__((packed))
#endif

/* The legacy "_DMI_" entry point, with the table address replaced by the
 * address at which the library reads the table.  Code 1; no link. */
typedef struct VEXO_PACKED EntryPointRecord {
    char Anchor[5];                /* "_DMI_" */
    uint8_t Checksum;
    uint16_t StructureTableLength;
    const uint8_t *StructureTableAddress;
    uint16_t NumberOfStructures;
    uint8_t BcdRevision;
} EntryPointRecord;

/* Type 0, BIOS Information.  Code 2. */
typedef struct VEXO_PACKED BiosRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *Vendor;
    const char *BiosVersion;
    uint16_t BiosStartingAddressSegment;
    const char *BiosReleaseDate;
    uint8_t BiosRomSize;
    uint8_t BiosCharacteristics[8];
    /* Structure offset 0x12 in the table when Length > 18, else 0; the
     * extension bytes there number Length - 18. */
    const uint8_t *CharacteristicsExtension;
    struct BiosRecord *Link;
} BiosRecord;

/* Type 1, System Information.  Code 3. */
typedef struct VEXO_PACKED SystemRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *Manufacturer;
    const char *ProductName;
    const char *Version;
    const char *SerialNumber;
    struct SystemRecord *Link;
} SystemRecord;

/* Type 2, Baseboard (or Module) Information.  Code 4. */
typedef struct VEXO_PACKED BaseboardRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *Manufacturer;
    const char *Product;
    const char *Version;
    const char *SerialNumber;
    struct BaseboardRecord *Link;
} BaseboardRecord;

/* Type 3, System Enclosure or Chassis.  Code 5. */
typedef struct VEXO_PACKED ChassisRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *Manufacturer;
    uint8_t ChassisType;           /* bit 7: chassis lock present */
    const char *Version;
    const char *SerialNumber;
    const char *AssetTagNumber;
    struct ChassisRecord *Link;
} ChassisRecord;

/* Type 4, Processor Information.  Code 6. */
typedef struct VEXO_PACKED ProcessorRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *SocketDesignation;
    uint8_t ProcessorType;
    uint8_t ProcessorFamily;
    const char *ProcessorManufacturer;
    uint32_t ProcessorId[2];       /* structure bytes 0x08..0x0F in order */
    const char *ProcessorVersion;
    uint8_t Voltage;
    uint16_t ExternalClock;
    uint16_t MaxSpeed;
    uint16_t CurrentSpeed;
    uint8_t Status;
    uint8_t ProcessorUpgrade;
    struct ProcessorRecord *Link;
} ProcessorRecord;

/* Type 5, Memory Controller Information.  Code 7.  The handle array holds
 * (Length - 15) / 2 handles (none when Length < 15); it is never null. */
typedef struct VEXO_PACKED MemoryControllerRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    uint8_t ErrorDetectingMethod;
    uint8_t ErrorCorrectingCapability;
    uint8_t SupportedInterleave;
    uint8_t CurrentInterleave;
    uint8_t MaximumMemoryModuleSize;
    uint16_t SupportedSpeeds;
    uint16_t SupportedMemoryTypes;
    uint8_t MemoryModuleVoltage;
    uint8_t NumberOfAssociatedMemorySlots;
    const uint16_t *MemoryModuleConfigurationHandles;
    struct MemoryControllerRecord *Link;
} MemoryControllerRecord;

/* Type 6, Memory Module Information.  Code 8. */
typedef struct VEXO_PACKED MemoryModuleRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *SocketDesignation;
    uint8_t BankConnections;
    uint8_t CurrentSpeed;
    uint16_t CurrentMemoryType;
    uint8_t InstalledSize;
    uint8_t EnabledSize;
    uint8_t ErrorStatus;
    struct MemoryModuleRecord *Link;
} MemoryModuleRecord;

/* Type 7, Cache Information.  Code 9. */
typedef struct VEXO_PACKED CacheRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *SocketDesignation;
    uint16_t CacheConfiguration;
    uint16_t MaximumCacheSize;
    uint16_t InstalledSize;
    uint16_t SupportedSramType;
    uint16_t CurrentSramType;
    struct CacheRecord *Link;
} CacheRecord;

/* Type 8, Port Connector Information.  Code 10. */
typedef struct VEXO_PACKED PortConnectorRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *InternalReferenceDesignator;
    uint8_t InternalConnectorType;
    const char *ExternalReferenceDesignator;
    uint8_t ExternalConnectorType;
    uint8_t PortType;
    struct PortConnectorRecord *Link;
} PortConnectorRecord;

/* Type 9, System Slots.  Code 11. */
typedef struct VEXO_PACKED SystemSlotRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    const char *SlotDesignation;
    uint8_t SlotType;
    uint8_t SlotDataBusWidth;
    uint8_t CurrentUsage;
    uint8_t SlotLength;
    uint16_t SlotId;
    uint8_t SlotCharacteristics1;
    struct SystemSlotRecord *Link;
} SystemSlotRecord;

/* Type 10, On Board Devices Information.  Code 12.  (Length - 4) / 2 tells
 * how many of the two devices are real. */
typedef struct VEXO_PACKED OnboardDevicesRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    uint8_t DeviceType1;           /* bit 7: device enabled */
    const char *DescriptionString1;
    uint8_t DeviceType2;
    const char *DescriptionString2;
    struct OnboardDevicesRecord *Link;
} OnboardDevicesRecord;

/* Type 11, OEM Strings.  Code 13.  Strings holds Count entries; never null. */
typedef struct VEXO_PACKED OemStringsRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    uint8_t Count;
    const char *const *Strings;
    struct OemStringsRecord *Link;
} OemStringsRecord;

/* Type 12, System Configuration Options.  Code 14.  Same shape as type 11. */
typedef struct VEXO_PACKED ConfigOptionsRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    uint8_t Count;
    const char *const *Strings;
    struct ConfigOptionsRecord *Link;
} ConfigOptionsRecord;

/* Type 13, BIOS Language Information.  Code 15. */
typedef struct VEXO_PACKED BiosLanguageRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    uint8_t InstallableLanguages;
    const char *CurrentLanguage;
    struct BiosLanguageRecord *Link;
} BiosLanguageRecord;

/* Type 14, Group Associations.  Code 16. */
typedef struct VEXO_PACKED GroupAssociationsRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    struct GroupAssociationsRecord *Link;
} GroupAssociationsRecord;

/* Type 15, System Event Log.  Code 17. */
typedef struct VEXO_PACKED EventLogRecord {
    uint8_t Type;
    uint8_t Length;
    uint16_t Handle;
    struct EventLogRecord *Link;
} EventLogRecord;

#pragma pack(pop)
#undef VEXO_PACKED

/* Compile-time checks of every layout: sizes and the unaligned offsets. */
#if defined(__cplusplus)
#define VEXO_ASSERT(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VEXO_ASSERT(cond, name) _Static_assert(cond, #name)
#else
#define VEXO_ASSERT(cond, name) typedef char vexo_assert_##name[(cond) ? 1 : -1]
#endif

VEXO_ASSERT(sizeof(void *) == 4, pointers_are_32_bits);
VEXO_ASSERT(sizeof(EntryPointRecord) == 15, entry_point_size);
VEXO_ASSERT(offsetof(EntryPointRecord, StructureTableLength) == 6, entry_point_length_at_6);
VEXO_ASSERT(offsetof(EntryPointRecord, StructureTableAddress) == 8, entry_point_address_at_8);
VEXO_ASSERT(offsetof(EntryPointRecord, NumberOfStructures) == 12, entry_point_count_at_12);
VEXO_ASSERT(offsetof(EntryPointRecord, BcdRevision) == 14, entry_point_revision_at_14);
VEXO_ASSERT(sizeof(BiosRecord) == 35, bios_size);
VEXO_ASSERT(offsetof(BiosRecord, BiosStartingAddressSegment) == 12, bios_segment_at_12);
VEXO_ASSERT(offsetof(BiosRecord, BiosReleaseDate) == 14, bios_date_at_14);
VEXO_ASSERT(offsetof(BiosRecord, BiosCharacteristics) == 19, bios_characteristics_at_19);
VEXO_ASSERT(offsetof(BiosRecord, CharacteristicsExtension) == 27, bios_extension_at_27);
VEXO_ASSERT(offsetof(BiosRecord, Link) == 31, bios_link_at_31);
VEXO_ASSERT(sizeof(SystemRecord) == 24, system_size);
VEXO_ASSERT(offsetof(SystemRecord, Link) == 20, system_link_at_20);
VEXO_ASSERT(sizeof(BaseboardRecord) == 24, baseboard_size);
VEXO_ASSERT(offsetof(BaseboardRecord, Link) == 20, baseboard_link_at_20);
VEXO_ASSERT(sizeof(ChassisRecord) == 25, chassis_size);
VEXO_ASSERT(offsetof(ChassisRecord, Version) == 9, chassis_version_at_9);
VEXO_ASSERT(offsetof(ChassisRecord, SerialNumber) == 13, chassis_serial_at_13);
VEXO_ASSERT(offsetof(ChassisRecord, AssetTagNumber) == 17, chassis_asset_at_17);
VEXO_ASSERT(offsetof(ChassisRecord, Link) == 21, chassis_link_at_21);
VEXO_ASSERT(sizeof(ProcessorRecord) == 39, processor_size);
VEXO_ASSERT(offsetof(ProcessorRecord, ProcessorManufacturer) == 10, processor_manufacturer_at_10);
VEXO_ASSERT(offsetof(ProcessorRecord, ProcessorId) == 14, processor_id_at_14);
VEXO_ASSERT(offsetof(ProcessorRecord, ProcessorVersion) == 22, processor_version_at_22);
VEXO_ASSERT(offsetof(ProcessorRecord, Voltage) == 26, processor_voltage_at_26);
VEXO_ASSERT(offsetof(ProcessorRecord, ExternalClock) == 27, processor_clock_at_27);
VEXO_ASSERT(offsetof(ProcessorRecord, MaxSpeed) == 29, processor_max_speed_at_29);
VEXO_ASSERT(offsetof(ProcessorRecord, CurrentSpeed) == 31, processor_current_speed_at_31);
VEXO_ASSERT(offsetof(ProcessorRecord, Status) == 33, processor_status_at_33);
VEXO_ASSERT(offsetof(ProcessorRecord, Link) == 35, processor_link_at_35);
VEXO_ASSERT(sizeof(MemoryControllerRecord) == 23, memory_controller_size);
VEXO_ASSERT(offsetof(MemoryControllerRecord, SupportedSpeeds) == 9, memory_controller_speeds_at_9);
VEXO_ASSERT(offsetof(MemoryControllerRecord, SupportedMemoryTypes) == 11, memory_controller_types_at_11);
VEXO_ASSERT(offsetof(MemoryControllerRecord, MemoryModuleConfigurationHandles) == 15, memory_controller_handles_at_15);
VEXO_ASSERT(offsetof(MemoryControllerRecord, Link) == 19, memory_controller_link_at_19);
VEXO_ASSERT(sizeof(MemoryModuleRecord) == 19, memory_module_size);
VEXO_ASSERT(offsetof(MemoryModuleRecord, CurrentMemoryType) == 10, memory_module_type_at_10);
VEXO_ASSERT(offsetof(MemoryModuleRecord, Link) == 15, memory_module_link_at_15);
VEXO_ASSERT(sizeof(CacheRecord) == 22, cache_size);
VEXO_ASSERT(offsetof(CacheRecord, CacheConfiguration) == 8, cache_configuration_at_8);
VEXO_ASSERT(offsetof(CacheRecord, CurrentSramType) == 16, cache_current_sram_at_16);
VEXO_ASSERT(offsetof(CacheRecord, Link) == 18, cache_link_at_18);
VEXO_ASSERT(sizeof(PortConnectorRecord) == 19, port_connector_size);
VEXO_ASSERT(offsetof(PortConnectorRecord, ExternalReferenceDesignator) == 9, port_external_at_9);
VEXO_ASSERT(offsetof(PortConnectorRecord, PortType) == 14, port_type_at_14);
VEXO_ASSERT(offsetof(PortConnectorRecord, Link) == 15, port_link_at_15);
VEXO_ASSERT(sizeof(SystemSlotRecord) == 19, system_slot_size);
VEXO_ASSERT(offsetof(SystemSlotRecord, SlotId) == 12, slot_id_at_12);
VEXO_ASSERT(offsetof(SystemSlotRecord, SlotCharacteristics1) == 14, slot_characteristics_at_14);
VEXO_ASSERT(offsetof(SystemSlotRecord, Link) == 15, slot_link_at_15);
VEXO_ASSERT(sizeof(OnboardDevicesRecord) == 18, onboard_size);
VEXO_ASSERT(offsetof(OnboardDevicesRecord, DescriptionString1) == 5, onboard_description1_at_5);
VEXO_ASSERT(offsetof(OnboardDevicesRecord, DeviceType2) == 9, onboard_type2_at_9);
VEXO_ASSERT(offsetof(OnboardDevicesRecord, DescriptionString2) == 10, onboard_description2_at_10);
VEXO_ASSERT(offsetof(OnboardDevicesRecord, Link) == 14, onboard_link_at_14);
VEXO_ASSERT(sizeof(OemStringsRecord) == 13, oem_strings_size);
VEXO_ASSERT(offsetof(OemStringsRecord, Strings) == 5, oem_strings_array_at_5);
VEXO_ASSERT(offsetof(OemStringsRecord, Link) == 9, oem_strings_link_at_9);
VEXO_ASSERT(sizeof(ConfigOptionsRecord) == 13, config_options_size);
VEXO_ASSERT(offsetof(ConfigOptionsRecord, Strings) == 5, config_options_array_at_5);
VEXO_ASSERT(offsetof(ConfigOptionsRecord, Link) == 9, config_options_link_at_9);
VEXO_ASSERT(sizeof(BiosLanguageRecord) == 13, bios_language_size);
VEXO_ASSERT(offsetof(BiosLanguageRecord, CurrentLanguage) == 5, bios_language_current_at_5);
VEXO_ASSERT(offsetof(BiosLanguageRecord, Link) == 9, bios_language_link_at_9);
VEXO_ASSERT(sizeof(GroupAssociationsRecord) == 8, group_associations_size);
VEXO_ASSERT(sizeof(EventLogRecord) == 8, event_log_size);

#undef VEXO_ASSERT

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUORVIX_H */
