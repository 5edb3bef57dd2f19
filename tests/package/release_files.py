"""Checks of the package's release files: the SBOM and the notices against
the installed Debian packages, the symbols zip against the binaries, the
checksum files beside the zips."""
import hashlib
import json
import os
import re
import struct
import subprocess
import uuid
import zipfile

# What the binaries are built from, by Debian package (the width's
# toolchain: {debian_arch} is packaging/widths.json's): the test's own
# list, not the one the SBOM is made from.  The tool takes all of them, the
# DLLs only the mingw-w64 runtime's import stubs.
COMPONENTS = {
    "libcli11-dev": "CLI11",
    "nlohmann-json3-dev": "nlohmann-json",
    "gcc-mingw-w64-{debian_arch}-win32": "GCC runtime library (libgcc)",
    "g++-mingw-w64-{debian_arch}-win32": "GNU C++ library (libstdc++)",
    "mingw-w64-{debian_arch}-dev": "mingw-w64 runtime",
}
TOOL = "bin/quorvix-inventory.exe"
# What the DLLs must not name: they link neither C start-up code nor libgcc.
DLLS = ["bin/QUORVIX.dll", "bin/VEXOHWIO.DLL", "replay/VEXOHWIO.DLL"]


def components(binaries, width):
    """{Debian package: name} of what the shipped binaries contain: every
    component with the tool, the runtime alone without it."""
    every = {p.format(debian_arch=width["debian_arch"]): n for p, n in COMPONENTS.items()}
    if TOOL in binaries:
        return every
    return {p: n for p, n in every.items() if n == "mingw-w64 runtime"}


def installed(package):
    return subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                          stdout=subprocess.PIPE, text=True).stdout


def check_sbom(check, root, version, binaries, width):
    with open(os.path.join(root, "sbom.spdx.json"), encoding="utf-8") as f:
        doc = json.load(f)
    for key in ("spdxVersion", "dataLicense", "SPDXID", "name", "documentNamespace", "creationInfo",
                "packages", "relationships"):
        check(key in doc, f"sbom.spdx.json: no {key}")
    check(doc["spdxVersion"] == "SPDX-2.3" and doc["dataLicense"] == "CC0-1.0"
          and doc["SPDXID"] == "SPDXRef-DOCUMENT", "sbom.spdx.json: not an SPDX 2.3 document")
    check(doc["name"] == f"QUORVIX-{version}-{width['package']}", f"sbom.spdx.json: named {doc['name']}")
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", doc["creationInfo"]["created"])
          and doc["creationInfo"]["creators"], f"sbom.spdx.json: creationInfo {doc['creationInfo']}")
    check(re.match(r"https?://", doc["documentNamespace"]), "sbom.spdx.json: documentNamespace is no URI")
    packages = {p["SPDXID"]: p for p in doc["packages"]}
    for p in doc["packages"]:
        for key in ("name", "downloadLocation", "licenseConcluded", "copyrightText"):
            check(key in p, f"sbom.spdx.json: package {p['SPDXID']} has no {key}")
    top = [p for p in doc["packages"] if p["name"] == "QUORVIX"]
    check(top and top[0]["versionInfo"] == version, "sbom.spdx.json: no QUORVIX package of this version")
    check({"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
           "relatedSpdxElement": top[0]["SPDXID"]} in doc["relationships"], "sbom.spdx.json: no DESCRIBES")

    # Every component with the installed version, as purl and as versionInfo.
    by_purl = {}
    for p in doc["packages"]:
        for ref in p.get("externalRefs", []):
            by_purl[ref["referenceLocator"].split("?")[0]] = p
    wanted = components(binaries, width)
    for package, name in wanted.items():
        v = installed(package)
        p = by_purl.get(f"pkg:deb/debian/{package}@{v.replace('+', '%2B')}")
        check(p, f"sbom.spdx.json: no component of the Debian package {package} {v}")
        check(p["name"] == name and v.startswith(p["versionInfo"]) and p["versionInfo"][0].isdigit(),
              f"sbom.spdx.json: {package} {v} named {p['name']} {p['versionInfo']}")

    # Every shipped binary is in it; what the DLLs contain is the mingw-w64
    # runtime's import stubs, what the tool contains includes CLI11 and JSON.
    names = {p["name"]: i for i, p in packages.items()}
    for b in binaries:
        check(b in names, f"sbom.spdx.json: {b} is not listed")
    contains = {}
    for r in doc["relationships"]:
        if r["relationshipType"] in ("CONTAINS", "STATIC_LINK") and r["spdxElementId"] in packages:
            contains.setdefault(packages[r["spdxElementId"]]["name"], set()).add(
                packages[r["relatedSpdxElement"]]["name"])
    if TOOL in binaries:
        tool = contains.get(TOOL, set())
        check(set(wanted.values()) <= tool, f"sbom.spdx.json: the tool contains {sorted(tool)}")
    for dll in (d for d in DLLS if d in binaries):
        check(contains.get(dll) == {"mingw-w64 runtime"}, f"sbom.spdx.json: {dll} contains {contains.get(dll)}")


