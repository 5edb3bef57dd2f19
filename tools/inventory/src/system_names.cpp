/*
 * Turns the type codes of enclosures and on-board devices into names. Both functions drop bit 7
 * and look the rest up by position in a table that starts at code 0x01.
 */
#include "system_names.h"

#include "names.h"

namespace inventory {
namespace {

// The position is the code, so new names go at the end only; one put in between would rename all
// after it.
const char *const kChassisTypes[] = {
    "Other", "Unknown", "Desktop", "Low Profile Desktop", "Pizza Box", "Mini Tower",
    "Tower", "Portable", "Laptop", "Notebook", "Hand Held", "Docking Station",
    "All In One", "Sub Notebook", "Space-saving", "Lunch Box", "Main Server Chassis",
    "Expansion Chassis", "Sub Chassis", "Bus Expansion Chassis", "Peripheral Chassis",
    "RAID Chassis", "Rack Mount Chassis", "Sealed-case PC", "Multi-system", "CompactPCI",
    "AdvancedTCA", "Blade", "Blade Enclosing", "Tablet", "Convertible", "Detachable",
    "IoT Gateway", "Embedded PC", "Mini PC", "Stick PC"};  // 0x01-0x24

const char *const kOnboardDeviceTypes[] = {
    "Other", "Unknown", "Video", "SCSI Controller", "Ethernet", "Token Ring", "Sound",
    "PATA Controller", "SATA Controller", "SAS Controller", "Wireless LAN", "Bluetooth",
    "WWAN", "eMMC", "NVMe Controller", "UFS Controller"};  // 0x01-0x10

}  // namespace

// Bit 7 is a separate flag in both bytes. A type of 0x8A becomes 0x0A and gives "Notebook".
const char *ChassisTypeName(uint8_t type) { return FromRange(kChassisTypes, 0x01, type & 0x7Fu); }
// For example 0x85 becomes 0x05, "Ethernet".
const char *OnboardDeviceTypeName(uint8_t type) { return FromRange(kOnboardDeviceTypes, 0x01, type & 0x7Fu); }

}  // namespace inventory
