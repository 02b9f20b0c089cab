#!/usr/bin/python3
"""Sends a burst of MIDI events within ONE JACK period and listens to what the instrument does.
usage: jack_midi_burst.py MIDI_DEST AUDIO_SOURCE [COUNT]
The burst: COUNT-1 note-offs of a note that is not playing (harmless, and kept by the plug-in
whatever else arrives), then a note-on as the very last event of the period. A host that drops
what does not fit its input buffer drops the note-on, and the instrument stays silent.
Prints the level before and after the burst; exits 0 when the note sounded."""
import sys, threading, time, jack, numpy as np
dest, source = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000

client = jack.Client('burst', no_start_server=True)
out = client.midi_outports.register('out')
inp = client.inports.register('in')
st = {'cycle': 0, 'sent': None, 'before': 0.0, 'after': 0.0}
done = threading.Event()
SETTLE, LISTEN = 40, 150   # periods before the burst, periods listened to after it

@client.set_process_callback
def process(frames):
    out.clear_buffer()
    c = st['cycle']
    if c == SETTLE:
        for i in range(count - 1):
            out.write_midi_event(i * (frames - 1) // count, b'\x80\x64\x00')   # note-off, note 100
        out.write_midi_event(frames - 1, b'\x90\x3c\x64')                       # note-on, middle C
        st['sent'] = count
    level = float(np.sqrt(np.mean(np.square(inp.get_array())))) if frames else 0.0
    if c < SETTLE:
        st['before'] = max(st['before'], level)
    elif c > SETTLE:
        st['after'] = max(st['after'], level)
    st['cycle'] = c + 1
    if c >= SETTLE + LISTEN:
        done.set()

with client:
    out.connect(dest)
    client.connect(source, inp)
    period = client.blocksize
    if not done.wait(30):
        print('FAIL: the JACK cycle did not run'); sys.exit(1)
ok = st['after'] > 1e-3 and st['before'] < 1e-4
print(f"{count} events in one {period}-frame period: level before {st['before']:.2e}, after {st['after']:.2e}"
      + (" (the last event, a note-on, reached the instrument)" if ok else " FAIL: the note-on at the end of the burst never sounded"))
sys.exit(0 if ok else 1)
