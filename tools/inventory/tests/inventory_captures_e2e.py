#!/usr/bin/env python3
"""Captures as people hand them over, replayed by the inventory tool under Wine.

Each case makes one capture at test time from the fixtures and says what
the tool must do with it: deliver every structure that dmidecode decodes
from the same table (dmidecode reads a dump file of it), with the warning
it calls for or none; or refuse it, exit 1, naming the file and the
reason (and dmidecode decodes no structure of it either).

Subcommands:
  --list-cases   the case names, one a line (used at configure time)
  case NAME      one case
"""

import argparse
import gzip
import os
import re
import shutil
import struct
import sys

import inventory_e2e as e2e   # first: it puts tests/support on the path
import driver_support as support
from driver_support import checksum, legacy_dump, structures

LINUX_TABLE_ADDRESS = 0x7AC6B000   # where a sysfs entry point of such a laptop puts its table


# ---- making captures ----------------------------------------------------------
def fixture(ctx, relative):
    with open(os.path.join(ctx.source, 'fixtures', relative), 'rb') as fh:
        return fh.read()


def image(ctx, name):
    with gzip.open(os.path.join(ctx.source, 'fixtures', 'firmware', name + '.mem.gz')) as fh:
        return fh.read()


def dump_table(dump):
    """The table of a dump fixture, where its entry point puts it."""
    if dump.startswith(b'_SM3_'):
        at, n = struct.unpack_from('<Q', dump, 0x10)[0], struct.unpack_from('<I', dump, 0x0C)[0]
    else:
        at, n = struct.unpack_from('<I', dump, 0x18)[0], struct.unpack_from('<H', dump, 0x16)[0]
    return dump[at:at + n]


def entry_point(dump, address, maximum=None):
    """A dump fixture's entry point at its own length, the table at address."""
    if dump.startswith(b'_SM3_'):
        ep = bytearray(dump[:0x18])
        struct.pack_into('<Q', ep, 0x10, address)
        if maximum is not None:
            struct.pack_into('<I', ep, 0x0C, maximum)
        ep[5] = 0
        ep[5] = checksum(ep)
    else:
        ep = bytearray(dump[:0x1F])
        struct.pack_into('<I', ep, 0x18, address)
        ep[0x15] = 0
        ep[0x15] = checksum(ep[0x10:0x1F])
        ep[4] = 0
        ep[4] = checksum(ep)
    return bytes(ep)


def dump_at(dump, offset, table=None, maximum=None):
    """A dump fixture (or table in its place) with the table at offset."""
    ep = entry_point(dump, offset, maximum)
    return ep + bytes(offset - len(ep)) + (dump_table(dump) if table is None else table)


def sm_dump(table):
    """An "_SM_" 2.8 dump of table at 0x20, structure count 0: dmidecode walks its whole length."""
    return legacy_dump(table, 0, (2, 8))


def with_version(dump, major, minor):
    """An "_SM_" dump fixture saying another SMBIOS version, its checksum made right."""
    ep = bytearray(dump)
    ep[6], ep[7], ep[4] = major, minor, 0
    ep[4] = checksum(ep[:0x1F])
    return bytes(ep)


def bumped(data, at):
    """data with the byte at `at` one more (a checksum made wrong)."""
    out = bytearray(data)
    out[at] = (out[at] + 1) & 0xFF
    return bytes(out)


def wrong_checksum(dump, at, name):
    """A dump fixture whose checksum byte at `at` is wrong, and the words that refuse it."""
    return bumped(dump, at), (f'whose entry point is not sound: its "{name}" checksum (byte 0x{at:02X}) is'
                              f' 0x{(dump[at] + 1) & 0xFF:02X}, where its bytes call for 0x{dump[at]:02X}')


def many_strings(n):
    """A type 200 structure of n strings ("S0" on), then an end-of-table structure."""
    return bytes([200, 4, 1, 0]) + b''.join(b'S%d\0' % i for i in range(n)) + b'\0' + bytes([0x7F, 4, 2, 0, 0, 0])


def uefi_bare_table(ctx):
    table = bytearray(dump_table(fixture(ctx, 'public/u-root/Asus-UX307LA.bin')))
    table[6] = table[7] = 0   # BIOS Starting Address Segment 0000h: bytes 4 to 7 read as 513
    return bytes(table)


