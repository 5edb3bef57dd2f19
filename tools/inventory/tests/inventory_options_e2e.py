#!/usr/bin/env python3
"""End-to-end checks of the inventory tool's options under Wine.

Subcommands (one ctest test each; the driver inventory_e2e.py holds the
folders, Wine and dmidecode helpers):
  strings NAME   -s KEYWORD for every keyword against dmidecode -s on a dump fixture
  strings_names  -s processor-family and chassis-type for every code, on a made table
  types          -t in JSON and text against the full run; the structures past the end of
                 the table that -t shows and dmidecode -t leaves out ("_SM_" and "_SM3_")
  bad_images     each image that cannot be used or was not used: its message, exit 1
  short_tables   a dump cut short: the warning, and the records it holds against dmidecode
  dump_bin       --dump-bin under 6.2 (and the same file under 6.1), dmidecode reads it,
                 --image replays it under 6.1
                 to the records of the firmware run; with --rich DIR inside a private
                 /sys/class/dmi/id (exit 77, skipped, where that cannot be made)
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys

import inventory_e2e as e2e   # first: it puts tests/support on the path
import driver_support as support
from driver_support import dmidecode, legacy_dump, smbios3_dump, structure, wine_path
from inventory_known import KNOWN_STRING_DIFFERENCES, NO_ENTRY_POINT

SKIPPED = 77
KEYWORDS = [
    'bios-vendor', 'bios-version', 'bios-release-date', 'bios-revision', 'firmware-revision',
    'system-manufacturer', 'system-product-name', 'system-version', 'system-serial-number', 'system-uuid',
    'system-sku-number', 'system-family', 'baseboard-manufacturer', 'baseboard-product-name',
    'baseboard-version', 'baseboard-serial-number', 'baseboard-asset-tag', 'chassis-manufacturer',
    'chassis-type', 'chassis-version', 'chassis-serial-number', 'chassis-asset-tag', 'processor-family',
    'processor-manufacturer', 'processor-version', 'processor-frequency',
]


def run(ctx, label, flags, companion='replay', version=None, env=None):
    """The tool in a folder of its own; version 'win8' gives that copy 6.2.
    Returns (exit status, stdout bytes, stderr text)."""
    chosen = {'replay': ctx.replay_companion(),
              'system': os.path.join(ctx.shipped, 'companion', 'system', 'VEXOHWIO.DLL')}[companion]
    folder = ctx.folder(label, chosen)
    exe = 'quorvix-inventory.exe'
    if version:
        # A name of its own, so that the version setting applies to this copy alone.
        exe = f'qi-{label}.exe'
        shutil.copy(os.path.join(folder, 'quorvix-inventory.exe'), os.path.join(folder, exe))
        subprocess.run([ctx.runner, ctx.prefix, 'reg', 'add', rf'HKCU\Software\Wine\AppDefaults\{exe}',
                        '/v', 'Version', '/d', version, '/f'], capture_output=True, check=True)
    full_env = support.host_env(extra=env)
    command = [ctx.runner, ctx.prefix, os.path.join(folder, exe)] + flags
    done = subprocess.run(command, env=full_env, capture_output=True, timeout=300)
    if done.returncode == 1 and not done.stdout and not done.stderr:
        # The tool never exits 1 without saying why: this is Wine failing to
        # start the program, seen once under wine64 on a loaded machine.
        # Once more, and said.
        print(f'{label}: exit 1 without a word from Wine; run again', file=sys.stderr)
        done = subprocess.run(command, env=full_env, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr.decode('latin-1')


# ---- -s against dmidecode -s ------------------------------------------------
def string_fixtures(ctx):
    """Every fixture with a table: (name, path, dmidecode's way of reading it)."""
    return [(name, path, how) for name, path, how in ctx.fixtures() if name not in NO_ENTRY_POINT]


def compare_strings(ctx, fixture, path, problems, label, how='--from-dump'):
    """Every keyword on path; differences must be listed for fixture, and
    every listed one must occur."""
    listed = {k: v for k, v in KNOWN_STRING_DIFFERENCES.items() if k[0] == fixture}
    seen = set()
    for keyword in KEYWORDS:
        status, out, err = run(ctx, f'{label}-{keyword}', ['--image', wine_path(path), '-s', keyword])
        want = dmidecode([how, path, '-s', keyword]).stdout
        if status != 0:
            problems.append(f'{keyword}: exit {status}: {err.strip()}')
            continue
        got_lines, want_lines = out.decode('latin-1').splitlines(), want.decode('latin-1').splitlines()
        if len(got_lines) != len(want_lines):
            problems.append(f'{keyword}: {len(got_lines)} lines, dmidecode {len(want_lines)}')
            continue
        for i, (g, w) in enumerate(zip(got_lines, want_lines)):
            if g == w:
                continue
            key = (fixture, keyword, i + 1)
            if key in listed and listed[key][0] == g and listed[key][1] == w:
                seen.add(key)
                continue
            problems.append(f'{keyword} line {i + 1}: tool {g!r}, dmidecode {w!r}')
    for key in sorted(set(listed) - seen):
        problems.append(f'listed difference not seen: {key[1]} line {key[2]}')
    return len(listed)


def cmd_strings(ctx, name):
    entries = {n: (path, how) for n, path, how in string_fixtures(ctx)}
    if name not in entries:
        sys.exit(f'no fixture named {name}')
    problems = []
    path, how = entries[name]
    listed = compare_strings(ctx, name, path, problems, 'strings-' + name, how)
    return e2e.report(problems, f'{name}: -s of all {len(KEYWORDS)} keywords as dmidecode -s prints them'
                                f' ({listed} listed differences)')


def cmd_strings_names(ctx):
    """Every processor family and chassis type code in one table, with the
    makers that settle family 0xBE."""
    parts = []
    for code in range(256):
        parts.append(structure(3, 0x09, {0x05: code}, []))
    makers = [b'GenuineIntel', b'AuthenticAMD', b'Acme']
    for code in range(256):
        for maker in (makers if code == 0xBE else makers[:1]):
            parts.append(structure(4, 0x1A, {0x06: code, 0x07: 1}, [maker]))
    # 0xFE in a structure long enough for Processor Family 2 (0x0100 at 0x28).
    parts.append(structure(4, 0x2A, {0x06: 0xFE, 0x07: 1, 0x29: 0x01}, [makers[0]]))
    # A string number beyond the structure's strings: the serial number (code 3's record)
    # resolves through the slot table, where the baseboard before it left "Carried" in
    # slot 2; the SKU number (from the StructureRecord) is "<BAD INDEX>" as in dmidecode.
    parts.append(structure(2, 0x08, {0x04: 1, 0x05: 2}, [b'Board', b'Carried']))
    parts.append(structure(1, 0x1B, {0x04: 1, 0x07: 2, 0x19: 3, 0x1A: 1}, [b'Maker']))
    parts.append(structure(127, 4, {}, []))
    # After the end of the table: dmidecode stops before it, and so does -s.
    parts.append(structure(3, 0x09, {0x04: 1, 0x05: 0x0A}, [b'Late']))
    path = os.path.join(ctx.work, 'all-codes.bin')
    with open(path, 'wb') as fh:
        fh.write(legacy_dump(b''.join(parts), len(parts)))
    problems = []
    compare_strings(ctx, 'made.all-codes', path, problems, 'codes')
    return e2e.report(problems, 'processor family and chassis type names of all 256 codes as dmidecode -s'
                                ' prints them')


# ---- -t ------------------------------------------------------------------
def strip_addresses(value):
    """A record's fields without the addresses of this process."""
    if isinstance(value, dict):
        return {k: strip_addresses(v) for k, v in value.items() if k not in ('address', 'link', 'raw', 'source')}
    if isinstance(value, list):
        return [strip_addresses(v) for v in value]
    return value


def records_by_type(doc):
    return {t['type']: strip_addresses(t['records']) for t in doc['types']}


def cmd_types(ctx):
    problems = []
    image = wine_path(os.path.join(ctx.source, 'fixtures', 'public', 'u-root', 'VMWare.bin'))
    _, full_out, _ = run(ctx, 'types-all', ['--image', image, '--json'])
    full = e2e.load_json(full_out, problems)
    status, out, err = run(ctx, 'types-some', ['--image', image, '--json', '-t', 'bios,4'])
    doc = e2e.load_json(out, problems)
    if full is None or doc is None:
        return e2e.report(problems)
    if status != 0 or doc['selected_types'] != [0, 4, 13] or doc['entry_point'] is not None:
        problems.append(f'-t bios,4: exit {status}, selected {doc["selected_types"]}, {err.strip()}')
    whole = records_by_type(full)
    chosen = records_by_type(doc)
    if sorted(chosen) != [0, 4, 13]:
        problems.append(f'-t bios,4: types {sorted(chosen)}')
    for t, records in chosen.items():
        if records != whole[t] or not records and t != 13:
            problems.append(f'type {t}: {len(records)} records, the full run {len(whole[t])}')
    if doc['record_count'] != sum(len(whole[t]) for t in (0, 4, 13)):
        problems.append(f'record_count {doc["record_count"]}')
    status, text, _ = run(ctx, 'types-text', ['--image', image, '-t', '3'])
    headings = [line for line in text.decode('latin-1').splitlines() if line.startswith('Type ')]
    if status != 0 or len(headings) != 1 or not headings[0].startswith('Type 3, '):
        problems.append(f'-t 3 text: exit {status}, headings {headings}')
    past_the_end(ctx, problems)
    return e2e.report(problems, '-t shows the chosen types alone, their records as in the full run, and the'
                                ' structures dmidecode leaves out past the end of the table')


def past_the_end(ctx, problems):
    """The README's difference: -t shows a chassis that dmidecode stops
    before, after the structure count under "_SM_" and after the first
    type 127 under "_SM3_"."""
    def numbered(parts):
        return b''.join(p[:2] + struct.pack('<H', 0x10 + i) + p[4:] for i, p in enumerate(parts))
    head = [structure(0, 0x12, {0x04: 1}, [b'Vendor']), structure(3, 0x09, {0x04: 1, 0x05: 3}, [b'Early'])]
    late = structure(3, 0x09, {0x04: 1, 0x05: 0x0A}, [b'Late'])
    end = structure(127, 4, {}, [])
    cases = [('sm-count', legacy_dump(numbered(head + [late, end]), len(head)), 0x12),
             ('sm3-end', smbios3_dump(numbered(head + [end, late])), 0x13)]
    for label, dump, late_handle in cases:
        path = os.path.join(ctx.work, f'past-the-end-{label}.bin')
        with open(path, 'wb') as fh:
            fh.write(dump)
        status, out, err = run(ctx, 'types-' + label, ['--image', wine_path(path), '-t', '3', '--json'])
        doc = e2e.load_json(out, problems)
        theirs = dmidecode(['--from-dump', path, '-t', '3']).stdout.decode('latin-1')
        if doc is None:
            continue
        mine = [r['handle'] for t in doc['structures'] for r in t['records']]
        if status != 0 or mine != [0x11, late_handle] or 'Handle 0x0011, DMI type 3' not in theirs or \
                f'Handle 0x{late_handle:04X}' in theirs:
            problems.append(f'{label}: exit {status}, the tool shows {[hex(h) for h in mine]}, dmidecode'
                            f' {theirs.count("Handle 0x")} ({err.strip()})')


# ---- images that cannot be used --------------------------------------------
def cmd_bad_images(ctx):
    problems = []
    work = os.path.join(ctx.work, 'bad-images')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'folder'))
    open(os.path.join(work, 'empty.bin'), 'wb').close()
    with open(os.path.join(work, 'noise.bin'), 'wb') as fh:
        fh.write(bytes((i * 37 + 11) % 251 | 1 for i in range(4096)))  # no two NULs anywhere
    good = os.path.join(ctx.source, 'fixtures', 'public', 'u-root', 'VMWare.bin')
    cases = [
        ('missing', os.path.join(work, 'missing.bin'), 'replay', None, 'no such file or folder'),
        ('folder', os.path.join(work, 'folder'), 'replay', None, 'a folder, and not a Linux sysfs capture'),
        ('empty', os.path.join(work, 'empty.bin'), 'replay', None, 'the file is empty'),
        ('noise', os.path.join(work, 'noise.bin'), 'replay', None, 'not a capture'),
        ('seen62', good, 'replay', 'win8', 'was not used: this program sees Windows 6.2'),
        ('system', good, 'system', None, 'needs the replay companion (VEXOHWIO.DLL of the replay build)'),
    ]
    for label, path, companion, version, said in cases:
        status, out, err = run(ctx, 'bad-' + label, ['--image', wine_path(path)], companion, version)
        expected = f'quorvix-inventory: --image {wine_path(path)}'
        if status != 1 or expected not in err or said not in err or out:
            problems.append(f'{label}: exit {status}, stderr {err.strip()!r}, stdout {out[:60]!r}')
    # Set by the user rather than through --image: the records come all the
    # same (exit 0), with a warning.
    status, out, err = run(ctx, 'bad-env', ['--json'], 'system', env={'VEXOHWIO_IMAGE': wine_path(good)})
    doc = e2e.load_json(out, problems)
    said = f'VEXOHWIO_IMAGE {wine_path(good)} was not used'
    if doc is None or status != 0 or not any(w.startswith(said) for w in doc['warnings']):
        problems.append(f'VEXOHWIO_IMAGE unused: exit {status}, {doc and doc["warnings"]}, {err.strip()!r}')
    # The companion's log is for people: one that cannot be written leaves a
    # good image good.
    status, out, err = run(ctx, 'bad-log', ['--image', wine_path(good), '-s', 'system-product-name'],
                           env={'VEXOHWIO_LOG': wine_path(os.path.join(work, 'no-such-folder', 'log.txt'))})
    if status != 0 or out != b'VMware Virtual Platform\n':
        problems.append(f'unwritable VEXOHWIO_LOG: exit {status}, stdout {out!r}, stderr {err.strip()!r}')
    return e2e.report(problems, f'{len(cases)} unusable or unused images: exit 1, each with its message;'
                                ' an unused VEXOHWIO_IMAGE warned of; an unwritable log changes nothing')


