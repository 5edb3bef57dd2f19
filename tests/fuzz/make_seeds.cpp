// Builds the seed corpus of the fuzz targets from the fixtures:
//
//   quorvix_fuzz_seeds FIXTURES_DIR UNPACKED_FIRMWARE_DIR OUT_DIR
//
// writes OUT_DIR/decode (bare structure tables), OUT_DIR/firmware (fake
// service control bytes + RawSMBIOSData), OUT_DIR/bios_area (control
// bytes + the 64 KiB BIOS area + the table region) and OUT_DIR/flat_image
// (the image's size byte + the BIOS area + the table region).  Every real
// table goes to all four.  The formats are those of fuzz_decode.cpp,
// fuzz_firmware.cpp, fuzz_bios_area.cpp and companion/fuzz/fuzz_flat_image.cpp.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void Write(const fs::path &p, const Bytes &b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
    }
}

uint32_t Le(const Bytes &b, size_t at, size_t width) {
    uint32_t v = 0;
    for (size_t i = 0; i < width && at + i < b.size(); ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

void PutLe(Bytes &b, size_t at, uint32_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void Append(Bytes &b, uint32_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Slice(const Bytes &b, size_t at, size_t n) {
    if (at >= b.size()) return {};
    if (n > b.size() - at) n = b.size() - at;
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

bool Starts(const Bytes &b, size_t at, const char *s) {
    const size_t n = std::strlen(s);
    return b.size() >= at + n && std::memcmp(b.data() + at, s, n) == 0;
}

// The structure table of a file in dmidecode's dump format, of a raw
// GetSystemFirmwareTable answer, or of a bare table.
Bytes TableOf(const fs::path &p, const Bytes &b) {
    if (p.extension() == ".dat") return Slice(b, 8, Le(b, 4, 4));
    if (Starts(b, 0, "_SM3_")) return Slice(b, Le(b, 0x10, 4), Le(b, 0x0C, 4));
    if (Starts(b, 0, "_SM_") && Starts(b, 0x10, "_DMI_")) return Slice(b, Le(b, 0x18, 4), Le(b, 0x16, 2));
    if (Starts(b, 0, "_DMI_")) return Slice(b, Le(b, 8, 4), Le(b, 6, 2));
    return b;
}

Bytes FirmwareSeed(const Bytes &answer) {
    Bytes s;
    Append(s, static_cast<uint32_t>(answer.size()), 4);   // first call: what it needs (or wrote)
    Append(s, static_cast<uint32_t>(answer.size()), 4);   // second call: what it wrote
    s.push_back(0);
    s.push_back(0);
    s.insert(s.end(), answer.begin(), answer.end());
    return s;
}

Bytes RawAnswer(const Bytes &table) {
    Bytes a = {0x00, 0x02, 0x07, 0x00};
    Append(a, static_cast<uint32_t>(table.size()), 4);
    a.insert(a.end(), table.begin(), table.end());
    return a;
}

Bytes BiosSeed(uint8_t flags, const Bytes &area, const Bytes &region) {
    Bytes s = {flags, 0};
    s.insert(s.end(), area.begin(), area.end());
    s.resize(2 + 0x10000, 0);
    s.insert(s.end(), region.begin(), region.end());
    return s;
}

// A flat-image seed: the size byte of the smallest image that holds the
// table region at address (0x100000 and n - 1 steps of 4 KiB), the area,
// the region.
constexpr uint32_t kFlatMinimum = 0x100000, kFlatStep = 0x1000;
Bytes FlatSeed(const Bytes &area, uint32_t address, const Bytes &region) {
    const uint64_t end = static_cast<uint64_t>(address) + region.size();
    const uint64_t steps = end <= kFlatMinimum ? 0 : (end - kFlatMinimum + kFlatStep - 1) / kFlatStep;
    Bytes s = {static_cast<uint8_t>(steps < 254 ? steps + 1 : 255)};
    s.insert(s.end(), area.begin(), area.end());
    s.resize(1 + 0x10000, 0);
    s.insert(s.end(), region.begin(), region.end());
    return s;
}

// A BIOS area holding one "_DMI_" entry point at offset at for a table of
// length bytes at physical address address.
Bytes AreaWithEntryPoint(uint32_t at, uint32_t address, size_t length) {
    Bytes area(0x10000, 0);
    std::memcpy(area.data() + at, "_DMI_", 5);
    PutLe(area, at + 6, static_cast<uint32_t>(length), 2);
    PutLe(area, at + 8, address, 4);
    PutLe(area, at + 12, 0, 2);
    area[at + 14] = 0x27;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < 15; ++i) sum = static_cast<uint8_t>(sum + area[at + i]);
    area[at + 5] = static_cast<uint8_t>(-sum);
    return area;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FIXTURES_DIR UNPACKED_FIRMWARE_DIR OUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path fixtures = argv[1], unpacked = argv[2], out = argv[3];
    for (const char *d : {"decode", "firmware", "bios_area", "flat_image"}) {
        fs::remove_all(out / d);
        fs::create_directories(out / d);
    }

    unsigned n = 0;
    // Tables captured from real machines.
    for (const auto &e : fs::recursive_directory_iterator(fixtures / "public")) {
        const fs::path &p = e.path();
        if (!e.is_regular_file() || (p.extension() != ".bin" && p.extension() != ".dat")) continue;
        const Bytes file = Read(p);
        const Bytes table = TableOf(p, file);
        const std::string name = p.parent_path().filename().string() + "-" + p.stem().string();
        Write(out / "decode" / name, table);
        Write(out / "firmware" / name, FirmwareSeed(p.extension() == ".dat" ? file : RawAnswer(table)));
        // Alternate between NT, with a table address off a 64 KiB boundary,
        // and Windows 9x, with one at a boundary.
        const bool nt = n % 2 == 0;
        const uint32_t address = nt ? 0x7FFE1230u : 0x00E00000u;
        const uint32_t at = 0x100u * (n % 200u) + 0x10u;
        Write(out / "bios_area" / name, BiosSeed(nt ? 1 : 0, AreaWithEntryPoint(at, address, table.size()), table));
        // In an image: above its first MiB, or below the BIOS area.
        const uint32_t flat_address = nt ? 0x00100000u : 0x0009A000u;
        Write(out / "flat_image" / name, FlatSeed(AreaWithEntryPoint(at, flat_address, table.size()), flat_address, table));
        // Once, a table that ends at the image's last byte.
        const uint32_t last = kFlatMinimum + kFlatStep - static_cast<uint32_t>(table.size());
        if (n == 0) {
            Bytes seed = FlatSeed(AreaWithEntryPoint(at, last, table.size()), last, table);
            Write(out / "flat_image" / (name + "-at-the-end"), seed);
            seed[0] = 0;   // and an image one byte short, whose area is cut
            Write(out / "flat_image" / (name + "-one-byte-short"), seed);
        }
        ++n;
    }
    // Memory images of real firmware: the BIOS area is byte 0xF0000 on.
    for (const auto &e : fs::directory_iterator(unpacked)) {
        const fs::path &p = e.path();
        if (p.extension() != ".mem") continue;
        const Bytes image = Read(p);
        const Bytes area = Slice(image, 0xF0000, 0x10000);
        const std::string name = "firmware-" + p.stem().string();
        Bytes table;
        uint32_t table_address = 0;
        for (uint32_t off = 0; off + 16 <= area.size(); off += 16) {
            if (Starts(area, off, "_DMI_")) {
                table_address = Le(area, off + 8, 4);
                table = Slice(image, table_address, Le(area, off + 6, 2));
                break;
            }
        }
        if (!table.empty()) {
            Write(out / "decode" / name, table);
            Write(out / "firmware" / name, FirmwareSeed(RawAnswer(table)));
        }
        Write(out / "flat_image" / name, FlatSeed(area, table_address, table));
        Write(out / "bios_area" / (name + "-nt"), BiosSeed(1, area, table));
        Write(out / "bios_area" / (name + "-9x"), BiosSeed(0, area, table));
        ++n;
    }
    std::printf("%u fixtures seeded into %s\n", n, out.c_str());
    return n ? 0 : 1;
}
