#!/usr/bin/env python3
"""End-to-end checks of quorvix-inventory.exe under Wine.

The shipped tool, QUORVIX.dll and the replay VEXOHWIO.DLL (serving a
fixture through the BIOS-area source) are put in a folder of their own and
run under Wine; the JSON they produce is compared with what Debian's
dmidecode prints for the same file.

Subcommands (one ctest test each):
  --list-fixtures   the fixtures compared, one a line (used at configure time)
  compare NAME      every structure of types 0 to 15 against dmidecode -u
  exit_statuses     0, 2 (companion missing, companion incomplete) and 3
  text_report       the readable report of one fixture against its expected file
  names             names of enumerated values against dmidecode's for the same fields

And one that is not a test:
  update_expected   rewrites tools/inventory/expected/ from the tool's output
                    (scripts/update-expected.sh runs it; review with git diff)
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys

# The drivers' shared helpers (tests/support/driver_support.py); every
# driver of this folder imports this module first.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'tests', 'support'))
import driver_support as support  # noqa: E402
from inventory_known import KNOWN_DIFFERENCES, NO_ENTRY_POINT, SLOT_WIDTH_AS_DMIDECODE

MESSAGE_RE = re.compile(r'Call user32\.MessageBoxA\([0-9a-fA-F]+,[0-9a-fA-F]+ "([^"]*)",[0-9a-fA-F]+ "([^"]*)"')


class Context:
    def __init__(self, args):
        self.source = args.source
        self.shipped = args.shipped
        self.work = args.work
        self.fixtures_unpacked = args.fixtures
        self.prefix = os.path.join(self.work, 'wine-prefix')
        self.runner = os.path.join(self.source, 'cmake', 'wine-run.sh')

    # ---- fixtures -------------------------------------------------------
    def fixtures(self):
        """(name, path, dmidecode argument) of every fixture compared."""
        out = []
        firmware = os.path.join(self.source, 'fixtures', 'firmware')
        for f in sorted(os.listdir(firmware)):
            if f.endswith('.mem.gz'):
                stem = f[:-len('.mem.gz')]
                out.append(('firmware.' + stem, os.path.join(self.fixtures_unpacked, stem + '.mem'), '-d'))
        public = os.path.join(self.source, 'fixtures', 'public')
        for folder in sorted(os.listdir(public)):
            for f in sorted(os.listdir(os.path.join(public, folder))):
                path = os.path.join(public, folder, f)
                with open(path, 'rb') as fh:
                    head = fh.read(5)
                # dmidecode's dump format opens with an SMBIOS entry point.
                if head.startswith(b'_SM_') or head.startswith(b'_SM3_'):
                    out.append((folder + '.' + os.path.splitext(f)[0], path, '--from-dump'))
        return out

    def fixture(self, name):
        for entry in self.fixtures():
            if entry[0] == name:
                if not os.path.exists(entry[1]):
                    sys.exit(f'{entry[1]} is missing (the build unpacks firmware images)')
                return entry
        sys.exit(f'no fixture named {name}')

    # ---- running the tool -----------------------------------------------
    def folder(self, label, companion):
        """A folder with the tool, QUORVIX.dll and the chosen VEXOHWIO.DLL
        (a path, or None for no companion)."""
        folder = os.path.join(self.work, label)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(os.path.join(self.shipped, 'QUORVIX.dll'), folder)
        shutil.copy(os.path.join(self.shipped, 'tools', 'inventory', 'quorvix-inventory.exe'), folder)
        if companion:
            shutil.copy(companion, os.path.join(folder, 'VEXOHWIO.DLL'))
        return folder

    def replay_companion(self):
        return os.path.join(self.shipped, 'companion', 'replay', 'VEXOHWIO.DLL')

    def wine(self, args, env=None, relay=False):
        full_env = dict(os.environ)
        full_env.update(env or {})
        if relay:
            # Wine's relay trace names each MessageBoxA call with its texts.
            subprocess.run([self.runner, self.prefix, 'reg', 'add', r'HKCU\Software\Wine\Debug',
                            '/v', 'RelayInclude', '/d', 'user32.MessageBoxA', '/f'],
                           env=full_env, capture_output=True, check=True)
            full_env['WINEDEBUG'] = '-all,+relay'
        return subprocess.run([self.runner, self.prefix] + args, env=full_env,
                              capture_output=True, timeout=300)

    def run_tool(self, label, image, flags, companion='replay'):
        """Runs the tool; returns (exit status, stdout bytes, stderr text, message boxes)."""
        chosen = self.replay_companion() if companion == 'replay' else companion
        folder = self.folder(label, chosen)
        env = {'VEXOHWIO_IMAGE': support.wine_path(image)} if image else {}
        done = self.wine([os.path.join(folder, 'quorvix-inventory.exe')] + flags, env=env, relay=True)
        err = done.stderr.decode('latin-1')
        boxes = MESSAGE_RE.findall(err)
        tool_err = '\n'.join(line for line in err.splitlines() if not re.match(r'^[0-9a-f]{4}:', line))
        return done.returncode, done.stdout, tool_err, boxes


# ---- dmidecode ----------------------------------------------------------
# dmidecode 3.4 spins at full CPU on a structure of 255 strings or more:
# what it has not said in this time is no answer.
DMIDECODE_SECONDS = 20


def run_dmidecode(path, how, raw):
    """What dmidecode prints for path; '' when it gives no answer in time."""
    return support.dmidecode([how, path] + (['-u'] if raw else []),
                             timeout=DMIDECODE_SECONDS).stdout.decode('utf-8', errors='replace')


HEX_LINE = re.compile(r'^\t\t([0-9A-F]{2}( [0-9A-F]{2})*)$')


def parse_dmidecode_u(text):
    """Structures of `dmidecode -u`: dicts of type, handle, length, data
    (formatted area) and strings (bytes)."""
    structures = []
    current = None
    section = None
    pending = b''
    expect_text = False
    for line in text.splitlines():
        m = re.match(r'^Handle 0x([0-9A-F]{4}), DMI type (\d+), (\d+) bytes$', line)
        if m:
            current = {'handle': int(m.group(1), 16), 'type': int(m.group(2)),
                       'length': int(m.group(3)), 'data': b'', 'strings': []}
            structures.append(current)
            section, pending, expect_text = None, b'', False
            continue
        if current is None:
            continue
        if line == '\tHeader and Data:':
            section = 'data'
            continue
        if line == '\tStrings:':
            section = 'strings'
            continue
        if section == 'data' and HEX_LINE.match(line):
            current['data'] += bytes.fromhex(line.strip())
        elif section == 'strings':
            if expect_text:
                expect_text = False          # the string shown as text
                continue
            if HEX_LINE.match(line):
                pending += bytes.fromhex(line.strip())
                if pending.endswith(b'\x00'):
                    current['strings'].append(pending[:-1])
                    pending, expect_text = b'', True
    return structures


def parse_dmidecode_header(text):
    m = re.search(r'^(\d+) structures occupying (\d+) bytes\.$', text, re.M)
    return (int(m.group(1)), int(m.group(2))) if m else None


# ---- comparison -----------------------------------------------------------
def le(data, offset, size):
    return int.from_bytes(data[offset:offset + size], 'little')


def expected_string(structure, number):
    """What the record should reference for string number n, as dmidecode sees it."""
    if number == 0:
        return None
    if number <= len(structure['strings']):
        return structure['strings'][number - 1].hex()
    return '<BAD INDEX>'


def string_hex(value):
    return None if value is None else value['hex']


def compare_record(fixture, record, structure, problems):
    handle = structure['handle']
    length = structure['length']
    data = structure['data']

    def differ(field, tool, want, detail=''):
        key = (fixture, handle, field)
        known = KNOWN_DIFFERENCES.get(key)
        if known is not None and known[0] == tool:
            known_seen.add(key)
            return
        note = f'; listed as {known[0]!r}' if known else ''
        problems.append(f'handle 0x{handle:04X} {field}: tool {tool!r}, dmidecode {want!r}{detail}{note}')

    if record['handle'] != handle or record['length'] != length or record['type'] != structure['type']:
        problems.append(f'handle 0x{handle:04X}: tool has type {record["type"]} handle '
                        f'0x{record["handle"]:04X} length {record["length"]}')
        return
    for field in record['fields']:
        name, kind, so, size, value = (field['name'], field['kind'], field['structure_offset'],
                                       field['size'], field['value'])
        if name in ('Type', 'Length', 'Handle'):
            continue
        if kind in ('integer', 'bytes'):
            if so + size > length:
                differ(name, value, 'beyond the formatted area')
                continue
            want = le(data, so, size) if kind == 'integer' else data[so:so + size].hex()
            if value != want:
                differ(name, value, want)
        elif kind == 'string':
            if so >= length:
                differ(name, string_hex(value), 'beyond the formatted area')
                continue
            want = expected_string(structure, data[so])
            if string_hex(value) != want:
                differ(name, string_hex(value), want)
        elif kind == 'extension':
            want = data[0x12:length].hex() if length > 18 else None
            got = None if value is None else value['hex']
            if got != want:
                differ(name, got, want)
        elif kind == 'handles':
            n = (length - 15) // 2 if length >= 15 else 0
            want = [le(data, 0x0F + 2 * i, 2) for i in range(n)]
            if value['address'] is None or value['handles'] != want:
                differ(name, value['handles'], want)
        elif kind == 'strings':
            count = data[4]
            got = [string_hex(s) for s in value['strings'] or []]
            want = [expected_string(structure, i + 1) for i in range(count)]
            if value['address'] is None or len(got) != count:
                differ(name, got, want)
                continue
            for i, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    differ(f'{name} {i + 1}', g, w)


known_seen = set()


def load_json(stdout, problems):
    try:
        return json.loads(stdout.decode('utf-8'))
    except (UnicodeDecodeError, json.JSONDecodeError) as e:
        problems.append(f'the tool did not write valid UTF-8 JSON: {e}')
        return None


def cmd_compare(ctx, name):
    fixture, path, how = ctx.fixture(name)
    status, out, err, boxes = ctx.run_tool('compare-' + fixture, path, ['--json'])
    problems = []
    doc = load_json(out, problems)
    if doc is None:
        return report(problems)

    if fixture in NO_ENTRY_POINT:
        # No "_DMI_" anchor in the BIOS area: the library says so and
        # delivers nothing; the tool exits 3.
        if ("Can't find DMI Entry Point", 'QUORVIX.DLL') not in boxes:
            problems.append(f'expected the message "Can\'t find DMI Entry Point", saw {boxes}')
        if status != 3 or doc['record_count'] != 0 or doc['entry_point'] is not None:
            problems.append(f'expected exit 3 and no record, got exit {status}, '
                            f'{doc["record_count"]} records')
        return report(problems, f'{fixture}: "Can\'t find DMI Entry Point", no record, exit 3'
                                f' ({NO_ENTRY_POINT[fixture]})')

    if status != 0:
        problems.append(f'exit status {status}: {err}')
    if boxes:
        problems.append(f'unexpected message boxes {boxes}')
    raw_text = run_dmidecode(path, how, raw=True)
    structures = parse_dmidecode_u(raw_text)
    if not structures:
        problems.append('dmidecode printed no structure')

    header = parse_dmidecode_header(raw_text)
    ep = doc['entry_point']
    if ep is None:
        problems.append('no entry point delivered')
    elif header:
        fields = {f['name']: f['value'] for f in ep['fields']}
        got = (fields['Number of Structures'], fields['Structure Table Length'])
        if got != header:
            problems.append(f'entry point: tool {got}, dmidecode {header} (structures, bytes)')
        if fields['Anchor']['latin1'] != '_DMI_':
            problems.append(f'entry point anchor {fields["Anchor"]}')

    if not doc['processor_query']['agree']:
        problems.append(f'processor query: {doc["processor_query"]["problems"]}')
    for t in range(16):
        mine = doc['types'][t]['records']
        theirs = [s for s in structures if s['type'] == t]
        if len(mine) != len(theirs):
            problems.append(f'type {t}: tool has {len(mine)} records, dmidecode {len(theirs)} structures')
            continue
        for record, structure in zip(mine, theirs):
            compare_record(fixture, record, structure, problems)

    listed = {k for k in KNOWN_DIFFERENCES if k[0] == fixture}
    for key in sorted(listed - known_seen):
        problems.append(f'listed difference not seen: handle 0x{key[1]:04X} {key[2]}')
    checked = sum(len(doc['types'][t]['records']) for t in range(16))
    return report(problems, f'{fixture}: {checked} records of types 0 to 15 agree with dmidecode'
                            f' ({len(listed)} listed differences)')


def report(problems, ok_text='ok'):
    if problems:
        print('\n'.join(problems))
        return 1
    print(ok_text)
    return 0


# ---- exit statuses --------------------------------------------------------
def cmd_exit_statuses(ctx):
    problems = []
    images = {name: path for name, path, _ in ctx.fixtures()}
    plain = images['firmware.seabios-pc-plain']
    ovmf = images['firmware.ovmf-q35']

    status, out, err, _ = ctx.run_tool('status-0', plain, [])
    if status != 0 or b'Type 4, Processor Information (code 6, ProcessorRecord): 2 records' not in out:
        problems.append(f'records delivered: exit {status}, stderr {err!r}')

    status, out, err, boxes = ctx.run_tool('status-2-missing', plain, [], companion=None)
    if status != 2 or 'VEXOHWIO.DLL is missing' not in err or 'error 1114' not in err or out:
        problems.append(f'no companion: exit {status}, stderr {err!r}, stdout {out[:80]!r}')
    if ("Can't Load VEXOHWIO.DLL", 'QUORVIX.DLL') not in boxes:
        problems.append(f'no companion: message boxes {boxes}')

    # A file named VEXOHWIO.DLL without the two functions: the tool itself.
    impostor = os.path.join(ctx.shipped, 'tools', 'inventory', 'quorvix-inventory.exe')
    status, out, err, boxes = ctx.run_tool('status-2-incomplete', plain, [], companion=impostor)
    if status != 2 or 'VEXOHWIO.DLL beside the tool is incomplete' not in err:
        problems.append(f'incomplete companion: exit {status}, stderr {err!r}')
    if ('VEXOHWIO.DLL is Incorrect', 'QUORVIX.DLL') not in boxes:
        problems.append(f'incomplete companion: message boxes {boxes}')

    status, out, err, boxes = ctx.run_tool('status-3', ovmf, [])
    if status != 3 or 'delivered no record' not in err:
        problems.append(f'image without an anchor: exit {status}, stderr {err!r}')

    status, out, err, _ = ctx.run_tool('status-usage', plain, ['--bogus'])
    if status != 1 or 'argument was not expected: --bogus' not in err:
        problems.append(f'unknown flag: exit {status}, stderr {err!r}')
    return report(problems, 'exit statuses 0, 1, 2 (missing and incomplete companion) and 3 as expected')


# ---- the readable report --------------------------------------------------
EXPECTED_REPORT = 'firmware.seabios-pc-full'


def expected_report_path(ctx):
    return os.path.join(ctx.source, 'tools', 'inventory', 'expected', 'seabios-pc-full.txt')


def cmd_text_report(ctx):
    _, path, _ = ctx.fixture(EXPECTED_REPORT)
    status, out, err, _ = ctx.run_tool('text-report', path, [])
    expected_path = expected_report_path(ctx)
    with open(expected_path, 'rb') as fh:
        expected = fh.read()
    if status != 0 or out != expected:
        actual = os.path.join(ctx.work, 'seabios-pc-full.actual.txt')
        with open(actual, 'wb') as fh:
            fh.write(out)
        diff = subprocess.run(['diff', '-u', expected_path, actual], capture_output=True, text=True)
        print(f'exit {status}; the report differs from {expected_path}:\n{diff.stdout[:6000]}')
        return 1
    print(f'the report of {EXPECTED_REPORT} matches {expected_path}')
    return 0


def cmd_update_expected(ctx):
    """Rewrites the expected report from the tool's output (review the
    change with git diff before committing it)."""
    _, path, _ = ctx.fixture(EXPECTED_REPORT)
    status, out, err, _ = ctx.run_tool('update-expected', path, [])
    if status != 0:
        print(f'exit {status}, {err.strip()}; {expected_report_path(ctx)} left as it is')
        return 1
    with open(expected_report_path(ctx), 'wb') as fh:
        fh.write(out)
    print(f'wrote {expected_report_path(ctx)} from the report of {EXPECTED_REPORT}')
    return 0


# ---- names against dmidecode ----------------------------------------------
def parse_dmidecode_decoded(text):
    """Per structure: (handle, type, [(key, value)] in order, keys prefixed
    with the sub-block for type 10 devices)."""
    structures = []
    current = None
    block = ''
    for line in text.splitlines():
        m = re.match(r'^Handle 0x([0-9A-F]{4}), DMI type (\d+), (\d+) bytes$', line)
        if m:
            current = (int(m.group(1), 16), int(m.group(2)), [])
            structures.append(current)
            block = ''
            continue
        if current is None:
            continue
        m = re.match(r'^On Board Device (\d+ )?Information$', line)
        if m:
            block = (m.group(1) or '1 ').strip()
            continue
        m = re.match(r'^\t([^\t:][^:]*): (.*)$', line)
        if m:
            current[2].append((block + m.group(1), m.group(2)))
    return structures


def names_of(field):
    return {p['part']: p['name'] for p in field.get('names', [])}


# What dmidecode prints for a value that the SMBIOS standard gives no name.
DMIDECODE_UNNAMED = '<OUT OF SPEC>'


def dmidecode_name(name):
    return name if name is not None else DMIDECODE_UNNAMED


def expected_pairs(record):
    """(dmidecode key, expected dmidecode value) for each enumerated field."""
    f = {field['name']: field for field in record['fields']}
    t = record['type']
    pairs = []
    if t == 3:
        n = names_of(f['Type'])
        pairs += [('Type', dmidecode_name(n['Type'])), ('Lock', n['Lock'])]
    elif t == 4:
        pairs += [('Type', dmidecode_name(names_of(f['Processor Type'])['Type'])),
                  ('Upgrade', dmidecode_name(names_of(f['Processor Upgrade'])['Upgrade']))]
    elif t == 7:
        n = names_of(f['Cache Configuration'])
        pairs += [('Configuration', f'{n["Enabled"]}, {n["Socketed"]}, {n["Level"]}'),
                  ('Operational Mode', n['Operational Mode']),
                  ('Location', dmidecode_name(n['Location']))]
    elif t == 8:
        pairs += [('Internal Connector Type', dmidecode_name(names_of(f['Internal Connector Type'])['Connector'])),
                  ('External Connector Type', dmidecode_name(names_of(f['External Connector Type'])['Connector'])),
                  ('Port Type', dmidecode_name(names_of(f['Port Type'])['Port']))]
    elif t == 9:
        width = names_of(f['Slot Data Bus Width'])['Width']
        slot = dmidecode_name(names_of(f['Slot Type'])['Slot Type'])
        prefix = SLOT_WIDTH_AS_DMIDECODE.get(width, DMIDECODE_UNNAMED)
        pairs += [('Type', f'{prefix} {slot}' if prefix else slot),
                  ('Current Usage', dmidecode_name(names_of(f['Current Usage'])['Usage'])),
                  ('Length', dmidecode_name(names_of(f['Slot Length'])['Length']))]
    elif t == 10:
        devices = (record['length'] - 4) // 2
        for i in range(1, min(devices, 2) + 1):
            n = names_of(f[f'Device Type {i}'])
            pairs += [(f'{i}Type', dmidecode_name(n['Device'])), (f'{i}Status', n['Status'])]
    return pairs


def cmd_names(ctx):
    problems = []
    compared = 0
    for fixture, path, how in ctx.fixtures():
        if fixture in NO_ENTRY_POINT:
            continue
        status, out, err, _ = ctx.run_tool('names-' + fixture, path, ['--json'])
        doc = load_json(out, problems)
        if doc is None or status != 0:
            problems.append(f'{fixture}: exit {status} {err}')
            continue
        theirs = [s for s in parse_dmidecode_decoded(run_dmidecode(path, how, raw=False)) if s[1] < 16]
        for t in (3, 4, 7, 8, 9, 10):
            mine = doc['types'][t]['records']
            decoded = [s for s in theirs if s[1] == t]
            if len(mine) != len(decoded):
                problems.append(f'{fixture} type {t}: {len(mine)} records, dmidecode {len(decoded)}')
                continue
            for record, (handle, _, lines) in zip(mine, decoded):
                values = dict(lines)
                for key, want in expected_pairs(record):
                    compared += 1
                    if values.get(key) != want:
                        problems.append(f'{fixture} handle 0x{handle:04X} {key}: tool says {want!r},'
                                        f' dmidecode {values.get(key)!r}')
    return report(problems, f'{compared} names agree with dmidecode')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--source', required=True)
    parser.add_argument('--shipped', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--fixtures', required=True, help='folder of the unpacked firmware images')
    parser.add_argument('--list-fixtures', action='store_true')
    parser.add_argument('command', nargs='?')
    parser.add_argument('name', nargs='?')
    args = parser.parse_args()
    ctx = Context(args)
    if args.list_fixtures:
        print('\n'.join(name for name, _, _ in ctx.fixtures()))
        return 0
    os.makedirs(ctx.work, exist_ok=True)
    commands = {'compare': lambda: cmd_compare(ctx, args.name),
                'exit_statuses': lambda: cmd_exit_statuses(ctx),
                'text_report': lambda: cmd_text_report(ctx),
                'update_expected': lambda: cmd_update_expected(ctx),
                'names': lambda: cmd_names(ctx)}
    if args.command not in commands:
        parser.error('a command is needed: ' + ', '.join(commands))
    return commands[args.command]()


if __name__ == '__main__':
    sys.exit(main())
