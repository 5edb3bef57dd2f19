#!/usr/bin/env python3
"""The release package as a user meets it.

  contents  the zip's files, checksums, stripped binaries, version numbers,
            the SBOM and the notices, the symbols zip, the .sha256 files
  source-date  cpack with SOURCE_DATE_EPOCH set: that time everywhere
  cmake-config  the CMake package's version file and import library choice
  hosts     hosts built against the unpacked package (MinGW and the Visual
            C++ ABI, with and without dllimport, both import libraries),
            examples/walk.c with both toolchains and a CMake project that
            finds the package, run under Wine beside its DLLs: Wine's table
            through the system companion, a captured machine through the
            replay one

Each run unpacks the zip into an empty folder of its own.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import zipfile

import builds
import readme_commands
import release_files

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver_support as support  # noqa: E402  (tests/support: the drivers' shared helpers)

TEXT_FILES = ["LICENSE", "README.txt", "THIRD-PARTY-NOTICES.txt", "replay/README.txt",
              "replay/Lenovo-ThinkPad-T480.txt"]
SAMPLE = "replay/Lenovo-ThinkPad-T480.bin"
BINARIES = ["bin/QUORVIX.dll", "bin/VEXOHWIO.DLL", "bin/quorvix-inventory.exe", "replay/VEXOHWIO.DLL"]
EXPECTED_FILES = sorted(BINARIES + TEXT_FILES + [
    "include/quorvix.h", "docs/inventory.schema.json",
    "lib/libQUORVIX.dll.a", "lib/QUORVIX.lib", "lib/quorvix.def",
    "lib/cmake/QUORVIX/QUORVIXConfig.cmake", "lib/cmake/QUORVIX/QUORVIXConfigVersion.cmake",
    "examples/walk.c", "docs/inventory-json.md",
    "CHANGELOG.md", "sbom.spdx.json", "SHA256SUMS", SAMPLE,
])


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def width_facts(source, pointer_size):
    """The width's entry of packaging/widths.json: the zip's suffix, the PE
    machine, the tools' names; the same file the build reads them from."""
    with open(os.path.join(source, "packaging", "widths.json"), encoding="utf-8") as f:
        return json.load(f)[str(pointer_size)]


def unpack(zip_path, work, version, width):
    check(os.path.isfile(zip_path), f"{zip_path} is missing: build the 'package' target first")
    top = f"QUORVIX-{version}-{width['package']}"
    check(os.path.basename(zip_path) == top + ".zip",
          f"{zip_path}: the name does not carry the version {version} and the width {width['package']}")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with zipfile.ZipFile(zip_path) as z:
        names = z.namelist()
        z.extractall(work)
    check(all(n.startswith(top + "/") for n in names), f"not every entry is inside {top}/: {names}")
    return os.path.join(work, top), sorted(n[len(top) + 1:] for n in names if not n.endswith("/"))


# ---- PE files --------------------------------------------------------------

