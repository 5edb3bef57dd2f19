#include "port_slot_names.h"

#include "names.h"

namespace inventory {
namespace {

const char *const kConnectorTypes[] = {
    "None", "Centronics", "Mini Centronics", "Proprietary", "DB-25 male", "DB-25 female",
    "DB-15 male", "DB-15 female", "DB-9 male", "DB-9 female", "RJ-11", "RJ-45",
    "50 Pin MiniSCSI", "Mini DIN", "Micro DIN", "PS/2", "Infrared", "HP-HIL",
    "Access Bus (USB)", "SSA SCSI", "Circular DIN-8 male", "Circular DIN-8 female",
    "On Board IDE", "On Board Floppy", "9 Pin Dual Inline (pin 10 cut)",
    "25 Pin Dual Inline (pin 26 cut)", "50 Pin Dual Inline", "68 Pin Dual Inline",
    "On Board Sound Input From CD-ROM", "Mini Centronics Type-14",
    "Mini Centronics Type-26", "Mini Jack (headphones)", "BNC", "IEEE 1394",
    "SAS/SATA Plug Receptacle", "USB Type-C Receptacle"};  // 0x00-0x23

const char *const kConnectorTypesA0[] = {"PC-98", "PC-98 Hireso", "PC-H98", "PC-98 Note",
                                         "PC-98 Full"};  // 0xA0-0xA4

const char *const kPortTypes[] = {
    "None", "Parallel Port XT/AT Compatible", "Parallel Port PS/2", "Parallel Port ECP",
    "Parallel Port EPP", "Parallel Port ECP/EPP", "Serial Port XT/AT Compatible",
    "Serial Port 16450 Compatible", "Serial Port 16550 Compatible",
    "Serial Port 16550A Compatible", "SCSI Port", "MIDI Port", "Joystick Port",
    "Keyboard Port", "Mouse Port", "SSA SCSI", "USB", "Firewire (IEEE P1394)",
    "PCMCIA Type I", "PCMCIA Type II", "PCMCIA Type III", "Cardbus", "Access Bus Port",
    "SCSI II", "SCSI Wide", "PC-98", "PC-98 Hireso", "PC-H98", "Video Port", "Audio Port",
    "Modem Port", "Network Port", "SATA", "SAS", "MFDP (Multi-Function Display Port)",
    "Thunderbolt"};  // 0x00-0x23

const char *const kPortTypesA0[] = {"8251 Compatible", "8251 FIFO Compatible"};

const char *const kSlotTypes[] = {
    "Other", "Unknown", "ISA", "MCA", "EISA", "PCI", "PC Card (PCMCIA)", "VLB",
    "Proprietary", "Processor Card", "Proprietary Memory Card", "I/O Riser Card", "NuBus",
    "PCI-66", "AGP", "AGP 2x", "AGP 4x", "PCI-X", "AGP 8x", "M.2 Socket 1-DP",
    "M.2 Socket 1-SD", "M.2 Socket 2", "M.2 Socket 3", "MXM Type I", "MXM Type II",
    "MXM Type III", "MXM Type III-HE", "MXM Type IV", "MXM 3.0 Type A", "MXM 3.0 Type B",
    "PCI Express 2 SFF-8639 (U.2)", "PCI Express 3 SFF-8639 (U.2)",
    "PCI Express Mini 52-pin with bottom-side keep-outs",
    "PCI Express Mini 52-pin without bottom-side keep-outs", "PCI Express Mini 76-pin",
    "PCI Express 4 SFF-8639 (U.2)", "PCI Express 5 SFF-8639 (U.2)",
    "OCP NIC 3.0 Small Form Factor (SFF)", "OCP NIC 3.0 Large Form Factor (LFF)",
    "OCP NIC Prior to 3.0"};  // 0x01-0x28

const char *const kSlotTypesA0[] = {
    "PC-98/C20", "PC-98/C24", "PC-98/E", "PC-98/Local Bus", "PC-98/Card", "PCI Express",
    "PCI Express x1", "PCI Express x2", "PCI Express x4", "PCI Express x8",
    "PCI Express x16", "PCI Express 2", "PCI Express 2 x1", "PCI Express 2 x2",
    "PCI Express 2 x4", "PCI Express 2 x8", "PCI Express 2 x16", "PCI Express 3",
    "PCI Express 3 x1", "PCI Express 3 x2", "PCI Express 3 x4", "PCI Express 3 x8",
    "PCI Express 3 x16", nullptr, "PCI Express 4", "PCI Express 4 x1", "PCI Express 4 x2",
    "PCI Express 4 x4", "PCI Express 4 x8", "PCI Express 4 x16", "PCI Express 5",
    "PCI Express 5 x1", "PCI Express 5 x2", "PCI Express 5 x4", "PCI Express 5 x8",
    "PCI Express 5 x16", "PCI Express 6+", "EDSFF E1", "EDSFF E3"};  // 0xA0-0xC6

const char *const kSlotWidths[] = {
    "Other", "Unknown", "8 bit", "16 bit", "32 bit", "64 bit", "128 bit", "1x or x1",
    "2x or x2", "4x or x4", "8x or x8", "12x or x12", "16x or x16", "32x or x32"};

const char *const kSlotUsages[] = {"Other", "Unknown", "Available", "In Use", "Unavailable"};

const char *const kSlotLengths[] = {"Other", "Unknown", "Short", "Long",
                                    "2.5\" drive form factor", "3.5\" drive form factor"};

}  // namespace

const char *ConnectorTypeName(uint8_t code) {
    if (code == 0xFF) return "Other";
    if (code >= 0xA0) return FromRange(kConnectorTypesA0, 0xA0, code);
    return FromRange(kConnectorTypes, 0x00, code);
}

const char *PortTypeName(uint8_t code) {
    if (code == 0xFF) return "Other";
    if (code >= 0xA0) return FromRange(kPortTypesA0, 0xA0, code);
    return FromRange(kPortTypes, 0x00, code);
}

const char *SlotTypeName(uint8_t code) {
    if (code == 0x30) return "CXL Flexbus 1.0";
    if (code >= 0xA0) return FromRange(kSlotTypesA0, 0xA0, code);
    return FromRange(kSlotTypes, 0x01, code);
}

const char *SlotDataBusWidthName(uint8_t code) { return FromRange(kSlotWidths, 0x01, code); }
const char *SlotCurrentUsageName(uint8_t code) { return FromRange(kSlotUsages, 0x01, code); }
const char *SlotLengthName(uint8_t code) { return FromRange(kSlotLengths, 0x01, code); }

}  // namespace inventory
