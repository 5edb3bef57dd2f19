"""Programs built from the unpacked package the ways its README.txt gives:
the host with and without dllimport against both import libraries with both
toolchains, examples/walk.c with both toolchains, and a CMake project that
finds the package with find_package.  Every tool and name is the width's
(args.width, packaging/widths.json): the target triples, llvm-dlltool's
machine, the C symbol prefix (_VEXOIoControl at x86, VEXOIoControl at x64)
and /SAFESEH, which only x86 has."""
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
MSVC = os.path.join(HERE, "msvc")
STRICT = ["-Wall", "-Wextra", "-pedantic", "-Werror"]


def msvc_libs(args, run):
    """Import libraries of kernel32 and msvcrt for the Visual C++ ABI links.
    kernel32.def names stdcall functions as x86 decorates them: -k imports
    them undecorated there; x64 has one calling convention and no
    decoration, so its list is the names without @N."""
    libs = []
    for dll in ("kernel32", "msvcrt"):
        lib = os.path.join(args.work, dll + ".lib")
        definition = os.path.join(MSVC, dll + ".def")
        flags = []
        if args.width["symbol_prefix"]:
            flags = ["-k"]
        else:
            with open(definition, encoding="ascii") as f:
                text = re.sub(r"@\d+$", "", f.read(), flags=re.M)
            definition = os.path.join(args.work, dll + ".def")
            with open(definition, "w", encoding="ascii") as f:
                f.write(text)
        run([args.dlltool, "-m", args.width["dlltool_machine"], *flags, "-d", definition, "-l", lib])
        libs.append(lib)
    return libs


def msvc_target(args):
    return f"--target={args.width['arch']}-pc-windows-msvc"


def seh(args, table):
    """lld-link's /SAFESEH option at x86 (table: the library carries an SEH
    table), none at x64."""
    if not args.width["safeseh"]:
        return []
    return ["/safeseh" if table else "/safeseh:no"]


def imported_symbols(args, run, obj):
    """The undefined VEXOIoControl symbols of an object file."""
    out = run([args.nm, "-u", obj])
    return sorted(set(re.findall(r"\S*VEXOIoControl\S*", out)))


def host_matrix(args, run, root):
    """tests/package/host.c as eight programs in bin/: MinGW gcc with either
    import library, lld-link with QUORVIX.lib (at x86 under /safeseh) and
    with libQUORVIX.dll.a (at x86 under /safeseh:no: MinGW's import library
    has no SEH table), each with the header's dllimport and without it."""
    include = os.path.join(root, "include")
    lib = os.path.join(root, "lib")
    source = os.path.join(HERE, "host.c")
    kernel32, _ = msvc_libs(args, run)
    programs = []
    for dllimport in (True, False):
        flags = [] if dllimport else ["-DQUORVIX_NO_DLLIMPORT"]
        tag = "import" if dllimport else "plain"
        # With dllimport the call goes through the import table (__imp_),
        # without it through the import library's jump stub.
        symbol = args.width["symbol_prefix"] + "VEXOIoControl"
        want = ["__imp_" + symbol] if dllimport else [symbol]
        obj = os.path.join(args.work, f"host-mingw-{tag}.o")
        run([args.mingw_cc, "-std=c89", "-O2", *STRICT, *flags, "-I", include, "-c", source, "-o", obj])
        got = imported_symbols(args, run, obj)
        if got != want:
            raise AssertionError(f"MinGW host ({tag}) refers to {got}, expected {want}")
        for implib in ("libQUORVIX.dll.a", "QUORVIX.lib"):
            exe = os.path.join(root, "bin", f"host-mingw-{tag}-{implib.split('.')[0]}.exe")
            run([args.mingw_cc, obj, os.path.join(lib, implib), "-o", exe])
            programs.append(exe)
        obj = os.path.join(args.work, f"host-msvc-{tag}.obj")
        run([args.clang, msvc_target(args), "-ffreestanding", "-O2", *STRICT, *flags,
             "-I", include, "-c", source, "-o", obj])
        got = imported_symbols(args, run, obj)
        if got != want:
            raise AssertionError(f"Visual C++ ABI host ({tag}) refers to {got}, expected {want}")
        for implib, table in (("QUORVIX.lib", True), ("libQUORVIX.dll.a", False)):
            exe = os.path.join(root, "bin", f"host-msvc-{tag}-{implib.split('.')[0]}.exe")
            run([args.lld_link, *seh(args, table), "/nodefaultlib", "/subsystem:console", "/entry:mainCRTStartup",
                 obj, os.path.join(lib, implib), kernel32, f"/out:{exe}"])
            programs.append(exe)
    return programs


