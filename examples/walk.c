/*
 * walk.c - every record QUORVIX.dll delivers, as a host reads them.
 *
 * It loads the DLL at run time (LoadLibrary and GetProcAddress, so it needs
 * no import library), then asks every query code: the entry point (code 1),
 * the typed records of codes 2 to 17 with their strings, following each
 * record's Link to the next of its type, code 6 with its second buffer, and,
 * from version 1.1.0, the library information (0x100), the typed records
 * (0x100 + type) and every structure of every type (0x200 + type) with its
 * strings.  Run it from the folder that holds QUORVIX.dll and VEXOHWIO.DLL.
 *
 *     i686-w64-mingw32-gcc -std=c99 -I ../include walk.c -o walk.exe
 *     cl /I ..\include walk.c
 *
 * Exit status: 0 when records were delivered, 2 when QUORVIX.dll did not
 * load, 3 when it delivered none.
 */
#include <stdio.h>
#include <windows.h>

#include "quorvix.h"

typedef int(VEXO_CDECL *QueryFn)(uint32_t code, const void *in, uint32_t in_size, void *out,
                                 uint32_t out_size, uint32_t *count);
static QueryFn query;
static unsigned long total;

static void show(const char *name, const char *value) {
    printf(" %s=\"%s\"", name, value ? value : "");
}

/* Counts the chain that starts at the record of one code, then prints each
 * record: its handle and what SHOW prints of it (r is the record). */
