#!/usr/bin/env python3
"""The whole machine through the inventory tool under Wine, against dmidecode.

Subcommands (one ctest test each):
  machine NAME  on one fixture: --json validated against docs/inventory.schema.json
                (Debian's python3-jsonschema, run by /usr/bin/python3); the handles
                -t shows for each of dmidecode's nine keywords and for a list of
                numbers, against dmidecode -t; the text of every typed record
                beyond the types 0 to 15 (type 4: its later fields) against
                dmidecode -t of their types; which records those are, the
                tool's --json says (driver_support.typed_records)
  summary       the summary on three fixtures, with their totals stated here
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys

import inventory_e2e as e2e   # first: it puts tests/support on the path
from driver_support import dmidecode, typed_records, wine_path
from inventory_options_e2e import run, string_fixtures

TYPE_KEYWORDS = ['bios', 'system', 'baseboard', 'chassis', 'processor', 'memory', 'cache', 'connector', 'slot']
# Beside the types of the typed records: type 0, and two without a record.
OTHER_TYPE_NUMBERS = [0, 127, 200]
# What the tool prints of type 4 beyond code 6's record.
LATER_FIELDS = {'L1 Cache Handle', 'L2 Cache Handle', 'L3 Cache Handle', 'Serial Number', 'Asset Tag',
                'Part Number', 'Core Count', 'Core Enabled', 'Thread Count', 'Thread Enabled',
                'Characteristics'}
SCHEMA_CHECK = '''
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
errors = list(jsonschema.Draft202012Validator(schema).iter_errors(json.load(sys.stdin)))
for e in errors[:5]:
    print('/'.join(str(p) for p in e.absolute_path), e.message[:300])
sys.exit(1 if errors else 0)
'''


def validate(ctx, document, problems):
    schema = os.path.join(ctx.source, 'docs', 'inventory.schema.json')
    done = subprocess.run(['/usr/bin/python3', '-c', SCHEMA_CHECK, schema], input=document,
                          capture_output=True)
    if done.returncode != 0:
        problems.append('the schema refuses the document: ' + (done.stdout + done.stderr).decode()[:1500])


def dmidecode_handles(text):
    return collections.Counter((int(t), int(h, 16)) for h, t in
                               re.findall(r'^Handle 0x([0-9A-F]{4}), DMI type (\d+),', text, re.M))


def tool_handles(doc):
    return collections.Counter((r['type'], r['handle']) for t in doc['structures'] for r in t['records'])


def type_list(types):
    return ','.join(str(t) for t in types)


def compare_types(ctx, name, path, how, typed, problems):
    """-t: every handle dmidecode -t shows; more only where dmidecode stops
    before the end of the table."""
    everything = dmidecode_handles(dmidecode([how, path]).stdout.decode('latin-1'))
    numbers = type_list(sorted(set(OTHER_TYPE_NUMBERS) | {t for t, _ in typed}))
    for selection in TYPE_KEYWORDS + [numbers]:
        status, out, err = run(ctx, f'machine-{name}-t-{selection}', ['--image', wine_path(path), '-t', selection,
                                                                      '--json'])
        doc = e2e.load_json(out, problems)
        if doc is None or status != 0:
            problems.append(f'-t {selection}: exit {status}, {err.strip()}')
            continue
        want = dmidecode_handles(dmidecode([how, path, '-t', selection]).stdout.decode('latin-1'))
        got = tool_handles(doc)
        missing = want - got
        beyond = [k for k in got - want if everything[k] > want[k]]
        if missing or beyond:
            problems.append(f'-t {selection}: missing {sorted(missing)}, extra that dmidecode shows'
                            f' elsewhere {sorted(beyond)}')
        types = {t for t, _ in got}
        if not types <= set(doc['selected_types'] or []):
            problems.append(f'-t {selection}: types {sorted(types)} beyond {doc["selected_types"]}')


END = 'end'


def parse_lines(text, heading, indent, item_indent):
    """(type, handle, heading line) -> [(label, value or list item)] of the
    blocks heading(line) opens; heading gives END where a block ends."""
    blocks = {}
    current = None
    label = None
    for line in text.splitlines():
        h = heading(line)
        if h == END:
            current = None
        elif h is not None:
            current = h
            blocks[current] = []
        elif current is not None and line.startswith(item_indent):
            blocks[current].append((label, line[len(item_indent):]))
        elif current is not None:
            m = re.match('^' + indent + r'([^\s:][^:]*):(?: (.*))?$', line)
            if m:
                label = m.group(1)
                if m.group(2) is not None:
                    blocks[current].append((label, m.group(2)))
    return blocks


def tool_fields(text, codes):
    kind = [None]

    def heading(line):
        m = re.match(r'^(Type (\d+), .*\(code 0x(\w+), |\S)', line)
        if m:
            kind[0] = int(m.group(2)) if m.group(3) and int(m.group(3), 16) in codes else None
            return END
        m = re.match(r'^  Handle 0x([0-9A-F]{4}), Length \d+$', line)
        if m:
            return (kind[0], int(m.group(1), 16), line) if kind[0] is not None else END
        return None
    return parse_lines(text, heading, '    ', '        ')


def dmidecode_fields(text):
    def heading(line):
        m = re.match(r'^Handle 0x([0-9A-F]{4}), DMI type (\d+), ', line)
        return (int(m.group(2)), int(m.group(1), 16), line) if m else None
    return parse_lines(text, heading, '\t', '\t\t')


def compare_fields(ctx, name, path, how, typed, problems):
    types = type_list(t for t, _ in typed)
    status, out, err = run(ctx, f'machine-{name}-fields', ['--image', wine_path(path), '-t', types])
    if status != 0:
        problems.append(f'-t {types}: exit {status}, {err.strip()}')
        return 0
    ours = collections.defaultdict(list)
    for (t, handle, _), lines in tool_fields(out.decode('latin-1'), {code for _, code in typed}).items():
        ours[t].append((handle, lines))
    theirs = collections.defaultdict(list)
    text = dmidecode([how, path, '-t', types]).stdout.decode('latin-1')
    for (t, handle, _), lines in dmidecode_fields(text).items():
        theirs[t].append((handle, [x for x in lines if t != 4 or x[0] in LATER_FIELDS]))
    compared = 0
    for t, _ in typed:
        if len(ours[t]) < len(theirs[t]):
            problems.append(f'type {t}: {len(ours[t])} structures, dmidecode {len(theirs[t])}')
        for (handle, got), (their_handle, want) in zip(ours[t], theirs[t]):
            compared += 1
            if t != 4 and not want:
                problems.append(f'type {t} handle 0x{their_handle:04X}: no line read from dmidecode')
            if handle != their_handle or got != want:
                problems.append(f'type {t} handle 0x{handle:04X}: tool {got}, dmidecode {want}')
    return compared


def cmd_machine(ctx, name):
    entries = {n: (path, how) for n, path, how in string_fixtures(ctx)}
    if name not in entries:
        sys.exit(f'no fixture named {name}')
    path, how = entries[name]
    problems = []
    status, out, err = run(ctx, f'machine-{name}-json', ['--image', wine_path(path), '--json'])
    if status != 0:
        problems.append(f'--json: exit {status}, {err.strip()}')
    validate(ctx, out, problems)
    doc = e2e.load_json(out, problems)
    if doc is None:
        return e2e.report(problems)
    typed = typed_records(doc)
    if not typed:
        problems.append('--json lists no typed record in "details"')
    compare_types(ctx, name, path, how, typed, problems)
    compared = compare_fields(ctx, name, path, how, typed, problems)
    return e2e.report(problems, f'{name}: the schema holds, -t shows dmidecode\'s handles for'
                                f' {len(TYPE_KEYWORDS) + 1} selections, {compared} structures of types'
                                f' {type_list(t for t, _ in typed)} read as dmidecode prints them')


# ---- the summary ------------------------------------------------------------
# What each machine's first screen must say, worked out from dmidecode's
# output of the same capture.
SUMMARIES = {
    'u-root.Lenovo-ThinkPad-T480': {
        'uuid': '161674cc-2a1e-11b2-a85c-e121881d01b9', 'total': '24 GB', 'slots': 2,
        'devices': [('ChannelA-DIMM0', '8 GB', 'DDR4', '2400 MT/s'), ('ChannelB-DIMM0', '16 GB', 'DDR4', '2400 MT/s')],
        'processors': [('U3E1', 4, 8)], 'sockets': 1},
    'u-root.VMWare': {
        'uuid': 'c3e24d56-c0c3-e2e1-4622-554dc5eb6ba1', 'total': '1 GB', 'slots': 128,
        'devices': [('RAM slot #0', '1 GB', 'DRAM', 'Unknown')],
        'processors': [('CPU #000', 1, None), ('CPU #001', 1, None)], 'sockets': 128},
    'u-root.SuperMicro-X9DBL': {
        'uuid': '00000000-0000-0000-0000-0cc47a133878', 'total': '48 GB', 'slots': 6,
        'devices': [('P1-DIMM1A', '4 GB', 'DDR3', '1333 MT/s'), ('P1-DIMM1B', '4 GB', 'DDR3', '1333 MT/s'),
                    ('P1-DIMM1C', '16 GB', 'DDR3', '1333 MT/s'), ('P2-DIMM1D', '4 GB', 'DDR3', '1333 MT/s'),
                    ('P2-DIMM1E', '4 GB', 'DDR3', '1333 MT/s'), ('P2-DIMM1F', '16 GB', 'DDR3', '1333 MT/s')],
        'processors': [('SOCKET 0', 4, 4), ('SOCKET 1', 4, 4)], 'sockets': 2},
}


def cmd_summary(ctx):
    problems = []
    entries = {n: path for n, path, _ in string_fixtures(ctx)}
    for name, want in SUMMARIES.items():
        path = entries[name]
        status, out, err = run(ctx, f'summary-{name}', ['--image', wine_path(path)])
        text = out.decode('latin-1')
        first = text.split('\n\n', 1)[0].splitlines()
        lines = [f'  UUID: {want["uuid"]}',
                 f'  Processors: {len(want["processors"])} enabled of {want["sockets"]} socket'
                 + ('s' if want['sockets'] != 1 else ''),
                 f'  Memory: {want["total"]} installed, {len(want["devices"])} of {want["slots"]} slot'
                 + ('s' if want['slots'] != 1 else '') + ' populated']
        for socket, cores, threads in want['processors']:
            version = dmidecode(['--from-dump', path, '-s', 'processor-version']).stdout.decode().splitlines()[0]
            lines.append(f'    {socket}: {version}, {cores} core' + ('s' if cores != 1 else '')
                         + (f', {threads} threads' if threads else ''))
        lines += [f'    {loc}: {size}, {kind}, {speed}' for loc, size, kind, speed in want['devices']]
        if status != 0 or first[0] != 'Summary':
            problems.append(f'{name}: exit {status}, first line {first[:1]}, {err.strip()}')
        for line in lines:
            if line not in first:
                problems.append(f'{name}: no line {line!r} in the summary {first}')
        status, out, _ = run(ctx, f'summary-json-{name}', ['--image', wine_path(path), '--json'])
        doc = e2e.load_json(out, problems)
        if doc is None:
            continue
        memory = doc['summary']['memory']
        got = [(d['locator'], d['size'], d['type'], d['speed']) for d in memory['devices'] if d['size_mb']]
        cpus = [(p['socket'], p['cores'], p['threads']) for p in doc['summary']['processors'] if p['enabled']]
        if (memory['total'], memory['slots'], got, cpus, doc['summary']['system']['uuid']) != (
                want['total'], want['slots'], want['devices'], want['processors'], want['uuid']):
            problems.append(f'{name}: JSON summary {doc["summary"]}')
    return e2e.report(problems, f'the summary of {len(SUMMARIES)} machines: UUID, processors with cores and'
                                ' threads, memory devices and their total, in the text and in --json')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for flag in ('--source', '--shipped', '--work', '--fixtures'):
        parser.add_argument(flag, required=True)
    parser.add_argument('--list-fixtures', action='store_true')
    parser.add_argument('command', nargs='?', choices=['machine', 'summary'])
    parser.add_argument('name', nargs='?')
    args = parser.parse_args()
    listing = args.list_fixtures
    args.list_fixtures = False
    ctx = e2e.Context(args)
    if listing:
        print('\n'.join(name for name, _, _ in string_fixtures(ctx)))
        return 0
    os.makedirs(ctx.work, exist_ok=True)
    if args.command == 'machine':
        return cmd_machine(ctx, args.name)
    if args.command == 'summary':
        return cmd_summary(ctx)
    parser.error('a command is needed: machine NAME or summary')
    return 1


if __name__ == '__main__':
    sys.exit(main())
