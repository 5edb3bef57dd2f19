#!/usr/bin/env python3
"""The package's SPDX 2.3 SBOM and THIRD-PARTY-NOTICES.txt, from one source.

What each shipped binary contains comes from its link map (the archive
members and start-up objects the linker took from the toolchain) and from
packaging/components.json (the header-only libraries compiled in, and each
component's name, licence and notice).  Every toolchain file is traced to
its Debian package with dpkg-query, which also gives the version.  Times
and the document namespace come from the commit (SOURCE_DATE_EPOCH), so
the same commit gives the same bytes.

  sbom.py --components packaging/components.json --widths packaging/widths.json
          --pointer-size 4 --out DIR --version 1.1.0
          --epoch N --commit SHA --binary bin/QUORVIX.dll=QUORVIX.map ...
"""
import argparse
import json
import os
import re
import subprocess
import sys
import textwrap
import time
import uuid

SPDX_NAMESPACE_BASE = "https://spdx.org/spdxdocs/"


def debian_package_of(path, cache):
    """The Debian package that installed path, or None for a file of no
    package (the project's own objects)."""
    real = os.path.realpath(path)
    if real not in cache:
        r = subprocess.run(["dpkg-query", "-S", real], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        cache[real] = r.stdout.split(":")[0].strip() if r.returncode == 0 else None
        if cache[real] is None and real.startswith("/usr/"):
            sys.exit(f"sbom.py: {real} is linked in, but no Debian package owns it")
    return cache[real]


def installed_version(package):
    """(version, architecture) of an installed Debian package."""
    r = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${Architecture}", package],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0 or not r.stdout.strip():
        sys.exit(f"sbom.py: dpkg-query knows no installed {package}: {r.stderr.strip()}")
    version, arch = r.stdout.split()
    return version, arch


def upstream_version(debian):
    """2.1.2+ds-1 -> 2.1.2; 12.2.0-14+deb12u1+25.2+b1 -> 12.2.0; 1:2.3-4 -> 2.3."""
    m = re.match(r"(?:\d+:)?(\d+(?:\.\d+)*)", debian)
    return m.group(1) if m else debian


def linked_files(map_path):
    """{path: set of member names} of what a GNU ld map says was linked:
    archive members pulled in, and the objects loaded directly."""
    files = {}
    with open(map_path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
        elif in_members and re.match(r"^(Discarded input sections|Allocating common|Memory Configuration)", line):
            in_members = False
        elif in_members and line.startswith("/"):
            m = re.match(r"^(\S+?)\((\S+)\)", line)
            if m:
                files.setdefault(m.group(1), set()).add(m.group(2))
        elif line.startswith("LOAD ") and line.endswith(".o"):
            files.setdefault(line[5:], set())
    return files


def spdx_id(text):
    return re.sub(r"[^A-Za-z0-9.-]", "-", text)


def gather(args, config):
    """[(binary, {debian package: sorted file names})], and the packages used."""
    cache = {}
    binaries = []
    for argument in args.binary:
        name, map_path = argument.split("=", 1)
        taken = {}
        for path, members in linked_files(map_path).items():
            package = debian_package_of(path, cache)
            if package is None:
                continue
            if package not in config["components"]:
                sys.exit(f"sbom.py: {name} links {path} of the Debian package {package},"
                         f" which packaging/components.json does not describe")
            taken.setdefault(package, set()).add(os.path.basename(path))
        for package in config.get("compiled_in", {}).get(name, []):
            taken.setdefault(package, set())
        binaries.append((name, {p: sorted(f) for p, f in sorted(taken.items())}))
    used = sorted({p for _, taken in binaries for p in taken})
    return binaries, used


def sbom(args, config, binaries, versions):
    created = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(args.epoch))
    doc_name = f"QUORVIX-{args.version}-{args.width['package']}"
    namespace = SPDX_NAMESPACE_BASE + doc_name + "-" + str(
        uuid.uuid5(uuid.NAMESPACE_URL, f"quorvix:{args.commit}:{args.epoch}"))
    top = "SPDXRef-Package-QUORVIX"
    packages = [{
        "SPDXID": top, "name": "QUORVIX", "versionInfo": args.version,
        "supplier": "Organization: The QUORVIX developers",
        "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
        "licenseConcluded": "MIT", "licenseDeclared": "MIT", "copyrightText": "NOASSERTION",
        "sourceInfo": f"built from commit {args.commit}",
        "primaryPackagePurpose": "LIBRARY",
    }]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": top}]
    for package, (version, arch) in versions.items():
        c = config["components"][package]
        packages.append({
            "SPDXID": "SPDXRef-Package-" + spdx_id(package), "name": c["name"],
            "versionInfo": upstream_version(version),
            "downloadLocation": "NOASSERTION", "homepage": c["homepage"], "filesAnalyzed": False,
            "licenseConcluded": c["license"], "licenseDeclared": c["license"],
            "copyrightText": "NOASSERTION",
            "sourceInfo": f"Debian package {package} {version}",
            "externalRefs": [{"referenceCategory": "PACKAGE-MANAGER", "referenceType": "purl",
                              "referenceLocator": f"pkg:deb/debian/{package}@{version.replace('+', '%2B')}"
                                                  f"?arch={arch}"}],
        })
    for name, taken in binaries:
        ref = "SPDXRef-Binary-" + spdx_id(name)
        packages.append({
            "SPDXID": ref, "name": name, "versionInfo": args.version, "packageFileName": name,
            "downloadLocation": "NOASSERTION", "filesAnalyzed": False,
            "licenseConcluded": "NOASSERTION", "licenseDeclared": "NOASSERTION", "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "APPLICATION" if name.endswith(".exe") else "LIBRARY",
        })
        relationships.append({"spdxElementId": top, "relationshipType": "CONTAINS", "relatedSpdxElement": ref})
        for package, files in taken.items():
            relationships.append({"spdxElementId": ref,
                                  "relationshipType": "STATIC_LINK" if files else "CONTAINS",
                                  "relatedSpdxElement": "SPDXRef-Package-" + spdx_id(package),
                                  "comment": ("from " + ", ".join(files)) if files else "header-only, compiled in"})
    return {
        "spdxVersion": "SPDX-2.3", "dataLicense": "CC0-1.0", "SPDXID": "SPDXRef-DOCUMENT",
        "name": doc_name, "documentNamespace": namespace,
        "creationInfo": {"created": created, "creators": ["Organization: The QUORVIX developers",
                                                          "Tool: packaging/sbom.py"]},
        "packages": packages, "relationships": relationships,
        "hasExtractedLicensingInfos": [{
            "licenseId": "LicenseRef-gdtoa", "name": "gdtoa (Lucent Technologies, David M. Gay)",
            "extractedText": "Permission to use, copy, modify, and distribute this software and its documentation"
                             " for any purpose and without fee is hereby granted; see THIRD-PARTY-NOTICES.txt."}],
    }


def notices(args, config, binaries, versions):
    comps = config["components"]
    label = {p: f"{comps[p]['name']} {upstream_version(v)}" for p, (v, _) in versions.items()}
    out = ["Third-party notices", "=" * 76, "",
           "The binaries in this package contain code from the projects below, linked",
           "statically; the versions are those of the Debian packages they were built",
           "from.  Each is used under the licence given with its name.  What the",
           "linker took from each is named by file: a libNAME.a of the mingw-w64",
           "runtime, such as libkernel32.a, gives only the import stubs of NAME.dll.", ""]
    for name, taken in binaries:
        out.append(f"  {name}")
        for package, files in taken.items():
            how = ("from " + ", ".join(files)) if files else "compiled in"
            out += textwrap.wrap(f"{label[package]}: {how}", 76,
                                 initial_indent="    - ", subsequent_indent="      ")
    out += ["", "The header, the import libraries, the .def file, the CMake package files",
            "and the example contain no third-party code.", ""]
    by_text = {}
    for package in versions:
        by_text.setdefault(comps[package]["text"], []).append(package)
    for text, packages in by_text.items():
        title = ", ".join(f"{label[p]} ({comps[p]['what']})" for p in packages)
        out += ["", "=" * 76, *textwrap.wrap(f"{title}: {comps[packages[0]]['license']}", 76),
                *textwrap.wrap("Debian: " + ", ".join(f"{p} {versions[p][0]}" for p in packages), 76,
                               initial_indent="  ", subsequent_indent="  "), "=" * 76, ""]
        with open(os.path.join(os.path.dirname(os.path.abspath(args.components)), text), encoding="utf-8") as f:
            out += f.read().rstrip("\n").split("\n")
    return "\r\n".join(out) + "\r\n"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--components", required=True)
    p.add_argument("--widths", required=True, help="packaging/widths.json")
    p.add_argument("--pointer-size", required=True, choices=["4", "8"])
    p.add_argument("--binary", action="append", required=True, help="PATH-IN-PACKAGE=LINK-MAP")
    p.add_argument("--out", required=True, help="folder for sbom.spdx.json and THIRD-PARTY-NOTICES.txt")
    p.add_argument("--version", required=True)
    p.add_argument("--epoch", type=int, required=True)
    p.add_argument("--commit", required=True)
    args = p.parse_args()
    with open(args.components, encoding="utf-8") as f:
        config = json.load(f)
    with open(args.widths, encoding="utf-8") as f:
        args.width = json.load(f)[args.pointer_size]
    # The toolchain's packages under the width's names.
    config["components"] = {k.format(debian_arch=args.width["debian_arch"]): v
                            for k, v in config["components"].items()}
    binaries, used = gather(args, config)
    versions = {package: installed_version(package) for package in used}
    with open(os.path.join(args.out, "sbom.spdx.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(sbom(args, config, binaries, versions), f, indent=2)
        f.write("\n")
    with open(os.path.join(args.out, "THIRD-PARTY-NOTICES.txt"), "w", encoding="utf-8", newline="") as f:
        f.write(notices(args, config, binaries, versions))


if __name__ == "__main__":
    main()
