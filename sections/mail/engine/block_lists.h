// The spam checks' look-ups in DNS block lists: the relays named in a
// message's "Received" lines, the query names of a relay's address in each
// zone, and the resolver that asks them. Only a public dotted IPv4 address
// that a "Received" line names between brackets is ever asked about, and
// only answers in 127.0.0.0/8 outside 127.255.255.0/24 count as listed
// (the lists' own error answers stand there).
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace mail {

// The public IPv4 address a dotted text names (not private, loopback,
// link-local, shared, multicast, reserved or unspecified); nothing for
// anything else.
std::optional<uint32_t> PublicIPv4Address(const QString& Text);

// The address of one unfolded "Received" entry: the entry lower-cased, then
// what follows its first "from", what follows the first "(", what precedes
// the first ")", and what stands between "[" and the first "]" after it;
// empty unless that is a public dotted IPv4 address.
QString RelayAddressOfEntry(const QString& Entry);

// The relay addresses of the lines' "Received:" entries in order (each
// entry with the following lines that begin with a blank).
QStringList ReceivedRelayAddresses(const QStringList& Lines);

// The lines of a message's bytes (Windows-1252 widened), each without its
// CR LF or LF.
QStringList MessageLines(const QByteArray& Bytes);

// The first non-empty answer of Query for the relays of Lines, in order.
QString ScanReceivedHeaders(const QStringList& Lines, const std::function<QString(const QString& Address)>& Query);

// "d.c.b.a." and the zone for the address a.b.c.d.
QString BlockListQueryName(const QString& Address, const QString& Zone);

// Whether an answer address (host order) means "listed".
bool IsBlockListAnswer(uint32_t Address);

// The zones: the lines of "dnsbl.txt" in DataFolder when it is there (read
// at every look-up; blank lines left out), else the three built-in zones.
QStringList BlockListZones(const QString& DataFolder);
QStringList DefaultBlockListZones();

// The name server the checks' look-ups ask instead of the system's
// ("host:port"; empty: the system's). Set by tests and the mail tool.
void SetBlockListNameServer(const QString& NameServer);
QString BlockListNameServer();

// Asks the zones through the system resolver with a state of its own: one
// try, two seconds each; NameServer "host:port" (an IPv4 address) replaces
// the system's name servers. Stop, when given, is looked at between queries.
class TBlockListResolver {
public:
    explicit TBlockListResolver(const QString& NameServer = {});
    ~TBlockListResolver();
    TBlockListResolver(const TBlockListResolver&) = delete;
    TBlockListResolver& operator=(const TBlockListResolver&) = delete;

    // The fourth byte of the first listed answer in decimal ("2" for
    // 127.0.0.2) of the first zone that lists Address; empty when none
    // does, Address is no public IPv4 address, or the resolver cannot start.
    QString Query(const QString& Address, const QStringList& Zones, const std::atomic<bool>* Stop = nullptr);
    // ScanReceivedHeaders of Lines with this resolver over the zones of
    // DataFolder (read at this scan); Stopped, when given, ends the scan
    // before any further question (between relays and between zones).
    QString ScanLines(const QStringList& Lines, const QString& DataFolder, const std::function<bool()>& Stopped = {});
    // The address records of Name (host order); empty on any failure.
    std::vector<uint32_t> Resolve(const QString& Name);

private:
    QString queryZones(const QString& Address, const QStringList& Zones, const std::function<bool()>& Stopped);
    struct TState;
    std::unique_ptr<TState> FState;
};

}  // namespace mail
