"""What the end-to-end comparison expects to differ from dmidecode, and why.

Each entry is keyed by (fixture, handle, field) and holds the value the
tool must show, with the reason worked out from the fixture's raw bytes.
Strings are given as the hex of their bytes, as the JSON document has them.
Any difference not listed here fails the comparison, and so does a listed
one that does not occur.
"""

# Fixtures whose BIOS area holds no "_DMI_" anchor: the library shows
# "Can't find DMI Entry Point" and delivers no record; the tool exits 3.
NO_ENTRY_POINT = {
    'firmware.ovmf-q35': 'UEFI firmware: no entry point in 0xF0000-0xFFFFF at all',
}

# dmidecode prints a slot's data bus width as a prefix of its Type line;
# the tool names the width as the SMBIOS standard does.
SLOT_WIDTH_AS_DMIDECODE = {
    'Other': '', 'Unknown': '', '8 bit': '8-bit', '16 bit': '16-bit', '32 bit': '32-bit',
    '64 bit': '64-bit', '128 bit': '128-bit', '1x or x1': 'x1', '2x or x2': 'x2',
    '4x or x4': 'x4', '8x or x8': 'x8', '12x or x12': 'x12', '16x or x16': 'x16',
    '32x or x32': 'x32',
}

_SLOT_CARRY_OVER = (
    'string number 2 of a structure with one string: the library resolves it through its string'
    ' slot table, whose slot 2 no earlier structure wrote (dmidecode: "<BAD INDEX>")')

_ONE_DEVICE = (
    'Length 6 describes one device; the record takes the second device from structure offsets'
    ' 0x06 and 0x07 anyway, which are the first two bytes of the string-set')

KNOWN_DIFFERENCES = {
    # seabios-pc-full, type 7 handle 0x7001: "07 1B 01 70 02 ...", strings "L2 Cache" alone.
    # The structures before it (types 5, 6, 6, 7) have at most one string each.
    ('firmware.seabios-pc-full', 0x7001, 'Socket Designation'): (None, _SLOT_CARRY_OVER),
    # seabios-pc-full, type 10 handle 0xA001: "0A 06 01 A0 87 00" and an empty string-set
    # "00 00": Device Type 2 is 0x00, Description String 2 is string number 0x00.
    ('firmware.seabios-pc-full', 0xA001, 'Device Type 2'): (0, _ONE_DEVICE),
    ('firmware.seabios-pc-full', 0xA001, 'Description String 2'): (None, _ONE_DEVICE),
    # jcreekmore dmidecode.bin, type 10 handle 0x002B: "0A 06 2B 00 81 01", first string
    # "IBM Embedded Security hardware": Device Type 2 is "I" (0x49); Description String 2 is
    # string number "B" (0x42 = 66), and no earlier structure has 66 strings, so slot 66 is 0.
    ('jcreekmore-dmidecode.dmidecode', 0x002B, 'Device Type 2'): (0x49, _ONE_DEVICE),
    ('jcreekmore-dmidecode.dmidecode', 0x002B, 'Description String 2'): (None, _ONE_DEVICE),
    # Lenovo-ThinkPad-W510, type 10 handle 0x0028: "0A 06 28 00 01 01", the same first string
    # "IBM Embedded Security hardware": the same two bytes "I" and "B" as above.
    ('u-root.Lenovo-ThinkPad-W510', 0x0028, 'Device Type 2'): (0x49, _ONE_DEVICE),
    ('u-root.Lenovo-ThinkPad-W510', 0x0028, 'Description String 2'): (None, _ONE_DEVICE),
}

# -s differences: (fixture, keyword, line) -> (tool's line, dmidecode's line, why).
KNOWN_STRING_DIFFERENCES = {
    # The made table of every code (inventory_options_e2e.py strings_names): its system
    # structure "01 1B ... 07: 02" holds one string, so string number 2 is beyond it.
    ('made.all-codes', 'system-serial-number', 1): (
        'Carried', '<BAD INDEX>',
        'string number 2 of a structure with one string: the record refers to slot 2 of the'
        ' library\'s string slot table, which the baseboard before it wrote'),
}
