# Shared by the mail transfer checks: a self-signed certificate for
# "localhost" made by openssl, and a free loopback port.
import os, socket, subprocess


def make_cert(out_dir):
    """Writes cert.pem and key.pem into out_dir and returns their paths."""
    cert, key = os.path.join(out_dir, 'cert.pem'), os.path.join(out_dir, 'key.pem')
    subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
                    '-days', '2', '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost'],
                   check=True, capture_output=True)
    return cert, key


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port
