#!/usr/bin/env python3
"""Turns the JSON lines of bench/run.sh into the tables of docs/performance.md.

Usage: bench/run.sh > figures.json && bench/report.py figures.json
       bench/report.py run1.json run2.json run3.json   (the tables of the last run, and
                                                         every goal in each run)
"""
import json
import sys


def load_lines(v, rows):
    """The load and peer sentences of one variant (each width has its own DLLs and yardsticks)."""
    by = lambda measure: [r for r in rows if r['measure'] == measure]
    out = []
    loads = {r['image']: r['median_ns'] for r in by('load') if 'median_ns' in r}
    if len(loads) == 2:
        full, empty = loads['vmware'], loads['length0']
        out += ['', f"Load ({v}, LoadLibrary + FreeLibrary through the BIOS-area source and "
                f"the replay companion): {full / 1e6:.2f} ms with VMWare.bin, {empty / 1e6:.2f} ms with the same "
                f"image and a table length of 0 ({(full / empty - 1) * 100:+.1f} %)."]
    firmware = {r['dll']: r['median_ns'] for r in by('load_firmware') if 'median_ns' in r}
    if len(firmware) == 3:
        ours, c, bare = (firmware[k] for k in ('QUORVIX.dll', 'firmware_calls.dll', 'firmware_calls_bare.dll'))
        out += ['', f"Load on the firmware-table path ({v}, a program that sees Windows 8, "
                f"LoadLibrary + FreeLibrary, the DLLs alternately): QUORVIX.dll {ours / 1e6:.2f} ms, a C DLL of "
                f"the same width that makes the same calls {c / 1e6:.2f} ms ({ours / c:.2f}x), the same C DLL "
                f"without the C runtime's start-up code {bare / 1e6:.2f} ms ({ours / bare:.2f}x)."]
    peers = by('peer')
    if len(peers) == 3:
        p, o, i = (r['median_ns'] / 1e6 for r in peers)
        out += ['', f"Peer ({v}, whole processes, medians of {peers[0]['runs']} runs): "
                f"`dmidecode --from-dump VMWare.bin` {p:.1f} ms, `quorvix_bench --decode-once VMWare.bin` "
                f"{o:.2f} ms, an idle `quorvix_bench` {i:.2f} ms: dmidecode takes {p / o:.1f} times as long as "
                f"a whole process, {(p - i) / (o - i):.0f} times once the process cost is taken off. This does "
                f"not compare like with like: dmidecode formats and prints about 20,000 lines of text, while we "
                f"only build records."]
    return out


def widths_side_by_side(rows):
    """Decode and query of the x64 build against the x86 build of the same kind (native, Wine)."""
    pairs = [('linux-x86-release', 'linux-x64-release'), ('windows-x86 (Wine)', 'windows-x64 (wine64)')]
    key = lambda r: (r['variant'], r['measure'], r.get('table', r.get('code')))
    ns = {key(r): r.get('median_ns', r.get('ns_per_call')) for r in rows if r['measure'] in ('decode', 'query')}
    out = ['', 'The widths side by side (x64 ÷ x86 of the same kind; decode in µs a table, queries in ns a call):', '',
           '| kind | measure | table or code | x86 | x64 | x64 ÷ x86 |', '|---|---|---|---|---|---|']
    for x86, x64 in pairs:
        for (v, measure, what), a in ns.items():
            b = ns.get((x64, measure, what))
            if v != x86 or b is None:
                continue
            scale = 1e3 if measure == 'decode' else 1
            out.append(f"| {x86.split('-')[0]} | {measure} | {what} | {a / scale:.4g} | {b / scale:.4g} | "
                       f"{b / a:.2f} |")
    return out if len(out) > 5 else []


def read(path):
    return [json.loads(line) for line in open(path) if line.startswith('{')]


def goals_over_runs(runs):
    """One row per goal and variant, its value in each run and how many runs met it."""
    seen = {}
    for k, rows in enumerate(runs):
        for g in rows:
            if g['measure'] == 'goal':
                key = (g['goal'], g.get('detail', ''), g['variant'], g['relation'], g['bound'])
                seen.setdefault(key, [None] * len(runs))[k] = g
    out = ['', f'Goals over {len(runs)} runs:', '',
           '| goal | variant | ' + ' | '.join(f'run {k + 1}' for k in range(len(runs))) + ' | bound | met |',
           '|---|---|' + '---|' * len(runs) + '---|---|']
    for (goal, detail, v, relation, bound), gs in seen.items():
        values = ' | '.join(f"{g['value']:.3g}" if g else '–' for g in gs)
        met = sum(1 for g in gs if g and g['met'])
        out.append(f"| {goal} ({detail}) | {v} | {values} | {relation} {bound} | {met} of {len(runs)} |")
    return out


