#!/bin/sh
# Link launcher of the shipped binaries: link-fixed-paths.sh COMMAND...
#
# GNU ld writes the real path of every object and archive it reads into
# the PDB, so the same objects linked in two build folders would give two
# different PDBs.  This runs the link on copies of the inputs in a folder
# named after their content (/tmp/quorvix-link/<sha256>), the same in every
# build folder, and removes the copies afterwards (a lock file per folder
# keeps two links of the same inputs apart).  Outputs (-o, the import
# library, the PDB and the map) stay where the command says.
set -eu
root=/tmp/quorvix-link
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

exec 9>"$stage.lock"
flock 9
rm -rf "$stage"
mkdir "$stage"
n=0
skip=0
set -- "$@" --end-of-link-arguments--
while [ "$1" != --end-of-link-arguments-- ]; do
    a=$1
    shift
    if [ $skip -eq 1 ] || [ $n -eq 0 ]; then
        skip=0
    elif [ "$a" = -o ]; then
        skip=1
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
"$@" || status=$?
rm -rf "$stage"
exit $status
