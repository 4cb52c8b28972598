// Small web requests and the question whether the computer is online. The
// request runs on Qt's network access with the system's proxy settings and
// full certificate checks, and waits for its answer in a local event loop
// (the caller's windows stay painted meanwhile).
#pragma once

#include <QString>

class QIODevice;
class QSslConfiguration;

// The TLS settings of every request that must verify its peer: TLS 1.2 at
// least, the peer's certificate and host name verified against the system's
// certificates, or, as OpenSSL's own tools do, against those of the files
// named by SSL_CERT_FILE and SSL_CERT_DIR when either is set.
QSslConfiguration VerifiedTlsConfiguration();

// The user-agent text of every request.
QString HttpUserAgent();

// GETs URL with the extra request Headers ("Name: value" lines, none when
// empty). On status 200 the body goes to Stream (only its first 4096 bytes
// with FirstBlockOnly); other statuses leave Stream untouched. Returns the
// HTTP status, or 0 when there was no connection or no reply (no answer
// within 10 seconds, or a certificate that does not verify). Never throws for
// network failures.
int HttpGetToStream(QIODevice& Stream, const QString& URL, const QString& Headers, bool FirstBlockOnly);

// True when the system reports a connection to the internet. Without a
// network information service: some network interface is up and has an
// address other than loopback.
bool InternetConnected();
