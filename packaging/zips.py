#!/usr/bin/env python3
"""The release zips as the same bytes from the same commit.

  zips.py --zip QUORVIX-V-win32.zip --out DIR --epoch N [--symbol PATH-IN-ZIP=FILE ...]
  (or QUORVIX-V-win64.zip: the symbols zip takes the zip's name)

Writes the zip anew with its entries sorted by name, every time the
commit's (SOURCE_DATE_EPOCH) and fixed permissions; with --symbol, the
symbols zip QUORVIX-V-win32-symbols.zip into DIR (where the zip goes); and
in DIR for each zip a NAME.zip.sha256 in sha256sum's format.
"""
import argparse
import hashlib
import os
import time
import zipfile


def entry(name, epoch, is_dir=False):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(epoch)[:6])
    info.create_system = 3  # Unix, so that the permissions below are read
    if is_dir:
        info.external_attr = (0o40755 << 16) | 0x10
    else:
        mode = 0o755 if name.lower().endswith((".exe", ".dll")) else 0o644
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def write_zip(path, files, epoch, out):
    """files: {name in zip: bytes}.  Every folder gets its own entry."""
    folders = set()
    for name in files:
        parts = name.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            folders.add("/".join(parts[:i]) + "/")
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name in sorted(folders | set(files)):
            if name in folders:
                z.writestr(entry(name, epoch, True), b"")
            else:
                z.writestr(entry(name, epoch), files[name], compresslevel=9)
    os.replace(tmp, path)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(os.path.join(out, os.path.basename(path) + ".sha256"), "w", encoding="ascii", newline="\n") as f:
        f.write(f"{digest}  {os.path.basename(path)}\n")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--zip", required=True)
    p.add_argument("--out", required=True, help="the folder that the zip goes to")
    p.add_argument("--epoch", type=int, required=True)
    p.add_argument("--symbol", action="append", default=[], help="PATH-IN-ZIP=FILE")
    args = p.parse_args()

    with zipfile.ZipFile(args.zip) as z:
        files = {i.filename: z.read(i) for i in z.infolist() if not i.is_dir()}
    write_zip(args.zip, files, args.epoch, args.out)

    if args.symbol:
        stem = os.path.basename(args.zip)[:-len(".zip")] + "-symbols"
        symbols = {}
        for argument in args.symbol:
            name, path = argument.split("=", 1)
            with open(path, "rb") as f:
                symbols[f"{stem}/{name}"] = f.read()
        write_zip(os.path.join(args.out, stem + ".zip"), symbols, args.epoch, args.out)


if __name__ == "__main__":
    main()
