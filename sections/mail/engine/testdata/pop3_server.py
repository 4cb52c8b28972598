# A scripted POP3 server on loopback for the mail check's tests: serves the
# *.eml files of FOLDER (in name order, their names as unique ids) to user
# "mailuser" with password "right-password", removes what DELE marked at QUIT,
# and with --hang N stops answering during the retrieval of message N.
# Writes its port to FOLDER/port once it listens.
#   pop3_server.py FOLDER [--hang N]
import os, socket, sys, threading
sys.dont_write_bytecode = True
folder = sys.argv[1]
hang = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == '--hang' else 0


def names():
    return sorted(n for n in os.listdir(folder) if n.endswith('.eml'))


def serve(conn):
    f = conn.makefile('rb')
    send = lambda text: conn.sendall(text.encode() + b'\r\n')
    send('+OK ready')
    user = None
    signed_in = False
    deleted = set()
    listing = names()
    while True:
        line = f.readline()
        if not line:
            return
        words = line.decode().strip().split(' ')
        cmd = words[0].upper()
        if cmd == 'USER':
            user = words[1] if len(words) > 1 else ''
            send('+OK')
        elif cmd == 'PASS':
            if user == 'mailuser' and line.decode().strip()[5:] == 'right-password':
                signed_in = True
                listing = names()
                send('+OK signed in')
            else:
                send('-ERR [AUTH] Authentication failed.')
        elif not signed_in and cmd != 'QUIT':
            send('-ERR sign in first')
        elif cmd == 'STAT':
            send('+OK %d %d' % (len(listing), sum(os.path.getsize(os.path.join(folder, n)) for n in listing)))
        elif cmd == 'UIDL':
            send('+OK')
            for i, n in enumerate(listing, 1):
                send('%d %s' % (i, n[:-4]))
            send('.')
        elif cmd == 'RETR':
            n = int(words[1])
            if n == hang:
                conn.sendall(b'+OK\r\n')
                threading.Event().wait()
            data = open(os.path.join(folder, listing[n - 1]), 'rb').read()
            conn.sendall(b'+OK\r\n')
            for l in data.split(b'\r\n')[:-1] if data.endswith(b'\r\n') else data.split(b'\r\n'):
                conn.sendall((b'.' + l if l.startswith(b'.') else l) + b'\r\n')
            conn.sendall(b'.\r\n')
        elif cmd == 'DELE':
            deleted.add(int(words[1]))
            send('+OK')
        elif cmd == 'QUIT':
            for n in deleted:
                os.remove(os.path.join(folder, listing[n - 1]))
            send('+OK bye')
            conn.close()
            return
        else:
            send('-ERR unknown')


server = socket.socket()
server.bind(('127.0.0.1', 0))
server.listen(5)
open(os.path.join(folder, 'port.tmp'), 'w').write(str(server.getsockname()[1]))
os.rename(os.path.join(folder, 'port.tmp'), os.path.join(folder, 'port'))
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