# ---- short tables ----------------------------------------------------------
def cmd_short_tables(ctx):
    problems = []
    with open(os.path.join(ctx.source, 'fixtures', 'public', 'u-root', 'VMWare.bin'), 'rb') as fh:
        whole = fh.read()
    announced = struct.unpack_from('<H', whole, 0x16)[0]
    for cut in (5000, 20000):
        path = os.path.join(ctx.work, f'VMWare-{cut}.bin')
        with open(path, 'wb') as fh:
            fh.write(whole[:cut])
        held = cut - 0x20
        warning = f'it holds {held} of the {announced} table bytes'
        status, out, err = run(ctx, f'short-{cut}', ['--image', wine_path(path), '--json'])
        doc = e2e.load_json(out, problems)
        if doc is None:
            continue
        if status != 0 or not any(warning in w for w in doc['warnings']):
            problems.append(f'cut at {cut}: exit {status}, warnings {doc["warnings"]}, {err.strip()}')
        if cut == 5000:
            # docs/inventory-json.md shows this capture's warning as the tool writes it.
            with open(os.path.join(ctx.source, 'docs', 'inventory-json.md'), encoding='utf-8') as fh:
                documented = [line.strip() for line in fh]
            if not any(w in documented for w in doc['warnings']):
                problems.append(f'docs/inventory-json.md does not show the warning {doc["warnings"]}')
        status, text, _ = run(ctx, f'short-text-{cut}', ['--image', wine_path(path)])
        if f'Warning: the capture is cut short: {warning}' not in text.decode('latin-1'):
            problems.append(f'cut at {cut}: no warning in the text report')
        structures = e2e.parse_dmidecode_u(e2e.run_dmidecode(path, '--from-dump', raw=True))
        # dmidecode also names the structure the cut runs through ("<TRUNCATED>",
        # no bytes); the records are those of the whole structures.
        wanted = [s for s in structures if s['type'] < 16 and s['data']]
        got = [r for t in doc['types'] for r in t['records']]
        if len(got) != len(wanted):
            problems.append(f'cut at {cut}: {len(got)} records, dmidecode {len(wanted)} of types 0 to 15')
            continue
        for t in range(16):
            for record, s in zip(doc['types'][t]['records'], [s for s in wanted if s['type'] == t]):
                e2e.compare_record(f'short-{cut}', record, s, problems)
    return e2e.report(problems, 'cut at 5,000 and 20,000 bytes: the warning, and the records of the whole'
                                ' structures held as dmidecode decodes them')


