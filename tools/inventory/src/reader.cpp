/*
 * Builds an Inventory from a library reached only through two callbacks, query and read.
 * ReadInventory first settles where the table lies, because StringLimit cuts strings at its end,
 * and then fetches the lists: QueryRecord delivers a first record, FollowLinks appends the others
 * through ReadLinked, and MakeRecord copies what the fields point to. Code 6 takes its own path
 * through ReadProcessors. A failure does not end the reading; it shortens a list, leaves a
 * referent empty or adds a warning.
 */
#include "reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "format.h"

namespace inventory {

// Goes from the highest byte down, and bytes past the end of raw count as 0, so a short record is
// read without a bounds error. Bytes 34 12 read with size 4 give 0x1234.
uint32_t ReadLE(const std::vector<uint8_t> &raw, size_t offset, size_t size) {
    uint32_t value = 0;
    for (size_t i = size; i-- > 0;) {
        const size_t at = offset + i;
        value = value << 8 | (at < raw.size() ? raw[at] : 0u);
    }
    return value;
}

uint32_t Record::Integer(const FieldSpec &field) const { return ReadLE(raw, field.record_offset, field.width); }

// A negative link_offset marks a layout without a link. It gives 0, the same value that ends a
// list, so FollowLinks needs no special case.
uint32_t Record::Link() const {
    return layout->link_offset < 0 ? 0 : ReadLE(raw, static_cast<size_t>(layout->link_offset), 4);
}

// Offsets below 4 lie in the structure's header and are never matched. When several fields share
// an offset the first wins, and index is written only on success.
const FieldSpec *FieldFrom(const RecordSpec &record, int structure_offset, size_t *index) {
    if (structure_offset < 4) return nullptr;
    for (size_t i = 0; i < record.field_count; ++i)
        if (record.fields[i].structure_offset == structure_offset) {
            *index = i;
            return &record.fields[i];
        }
    return nullptr;
}

size_t Inventory::RecordCount() const {
    size_t n = 0;
    for (const auto &list : by_type) n += list.size();
    return n;
}

// Lists are emptied, not removed: by_type and structures stay indexable by type, and details keeps
// its keys. A code found in details may therefore have an empty list afterwards.
void SelectTypes(Inventory &inv, const std::bitset<256> &types) {
    for (size_t t = 0; t < inv.by_type.size(); ++t)
        if (!types.test(t)) inv.by_type[t].clear();
    for (auto &[code, list] : inv.details)
        if (!types.test(static_cast<size_t>(quorvix::RecordForCode(code)->type))) list.clear();
    for (size_t t = 0; t < inv.structures.size(); ++t)
        if (!types.test(t)) inv.structures[t].clear();
    // The entry point has no structure type to select by, so it goes whatever types holds.
    inv.entry_point.reset();
    inv.shown = types;
    inv.selected = true;
}

namespace {

constexpr uint32_t kProcessorCode = 6;
constexpr uint32_t kProcessorSize = sizeof(ProcessorRecord);
constexpr size_t kProcessorLink = offsetof(ProcessorRecord, Link);
constexpr uint8_t kFill = 0xA5;  // second-buffer filler: no record starts with type 0xA5

// Adds exactly one Referent per field, in field order and even when it stays empty, because
// callers use a field's index to find its referent. A branch that skipped the push would shift all
// later ones.
void ResolveReferents(const LibraryAccess &library, Record &record) {
    for (const FieldSpec &field : FieldsOf(*record.layout)) {
        Referent ref;
        const uint32_t address = record.Integer(field);
        switch (field.kind) {
        case FieldKind::kString:
            if (address != 0) ref.string = ReadString(library, address);
            break;
        case FieldKind::kBiosExtension:
            // The record holds no size for this area, so it is worked out from the structure's
            // Length and the field's offset.
            if (address != 0)
                ref.readable = ReadBytes(library, address, quorvix::BytesToEnd(record.Length(), field.structure_offset),
                                         ref.extension);
            break;
        case FieldKind::kHandleArray: {
            std::vector<uint8_t> bytes;
            // Whole handles only: 7 bytes up to the structure's end give 3 handles, and 6 bytes
            // are read.
            const uint32_t handles = quorvix::BytesToEnd(record.Length(), field.structure_offset) / 2u;
            ref.readable = address != 0 && ReadBytes(library, address, 2 * handles, bytes);
            // ReadBytes sizes its output even when the read fails, so without the test of readable
            // the zero bytes would turn into handles of 0.
            for (size_t i = 0; ref.readable && i + 1 < bytes.size(); i += 2)
                ref.handles.push_back(static_cast<uint16_t>(ReadLE(bytes, i, 2)));
            break;
        }
        case FieldKind::kStringArray: {
            // The count is the record byte before the array.
            const size_t count_at = field.record_offset - 1u;
            // A record too short to hold the count byte counts as 0 strings. With an address other
            // than 0 that is still readable, just empty.
            ref.readable = ReadStringArray(library, address, record.raw.size() > count_at ? record.raw[count_at] : 0u,
                                           ref.strings);
            break;
        }
        default:
            break;
        }
        record.referents.push_back(std::move(ref));
    }
}

}  // namespace

Record MakeRecord(const LibraryAccess &library, const RecordSpec &layout, Source source, uint32_t address,
                  std::vector<uint8_t> raw) {
    Record record;
    // The record keeps a pointer to the layout, so the layout must outlive it.
    record.layout = &layout;
    record.source = source;
    record.address = address;
    record.raw = std::move(raw);
    // Comes last because resolving reads the layout and the raw bytes through Integer and Length.
    ResolveReferents(library, record);
    return record;
}

namespace {

// Follows the links from the last record of list, appending every record
// they lead to.
void FollowLinks(const LibraryAccess &library, const RecordSpec &layout, std::vector<Record> &list, Inventory &inv) {
    // The list must not be empty, as the walk starts from its last record. seen is new for each
    // list, so an address met in one list does not stop another.
    std::set<uint32_t> seen;
    std::vector<uint8_t> raw;
    for (uint32_t next = list.back().Link(); next != 0; next = list.back().Link()) {
        if (!ReadLinked(library, layout.record_name, next, list.size(), layout.size, seen, raw, inv)) return;
        // raw is given away here; the next ReadLinked sizes and fills it anew through ReadBytes.
        list.push_back(MakeRecord(library, layout, Source::kLink, next, std::move(raw)));
    }
}

// Writes the value lowest byte first, as ReadLE reads it back: 0x12345678 is stored as 78 56 34
// 12.
void StoreLink(std::vector<uint8_t> &buffer, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) buffer[kProcessorLink + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Code 6 twice: with 0 in the link position (the first record alone), then
// with the address of a second buffer (the first and the second record).
void ReadProcessors(const LibraryAccess &library, Inventory &inv) {
    const RecordSpec &layout = *quorvix::RecordForCode(kProcessorCode);
    std::vector<uint8_t> alone(kProcessorSize, 0);
    // Returning here leaves check.performed unset, which tells a check that was not made from one
    // that found no problems.
    if (!QueryRecord(library, kProcessorCode, alone, inv)) return;

    ProcessorCheck &check = inv.processor_check;
    check.performed = true;
    std::vector<uint8_t> first(kProcessorSize, 0);
    // The library gets the address of this vector's bytes, so it must not be resized or moved from
    // before the query below is done.
    std::vector<uint8_t> second(kProcessorSize, kFill);
    const auto second_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(second.data()));
    StoreLink(first, second_address);
    if (!QueryRecord(library, kProcessorCode, first, inv))
        check.problems.push_back("code 6 with a second buffer delivered nothing");
    else if (!std::equal(alone.begin(), alone.begin() + kProcessorLink, first.begin()))
        check.problems.push_back("code 6 gave a different first record with a second buffer");
    if (ReadLE(alone, kProcessorLink, 4) != 0)
        check.problems.push_back("code 6 did not keep the 0 in the link position");
    if (ReadLE(first, kProcessorLink, 4) != second_address)
        check.problems.push_back("code 6 did not keep the second buffer's address in the link position");

    std::vector<Record> &list = inv.by_type[4];
    list.push_back(MakeRecord(library, layout, Source::kQuery, 0, alone));
    // A single byte other than the filler counts as a delivery. An untouched buffer means there is
    // no second processor record, and the list ends with the first.
    check.second_buffer_filled =
        std::any_of(second.begin(), second.end(), [](uint8_t b) { return b != kFill; });
    if (!check.second_buffer_filled) return;
    // A wrong type is only reported; the record is added all the same, so its bytes can be seen in
    // the raw report.
    if (second[0] != 4)
        check.problems.push_back("the second buffer does not hold a processor record");
    list.push_back(MakeRecord(library, layout, Source::kSecondBuffer, 0, second));
    // The second record is now the last one of the list, so the walk goes on from its link and not
    // from the 0 in the first.
    FollowLinks(library, layout, list, inv);
}

}  // namespace

// Only a return value of 1 is success. A differing count gives a warning but the buffer keeps its
// size, so a short delivery leaves the caller's initial bytes at the end.
bool QueryRecord(const LibraryAccess &library, uint32_t code, std::vector<uint8_t> &buffer, Inventory &inv) {
    uint32_t count = 0;
    const auto size = static_cast<uint32_t>(buffer.size());
    if (library.query(code, buffer.data(), size, &count) != 1) return false;
    if (count != size)
        inv.warnings.push_back("code " + CodeText(code) + " delivered " + std::to_string(count) + " bytes, expected " +
                               std::to_string(size));
    return true;
}

bool ReadLinked(const LibraryAccess &library, const std::string &name, uint32_t next, size_t count, uint32_t size,
                std::set<uint32_t> &seen, std::vector<uint8_t> &raw, Inventory &inv) {
    // The insert both tests and records the address. The limit on count also ends a chain whose
    // addresses never repeat, and both cases share one warning.
    if (!seen.insert(next).second || count >= kMaxRecordsPerType) {
        inv.warnings.push_back(name + ": the links loop at " + HexNumber(next, 4) + "; stopped following them");
        return false;
    }
    if (!ReadBytes(library, next, size, raw)) {
        inv.warnings.push_back(name + ": the link " + HexNumber(next, 4) + " leads to memory that cannot be read");
        return false;
    }
    return true;
}

bool ReadBytes(const LibraryAccess &library, uint32_t address, uint32_t size, std::vector<uint8_t> &out) {
    // The output gets its full size before the read, so callers must go by the result and not by
    // out being empty. Size 0 succeeds at any address without calling read.
    out.assign(size, 0);
    return size == 0 || library.read(address, out.data(), size);
}

bool ReadStringArray(const LibraryAccess &library, uint32_t address, uint32_t count,
                     std::vector<std::optional<StringValue>> &strings) {
    std::vector<uint8_t> bytes;
    if (address == 0 || !ReadBytes(library, address, 4 * count, bytes)) return false;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const uint32_t entry = ReadLE(bytes, i, 4);
        if (entry == 0)
            strings.emplace_back();
        else
            strings.emplace_back(ReadString(library, entry));
    }
    return true;
}

