#!/bin/sh
# Link launcher of the shipped binaries: link-fixed-paths.sh COMMAND...
#
# GNU ld writes the real path of every object and archive it reads into
# the PDB, and its working folder and the PDB's full path, so the same
# objects linked in two build folders would give two different PDBs.  This
# runs the link in a folder named after the inputs' content
# (/tmp/quorvix-link/<sha256>), the same in every build folder, on copies
# of the inputs; the outputs (-o, the import library, the map, the PDB)
# are written there and then moved where the command says.  The folder goes
# afterwards, and so does its lock file, which keeps two links of the same
# inputs apart.  (QUORVIX_LINK_ROOT moves the folder for the launcher's own
# test; builds keep the fixed one, which the PDBs record.)
set -eu
root=${QUORVIX_LINK_ROOT:-/tmp/quorvix-link}
mkdir -p "$root"

# Inputs: every argument naming an existing file, except outputs.
inputs=""
skip=0
for a in "$@"; do
    if [ $skip -eq 1 ]; then skip=0; continue; fi
    case "$a" in
        -o) skip=1; continue ;;
        -*) continue ;;
    esac
    [ -f "$a" ] && inputs="$inputs$a
"
done
key=$(printf '%s' "$inputs" | while IFS= read -r f; do
          [ -n "$f" ] && printf '%s %s\n' "$(sha256sum < "$f" | cut -c1-64)" "$(basename "$f")"
      done | sha256sum | cut -c1-64)
stage="$root/$key"

# The lock is held on the file that the name still names: a link that
# finished meanwhile removed the file we opened (and another may have made
# it anew), so a lock on a removed file is let go and taken again.
lock="$stage.lock"
while :; do
    exec 9>>"$lock"
    flock 9
    [ "$(stat -L -c %d:%i /dev/fd/9)" = "$(stat -c %d:%i "$lock" 2>/dev/null || true)" ] && break
    exec 9>&-
done
# Removed while held, on every way out.
trap 'rm -f "$lock"' EXIT
rm -rf "$stage"
mkdir "$stage"
here=$PWD
# An output is written in the folder under its file name, and moved to
# where the command says after the link (ld puts the output's name into
# the image's PDB GUID, and the PDB's path into the PDB).
outputs=""
image_name=""
pdb_name=""
output() {
    name=$(basename "$1")
    outputs="$outputs$name
$1
"
}
n=0
skip=0
set -- "$@" --end-of-link-arguments--
while [ "$1" != --end-of-link-arguments-- ]; do
    a=$1
    shift
    if [ $n -eq 0 ]; then
        :
    elif [ $skip -eq 1 ]; then
        skip=0
        output "$a"
        a=$name
        image_name=$name
    elif [ "$a" = -o ]; then
        skip=1
    elif [ "${a#-Wl,--pdb=}" != "$a" ]; then
        output "${a#-Wl,--pdb=}"
        a="-Wl,--pdb=$name"
        pdb_name=$name
    elif [ "${a#-Wl,--out-implib,}" != "$a" ]; then
        output "${a#-Wl,--out-implib,}"
        a="-Wl,--out-implib,$name"
    elif [ "${a#-Wl,-Map=}" != "$a" ]; then
        output "${a#-Wl,-Map=}"
        a="-Wl,-Map=$name"
    elif [ "${a#-}" = "$a" ] && [ -f "$a" ]; then
        # One folder per input, so that two inputs of one name stay apart.
        mkdir "$stage/$n"
        cp "$a" "$stage/$n/"
        a="$stage/$n/$(basename "$a")"
    fi
    n=$((n + 1))
    set -- "$@" "$a"
done
shift
status=0
(cd "$stage" && "$@") || status=$?
# ld stamps the PDB's information stream with the time of the link (its
# Signature, which nothing matches against: debuggers match the GUID and
# age of the image's CodeView record).  Like the image, the PDB gets 0.
if [ $status -eq 0 ] && [ -n "$pdb_name" ]; then
    python3 - "$stage/$image_name" "$stage/$pdb_name" <<'PY' || status=$?
import sys
image, pdb = (open(p, "rb").read() for p in sys.argv[1:3])
at = image.find(b"RSDS")
guid_age = image[at + 20:at + 24] + image[at + 4:at + 20]
# The information stream: version 20000404, Signature, Age, GUID.
i = pdb.find(guid_age) - 8
if at < 0 or i < 0 or pdb[i:i + 4] != (20000404).to_bytes(4, "little") or pdb.find(guid_age, i + 9) >= 0:
    sys.exit(f"{sys.argv[2]}: no information stream with the GUID of {sys.argv[1]}")
with open(sys.argv[2], "r+b") as f:
    f.seek(i + 4)
    f.write(bytes(4))
PY
fi
if [ $status -eq 0 ]; then
    printf '%s' "$outputs" | while IFS= read -r name && IFS= read -r path; do
        # (an executable without exports gets no import library)
        if [ -e "$stage/$name" ]; then mv "$stage/$name" "$path"; fi
    done
fi
rm -rf "$stage"
exit $status