def large_table(ctx, total):
    """The T480's table past 65,535 bytes: copies of its first type 8 under new handles."""
    t480 = dump_table(fixture(ctx, 'public/u-root/Lenovo-ThinkPad-T480.bin'))
    found = structures(t480)
    port = next(s for s in found if s[2] == 8)
    last = found[-1]
    out = bytearray(t480[:last[0]])
    handle = 0xA000
    while len(out) + last[1] - last[0] < total:
        at = len(out)
        out += t480[port[0]:port[1]]
        struct.pack_into('<H', out, at + 2, handle)
        handle += 1
    return bytes(out) + t480[last[0]:last[1]]


# ---- the cases ------------------------------------------------------------------
# Each: the file it writes (bytes, or a dict of a folder's files), and either
#   ('records', dump for dmidecode, warning or None)
#   ('refused', words of the message, dmidecode's way of reading the file)
def t480(ctx):
    return fixture(ctx, 'public/u-root/Lenovo-ThinkPad-T480.bin')


def vmware(ctx):
    return fixture(ctx, 'public/u-root/VMWare.bin')


def jeffgerlap(ctx):
    return fixture(ctx, 'public/smbios-lib/jeffgerlap_3_2_0.dat')


CASES = {
    # A bare table holds no version: read as SMBIOS 2.6 and later, and said.
    'uefi_bare_table': lambda c: (uefi_bare_table(c), ('records', sm_dump(uefi_bare_table(c)),
                                                       "the table's SMBIOS version is not known")),
    'smbios3_dump_whose_table_lies_at_0x40': lambda c: (dump_at(t480(c), 0x40), ('records', dump_at(t480(c), 0x40), None)),
    'smbios3_dump_shorter_than_its_maximum': lambda c: (
        dump_at(t480(c), 0x20, maximum=4096), ('records', dump_at(t480(c), 0x20, maximum=4096), None)),
    'sysfs_folder_shorter_than_its_maximum': lambda c: (
        {'smbios_entry_point': entry_point(t480(c), LINUX_TABLE_ADDRESS, 4096), 'DMI': dump_table(t480(c))},
        ('records', dump_at(t480(c), 0x20, maximum=4096), None)),
    'smbios3_dump_cut_inside_a_structure': lambda c: (
        dump_at(t480(c), 0x20, maximum=4096)[:3000],
        ('records', dump_at(t480(c), 0x20, maximum=4096)[:3000], 'its table ends inside a structure after 2968 bytes')),
    'service_answer_cut_short': lambda c: (
        jeffgerlap(c)[:600], ('records', sm_dump(jeffgerlap(c)[8:600]), 'it holds 592 of the 1071 table bytes')),
    'table_beyond_65535_bytes': lambda c: (
        dump_at(t480(c), 0x20, large_table(c, 90025), 90025),
        ('records', dump_at(t480(c), 0x20, large_table(c, 90025), 90025), 'beyond the')),
    'eight_zero_bytes': lambda c: (bytes(8), ('refused', 'a firmware-table service answer whose table is empty', '-d')),
    'memory_image_one_byte_short': lambda c: (
        image(c, 'seabios-pc-plain')[:0xFFFFF],
        ('refused', 'it holds an SMBIOS entry point at offset 0x000F59A0, as a part of a memory image does', '-d')),
    'f_segment_copy': lambda c: (
        image(c, 'seabios-pc-full')[0xF0000:0x100000],
        ('refused', 'it holds an SMBIOS entry point at offset 0x00005B40, as a part of a memory image does', '-d')),
    'sysfs_files_concatenated': lambda c: (
        entry_point(t480(c), LINUX_TABLE_ADDRESS) + dump_table(t480(c)),
        ('refused', 'puts the table at 0x7AC6B000, outside the file of 3085 bytes', '--from-dump')),
    'sysfs_files_concatenated_smbios2': lambda c: (
        entry_point(vmware(c), LINUX_TABLE_ADDRESS) + dump_table(vmware(c)),
        ('refused', 'puts the table at 0x7AC6B000, outside the file of 29091 bytes', '--from-dump')),
    'first_mib_of_an_image_whose_table_lies_above': lambda c: (
        image(c, 'seabios-pc-full')[:0x100000],
        ('refused', 'puts the table of 1085 bytes at 0x00FFFBC0, beyond the image\'s 1048576 bytes', '-d')),
    'memory_image_without_an_entry_point': lambda c: (
        image(c, 'ovmf-q35'), ('refused', 'a memory image without a "_DMI_" entry point in its BIOS area', '-d')),
    # The table right after the entry point's own bytes, which dmidecode reads.
    'smbios3_dump_whose_table_follows_its_entry_point': lambda c: (
        dump_at(t480(c), 0x18), ('records', dump_at(t480(c), 0x18), None)),
    'smbios2_dump_whose_table_follows_its_entry_point': lambda c: (
        dump_at(vmware(c), 0x1F), ('records', dump_at(vmware(c), 0x1F), None)),
    # Versions whose minor no BCD nibble holds: the UUID as dmidecode shows it.
    'smbios_2_31_dump': lambda c: (with_version(vmware(c), 2, 31), ('records', with_version(vmware(c), 2, 31), None,
                                                                     'uuid')),
    'smbios_2_33_dump': lambda c: (with_version(vmware(c), 2, 33), ('records', with_version(vmware(c), 2, 33), None,
                                                                     'uuid')),
    'smbios_2_51_dump': lambda c: (with_version(vmware(c), 2, 51), ('records', with_version(vmware(c), 2, 51), None,
                                                                     'uuid')),
    'string_set_opening_with_a_nul': lambda c: (
        sm_dump(bytes.fromhex('c8040100004100007f0402000000')),
        ('records', sm_dump(bytes.fromhex('c8040100004100007f0402000000')), None)),
    # dmidecode gives no answer here (it spins): the records are the first
    # 255 strings' structure and the end of the table.
    'structure_with_300_strings': lambda c: (
        sm_dump(many_strings(300)),
        ('records', sm_dump(many_strings(300)), None,
         sorted([(200, 1, bytes([200, 4, 1, 0]), [b'S%d' % i for i in range(255)]),
                 (127, 2, bytes([127, 4, 2, 0]), [])]))),
    'smbios3_dump_with_a_wrong_checksum': lambda c: (
        wrong_checksum(t480(c), 5, '_SM3_')[0], ('refused', wrong_checksum(t480(c), 5, '_SM3_')[1], '--from-dump')),
    'smbios2_dump_with_a_wrong_checksum': lambda c: (
        wrong_checksum(vmware(c), 4, '_SM_')[0], ('refused', wrong_checksum(vmware(c), 4, '_SM_')[1], '--from-dump')),
    'smbios2_dump_with_a_wrong_dmi_checksum': lambda c: (
        wrong_checksum(vmware(c), 0x15, '_DMI_')[0],
        ('refused', wrong_checksum(vmware(c), 0x15, '_DMI_')[1], '--from-dump')),
    'dump_holding_only_its_entry_point': lambda c: (
        vmware(c)[:0x20], ('refused', 'a dmidecode --dump-bin file that holds its entry point and no table',
                           '--from-dump')),
}


