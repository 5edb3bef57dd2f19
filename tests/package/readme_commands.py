"""Every command README.txt gives, run as written from the unpacked package
(or, for the Visual C++ tools that this machine lacks, by the case of the
package test that does the same with clang and lld-link).

A command is a line indented by four spaces that starts with a program's
name; a command README.txt gives and this file does not know fails, and so
does a known one README.txt no longer gives.  Each zip's README.txt gives
the commands of its width: {arch}, {dlltool_machine}, {lib_machine} and
{package} below are packaging/widths.json's."""
import os
import re
import shutil
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ("{arch}-w64-mingw32-gcc", "{arch}-w64-mingw32-dlltool", "llvm-dlltool", "clang", "cl", "link", "lib",
            "cmake", "quorvix-inventory.exe")

# Built and run from the package folder, then run under Wine from bin/.
HOSTS = ["{arch}-w64-mingw32-gcc -I include host.c lib/libQUORVIX.dll.a -o host.exe",
         'clang --target={arch}-w64-mingw32 -I include host.c lib/libQUORVIX.dll.a -o host.exe'
         ' -L "$(dirname "$({arch}-w64-mingw32-gcc -print-libgcc-file-name)")"',
         "{arch}-w64-mingw32-gcc -I include examples/walk.c -o bin/walk.exe"]
# Run from bin/ under Wine; the capture of this machine before its replay.
TOOL = [r"quorvix-inventory.exe --image ..\replay\Lenovo-ThinkPad-T480.bin",
        "quorvix-inventory.exe --dump-bin machine.bin",
        "quorvix-inventory.exe --image machine.bin"]
# Run by other cases: the .def commands as written (builds.def_file_hosts),
# the Visual C++ ones by clang for the Visual C++ ABI and lld-link
# (builds.host_matrix, builds.walk_programs), the CMake one by the consumer
# (builds.cmake_consumer).
ELSEWHERE = ["{arch}-w64-mingw32-dlltool -d lib/quorvix.def -D QUORVIX.dll -l libQUORVIX.dll.a",
             "llvm-dlltool -m {dlltool_machine} -d lib/quorvix.def -l QUORVIX.lib",
             r"lib /def:lib\quorvix.def /machine:{lib_machine} /out:QUORVIX.lib",
             "cl /c /I include host.c", r"link host.obj lib\QUORVIX.lib",
             r"cl /I include examples\walk.c /Fe:bin\walk.exe",
             "cmake -DQUORVIX_DIR=/path/QUORVIX-{version}-{package}/lib/cmake/QUORVIX ..."]


def known(commands, width, version=""):
    """commands with the width's names and the version filled in."""
    return [c.format(version=version, **width) for c in commands]


def given(readme, width):
    """The commands of README.txt's text, in order."""
    first = "|".join(re.escape(p) for p in known(PROGRAMS, width))
    return re.findall(rf"^    ((?:{first}) .*?)\r?$", readme, re.M)


def check_listed(check, readme, version, width):
    commands = given(readme, width)
    run = known(HOSTS, width) + TOOL + known(ELSEWHERE, width, version)
    check(sorted(commands) == sorted(run),
          "README.txt's commands and the ones the package test runs differ:\n"
          f"  not run: {sorted(set(commands) - set(run))}\n  no longer given: {sorted(set(run) - set(commands))}")


def build_hosts(args, run, root):
    """HOSTS as written, with tests/package/host.c as host.c; each program
    is moved to bin/ under a name of its own.  Returns the hosts' programs
    and walk.c's."""
    shutil.copyfile(os.path.join(HERE, "host.c"), os.path.join(root, "host.c"))
    tools = {f"{args.width['arch']}-w64-mingw32-gcc": args.mingw_cc, "clang": args.clang}
    hosts, walks = [], []
    for n, command in enumerate(known(HOSTS, args.width)):
        word, rest = command.split(" ", 1)
        run(["sh", "-c", f"'{tools[word]}' {rest}"], cwd=root)
        made = os.path.join(root, command.split(" -o ")[1].split()[0])
        exe = os.path.join(root, "bin", f"readme-{n}-{os.path.basename(made)}")
        os.replace(made, exe)
        (walks if "walk.c" in command else hosts).append(exe)
    return hosts, walks


def dmidecode(words):
    return subprocess.run(["dmidecode", *words], capture_output=True, text=True, check=True).stdout


def run_tool(args, run, root):
    """TOOL under Wine from bin/ (the prefix reports Windows 7): the sample
    shows the T480 as dmidecode reads it; --dump-bin writes a dump that
    dmidecode reads, and --image replays it."""
    bin_dir = os.path.join(root, "bin")
    env = {k: v for k, v in os.environ.items() if k not in ("VEXOHWIO_IMAGE", "VEXOHWIO_LOG")}
    out = {}
    for command in TOOL:
        words = command.split()
        out[command] = run([args.wine_run, args.prefix, os.path.join(bin_dir, words[0]), *words[1:]],
                           env=env, cwd=bin_dir)
    sample = os.path.join(root, "replay", "Lenovo-ThinkPad-T480.bin")
    want = dmidecode(["--from-dump", sample, "-s", "system-version"]).strip()
    shown = out[TOOL[0]]
    if not want or want not in shown:
        raise AssertionError(f"{TOOL[0]}: the T480 ({want!r}) is not shown:\n{shown}")
    machine = os.path.join(bin_dir, "machine.bin")
    if not os.path.isfile(machine) or not dmidecode(["--from-dump", machine, "-s", "system-manufacturer"]).strip():
        raise AssertionError(f"{TOOL[1]}: no dump dmidecode reads:\n{out[TOOL[1]]}")