def walk_programs(args, run, root):
    """examples/walk.c from the package, with MinGW gcc and for the Visual
    C++ ABI (msvcrt.dll's printf; tests/package/msvc stands in for the
    Windows SDK's headers and the C runtime's start-up code)."""
    include = os.path.join(root, "include")
    source = os.path.join(root, "examples", "walk.c")
    mingw = os.path.join(root, "bin", "walk-mingw.exe")
    run([args.mingw_cc, "-std=c89", "-O2", *STRICT, "-I", include, source, "-o", mingw])
    msvc = os.path.join(root, "bin", "walk-msvc.exe")
    objs = []
    for src in (source, os.path.join(MSVC, "start.c")):
        obj = os.path.join(args.work, os.path.basename(src) + ".obj")
        run([args.clang, msvc_target(args), "-ffreestanding", "-O2", "-std=c89", *STRICT,
             "-I", MSVC, "-I", include, "-c", src, "-o", obj])
        objs.append(obj)
    run([args.lld_link, *seh(args, True), "/nodefaultlib", "/subsystem:console", "/entry:mainCRTStartup",
         *objs, *msvc_libs(args, run), f"/out:{msvc}"])
    return [mingw, msvc]


def parse_walk(out):
    """{code: record count}, the library line's structure count or None,
    and the number of structures walked through codes 0x200 + type."""
    counts = {int(m.group(1), 16): int(m.group(2))
              for m in re.finditer(r"^code 0x([0-9a-f]+) \w+Record: (\d+)$", out, re.M)}
    info = re.search(r"^code 0x100 LibraryInfoRecord: QUORVIX (\S+) .* structures (\d+)$", out, re.M)
    walked = re.search(r"^structures: (\d+)$", out, re.M)
    return counts, (info.group(1), int(info.group(2))) if info else None, \
        int(walked.group(1)) if walked else None


def cmake_consumer(args, run, root):
    """tests/package/consumer, configured with a MinGW toolchain file that
    keeps find_package inside the MinGW root, so QUORVIX_DIR names the
    package; built with Ninja.  Returns its two programs, which the
    package's quorvix_copy_runtime and $<TARGET_RUNTIME_DLLS> have put
    beside QUORVIX.dll and VEXOHWIO.DLL; neither imports the companion."""
    build = os.path.join(args.work, "consumer-build")
    run([args.cmake, "-S", os.path.join(HERE, "consumer"), "-B", build, "-G", "Ninja",
         f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(HERE, 'consumer', 'mingw-toolchain.cmake')}",
         f"-DCMAKE_C_COMPILER={args.mingw_cc}", f"-DQUORVIX_CONSUMER_ARCH={args.width['arch']}",
         f"-DQUORVIX_DIR={os.path.join(root, 'lib', 'cmake', 'QUORVIX')}",
         f"-DQUORVIX_HOST_SOURCE={os.path.join(HERE, 'host.c')}"])
    run([args.cmake, "--build", build])
    programs = []
    for how, folder, name in (("quorvix_copy_runtime", build, "quorvix-consumer.exe"),
                              ("$<TARGET_RUNTIME_DLLS>", os.path.join(build, "runtime-dlls"),
                               "quorvix-consumer-runtime-dlls.exe")):
        exe = os.path.join(folder, name)
        for dll in ("QUORVIX.dll", "VEXOHWIO.DLL"):
            if not os.path.isfile(os.path.join(folder, dll)):
                raise AssertionError(f"{how} did not put {dll} beside {exe}")
        imports = re.findall(r"DLL Name: (\S+)", run([args.objdump, "-p", exe]))
        if "QUORVIX.dll" not in imports or any(d.upper() == "VEXOHWIO.DLL" for d in imports):
            raise AssertionError(f"{exe} imports {imports}: QUORVIX.dll, and nothing of VEXOHWIO.DLL")
        programs.append(exe)
    return programs