#define WALK(code, Record, SHOW)                                                          \
    do {                                                                                  \
        Record first;                                                                     \
        const Record *r;                                                                  \
        uint32_t got = 0;                                                                 \
        unsigned long n = 0;                                                              \
        first.Link = NULL;                                                                \
        if (query(code, NULL, 0, &first, sizeof first, &got) == 1 && got == sizeof first)  \
            for (r = &first; r; r = r->Link) ++n;                                         \
        printf("code %#x %s: %lu\n", (unsigned)(code), #Record, n);                       \
        for (r = n ? &first : NULL; r; r = r->Link) {                                     \
            printf("  handle 0x%04x", (unsigned)r->Handle);                                \
            SHOW;                                                                         \
            printf("\n");                                                                 \
        }                                                                                 \
        total += n;                                                                       \
    } while (0)

static void show_strings(uint32_t count, const char *const *strings) {
    uint32_t i;
    for (i = 0; i < count; ++i) printf(" \"%s\"", strings[i] ? strings[i] : "");
}

/* Code 6: the first processor, and the second one in the buffer whose
 * address goes into Link before the call; further ones follow its Link. */
static void walk_processors(void) {
    ProcessorRecord first, second;
    const ProcessorRecord *r;
    uint32_t got = 0;
    unsigned long n = 0;
    first.Link = &second;
    second.Type = 0;
    if (query(VEXO_QUERY_PROCESSOR, NULL, 0, &first, sizeof first, &got) == 1) {
        n = 1;
        for (r = second.Type == 4 ? &second : NULL; r; r = r->Link) ++n;
    }
    printf("code %#x ProcessorRecord: %lu\n", (unsigned)VEXO_QUERY_PROCESSOR, n);
    for (r = n ? &first : NULL; r; r = r == &first ? (n > 1 ? &second : NULL) : r->Link) {
        printf("  handle 0x%04x", (unsigned)r->Handle);
        show("Socket", r->SocketDesignation);
        show("Manufacturer", r->ProcessorManufacturer);
        show("Version", r->ProcessorVersion);
        printf(" MaxSpeed=%u\n", (unsigned)r->MaxSpeed);
    }
    total += n;
}

/* Codes 0x200 + type: every structure of the table, of every type. */
static unsigned long walk_structures(void) {
    unsigned long structures = 0;
    uint32_t type;
    for (type = 0; type < 256; ++type) {
        StructureRecord first;
        const StructureRecord *r;
        uint32_t got = 0;
        if (query(VEXO_QUERY_STRUCTURE(type), NULL, 0, &first, sizeof first, &got) != 1) continue;
        for (r = &first; r; r = r->Link) {
            printf("structure type %lu handle 0x%04x length %u strings %u:", (unsigned long)type,
                   (unsigned)r->Handle, (unsigned)r->Length, (unsigned)r->StringCount);
            show_strings(r->StringCount, r->Strings);
            printf("\n");
            ++structures;
        }
    }
    printf("structures: %lu\n", structures);
    return structures;
}

int main(void) {
    HMODULE dll = LoadLibraryA("QUORVIX.dll");
    EntryPointRecord ep;
    LibraryInfoRecord info;
    uint32_t got = 0;
    /* Through void (*)(void), the type that converts to any function type
     * without a warning: FARPROC returns int at x86 and INT_PTR at x64. */
    if (!dll || !(query = (QueryFn)(void (*)(void))GetProcAddress(dll, "VEXOIoControl"))) {
        printf("QUORVIX.dll did not load (error %lu)\n", (unsigned long)GetLastError());
        return 2;
    }

    if (query(VEXO_QUERY_ENTRY_POINT, NULL, 0, &ep, sizeof ep, &got) == 1)
        printf("code 0x1 EntryPointRecord: table of %u bytes, %u structures, revision %#x\n",
               (unsigned)ep.StructureTableLength, (unsigned)ep.NumberOfStructures, (unsigned)ep.BcdRevision);
    else
        printf("code 0x1 EntryPointRecord: none (the firmware-table service was read)\n");

    WALK(VEXO_QUERY_BIOS, BiosRecord,
         (show("Vendor", r->Vendor), show("Version", r->BiosVersion), show("Date", r->BiosReleaseDate)));
    WALK(VEXO_QUERY_SYSTEM, SystemRecord,
         (show("Manufacturer", r->Manufacturer), show("Product", r->ProductName),
          show("Version", r->Version), show("Serial", r->SerialNumber)));
    WALK(VEXO_QUERY_BASEBOARD, BaseboardRecord,
         (show("Manufacturer", r->Manufacturer), show("Product", r->Product), show("Serial", r->SerialNumber)));
    WALK(VEXO_QUERY_CHASSIS, ChassisRecord,
         (show("Manufacturer", r->Manufacturer), printf(" Type=%u", (unsigned)r->ChassisType),
          show("Serial", r->SerialNumber), show("AssetTag", r->AssetTagNumber)));
    walk_processors();
    WALK(VEXO_QUERY_MEMORY_CONTROLLER, MemoryControllerRecord,
         printf(" Slots=%u", (unsigned)r->NumberOfAssociatedMemorySlots));
    WALK(VEXO_QUERY_MEMORY_MODULE, MemoryModuleRecord, show("Socket", r->SocketDesignation));
    WALK(VEXO_QUERY_CACHE, CacheRecord,
         (show("Socket", r->SocketDesignation), printf(" Installed=%u", (unsigned)r->InstalledSize)));
    WALK(VEXO_QUERY_PORT_CONNECTOR, PortConnectorRecord,
         (show("Internal", r->InternalReferenceDesignator), show("External", r->ExternalReferenceDesignator)));
    WALK(VEXO_QUERY_SYSTEM_SLOT, SystemSlotRecord, show("Slot", r->SlotDesignation));
    WALK(VEXO_QUERY_ONBOARD_DEVICES, OnboardDevicesRecord,
         (show("Device1", r->DescriptionString1), show("Device2", r->DescriptionString2)));
    WALK(VEXO_QUERY_OEM_STRINGS, OemStringsRecord, show_strings(r->Count, r->Strings));
    WALK(VEXO_QUERY_CONFIG_OPTIONS, ConfigOptionsRecord, show_strings(r->Count, r->Strings));
    WALK(VEXO_QUERY_BIOS_LANGUAGE, BiosLanguageRecord, show("Current", r->CurrentLanguage));
    WALK(VEXO_QUERY_GROUP_ASSOCIATIONS, GroupAssociationsRecord, (void)0);
    WALK(VEXO_QUERY_EVENT_LOG, EventLogRecord, (void)0);

    /* Version 1.1.0 and later: a library of 1.0.x answers 0 to these. */
    if (query(VEXO_QUERY_LIBRARY_INFO, NULL, 0, &info, sizeof info, &got) != 1) {
        printf("code 0x100 LibraryInfoRecord: none (QUORVIX.dll older than 1.1.0)\n");
    } else {
        printf("code 0x100 LibraryInfoRecord: QUORVIX %u.%u.%u source %u status %u SMBIOS %u.%u"
               " table %lu bytes structures %lu\n",
               (unsigned)info.LibraryMajor, (unsigned)info.LibraryMinor, (unsigned)info.LibraryPatch, (unsigned)info.Source,
               (unsigned)info.Status, (unsigned)info.SmbiosMajor, (unsigned)info.SmbiosMinor,
               (unsigned long)info.TableLength, (unsigned long)info.StructureCount);
        WALK(VEXO_QUERY_PROCESSOR_DETAIL, ProcessorDetailRecord,
             (printf(" Cores=%u Threads=%u", (unsigned)r->CoreCount, (unsigned)r->ThreadCount),
              show("Serial", r->SerialNumber), show("Part", r->PartNumber)));
        WALK(VEXO_QUERY_MEMORY_ARRAY, MemoryArrayRecord,
             printf(" Devices=%u", (unsigned)r->NumberOfMemoryDevices));
        WALK(VEXO_QUERY_MEMORY_DEVICE, MemoryDeviceRecord,
             (printf(" Size=%u", (unsigned)r->Size), show("Locator", r->DeviceLocator),
              show("Part", r->PartNumber)));
        WALK(VEXO_QUERY_MEMORY_MAPPED_ADDRESS, MemoryMappedAddressRecord,
             printf(" Start=%#lx End=%#lx", (unsigned long)r->StartingAddress, (unsigned long)r->EndingAddress));
        walk_structures();
    }
    printf("records: %lu\n", total);
    FreeLibrary(dll);
    return total ? 0 : 3;
}
