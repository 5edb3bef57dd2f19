// The first screen: what the machine is, its firmware, its processors and
// its memory, built from the records (the text report opens with it, and
// --json holds it as "summary").  Values read as dmidecode prints them.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "inventory.h"

namespace inventory {

struct Summary {
    struct System {
        std::string manufacturer, product, serial_number;
        std::optional<std::string> uuid;   // nullopt: the structure holds none
    };
    struct Firmware {
        std::string vendor, version, date;
    };
    struct Processor {
        std::string socket, version;
        std::optional<unsigned> cores, threads;   // nullopt: not given
        bool enabled = true;   // Status: populated (bit 6) and CPU Enabled (bits 0-2 = 1)
    };
    struct Device {
        std::string locator, bank_locator, size, type, speed;
        std::optional<uint64_t> kilobytes;        // 0: no module; nullopt: a module of unknown size
        std::optional<std::string> use;           // its array's Use; nullopt: no type 16 record of its handle
        bool system_memory = true;                // not in an array of another Use than System Memory
        bool repeated_locator = false;            // another device has the same Locator

        bool Installed() const { return !kilobytes || *kilobytes != 0; }
        std::string Shown() const;                // "DIMM0", or "DIMM0 (BANK 0)" where Locators repeat
    };
    std::optional<System> system;                 // nullopt: no type 1 record
    std::optional<Firmware> firmware;             // nullopt: no type 0 record
    std::vector<Processor> processors;            // every type 4 structure (socket)
    std::vector<Device> devices;                  // every type 17 structure (slot)
    // Of the devices of system memory (the slots):
    uint64_t total_kilobytes = 0;                 // the modules of known size
    size_t populated = 0;                         // holding a module
    size_t unknown_size = 0;                      // holding a module of unknown size

    size_t Slots() const;
    std::string TotalText() const;                // "24 GB"
};

Summary MakeSummary(const Inventory &inv);

void WriteSummary(const Summary &summary, std::ostream &out);

}  // namespace inventory
