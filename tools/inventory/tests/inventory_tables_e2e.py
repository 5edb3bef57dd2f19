#!/usr/bin/env python3
"""Made tables that are not whole, through the inventory tool under Wine,
against dmidecode on the same files.

Subcommands (one ctest test each):
  broken_tables  a structure of Length 0 mid-way and one whose strings run past
                 the table's end: where and why, on standard error (lines ending
                 in LF) and in --json; the structures dmidecode decodes
  counts         an "_SM_" count below the table's structures: -s stops where
                 dmidecode -s stops, with a warning
  no_version     a bare table: the UUID as dmidecode prints it for SMBIOS 2.6
                 and later, with a warning
"""

import argparse
import os
import re
import sys

import inventory_e2e as e2e
from driver_support import dmidecode, legacy_dump, structure, wine_path
from inventory_options_e2e import run

DMIDECODE_TIMEOUT = 20   # dmidecode 3.4 spins on some crafted tables: no answer then
UUID = bytes(range(0x10, 0x20))


def dmidecode_answer(args):
    """dmidecode's (stdout, stderr) as text, or None when it does not end in time."""
    done = dmidecode(args, timeout=DMIDECODE_TIMEOUT)
    if done.returncode is None:
        return None
    return done.stdout.decode('latin-1'), done.stderr.decode('latin-1')


def good_structures():
    """BIOS, system (with a UUID) and baseboard: (bytes, count)."""
    bios = structure(0, 0x12, {4: 1, 5: 2, 8: 3}, [b'Vendor', b'1.0', b'01/02/2023'])
    system = bytearray(structure(1, 0x1B, {4: 1, 5: 2}, [b'Maker', b'Model']))
    system[8:0x18] = UUID
    board = structure(2, 0x08, {4: 1}, [b'Board Maker'])
    return bios + bytes(system) + board, 3


def write(ctx, name, data):
    path = os.path.join(ctx.work, name)
    with open(path, 'wb') as fh:
        fh.write(data)
    return path


def check_stderr(label, err, wanted, problems):
    if '\r' in err:
        problems.append(f'{label}: standard error holds CR: {err!r}')
    for part in wanted:
        if part not in err:
            problems.append(f'{label}: no {part!r} on standard error: {err!r}')


def cmd_broken_tables(ctx):
    problems = []
    good, count = good_structures()
    cases = [
        # name, table, count announced, the stop's reason, its warning, dmidecode's word
        ('length-0', good + bytes([5, 0, 3, 0]) + bytes(40), 77, 'length below 4',
         [f'the table is broken: structure 4 at offset 0x{len(good):04X} (type 5, handle 0x0003, Length 0)',
          'the entry point announces 77 structures, the table holds only 3 whole ones'],
         'Invalid entry length (0). DMI table is broken! Stop.'),
        ('unclosed', good + structure(9, 5, {}, [])[:-2] + b'x\0y', 0, 'past the end',
         [f'the table ends inside structure 4 at offset 0x{len(good):04X} (type 9, handle 0x0000, Length 5)'],
         None),
    ]
    for name, table, announced, reason, warnings, theirs in cases:
        path = write(ctx, f'{name}.bin', legacy_dump(table, announced))
        status, out, err = run(ctx, f'broken-{name}', ['--image', wine_path(path)])
        if status != 0:
            problems.append(f'{name}: exit {status}, {err.strip()}')
        check_stderr(name, err, warnings, problems)
        text = out.decode('latin-1')
        for w in warnings:
            if f'Warning: {w}' not in text:
                problems.append(f'{name}: no warning {w!r} in the text report')
        status, out, err = run(ctx, f'broken-{name}-json', ['--image', wine_path(path), '--json'])
        check_stderr(f'{name} --json', err, warnings, problems)
        doc = e2e.load_json(out, problems)
        if doc is None:
            continue
        stop = (doc['table'] or {}).get('stop') or {}
        if (stop.get('offset'), stop.get('reason'), doc['table']['structures']) != (len(good), reason, count):
            problems.append(f'{name}: table {doc["table"]}')
        if not all(any(w in got for got in doc['warnings']) for w in warnings):
            problems.append(f'{name}: warnings {doc["warnings"]}')
        answer = dmidecode_answer(['--from-dump', path])
        if answer is None:
            continue
        # dmidecode names a structure that runs past the end, then says <TRUNCATED>.
        decoded = len(re.findall(r'^Handle 0x[0-9A-F]{4}, DMI type', answer[0], re.M)) - answer[0].count('<TRUNCATED>')
        if decoded != count or (theirs and theirs not in answer[1]):
            problems.append(f'{name}: dmidecode decodes {decoded} structures and says {answer[1]!r}')
    return e2e.report(problems, f'{len(cases)} broken tables: where and why on standard error and in --json,'
                                ' the structures dmidecode decodes')


