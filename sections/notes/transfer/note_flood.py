#!/usr/bin/python3
# Peers that misuse the note server, for its tests.
#   note_flood.py drip HOST PORT COUNT SECONDS  COUNT peers at once, each
#       sending its header a byte every half second for SECONDS; prints, per
#       peer, how long the server kept it ("kept S")
#   note_flood.py notes HOST PORT COUNT  COUNT notes of one name sent one
#       after the other, each at once; prints the seconds the first and the
#       last tenth of them took ("tenths A B")
import socket, sys, threading, time

host, port = sys.argv[2], int(sys.argv[3])


def drip(seconds, out, i):
    start = time.time()
    try:
        s = socket.create_connection((host, port), timeout=seconds + 5)
        s.settimeout(0.5)
        header = b'Dripper|drip.ztn\r\n'
        k = 0
        while time.time() - start < seconds:
            try:
                if s.recv(64) == b'':
                    break
            except socket.timeout:
                pass
            except OSError:
                break
            try:
                s.sendall(header[k % len(header):k % len(header) + 1])
            except OSError:
                break
            k += 1
    except OSError:
        pass
    out[i] = time.time() - start


def note():
    # A refused note may end in a reset anywhere: the server does not read
    # what it refused.
    try:
        s = socket.create_connection((host, port), timeout=10)
        f = s.makefile('rb')
        f.readline()
        s.sendall(b'Flood|Same.ztn\r\n')
        f.readline()
        body = b'x' * 200
        s.sendall(b'ZtNote/%d\r\n' % len(body))
        s.sendall(body)
        s.recv(1)
        s.close()
    except OSError:
        pass


if sys.argv[1] == 'drip':
    count, seconds = int(sys.argv[4]), float(sys.argv[5])
    out = [0.0] * count
    threads = [threading.Thread(target=drip, args=(seconds, out, i)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for kept in out:
        print('kept %.1f' % kept)
else:
    count = int(sys.argv[4])
    times = []
    for _ in range(count):
        start = time.time()
        note()
        times.append(time.time() - start)
    tenth = max(1, count // 10)
    print('tenths %.3f %.3f' % (sum(times[:tenth]), sum(times[-tenth:])))
