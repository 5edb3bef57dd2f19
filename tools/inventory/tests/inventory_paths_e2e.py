#!/usr/bin/env python3
"""The inventory tool under Wine with paths in another script: a capture
in a folder named 日本 for --image, and --dump-bin writing into it.

Usage: inventory_paths_e2e.py --source S --shipped B --work W --fixtures F non_ascii
"""

import argparse
import os
import shutil
import sys

import inventory_e2e as e2e   # first: it puts tests/support on the path
from driver_support import dmidecode, wine_path
from inventory_options_e2e import run

FOLDER = '日本'


def cmd_non_ascii(ctx):
    problems = []
    folder = os.path.join(ctx.work, 'paths', FOLDER)
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    os.makedirs(folder)
    image = os.path.join(folder, 'VMWare.bin')
    shutil.copy(os.path.join(ctx.source, 'fixtures', 'public', 'u-root', 'VMWare.bin'), image)
    # Wine turns the command line into UTF-16 after the locale's character set.
    env = {'LC_ALL': 'C.UTF-8'}
    status, out, err = run(ctx, 'paths-image', ['--image', wine_path(image), '-s', 'system-serial-number'],
                           env=env)
    want = dmidecode(['--from-dump', image, '-s', 'system-serial-number']).stdout
    if status != 0 or out != want:
        problems.append(f'--image {image}: exit {status}, {out!r} (dmidecode {want!r}), {err.strip()}')
    dump = os.path.join(folder, 'dump.bin')
    status, out, err = run(ctx, 'paths-dump', ['--dump-bin', wine_path(dump)], 'system', 'win8', env=env)
    decoded = dmidecode(['--from-dump', dump]) if os.path.exists(dump) else None
    if status != 0 or decoded is None or decoded.returncode != 0:
        problems.append(f'--dump-bin {dump}: exit {status}, {err.strip()}')
    return e2e.report(problems, f'--image and --dump-bin in a folder named {FOLDER}')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for flag in ('--source', '--shipped', '--work', '--fixtures'):
        parser.add_argument(flag, required=True)
    parser.add_argument('command', choices=['non_ascii'])
    args = parser.parse_args()
    args.list_fixtures = False
    ctx = e2e.Context(args)
    os.makedirs(ctx.work, exist_ok=True)
    return {'non_ascii': cmd_non_ascii}[args.command](ctx)


if __name__ == '__main__':
    sys.exit(main())