# ---- --dump-bin ------------------------------------------------------------
def cmd_dump_bin(ctx, rich):
    problems = []
    if rich is not None:
        reason = os.environ.get('QUORVIX_RICH_DMI')
        if reason is None:
            return in_private_dmi(rich)
        if reason != 'mounted':
            print(f'SKIPPED: no private /sys/class/dmi/id: {reason}')
            return SKIPPED
    label = 'dump-rich' if rich else 'dump'
    path = os.path.join(ctx.work, label + '.bin')
    if os.path.exists(path):
        os.remove(path)
    status, out, err = run(ctx, label + '-capture', ['--dump-bin', wine_path(path)], 'system', 'win8')
    if status != 0 or not os.path.exists(path):
        return e2e.report([f'--dump-bin: exit {status}, {err.strip()}'])
    # The capture reads the firmware-table service itself, whichever source
    # the library takes: under 6.1 (the BIOS area) the same file, exit 0.
    seven = os.path.join(ctx.work, label + '-win7.bin')
    if os.path.exists(seven):
        os.remove(seven)
    status, _, err = run(ctx, label + '-capture7', ['--dump-bin', wine_path(seven)], 'system', 'win7')
    if status != 0 or not os.path.exists(seven):
        problems.append(f'--dump-bin under 6.1: exit {status}, {err.strip()}')
    else:
        with open(path, 'rb') as a, open(seven, 'rb') as b:
            if a.read() != b.read():
                problems.append('--dump-bin under 6.1 wrote another file than under 6.2')
    decoded = dmidecode(['--from-dump', path])
    header = e2e.parse_dmidecode_header(decoded.stdout.decode('latin-1'))
    if decoded.returncode != 0 or header is None or decoded.stderr:
        problems.append(f'dmidecode --from-dump: exit {decoded.returncode}, {decoded.stderr[:200]!r}')
    _, firmware_out, _ = run(ctx, label + '-firmware', ['--json'], 'system', 'win8')
    status, replay_out, err = run(ctx, label + '-replay', ['--image', wine_path(path), '--json'])
    firmware, replay = e2e.load_json(firmware_out, problems), e2e.load_json(replay_out, problems)
    if firmware is None or replay is None:
        return e2e.report(problems)
    if status != 0 or replay['warnings']:
        problems.append(f'replay: exit {status}, warnings {replay["warnings"]}, {err.strip()}')
    if records_by_type(firmware) != records_by_type(replay) or firmware['record_count'] == 0:
        problems.append(f'replay gives {replay["record_count"]} records, the firmware run'
                        f' {firmware["record_count"]}, or they differ')
    strings = sum(1 for t in firmware['types'] for r in t['records'] for f in r['fields']
                  if f['kind'] == 'string' and f['value'] is not None)
    if rich and strings == 0:
        problems.append('the private /sys/class/dmi/id gave Wine no strings')
    return e2e.report(problems, f'--dump-bin: {header[0] if header else "?"} structures that dmidecode reads;'
                                f' --image replays them to the {firmware["record_count"]} records of the'
                                f' firmware run ({strings} strings)')


