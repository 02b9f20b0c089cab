#!/usr/bin/python3
"""lv2_state.py SESSION_DIR set|check|digest
The plug-in's state inside an Ardour session for the LV2 (plugins/<id>/stateN/state.ttl holding
JUCE's "VC2!" state as a StateString in JUCE's base-64 form), with the values vst3_state.py uses:
  set     writes a state with non-default parameters, routes, depths, LFO targets, bank and artwork
  check   verifies those values are what the latest saved state holds
  digest  prints a digest of the latest saved state (to compare two saves)
Ardour writes a new stateN folder only when the state it is given differs from the last saved one,
so after set + reload + save, the latest state is what the plug-in gave back."""
import glob, hashlib, os, re, struct, sys
import xml.etree.ElementTree as ET
from state_expectations import apply_expected, problems_with

CH = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"

def decode(text):
    size, chars = text.split('.', 1)
    bits = 0
    for i, c in enumerate(chars):
        bits |= CH.index(c) << (6 * i)
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), 'little')

def encode(data):
    bits = int.from_bytes(data, 'little'); n = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(CH[(bits >> (6 * i)) & 63] for i in range(n))

session, command = sys.argv[1], sys.argv[2]
states = sorted(glob.glob(os.path.join(session, 'plugins', '*', 'state*', 'state.ttl')),
                key=lambda p: int(re.search(r'state(\d+)', p).group(1)))
assert states, "no LV2 state in the session"
path = states[-1]
text = open(path, encoding='utf-8').read()
match = re.search(r'(:StateString> ")([^"]*)(")', text)
assert match, "no StateString in " + path
blob = decode(match.group(2))
assert blob[:4] == b'VC2!', "the state is not JUCE's XML wrapper"
xml_len = struct.unpack('<I', blob[4:8])[0]
xml_text = blob[8:8 + xml_len].rstrip(b'\0').decode('utf-8')
root = ET.fromstring(xml_text[xml_text.index('<PARAMETERS'):])

if command == 'digest':
    print(hashlib.sha256(blob).hexdigest(), os.path.relpath(path, session))
elif command == 'set':
    apply_expected(root)
    data = ('<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(root, encoding='unicode')).encode('utf-8')
    new_blob = b'VC2!' + struct.pack('<I', len(data) + 1) + data + b'\0'
    open(path, 'w', encoding='utf-8').write(text[:match.start(2)] + encode(new_blob) + text[match.end(2):])
    print("state written into", os.path.relpath(path, session))
elif command == 'check':
    problems = problems_with(root)
    print("\n".join(problems) if problems else "state came back in " + os.path.relpath(path, session))
    sys.exit(1 if problems else 0)
