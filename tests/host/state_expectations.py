"""The non-default state the host state tests write into a session and expect back, shared by
vst3_state.py and lv2_state.py (root is the state's <PARAMETERS> element)."""

SCALE = '! seven.scl\nseven equal steps\n 7\n' + ''.join(f' {1200.0 * k / 7:.5f}\n' for k in range(1, 8))
EXPECTED_ATTRS = {'motionRoute0Target': 'resonance', 'motionRoute3Depth': '0.123', 'lfoRoute7Target': 'delayTone',
                  'selectedFactoryBank': 'E', 'customArtworkPath': '/tmp/halcyra art.png', 'currentPreset': '30',
                  # the sound's controller routes and the instance's MIDI settings
                  'controllerRoute2Source': 'expression', 'controllerRoute2Target': 'shimmer', 'controllerRoute2Depth': '-0.4',
                  'midiProgramChanges': '0', 'mpeEnabled': '1', 'mpeLowerMembers': '7', 'mpeMemberBendRange': '24 48',
                  'mpePressureDepth': '0.25', 'tuningScale': SCALE, 'midiLearn': '16:cutoff 70:attack'}
EXPECTED_PARAMS = {'cutoff': 1234.5, 'oscAShape': 4.0, 'lfo3Depth': 0.37}


def apply_expected(root):
    for k, v in EXPECTED_ATTRS.items():
        root.set(k, v)
    for p in root.iter('PARAM'):
        if p.get('id') in EXPECTED_PARAMS:
            p.set('value', str(EXPECTED_PARAMS[p.get('id')]))


def problems_with(root):
    problems = []
    for k, v in EXPECTED_ATTRS.items():
        got = root.get(k)
        same = got is not None and (abs(float(got) - float(v)) < 1e-6 if k.endswith('Depth') else got == v)
        if not same:
            problems.append(f"{k} is {got!r}, expected {v!r}")
    for p in root.iter('PARAM'):
        if p.get('id') in EXPECTED_PARAMS and abs(float(p.get('value')) - EXPECTED_PARAMS[p.get('id')]) > 1e-3:
            problems.append(f"parameter {p.get('id')} is {p.get('value')}, expected {EXPECTED_PARAMS[p.get('id')]}")
    return problems