def in_private_dmi(folder):
    """This command again, inside a mount namespace whose /sys/class/dmi/id
    holds folder's files; the reason in QUORVIX_RICH_DMI where none can be made."""
    env = dict(os.environ)
    argv = [sys.executable] + sys.argv
    if os.geteuid() != 0:
        env['QUORVIX_RICH_DMI'] = 'not root'
        return subprocess.run(argv, env=env).returncode
    if subprocess.run(['unshare', '-m', '--propagation', 'private', 'true'], capture_output=True).returncode:
        env['QUORVIX_RICH_DMI'] = 'unshare -m is not permitted here'
        return subprocess.run(argv, env=env).returncode
    script = ('if mount -t tmpfs none /sys/class 2>/dev/null && mkdir -p /sys/class/dmi/id &&'
              ' cp -r "$1"/. /sys/class/dmi/id/; then QUORVIX_RICH_DMI=mounted;'
              ' else QUORVIX_RICH_DMI="cannot mount a folder of our own on /sys/class"; fi;'
              ' export QUORVIX_RICH_DMI; shift; exec "$@"')
    return subprocess.run(['unshare', '-m', '--propagation', 'private', 'sh', '-c', script, 'sh', folder]
                          + argv, env=env).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for flag in ('--source', '--shipped', '--work', '--fixtures'):
        parser.add_argument(flag, required=True)
    parser.add_argument('--list-dump-fixtures', action='store_true')
    parser.add_argument('--rich', help='folder of /sys/class/dmi/id files for dump_bin')
    parser.add_argument('command', nargs='?')
    parser.add_argument('name', nargs='?')
    args = parser.parse_args()
    args.list_fixtures = False
    ctx = e2e.Context(args)
    if args.list_dump_fixtures:
        print('\n'.join(name for name, _, _ in string_fixtures(ctx)))
        return 0
    os.makedirs(ctx.work, exist_ok=True)
    commands = {'strings': lambda: cmd_strings(ctx, args.name),
                'strings_names': lambda: cmd_strings_names(ctx),
                'types': lambda: cmd_types(ctx),
                'bad_images': lambda: cmd_bad_images(ctx),
                'short_tables': lambda: cmd_short_tables(ctx),
                'dump_bin': lambda: cmd_dump_bin(ctx, args.rich)}
    if args.command not in commands:
        parser.error('a command is needed: ' + ', '.join(commands))
    return commands[args.command]()


if __name__ == '__main__':
    sys.exit(main())