def cmd_counts(ctx):
    problems = []
    good, count = good_structures()
    table = good + structure(2, 0x08, {4: 1}, [b'Second Board']) + structure(127, 4, {}, [])
    path = write(ctx, 'count-2.bin', legacy_dump(table, 2))
    for keyword in ('baseboard-manufacturer', 'system-uuid', 'bios-vendor'):
        status, out, err = run(ctx, f'count-{keyword}', ['--image', wine_path(path), '-s', keyword])
        answer = dmidecode_answer(['--from-dump', path, '-s', keyword])
        if status != 0 or (answer is not None and out.decode('latin-1') != answer[0]):
            problems.append(f'-s {keyword}: exit {status}, tool {out!r}, dmidecode {answer and answer[0]!r}')
        check_stderr(keyword, err, ['the table holds 5 structures, more than the 2 its entry point announces'],
                     problems)
    return e2e.report(problems, f'-s stops after the 2 structures the entry point announces, as dmidecode -s'
                                f' (of {count + 2})')


def cmd_no_version(ctx):
    problems = []
    good, _ = good_structures()
    bare = write(ctx, 'bare.bin', good + structure(127, 4, {}, []))
    dump = write(ctx, 'bare-2.7.bin', legacy_dump(good + structure(127, 4, {}, []), 4))
    answer = dmidecode_answer(['--from-dump', dump, '-s', 'system-uuid'])
    want = answer[0].strip() if answer else '13121110-1514-1716-1819-1a1b1c1d1e1f'
    status, out, err = run(ctx, 'bare-uuid', ['--image', wine_path(bare), '-s', 'system-uuid'])
    if status != 0 or out.decode('latin-1').strip() != want:
        problems.append(f'-s system-uuid: exit {status}, {out!r}, dmidecode on SMBIOS 2.7 {want!r}')
    check_stderr('bare', err, ['SMBIOS version is not known', 'rule of SMBIOS 2.6 and later'], problems)
    status, out, err = run(ctx, 'bare-summary', ['--image', wine_path(bare)])
    if f'  UUID: {want}\n' not in out.decode('latin-1'):
        problems.append(f'summary: no UUID {want}')
    check_stderr('bare text', err, ['SMBIOS version is not known'], problems)
    return e2e.report(problems, f'a bare table: UUID {want} as for SMBIOS 2.6 and later, with a warning')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for flag in ('--source', '--shipped', '--work', '--fixtures'):
        parser.add_argument(flag, required=True)
    parser.add_argument('command', choices=['broken_tables', 'counts', 'no_version'])
    args = parser.parse_args()
    args.list_fixtures = False
    ctx = e2e.Context(args)
    os.makedirs(ctx.work, exist_ok=True)
    return {'broken_tables': cmd_broken_tables, 'counts': cmd_counts, 'no_version': cmd_no_version}[args.command](ctx)


if __name__ == '__main__':
    sys.exit(main())