def pe_sections(data):
    """(machine, number of symbols, section names).  A long name ("/N") is
    read from the string table that follows the symbols; binutils keeps
    one for such names even in a stripped image."""
    check(data[:2] == b"MZ", "not an MZ file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe:pe + 4] == b"PE\0\0", "no PE signature")
    machine, nsec, _, symptr, nsym, optsize = struct.unpack_from("<HHIIIH", data, pe + 4)
    table = pe + 24 + optsize
    strings = symptr + 18 * nsym
    names = []
    for i in range(nsec):
        name = data[table + 40 * i: table + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and symptr:
            at = strings + int(name[1:])
            name = data[at:data.index(b"\0", at)].decode("latin-1")
        names.append(name)
    return machine, nsym, names


def version_strings(data):
    """FileVersion and ProductVersion of the version resource, and the fixed
    file version as "major.minor.patch.build"."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    check(at >= 0, "no version resource")
    ms, ls = struct.unpack_from("<II", data, at + 8)
    fixed = f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    values = {}
    for key in ("FileVersion", "ProductVersion", "OriginalFilename"):
        k = data.find((key + "\0").encode("utf-16-le"))
        check(k >= 0, f"version resource has no {key}")
        i = k + 2 * (len(key) + 1)
        while data[i:i + 2] == b"\0\0":
            i += 2
        end = i
        while data[end:end + 2] != b"\0\0":
            end += 2
        values[key] = data[i:end].decode("utf-16-le")
    return fixed, values


def check_contents(args):
    root, files = unpack(args.zip, args.work, args.version, args.width)
    binaries = [b for b in BINARIES if b not in args.unshipped]
    expected = sorted(set(EXPECTED_FILES) - set(args.unshipped))
    check(files == expected,
          f"the package holds\n  {files}\nexpected\n  {expected}")

    # SHA256SUMS: every other file, each hash right, in sha256sum's format,
    # sorted by path (sha256sum -c does not care; a reader comparing two
    # releases does).
    listed = {}
    with open(os.path.join(root, "SHA256SUMS"), encoding="ascii") as f:
        for line in f:
            m = re.fullmatch(r"([0-9a-f]{64})  (\S+)\n", line)
            check(m, f"SHA256SUMS: malformed line {line!r}")
            listed[m.group(2)] = m.group(1)
    check(list(listed) == [f for f in files if f != "SHA256SUMS"],
          f"SHA256SUMS lists {list(listed)}, not every other file in sorted order")
    for name, digest in listed.items():
        with open(os.path.join(root, name), "rb") as f:
            check(hashlib.sha256(f.read()).hexdigest() == digest, f"SHA256SUMS: {name} does not match")

    # Text files end their lines as Windows does; SHA256SUMS as sha256sum
    # reads it.
    for name in TEXT_FILES:
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        check(data.count(b"\n") > 0 and data.count(b"\n") == data.count(b"\r\n"),
              f"{name}: not every line ends with CR LF")

    # The package's README names every file in it.
    with open(os.path.join(root, "README.txt"), encoding="utf-8", newline="") as f:
        readme = f.read()
    check(f"QUORVIX {args.version}" in readme, "README.txt does not carry the version")
    for name in files:
        check(name in readme, f"README.txt does not describe {name}")
    readme_commands.check_listed(check, readme, args.version, args.width)
    release_files.check_modes(check, args.zip)
    with open(os.path.join(root, SAMPLE), "rb") as f, \
            open(os.path.join(args.source, "fixtures", "public", "u-root", os.path.basename(SAMPLE)), "rb") as g:
        check(f.read() == g.read(), f"{SAMPLE} is not the fixture's bytes")

    # The binaries: the width's machine (i386, AMD64), stripped, each with
    # the one version number.
    major, minor, patch = args.version.split(".")
    for name in binaries:
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        machine, nsym, sections = pe_sections(data)
        check(machine == int(args.width["machine"], 16),
              f"{name}: machine {machine:#x}, not the width's {args.width['machine']}")
        debug = [s for s in sections if s.startswith(".debug") or s.startswith("/")]
        check(nsym == 0 and not debug,
              f"{name} is not stripped: symbols {nsym}, sections {sections}")
        fixed, values = version_strings(data)
        check(fixed == f"{major}.{minor}.{patch}.0", f"{name}: fixed file version {fixed}")
        check(values["FileVersion"] == args.version and values["ProductVersion"] == args.version,
              f"{name}: version strings {values}")
        check(values["OriginalFilename"].lower() == os.path.basename(name).lower(),
              f"{name}: OriginalFilename {values['OriginalFilename']}")

    with open(os.path.join(root, "include", "quorvix.h"), encoding="utf-8") as f:
        header = f.read()
    check(f'#define QUORVIX_VERSION "{args.version}"' in header, "quorvix.h: QUORVIX_VERSION is not the package's")
    check("@" not in re.sub(r"/\*.*?\*/", "", header, flags=re.S), "quorvix.h: an unconfigured @VARIABLE@")
    release_files.check_sbom(check, root, args.version, binaries, args.width)
    release_files.check_notices(check, root, binaries, args.width)
    release_files.check_symbols(check, run, args.pdbutil, args.zip, root, os.path.join(args.work, "symbols"),
                                binaries)
    release_files.check_checksum_files(check, args.zip)
    release_files.check_import_libraries(check, root, args.width)
    print(f"package contents: {len(files)} files, checksums, stripped binaries, version {args.version},"
          f" SBOM, notices, {len(binaries)} PDBs matching their binaries, binaries and import libraries"
          f" of machine {args.width['machine']} ({args.width['package']})")


# ---- hosts -----------------------------------------------------------------

def run(cmd, env=None, cwd=None):
    r = subprocess.run(cmd, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       stdin=subprocess.DEVNULL)
    check(r.returncode == 0, f"{' '.join(cmd)} exited {r.returncode}:\n{r.stdout}")
    return r.stdout


def run_host(args, exe, image=None):
    out = run([args.wine_run, args.prefix, exe], env=support.host_env(image)).strip().splitlines()
    check(out, f"{exe} printed nothing")
    m = re.fullmatch(r"entry (\d) total (\d+) types((?: \d+){16})", out[-1])
    check(m, f"{exe}: unexpected output {out}")
    return int(m.group(1)), [int(n) for n in m.group(3).split()]


def dmidecode_counts(path):
    """Structures of types 0 to 15 in dmidecode's text of the same machine."""
    counts = [0] * 16
    with open(path, encoding="utf-8") as f:
        for m in re.finditer(r"^Handle 0x[0-9A-F]{4}, DMI type (\d+),", f.read(), re.M):
            if int(m.group(1)) < 16:
                counts[int(m.group(1))] += 1
    return counts


def run_walk(args, exe, image=None):
    counts, info, walked = builds.parse_walk(run([args.wine_run, args.prefix, exe], env=support.host_env(image)))
    name = os.path.basename(exe)
    check(all(code in counts for code in range(2, 18)), f"{name}: not every code 2 to 17 walked: {counts}")
    if info:
        # A library of 1.1.0 or later: every structure through 0x200 + type.
        check(info[0] == args.version and walked == info[1],
              f"{name}: library {info[0]}, {walked} structures walked of {info[1]}")
    return [counts[code] for code in range(2, 18)], info


def check_hosts(args):
    root, _ = unpack(args.zip, args.work, args.version, args.width)
    hosts = builds.host_matrix(args, run, root) + builds.def_file_hosts(args, run, root)
    walks = builds.walk_programs(args, run, root)
    readme_hosts, readme_walks = readme_commands.build_hosts(args, run, root)
    hosts += readme_hosts
    walks += readme_walks
    consumers = builds.cmake_consumer(args, run, root)
    # Not NT 6.2, for every program in this prefix: the library reads the
    # BIOS area through VEXOHWIO.DLL.
    run([args.wine_run, args.prefix, "reg", "add", "HKCU\\Software\\Wine", "/v", "Version", "/d", "win7", "/f"])

    # The tool as the package holds it tells the package's version.
    tool = os.path.join(root, "bin", "quorvix-inventory.exe")
    said = run([args.wine_run, args.prefix, tool, "--version"]).strip()
    check(said == f"quorvix-inventory {args.version}", f"{tool} --version: {said!r}, not {args.version}")

    # --image from bin\ as unpacked: the tool loads replay\VEXOHWIO.DLL
    # itself (the one beside it is the system build) and shows the capture.
    run([args.wine_run, args.prefix, "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\quorvix-inventory.exe",
         "/v", "Version", "/d", "win7", "/f"])
    product = run([args.wine_run, args.prefix, tool, "--image", support.wine_path(args.image),
                   "-s", "system-product-name"], env=support.host_env())
    want = support.dmidecode(["--from-dump", args.image, "-s", "system-product-name"]).stdout.decode()
    check(product == want, f"{tool} --image: {product!r}, dmidecode {want!r}")
    readme_commands.run_tool(args, run, root)

    # The system companion serves Wine's firmware table: BIOS, system,
    # baseboard and chassis.  It ignores VEXOHWIO_IMAGE (shown with one
    # host of each toolchain).  Every host, the CMake-built one and both
    # walks see the same records.
    mingw, msvc = hosts[0], next(h for h in hosts if "msvc" in os.path.basename(h))
    seen = {}
    runs = [(exe, None) for exe in hosts + consumers] + [(mingw, args.image), (msvc, args.image)]
    for exe, image in runs:
        entry, counts = run_host(args, exe, image)
        check(entry == 1 and all(counts[t] >= 1 for t in range(4)),
              f"{os.path.basename(exe)} with the system companion (image {image}): entry {entry}, {counts}")
        seen[(exe, image)] = counts
    for exe in walks:
        seen[(exe, None)], _ = run_walk(args, exe)
    system = seen[(mingw, None)]
    check(all(c == system for c in seen.values()),
          f"the hosts, the walks or the image changed what the system companion served: {seen}")

    # The replay companion in its place serves the captured machine: the
    # structures that dmidecode finds in it, to a host of each toolchain
    # and both walks.
    shutil.copyfile(os.path.join(root, "replay", "VEXOHWIO.DLL"), os.path.join(root, "bin", "VEXOHWIO.DLL"))
    want = dmidecode_counts(args.dmidecode_text)
    replayed = {exe: run_host(args, exe, args.image) for exe in (mingw, msvc)}
    replayed.update({exe: (1, run_walk(args, exe, args.image)[0]) for exe in walks})
    for exe, (entry, counts) in replayed.items():
        check(entry == 1 and counts == want,
              f"{os.path.basename(exe)} with the replay companion: {counts} ({sum(counts)} records),"
              f" dmidecode: {want} ({sum(want)})")
    print(f"hosts: {len(hosts)} (MinGW and Visual C++ ABI, with and without dllimport, both import"
          f" libraries, and those made by README.txt's .def commands), the CMake consumer (both ways of copying the"
          f" DLLs), walk.c with both toolchains, README.txt's host, walk and tool commands; {sum(system)} records of"
          f" Wine's table, {sum(want)} of {os.path.basename(args.image)}")


def check_cmake_config(args):
    """The CMake package's choices, which need no compiler and no Wine: a
    project of the other width is sent to the other zip, one of the zip's
    width gets the import library that fits its compiler."""
    root, _ = unpack(args.zip, args.work, args.version, args.width)
    try:
        builds.cmake_package_choices(args, root, width_facts(args.source, 12 - int(args.pointer_size)))
    except AssertionError as e:
        raise Failure(str(e)) from e
    print(f"CMake package: a {96 - args.width['bits']}-bit project refused with the other zip's name,"
          f" both import libraries chosen by ABI")


def check_source_date(args):
    """SOURCE_DATE_EPOCH from the environment overrides the commit's time:
    cpack run with it into a folder of its own stamps that time on every
    zip entry, on each binary's header (strip) and on the SBOM."""
    epoch = 1000000000  # 2001-09-09 01:46:40 UTC, an even number of seconds for the zip's DOS times
    out = os.path.join(args.work, "cpack")
    shutil.rmtree(out, ignore_errors=True)
    run([args.cpack, "--config", args.cpack_config, "-B", out], env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
    zip_path = os.path.join(out, os.path.basename(args.zip))
    when = time.gmtime(epoch)[:6]
    for z in (zip_path, zip_path[:-len(".zip")] + "-symbols.zip"):
        with zipfile.ZipFile(z) as f:
            stamps = {i.date_time for i in f.infolist()}
        check(stamps == {when}, f"{z}: entry times {sorted(stamps)}, not {when}")
    root, _ = unpack(zip_path, os.path.join(args.work, "unpacked"), args.version, args.width)
    for name in (b for b in BINARIES if b not in args.unshipped):
        with open(os.path.join(root, name), "rb") as f:
            data = f.read()
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        stamp = struct.unpack_from("<I", data, pe + 8)[0]
        check(stamp == epoch, f"{name}: TimeDateStamp {stamp}, not {epoch}")
    with open(os.path.join(root, "sbom.spdx.json"), encoding="utf-8") as f:
        created = json.load(f)["creationInfo"]["created"]
    check(created == "2001-09-09T01:46:40Z", f"sbom.spdx.json: created {created}")
    print(f"SOURCE_DATE_EPOCH={epoch}: on every zip entry, binary header and the SBOM")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("check", choices=["contents", "hosts", "cmake-config", "source-date"])
    p.add_argument("--zip", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--work", required=True, help="folder to unpack into (emptied first)")
    p.add_argument("--mingw-cc")
    p.add_argument("--clang")
    p.add_argument("--lld-link")
    p.add_argument("--dlltool")
    p.add_argument("--nm", help="llvm-nm")
    p.add_argument("--objdump", help="the MinGW objdump")
    p.add_argument("--pdbutil", help="llvm-pdbutil")
    p.add_argument("--cmake")
    p.add_argument("--cpack")
    p.add_argument("--cpack-config", help="the build tree's CPackConfig.cmake")
    p.add_argument("--source", required=True, help="the source tree")
    p.add_argument("--pointer-size", required=True, choices=["4", "8"], help="the width: packaging/widths.json's key")
    p.add_argument("--unshipped", action="append", default=[],
                   help="a binary of BINARIES this width does not build yet (folder/file)")
    p.add_argument("--wine-run")
    p.add_argument("--prefix", help="Wine prefix")
    p.add_argument("--image", help="captured machine for the replay companion")
    p.add_argument("--dmidecode-text", help="dmidecode's text of the same machine")
    args = p.parse_args()
    args.width = width_facts(args.source, args.pointer_size)
    try:
        {"contents": check_contents, "hosts": check_hosts, "cmake-config": check_cmake_config,
         "source-date": check_source_date}[args.check](args)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