namespace {

// The most bytes a string at address can hold before its NUL: what is left
// of the table from there (all of it for an address outside it).
uint64_t StringLimit(const LibraryAccess &library, uint32_t address) {
    if (library.table_length == 0) return UINT64_MAX;
    // The sum is taken in 64 bits so that a table near the top of the address space does not wrap.
    // For a table at 0x1000 of length 0x200, a string at 0x11F0 may hold 0x10 bytes.
    const uint64_t end = uint64_t{library.table_address} + library.table_length;
    return address >= library.table_address && address < end ? end - address : library.table_length;
}

}  // namespace

// Gathers chunks until a NUL turns up. Reaching the limit or unreadable memory first clears
// complete, and the bytes copied so far are kept.
StringValue ReadString(const LibraryAccess &library, uint32_t address) {
    StringValue value;
    value.address = address;
    char chunk[64];
    uint32_t at = address;
    const uint64_t limit = StringLimit(library, address);
    while (value.bytes.size() < limit) {
        // Whole chunks while they are readable, single bytes near the end of
        // readable memory.
        uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, limit - value.bytes.size()));
        // A chunk can fail because only its tail is unreadable, so one byte is tried before giving
        // up. With 10 readable bytes left and no NUL among them, ten rounds copy one byte each and
        // the eleventh ends the string as incomplete.
        if (!library.read(at, chunk, got)) {
            got = 1;
            if (!library.read(at, chunk, 1)) {
                value.complete = false;
                return value;
            }
        }
        const void *nul = std::memchr(chunk, 0, got);
        if (nul) {
            value.bytes.append(chunk, static_cast<size_t>(static_cast<const char *>(nul) - chunk));
            return value;
        }
        value.bytes.append(chunk, got);
        at += got;
    }
    value.complete = false;
    return value;
}

