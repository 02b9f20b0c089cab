#!/usr/bin/env bash
# halcyra-lv2-meta on the bundle's real dsp.ttl:
#   - JUCE's Turtle as the LV2 helper writes it (line feeds, the MIDI input port asking for
#     14 024 bytes) is completed once, and a second run leaves it byte for byte the same;
#   - the MIDI input port asks for the 262 144-byte buffer, the output port keeps JUCE's size;
#   - Turtle cut short, wherever the cut falls, is refused with a message and left unchanged.
#   lv2_meta.sh LV2_META BUNDLE_DSP_TTL TMPDIR
set -uo pipefail
META=$1
BUILT=$2
TMP=$3
PY=/usr/bin/python3
failures=0
fail() { echo "FAIL: $*"; failures=1; }
rm -rf "$TMP"; mkdir -p "$TMP"

# The build's file as JUCE's helper leaves it: line feeds, JUCE's buffer size on both atom
# ports, the file ending in one line feed.
"$PY" - "$BUILT" "$TMP/juce.ttl" <<'PY'
import re, sys
text = open(sys.argv[1], encoding='utf-8', newline='').read().replace('\r\n', '\n')
text = re.sub(r'rsz:minimumSize \d+ ;', 'rsz:minimumSize 14024 ;', text).rstrip('\n') + '\n'
open(sys.argv[2], 'w', encoding='utf-8', newline='').write(text)
PY

cp "$TMP/juce.ttl" "$TMP/dsp.ttl"
"$META" "$TMP/dsp.ttl" || fail "the first run failed"
cp "$TMP/dsp.ttl" "$TMP/first.ttl"
"$META" "$TMP/dsp.ttl" || fail "the second run failed"
"$META" "$TMP/dsp.ttl" > /dev/null || fail "the third run failed"
cmp -s "$TMP/first.ttl" "$TMP/dsp.ttl" || fail "a second run changed the file: $(diff "$TMP/first.ttl" "$TMP/dsp.ttl" | head -5)"
[ "$(tail -c 3 "$TMP/dsp.ttl" | od -An -c | tr -d ' ')" = '.\n\n' ] && fail "the file ends in a blank line"
grep -q $'\r' "$TMP/dsp.ttl" && fail "line feeds became carriage returns"

"$PY" - "$TMP/dsp.ttl" <<'PY' || failures=1
import re, sys
text = open(sys.argv[1], encoding='utf-8').read()
ports = re.findall(r'a lv2:(Input|Output)Port , atom:AtomPort ;\s*rsz:minimumSize (\d+) ;', text)
ok = ports == [('Input', '262144'), ('Output', '14024')] and '@prefix rsz:' in text
print(f"atom ports {ports}" + ("" if ok else ": FAIL, the input port must ask for 262144 bytes"))
sys.exit(0 if ok else 1)
PY

# Cut short: in the middle of a line, inside a string, inside an IRI, just before the final
# " .", after the last statement's "]" list, and exactly between two parameter statements.
"$PY" - "$TMP/dsp.ttl" "$TMP" <<'PY'
import sys
text = open(sys.argv[1], encoding='utf-8').read()
cuts = {
    'half': text[:len(text) // 2],
    'in_string': text[:text.index('rdfs:label "Master') + len('rdfs:label "Mas')],
    'in_iri': text[:text.index('<http://lv2plug.in/ns/ext/resize-port#>') + 20],
    'final_dot': text.rstrip()[:-1],
    'open_list': text[:text.index('lv2:name "In" ;') + len('lv2:name "In" ;')],
    'between_statements': text[:text.index('\nplug:cutoff\n') + 1],
    'one_more_bracket': text.rstrip()[:-1] + '] .\n',
}
for name, cut in cuts.items():
    open(f"{sys.argv[2]}/cut-{name}.ttl", 'w', encoding='utf-8').write(cut)
PY
for f in "$TMP"/cut-*.ttl; do
  cp "$f" "$f.before"
  "$META" "$f" > /dev/null 2> "$f.err"; code=$?
  [ $code -ne 0 ] || fail "$(basename "$f") was accepted"
  grep -q "left unchanged" "$f.err" || fail "$(basename "$f"): no clear message: $(cat "$f.err")"
  cmp -s "$f" "$f.before" || fail "$(basename "$f") was changed"
  ls -A "$TMP" | grep -q '^\.' && fail "$(basename "$f") left a temporary file"
  echo "$(basename "$f"): exit $code, $(sed 's/^halcyra-lv2-meta: .*cut-[a-z_]*\.ttl //' "$f.err")"
done

[ $failures -eq 0 ] && echo "lv2 meta: ok"
exit $failures
