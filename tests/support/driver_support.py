"""What the Python test drivers share: running programs under Wine, dmidecode,
made SMBIOS tables and captures, and the typed records the tool knows.

The drivers (tools/inventory/tests/*.py, tests/package/*.py) import it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), <up to the
                    source root>, 'tests', 'support'))
    import driver_support as support
"""

import os
import shutil
import struct
import subprocess
import sys

# Variables of the companions that a driver never lets through by accident.
COMPANION_VARIABLES = ('VEXOHWIO_IMAGE', 'VEXOHWIO_LOG')


# ---- Wine -------------------------------------------------------------------
def wine_path(path):
    """path as a Windows program under Wine sees it."""
    return 'Z:' + os.path.abspath(path)


def host_env(image=None, extra=None):
    """This process's environment without the companions' variables, with
    VEXOHWIO_IMAGE naming image when one is given, then extra."""
    env = {k: v for k, v in os.environ.items() if k not in COMPANION_VARIABLES}
    if image:
        env['VEXOHWIO_IMAGE'] = wine_path(image)
    env.update(extra or {})
    return env


# ---- dmidecode --------------------------------------------------------------
def dmidecode(args, timeout=120):
    """dmidecode with args, its output as bytes.  A run past timeout seconds
    (dmidecode 3.4 spins on a structure of 256 strings) is no answer: its
    return code is None and its output empty."""
    tool = shutil.which('dmidecode') or '/usr/sbin/dmidecode'
    if not os.path.exists(tool):
        sys.exit('dmidecode is not installed (apt-get install dmidecode)')
    try:
        return subprocess.run([tool] + args, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess([tool] + args, None, b'', b'')


# ---- made tables and captures -------------------------------------------------
def checksum(data):
    """The byte that makes data sum to 0."""
    return (-sum(data)) & 0xFF


def structure(stype, length, fields, strings, handle=0):
    """A structure of Length length: {offset: byte} in its formatted area,
    then its strings (bytes)."""
    data = bytearray(length)
    data[0], data[1] = stype, length
    struct.pack_into('<H', data, 2, handle)
    for offset, value in fields.items():
        data[offset] = value
    tail = b''.join(s + b'\0' for s in strings) or b'\0'
    return bytes(data) + tail + b'\0'


def structures(table):
    """(offset, end, type, handle) of each whole structure from the start."""
    out, pos = [], 0
    while pos + 4 <= len(table) and table[pos + 1] >= 4:
        end = table.find(b'\0\0', pos + table[pos + 1])
        if end < 0:
            break
        out.append((pos, end + 2, table[pos], struct.unpack_from('<H', table, pos + 2)[0]))
        pos = end + 2
    return out


def legacy_dump(table, count, version=(2, 7)):
    """A dmidecode --dump-bin file: an "_SM_" entry point of version
    (major, minor) announcing count structures, the table at 0x20."""
    major, minor = version
    ep = bytearray(0x20)
    ep[0:4] = b'_SM_'
    ep[5], ep[6], ep[7] = 0x1F, major, minor
    struct.pack_into('<H', ep, 8, 0x100)
    ep[0x10:0x15] = b'_DMI_'
    struct.pack_into('<HIHB', ep, 0x16, len(table), 0x20, count, (major << 4) | minor)
    ep[0x15] = checksum(ep[0x10:0x1F])
    ep[4] = checksum(ep[0:0x1F])
    return bytes(ep) + table


def smbios3_dump(table):
    """A dmidecode --dump-bin file with an SMBIOS 3.0 "_SM3_" entry point."""
    ep = bytearray(0x18)
    ep[0:5], ep[6], ep[7], ep[0x0A] = b'_SM3_', 0x18, 3, 1
    struct.pack_into('<IQ', ep, 0x0C, len(table), 0x20)
    ep[5] = checksum(ep)
    return bytes(ep) + bytes(0x20 - len(ep)) + table


# ---- what the tool knows -------------------------------------------------------
def typed_records(doc):
    """[(structure type, query code)] of every typed record beyond the types
    0 to 15, from a --json document made without -t: the tool writes one
    "details" block per record QUORVIX.dll registers, so a driver that takes
    its list from here covers a record as soon as it is added."""
    if doc.get('selected_types') is not None:
        raise ValueError('typed_records needs a document made without -t')
    return [(d['type'], d['query_code']) for d in doc['details']]
