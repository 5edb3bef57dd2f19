#!/usr/bin/env python3
"""docs/inventory.schema.json's addresses: 8 hex digits (the 32-bit tool,
and every 1.1 document) or 16 (the 64-bit tool), upper case after "0x";
nothing between, nothing longer.  Run by /usr/bin/python3 with Debian's
python3-jsonschema:  inventory_schema_test.py SCHEMA"""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
CASES = [
    ('0x0012F3A0', True, 'an x86 address'),
    ('0x00007FF6A0B41230', True, 'an x64 address'),
    ('0x0000000100000000', True, 'the first address above 4 GiB'),
    ('0x12F3A0', False, 'fewer than 8 digits'),
    ('0x00000012F3A0', False, '12 digits: neither width'),
    ('0x000000010000000000', False, 'more than 16 digits'),
    ('0x0012f3a0', False, 'lower case'),
    ('0012F3A0', False, 'no 0x'),
    (None, False, 'null where an address is required'),
]
problems = []
for ref, with_null in (('address', False), ('addressOrNull', True)):
    validator = jsonschema.Draft202012Validator({'$ref': '#/$defs/' + ref, '$defs': schema['$defs']})
    for value, valid, what in CASES:
        want = valid or (with_null and value is None)
        if validator.is_valid(value) != want:
            problems.append(f'{ref}: {what} ({value!r}) is {"refused" if want else "accepted"}')
# A StructureRecord as each tool's document holds one (17 bytes, or 29 with
# 8-byte addresses), and of neither size.
structures = [(17, '0x0012F3A0', True), (29, '0x00007FF6A0B41230', True), (23, '0x00007FF6A0B41230', False)]
validator = jsonschema.Draft202012Validator({'$ref': '#/$defs/structureRecord', '$defs': schema['$defs']})
for size, address, valid in structures:
    structure = {'source': 'link', 'address': address, 'type': 1, 'length': 8, 'handle': 1,
                 'raw': '00' * size, 'link': None, 'formatted': {'address': address, 'hex': '0108010001020300'},
                 'strings': {'address': None, 'strings': None}}
    errors = [e.message for e in validator.iter_errors(structure)]
    if bool(errors) == valid:
        problems.append(f'a structure record of {size} bytes is {"refused: " + "; ".join(errors) if valid else "accepted"}')
print('\n'.join(problems) if problems else 'the schema takes addresses of both widths and nothing else')
sys.exit(1 if problems else 0)
