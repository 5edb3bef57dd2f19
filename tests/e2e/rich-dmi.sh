#!/bin/sh
# Runs the richer-firmware-table case of the end-to-end driver inside a
# private mount namespace in which /sys/class/dmi/id holds the files of DIR
# (Wine builds its 'RSMB' answer from them).  Where no such namespace can be
# made, the case runs anyway and skips itself, naming the reason.
# Usage: rich-dmi.sh E2E-RUN WINE-RUN PREFIX DRIVER DIR
set -u
wrap=$1 runner=$2 prefix=$3 driver=$4 dir=$5
filter=--gtest_filter=E2E.Version62HostWithARicherFirmwareTable
if unshare -m --propagation private true 2>/dev/null; then
  exec unshare -m --propagation private sh -c '
    if mount -t tmpfs none /sys/class 2>/dev/null && mkdir -p /sys/class/dmi/id &&
       cp -r "$1"/. /sys/class/dmi/id/; then
      QUORVIX_E2E_DMI=mounted
    else
      QUORVIX_E2E_DMI="cannot mount a folder of our own on /sys/class"
    fi
    export QUORVIX_E2E_DMI
    exec "$2" "$3" "$4" "$5" "$6"' sh "$dir" "$wrap" "$runner" "$prefix" "$driver" "$filter"
fi
QUORVIX_E2E_DMI="unshare -m is not permitted here" exec "$wrap" "$runner" "$prefix" "$driver" "$filter"