def main(paths):
    runs = [read(p) for p in paths]
    rows = runs[-1]
    by = lambda measure: [r for r in rows if r['measure'] == measure]
    out = ['Decode and its limit:', '',
           '| variant | table | bytes | structures | decode ns/structure | decode MB/s | limit ns/structure | decode ÷ limit |',
           '|---|---|---|---|---|---|---|---|']
    limit = {(r['variant'], r['table']): r for r in by('limit')}
    for d in by('decode'):
        lim = limit[(d['variant'], d['table'])]
        out.append(f"| {d['variant']} | {d['table']} | {d['bytes']} | {d['structures']} | "
                   f"{d['ns_per_structure']} | {d['mb_per_s']} | {lim['ns_per_structure']} | "
                   f"{d['median_ns'] / lim['median_ns']:.2f} |")
    out += ['', 'Growth with the table: decode with warm caches (a figure, not a goal: it measures the caches), '
            'its limit (the same allocations and scan, no field work) in the same runs, and decode with each '
            'run starting from memory (caches evicted first; the goal\'s figure):', '',
            '| variant | tables | decode grows | limit grows | decode grows, cold |', '|---|---|---|---|---|']
    times = {(r['variant'], r['measure'], r['table']): r['median_ns']
             for r in by('decode') + by('limit') + by('decode_cold')}
    for v in dict.fromkeys(r['variant'] for r in by('decode')):
        for big, small in (('mixed-16MiB', 'mixed-1MiB'), ('type4-100000', 'type4-10000'),
                           ('type7-100000', 'type7-10000')):
            if (v, 'decode', big) in times and (v, 'decode', small) in times:
                grow = lambda m: (f"{times[(v, m, big)] / times[(v, m, small)]:.2f}"
                                  if (v, m, big) in times and (v, m, small) in times else '–')
                out.append(f"| {v} | {big} ÷ {small} | {grow('decode')} | {grow('limit')} | "
                           f"{grow('decode_cold')} |")
    out += ['', 'Queries (ns per call, against `memcpy` of the same bytes):', '',
            '| variant | code | bytes | query | memcpy | ratio |', '|---|---|---|---|---|---|']
    copies = {(r['variant'], r['code']): r for r in by('memcpy')}
    for q in by('query'):
        m = copies[(q['variant'], q['code'])]
        out.append(f"| {q['variant']} | {q['code']} | {int(q['bytes'])} | {q['ns_per_call']} | "
                   f"{m['ns_per_call']} | {q['ns_per_call'] / m['ns_per_call']:.2f} |")
    out += ['', 'Aggregate rate with N threads, each cycling through codes 2, 6 and 13, and the same bytes '
            'copied with plain `memcpy` by N threads in the same run (speedup over one thread):', '',
            '| variant | threads | queries/s | query speedup | memcpy speedup |', '|---|---|---|---|---|']
    copy_threads = {(r['variant'], r['threads']): r for r in by('memcpy_threads')}
    for t in by('query_threads'):
        m = copy_threads[(t['variant'], t['threads'])]
        out.append(f"| {t['variant']} | {t['threads']} | {t['calls_per_s']:.3g} | "
                   f"{t['speedup']:.2f} | {m['speedup']:.2f} |")
    out += widths_side_by_side(rows)
    for v in dict.fromkeys(r['variant'] for r in rows):
        out += load_lines(v, [r for r in rows if r['variant'] == v])
    out += ['', 'Goals:', '', '| goal | variant | value | bound | met |', '|---|---|---|---|---|']
    for g in by('goal'):
        out.append(f"| {g['goal']} ({g['detail']}) | {g['variant']} | {g['value']:.3g} | "
                   f"{g['relation']} {g['bound']} | {'yes' if g['met'] else 'no'} |")
    if len(runs) > 1:
        out += goals_over_runs(runs)
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1:])
