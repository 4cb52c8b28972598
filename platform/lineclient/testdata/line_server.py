#!/usr/bin/env python3
# A loopback test server for the line client. Prints its port, then serves
# connections until killed (or for at most 120 seconds).
#   line_server.py MODE CERT KEY [tls10]
# MODE plain: greets "+OK ready", answers "ECHO x" with "x", "QUIT" ends.
# MODE tls:   the same inside TLS from the start.
# MODE smtp:  SMTP-like greeting and EHLO offering STARTTLS, then the upgrade.
# MODE smtp-nooffer: as smtp without the STARTTLS offer.
import errno, select, socket, ssl, sys, threading, time, warnings

mode, cert, key = sys.argv[1], sys.argv[2], sys.argv[3]
tls10 = len(sys.argv) > 4 and sys.argv[4] == "tls10"

warnings.simplefilter("ignore", DeprecationWarning)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
if tls10:
    ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
    ctx.minimum_version = ssl.TLSVersion.TLSv1
    ctx.maximum_version = ssl.TLSVersion.TLSv1


def lines(f):
    for raw in f:
        yield raw.rstrip(b"\r\n").decode()


def serve_lines(conn):
    f = conn.makefile("rb")
    conn.sendall(b"+OK ready\r\n")
    for line in lines(f):
        if line.startswith("ECHO "):
            conn.sendall(line[5:].encode() + b"\r\n")
        else:
            break


def serve_smtp(conn, offer):
    f = conn.makefile("rb")
    conn.sendall(b"220 localhost ready\r\n")
    for line in lines(f):
        if line.startswith("EHLO"):
            conn.sendall(b"250-localhost\r\n" + (b"250 STARTTLS\r\n" if offer else b"250 SIZE 1000\r\n"))
        elif line == "STARTTLS" and offer:
            conn.sendall(b"220 go ahead\r\n")
            f.close()
            conn = ctx.wrap_socket(conn, server_side=True)
            f = conn.makefile("rb")
            for inner in lines(f):
                if inner.startswith("EHLO"):
                    conn.sendall(b"250-localhost\r\n250 AUTH PLAIN\r\n")
                elif inner.startswith("ECHO "):
                    conn.sendall(inner[5:].encode() + b"\r\n")
                else:
                    break
            break
        else:
            break
    conn.close()


def handle(conn):
    try:
        conn.settimeout(20)
        if mode == "plain":
            serve_lines(conn)
        elif mode == "tls":
            conn = ctx.wrap_socket(conn, server_side=True)
            serve_lines(conn)
        elif mode in ("smtp", "smtp-nooffer"):
            serve_smtp(conn, mode == "smtp")
    except Exception:
        pass
    finally:
        try:
            conn.close()
        except Exception:
            pass


# Listen on 127.0.0.1 and ::1 with the same port, so a client trying every
# address of "localhost" never reaches some other program's listener.
def listen_loopback():
    for _ in range(50):
        v4 = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        v4.bind(("127.0.0.1", 0))
        port = v4.getsockname()[1]
        try:
            v6 = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
            v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            v6.bind(("::1", port))
        except OSError as e:
            v6.close()
            if e.errno == errno.EADDRINUSE:
                v4.close()
                continue
            v6 = None
        return port, [s for s in (v4, v6) if s]
    sys.exit("no free loopback port")


port, listeners = listen_loopback()
for s in listeners:
    s.listen(16)
print(port, flush=True)
end = time.time() + 120
while time.time() < end:
    ready, _, _ = select.select(listeners, [], [], 1)
    for s in ready:
        conn, _ = s.accept()
        threading.Thread(target=handle, args=(conn,), daemon=True).start()