Inventory ReadInventory(const LibraryAccess &given) {
    Inventory inv;
    // A copy, so that the table's place can be filled in for the calls below without changing the
    // caller's access.
    LibraryAccess library = given;
    const RecordSpec &entry = quorvix::kEntryPointRecord;
    std::vector<uint8_t> head(entry.size, 0);
    if (QueryRecord(library, entry.code, head, inv)) {
        // Code 1 gives the first idea of the table's place. It is set before MakeRecord so that
        // the entry point's own strings are already limited by it.
        library.table_address = ReadLE(head, offsetof(EntryPointRecord, StructureTableAddress), 4);
        library.table_length = library.table_address ? ReadLE(head, offsetof(EntryPointRecord, StructureTableLength), 2) : 0;
        inv.entry_point = MakeRecord(library, entry, Source::kQuery, 0, head);
    }
    // First code 0x100, which tells the table's place and length.
    ReadLibraryInfo(library, inv);
    // Code 0x100 takes precedence, but only when it reports a table read and gives an address;
    // otherwise the values from code 1 stay.
    if (inv.library && inv.library->status == VEXO_STATUS_TABLE_READ && inv.library->table_address) {
        library.table_address = inv.library->table_address;
        library.table_length = inv.library->table_length;
    }

    // Codes 2 to 17 by type, then the typed records beyond them by code.
    const auto read_list = [&](const RecordSpec &layout, std::vector<Record> &list) {
        // head is shared by all calls and sized afresh for each layout, since QueryRecord passes
        // the buffer's size to the library.
        head.assign(layout.size, 0);
        if (!QueryRecord(library, layout.code, head, inv)) return;
        list.push_back(MakeRecord(library, layout, Source::kQuery, 0, head));
        FollowLinks(library, layout, list, inv);
    };
    for (const RecordSpec &layout : quorvix::kTypeRecords) {
        if (layout.code == kProcessorCode)
            ReadProcessors(library, inv);
        else
            read_list(layout, inv.by_type[static_cast<size_t>(layout.type)]);
    }
    for (const RecordSpec &layout : quorvix::kDetailRecords) {
        std::vector<Record> list;
        read_list(layout, list);
        // Codes that delivered nothing get no key in details, so a find there can miss and has to
        // be checked.
        if (!list.empty()) inv.details[layout.code] = std::move(list);
    }
    ReadStructures(library, inv);
    return inv;
}

}  // namespace inventory
