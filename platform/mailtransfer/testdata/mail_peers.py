# Mail peers on loopback for the tests of the mail section, from the aiosmtpd
# start-up of the SMTP checks beside this file.
#   start_smtp(folder, starttls=False, auth=None) -> (port, stop function):
#       aiosmtpd writing each received message to folder/NNN.eml and its
#       envelope recipients, one a line, to folder/NNN.rcpt. auth: a
#       (user, password) pair the server requires.
# Run under the system interpreter /usr/bin/python3.
#   mail_peers.py smtp FOLDER   starts start_smtp and writes FOLDER/port
import os, ssl, sys, time, warnings
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import free_port, make_cert


def start_smtp(folder, starttls=False, auth=None):
    warnings.filterwarnings('ignore')
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult
    os.makedirs(folder, exist_ok=True)

    class Handler:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Handler.count += 1
            base = os.path.join(folder, '%03d' % Handler.count)
            open(base + '.rcpt', 'w').write(''.join(r + '\n' for r in envelope.rcpt_tos))
            open(base + '.eml.tmp', 'wb').write(envelope.original_content)
            os.rename(base + '.eml.tmp', base + '.eml')
            return '250 2.0.0 Stored as message %d' % Handler.count

    kwargs = {}
    if starttls:
        cert, key = make_cert(folder)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(cert, key)
        kwargs.update(tls_context=context, require_starttls=True)
    if auth:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = auth_data.login == auth[0].encode() and auth_data.password == auth[1].encode()
            return AuthResult(success=ok, handled=False)
        kwargs.update(authenticator=authenticator, auth_require_tls=False)
    controller = Controller(Handler(), hostname='127.0.0.1', port=free_port(), **kwargs)
    controller.start()
    return controller.port, controller.stop


if __name__ == '__main__' and len(sys.argv) == 3 and sys.argv[1] == 'smtp':
    port, stop = start_smtp(sys.argv[2])
    open(os.path.join(sys.argv[2], 'port.tmp'), 'w').write(str(port))
    os.rename(os.path.join(sys.argv[2], 'port.tmp'), os.path.join(sys.argv[2], 'port'))
    while True:
        time.sleep(3600)