def check_notices(check, root, binaries, width):
    with open(os.path.join(root, "THIRD-PARTY-NOTICES.txt"), encoding="utf-8") as f:
        text = f.read()
    for package, name in components(binaries, width).items():
        upstream = re.match(r"\d+(\.\d+)*", installed(package)).group(0)
        check(f"{name} {upstream}" in text, f"THIRD-PARTY-NOTICES.txt does not name {name} {upstream}")
        # (its "Debian:" lines are wrapped, at spaces and after hyphens)
        check(package in re.sub(r"\s*\n\s*", "", text),
              f"THIRD-PARTY-NOTICES.txt does not name the Debian package {package}")
    for dll in (d for d in DLLS if d in binaries):
        block = text.split(f"  {dll}\n")[1].split("\n\n")[0].split("\n  ")[0]
        check("libgcc" not in block and "crt2" not in block, f"THIRD-PARTY-NOTICES.txt: {dll}: {block}")


def codeview(data):
    """(GUID, age, PDB file name) of the image's CodeView (RSDS) record."""
    at = data.find(b"RSDS")
    assert data.find(b"RSDS", at + 1) < 0, "more than one CodeView record"
    guid = str(uuid.UUID(bytes_le=data[at + 4:at + 20])).upper()
    age = int.from_bytes(data[at + 20:at + 24], "little")
    name = data[at + 24:data.index(b"\0", at + 24)].decode("latin-1")
    return guid, age, name


def check_symbols(check, run, pdbutil, zip_path, root, work, binaries):
    symbols = zip_path[:-len(".zip")] + "-symbols.zip"
    check(os.path.isfile(symbols), f"{symbols} is missing")
    top = os.path.basename(symbols)[:-len(".zip")]
    with zipfile.ZipFile(symbols) as z:
        z.extractall(work)
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
    want = sorted(f"{top}/{os.path.splitext(b)[0]}.pdb" for b in binaries)
    check(names == want, f"the symbols zip holds {names}, expected {want}")
    for b in binaries:
        with open(os.path.join(root, b), "rb") as f:
            guid, age, name = codeview(f.read())
        pdb = os.path.join(work, top, os.path.splitext(b)[0] + ".pdb")
        check(name == os.path.basename(pdb), f"{b}: its CodeView record names {name!r}")
        summary = run([pdbutil, "dump", "-summary", pdb])
        m = re.search(r"GUID: \{([0-9A-F-]+)\}", summary)
        a = re.search(r"Age: (\d+)", summary)
        check(m and a and m.group(1) == guid and int(a.group(1)) == age,
              f"{b}: GUID {guid} age {age}, its PDB's:\n{summary}")
        publics = run([pdbutil, "dump", "-publics", pdb])
        check("S_PUB32" in publics, f"{pdb} holds no public symbols")


def check_checksum_files(check, zip_path):
    for z in (zip_path, zip_path[:-len(".zip")] + "-symbols.zip"):
        with open(z, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        with open(z + ".sha256", encoding="ascii") as f:
            line = f.read()
        check(line == f"{digest}  {os.path.basename(z)}\n", f"{z}.sha256: {line!r}")


def check_modes(check, zip_path):
    """Every entry of both zips as unzip on Unix restores it: made on Unix,
    folders and programs (.exe, .dll) rwxr-xr-x, every other file
    rw-r--r--."""
    for path in (zip_path, zip_path[:-len(".zip")] + "-symbols.zip"):
        with zipfile.ZipFile(path) as z:
            infos = z.infolist()
        for i in infos:
            mode = i.external_attr >> 16
            if i.is_dir():
                want = 0o40755
            else:
                want = 0o100755 if i.filename.lower().endswith((".exe", ".dll")) else 0o100644
            check(i.create_system == 3 and mode == want,
                  f"{path}: {i.filename}: made on system {i.create_system}, mode {mode:o}, not {want:o}")


def archive_machines(path):
    """The COFF machine of every member of an import library (an ar
    archive), but its symbol and name tables: the file header's first field,
    or, in a short import member (signatures 0 and 0xFFFF), the field after
    its version."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"!<arch>\n", f"{path} is not an ar archive"
    machines, at = set(), 8
    while at + 60 <= len(data):
        name, size = data[at:at + 16].strip(), int(data[at + 48:at + 58])
        body = data[at + 60:at + 60 + size]
        if name not in (b"/", b"//", b"/SYM64/"):
            sig1, sig2 = struct.unpack_from("<HH", body)
            machines.add(struct.unpack_from("<H", body, 6 if (sig1, sig2) == (0, 0xFFFF) else 0)[0])
        at += 60 + size + (size & 1)
    return machines


def check_import_libraries(check, root, width):
    """Both import libraries are of the width's machine: a host of the
    other width would not link against them."""
    for lib in ("lib/QUORVIX.lib", "lib/libQUORVIX.dll.a"):
        machines = archive_machines(os.path.join(root, lib))
        check(machines == {int(width["machine"], 16)},
              f"{lib}: members of machine {sorted(hex(m) for m in machines)}, not the width's {width['machine']}")