def configure_only(args, root, name, *options):
    """(exit status, output) of configuring tests/package/consumer in one
    of its modes that need no compiler."""
    r = subprocess.run([args.cmake, "-S", os.path.join(HERE, "consumer"), "-B", os.path.join(args.work, name),
                        "-G", "Ninja", f"-DQUORVIX_DIR={os.path.join(root, 'lib', 'cmake', 'QUORVIX')}", *options],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout


def cmake_package_choices(args, root, others):
    """The version file refuses a project of the other width, with or
    without a version asked for, and names the zip it takes (others: the
    other width's facts); the config gives a project of the zip's width the
    Visual C++ ABI QUORVIX.lib and MinGW libQUORVIX.dll.a."""
    size = 4 if args.width["bits"] == 32 else 8
    take = f"a {others['bits']}-bit project takes QUORVIX-{args.version}-{others['package']}.zip"
    for request in ("1.1", ""):
        rc, out = configure_only(args, root, f"consumer-other-{request}", f"-DQUORVIX_POINTER_SIZE_OF={12 - size}",
                                 f"-DQUORVIX_REQUEST={request}")
        if rc == 0 or take not in out:
            raise AssertionError(f"a {others['bits']}-bit project (request {request!r}) was not sent to the"
                                 f" {others['package']} zip:\n{out}")
    for abi, implib in (("MSVC", "QUORVIX.lib"), ("GNU", "libQUORVIX.dll.a")):
        rc, out = configure_only(args, root, "consumer-" + abi, "-DQUORVIX_IMPLIB_FOR=" + abi,
                                 f"-DQUORVIX_POINTER_SIZE_OF={size}")
        if rc != 0 or f"import library: {os.path.join(root, 'lib', implib)}\n" not in out:
            raise AssertionError(f"{abi}: not {implib}:\n{out}")


def def_file_hosts(args, run, root):
    """README.txt's commands that make an import library from lib/quorvix.def
    (MinGW's dlltool, llvm-dlltool), run as written from the package's
    folder, and the host linked against each: MinGW gcc with the first,
    lld-link under /safeseh with the second."""
    mingw_dlltool = f"{args.width['arch']}-w64-mingw32-dlltool"
    with open(os.path.join(root, "README.txt"), encoding="utf-8") as f:
        commands = re.findall(rf"^    ((?:{mingw_dlltool}|llvm-dlltool) .*lib/quorvix\.def.*)\r?$", f.read(), re.M)
    tools = {mingw_dlltool: re.sub(r"gcc(-win32|-posix)?$", "dlltool", args.mingw_cc), "llvm-dlltool": args.dlltool}
    if sorted(c.split()[0] for c in commands) != sorted(tools):
        raise AssertionError(f"README.txt gives the .def commands {commands}")
    made = {}
    for command in commands:
        words = command.split()
        out = words[words.index("-l") + 1]
        subprocess.run([tools[words[0]], *words[1:]], cwd=root, check=True)
        made[words[0]] = os.path.join(args.work, "def-" + out)
        os.replace(os.path.join(root, out), made[words[0]])
    include = os.path.join(root, "include")
    source = os.path.join(HERE, "host.c")
    mingw = os.path.join(root, "bin", "host-def-dlltool.exe")
    run([args.mingw_cc, "-std=c89", "-O2", *STRICT, "-I", include, source, made[mingw_dlltool],
         "-o", mingw])
    obj = os.path.join(args.work, "host-def.obj")
    run([args.clang, msvc_target(args), "-ffreestanding", "-O2", *STRICT, "-I", include,
         "-c", source, "-o", obj])
    msvc = os.path.join(root, "bin", "host-def-llvm-dlltool.exe")
    kernel32, _ = msvc_libs(args, run)
    run([args.lld_link, *seh(args, True), "/nodefaultlib", "/subsystem:console", "/entry:mainCRTStartup",
         obj, made["llvm-dlltool"], kernel32, f"/out:{msvc}"])
    return [mingw, msvc]