# ---- running one case -------------------------------------------------------------
def write_capture(work, name, made):
    path = os.path.join(work, name + ('' if isinstance(made, dict) else '.bin'))
    if isinstance(made, dict):
        os.makedirs(path)
        for f, data in made.items():
            with open(os.path.join(path, f), 'wb') as fh:
                fh.write(data)
    else:
        with open(path, 'wb') as fh:
            fh.write(made)
    return path


def tool(ctx, label, path, flags):
    folder = ctx.folder(label, ctx.replay_companion())
    done = e2e.subprocess.run([ctx.runner, ctx.prefix, os.path.join(folder, 'quorvix-inventory.exe'),
                               '--image', support.wine_path(path)] + flags, env=support.host_env(),
                              capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr.decode('latin-1')


def delivered(doc):
    """(type, handle, formatted bytes, strings) of every StructureRecord."""
    out = []
    for entry in doc['structures']:
        for r in entry['records']:
            strings = [bytes.fromhex(s['hex']) for s in (r['strings']['strings'] or [])]
            out.append((r['type'], r['handle'], bytes.fromhex(r['formatted']['hex']), strings))
    return sorted(out)


def decoded(dump_path):
    """The same of dmidecode -u --from-dump: every structure it decodes whole."""
    found = e2e.parse_dmidecode_u(e2e.run_dmidecode(dump_path, '--from-dump', raw=True))
    return sorted((s['type'], s['handle'], s['data'], s['strings']) for s in found if s['data'])


def uuid_problems(doc, dump_path):
    """The tool's system UUID against dmidecode's for the same dump."""
    text = e2e.run_dmidecode(dump_path, '--from-dump', raw=False)
    block = text.split('\nSystem Information\n', 1)
    found = re.search(r'^\tUUID: (.*)$', block[1], re.M) if len(block) == 2 else None
    if not found:
        return ['dmidecode shows no system UUID']
    system = (doc.get('summary') or {}).get('system') or {}
    if system.get('uuid') != found.group(1):
        return [f'UUID: tool {system.get("uuid")!r}, dmidecode {found.group(1)!r}']
    return []


def run_case(ctx, name):
    work = os.path.join(ctx.work, 'captures', name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    made, expected = CASES[name](ctx)
    path = write_capture(work, name, made)
    problems = []
    status, out, err = tool(ctx, 'captures-' + name, path, ['--json'])
    if expected[0] == 'refused':
        words, how = expected[1], expected[2]
        said = f'quorvix-inventory: --image Z:{os.path.abspath(path)}: '
        if status != 1 or out or said not in err or words not in err:
            problems.append(f'expected exit 1 and "{said}...{words}", got exit {status}: {err.strip()!r}')
        theirs = e2e.parse_dmidecode_u(e2e.run_dmidecode(path, how, raw=True))
        if theirs:
            problems.append(f'dmidecode {how} decodes {len(theirs)} structures of it')
        return e2e.report(problems, f'{name}: refused, "{words}"; dmidecode decodes nothing either')
    dump, warning = expected[1], expected[2]
    extra = expected[3] if len(expected) > 3 else None
    dump_path = os.path.join(work, 'for-dmidecode.bin')
    with open(dump_path, 'wb') as fh:
        fh.write(dump)
    doc = e2e.load_json(out, problems)
    if doc is None:
        return e2e.report(problems + [f'exit {status}: {err.strip()!r}'])
    warnings = [w for w in doc['warnings'] if not w.startswith('Code 6')]
    if status != 0:
        problems.append(f'exit {status}: {err.strip()!r}')
    if warning is None and warnings:
        problems.append(f'warnings {warnings}')
    if warning is not None and not any(warning in w for w in warnings):
        problems.append(f'no warning saying "{warning}": {warnings}')
    mine, theirs = delivered(doc), decoded(dump_path)
    if isinstance(extra, list):
        # dmidecode gives no answer: the structures the case states stand in.
        if theirs:
            problems.append(f'dmidecode answered ({len(theirs)} structures): compare with it')
        theirs = extra
    if not theirs:
        problems.append('dmidecode decodes no structure of the same table')
    if extra == 'uuid':
        problems += uuid_problems(doc, dump_path)
    if name == 'table_beyond_65535_bytes':
        # What the library is served ends before 65,536 bytes; the warning
        # counts the rest, which dmidecode decodes.
        served = [s for s in theirs if s in mine]
        beyond = len(theirs) - len(served)
        if len(served) != len(mine) or not beyond or f'({beyond} whole structures)' not in ' '.join(warnings):
            problems.append(f'{len(mine)} delivered, {len(served)} of them dmidecode\'s, {beyond} beyond:'
                            f' {warnings}')
    elif mine != theirs:
        only_mine = [s[:2] for s in mine if s not in theirs][:5]
        only_theirs = [s[:2] for s in theirs if s not in mine][:5]
        problems.append(f'{len(mine)} structures, dmidecode {len(theirs)}; only the tool\'s {only_mine},'
                        f' only dmidecode\'s {only_theirs}')
    return e2e.report(problems, f'{name}: {len(mine)} structures as dmidecode decodes them'
                                f'{", warned: " + warning if warning else ", no warning"}')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for flag in ('--source', '--shipped', '--work', '--fixtures'):
        parser.add_argument(flag, required=True)
    parser.add_argument('--list-cases', action='store_true')
    parser.add_argument('command', nargs='?')
    parser.add_argument('name', nargs='?')
    args = parser.parse_args()
    if args.list_cases:
        print('\n'.join(CASES))
        return 0
    ctx = e2e.Context(args)
    os.makedirs(ctx.work, exist_ok=True)
    if args.command != 'case' or args.name not in CASES:
        parser.error('case NAME, one of: ' + ', '.join(CASES))
    return run_case(ctx, args.name)


if __name__ == '__main__':
    sys.exit(main())
