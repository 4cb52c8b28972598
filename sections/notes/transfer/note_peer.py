#!/usr/bin/python3
# A scripted TCP peer for the note transfer tests.
#   note_peer.py client PORT HOST SCRIPT   connects and runs SCRIPT
#   note_peer.py server PORTFILE SCRIPT    listens on 127.0.0.1, writes its
#                                          port to PORTFILE, runs SCRIPT on
#                                          the first connection
# SCRIPT is a JSON list of steps: ["send", text], ["sendhex", hex],
# ["recv"] (one line, logged), ["all"] (everything until the peer closes,
# logged as hex), ["closed", seconds] (logs whether the peer closed within them, 3 s
# when not given),
# ["sleep", seconds]. The log is printed as JSON.
import json, socket, sys, time

def run(sock, script):
    log = []
    f = sock.makefile('rb')
    sock.settimeout(5)
    for step in script:
        kind = step[0]
        try:
            if kind == 'send':
                sock.sendall(step[1].encode('latin-1'))
            elif kind == 'sendhex':
                sock.sendall(bytes.fromhex(step[1]))
            elif kind == 'recv':
                log.append(f.readline().decode('latin-1').rstrip('\r\n'))
            elif kind == 'all':
                log.append(f.read().hex())
            elif kind == 'closed':
                sock.settimeout(step[1] if len(step) > 1 else 3)
                try:
                    data = sock.recv(1)
                    log.append('closed' if data == b'' else 'open')
                except socket.timeout:
                    log.append('open')
                except ConnectionResetError:
                    log.append('closed')
                sock.settimeout(5)
            elif kind == 'sleep':
                time.sleep(step[1])
        except (socket.timeout, OSError) as e:
            log.append('error:' + type(e).__name__)
    return log

if sys.argv[1] == 'client':
    s = socket.create_connection((sys.argv[3], int(sys.argv[2])), timeout=5)
    print(json.dumps(run(s, json.loads(sys.argv[4]))))
else:
    srv = socket.socket()
    srv.bind(('127.0.0.1', 0))
    srv.listen(1)
    srv.settimeout(20)
    with open(sys.argv[2] + '.tmp', 'w') as pf:
        pf.write(str(srv.getsockname()[1]))
    import os
    os.rename(sys.argv[2] + '.tmp', sys.argv[2])
    c, _ = srv.accept()
    print(json.dumps(run(c, json.loads(sys.argv[3]))))
    sys.stdout.flush()
