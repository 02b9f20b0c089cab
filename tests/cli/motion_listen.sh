#!/usr/bin/env bash
# halcyra-motion listen against real loopback traffic:
#   - a flood of 20 000 datagrams sent as fast as the sender can: every one is counted;
#   - a 65 507-byte datagram (the largest UDP carries): its true size is shown, and it is read
#     as the plug-in reads it, from its first 511 bytes only;
#   - datagrams read one on top of another, as the plug-in's record keeps them.
#   motion_listen.sh MOTION_TOOL TMPDIR PORT
set -euo pipefail
MOTION=$1
TMP=$2
PORT=$3
PY=/usr/bin/python3
mkdir -p "$TMP"

# listen_while SENDER_SCRIPT OUT ARGS...: starts listen, waits until it holds the port, runs the
# sender, and waits for listen to end.
listen_while() {
  local sender=$1 out=$2; shift 2
  "$MOTION" --port "$PORT" listen "$@" > "$out" &
  local pid=$!
  for _ in $(seq 100); do grep -q '^listening' "$out" 2>/dev/null && break; sleep 0.05; done
  "$PY" -c "$sender" "$PORT"
  wait "$pid" || true
}

FLOOD='
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for i in range(20000):
    s.sendto(b"0.25,0.75,0.1,0.9,1,0.5,0.5,0,0,%d" % (i % 2), ("127.0.0.1", int(sys.argv[1])))
'
listen_while "$FLOOD" "$TMP/flood.txt" --count 20000 --seconds 30
head -1 "$TMP/flood.txt"
tail -1 "$TMP/flood.txt"
grep -q '^20000 datagrams received$' "$TMP/flood.txt" || { echo "FAIL: the flood was not counted whole"; exit 1; }

# Five values, then a sixth token that runs past byte 511, then ten more values the plug-in
# never reads: it sees five values (the left hand), so the right hand stays at rest.
HUGE='
import socket, sys
body = b"0.1,0.2,0.3,0.4,1," + b"0" * 600 + b",0.9,0.9,0.9,0.9,1"
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(body + b" " * (65507 - len(body)), ("127.0.0.1", int(sys.argv[1])))
'
listen_while "$HUGE" "$TMP/huge.txt" --count 1 --seconds 10
cut -c1-120 "$TMP/huge.txt"
grep -q ' 65507 bytes (the plug-in reads the first 511)  "0.1,0.2,0.3,0.4,1,0\{493\}"…$' "$TMP/huge.txt" \
  || { echo "FAIL: the datagram's size or the part the plug-in reads is not shown"; exit 1; }
grep -q -- '-> L 0.1000,0.2000,0.3000,0.4000,1  R 0.5000,0.5000,0.0000,0.0000,0$' "$TMP/huge.txt" \
  || { echo "FAIL: not described as the plug-in reads it"; exit 1; }
# The plug-in's record keeps what earlier datagrams set: four values after a gate leave it on.
PAIR='
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for body in (b"0.1,0.2,0.3,0.4,1", b"0.6,0.7,0.8,0.9"):
    s.sendto(body, ("127.0.0.1", int(sys.argv[1])))
'
listen_while "$PAIR" "$TMP/pair.txt" --count 2 --seconds 10
grep -- '->' "$TMP/pair.txt"
grep -q -- '-> L 0.6000,0.7000,0.8000,0.9000,1  R 0.5000,0.5000,0.0000,0.0000,0$' "$TMP/pair.txt" \
  || { echo "FAIL: the second datagram is not read on top of the first, as the plug-in reads it"; exit 1; }
echo "motion listen: ok"
