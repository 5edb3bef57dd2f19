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
        uint64_t megabytes = 0;                   // 0: no module
    };
    std::optional<System> system;                 // nullopt: no type 1 record
    std::optional<Firmware> firmware;             // nullopt: no type 0 record
    std::vector<Processor> processors;            // every type 4 structure (socket)
    std::vector<Device> devices;                  // every type 17 structure (slot)
    uint64_t total_megabytes = 0;
    size_t populated = 0;                         // devices holding a module

    std::string TotalText() const;                // "24 GB"
};

Summary MakeSummary(const Inventory &inv);

void WriteSummary(const Summary &summary, std::ostream &out);

}  // namespace inventory
