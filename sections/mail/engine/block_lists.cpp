// The block-list look-ups (see block_lists.h).
#include "sections/mail/engine/block_lists.h"

#include <QFile>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstring>

namespace mail {

namespace {

bool inNet(uint32_t Address, uint32_t Net, int Bits)
{
    const uint32_t mask = Bits == 0 ? 0 : ~uint32_t(0) << (32 - Bits);
    return (Address & mask) == (Net & mask);
}

constexpr uint32_t ip(int a, int b, int c, int d) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d); }

}  // namespace

std::optional<uint32_t> PublicIPv4Address(const QString& Text)
{
    const QStringList parts = Text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    uint32_t address = 0;
    for (const QString& part : parts) {
        // Empty parts come from texts such as "1..2.3". The limit of three characters keeps the
        // value at 999 or less, so toInt cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        // Checked by hand because toInt would also take a sign or surrounding blanks, as in "+1".
        for (QChar ch : part)
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return std::nullopt;
        const int value = part.toInt();
        if (value > 255)
            return std::nullopt;
        address = address << 8 | uint32_t(value);
    }
    const struct {
        uint32_t net;
        int bits;
    } excluded[] = {
        {ip(0, 0, 0, 0), 8},      {ip(10, 0, 0, 0), 8},     {ip(100, 64, 0, 0), 10}, {ip(127, 0, 0, 0), 8},
        {ip(169, 254, 0, 0), 16}, {ip(172, 16, 0, 0), 12},  {ip(192, 0, 0, 0), 24},  {ip(192, 168, 0, 0), 16},
        {ip(198, 18, 0, 0), 15},  {ip(224, 0, 0, 0), 4},    {ip(240, 0, 0, 0), 4},
    };
    for (const auto& net : excluded)
        if (inNet(address, net.net, net.bits))
            return std::nullopt;
    return address;
}

QString RelayAddressOfEntry(const QString& Entry)
{
    QString text = Entry.toLower();
    const qsizetype from = text.indexOf(QLatin1String("from"));
    text = from >= 0 ? text.mid(from + 4) : text.mid(3);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open >= 0)
        text = text.mid(open + 1);
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    // Without a closing parenthesis the text is emptied, and the address check at the end then
    // refuses it.
    text = close >= 0 ? text.left(close) : QString();
    const qsizetype bracket = text.indexOf(QLatin1Char('['));
    if (bracket >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char(']'), bracket + 1);
        text = end >= 0 ? text.mid(bracket + 1, end - bracket - 1) : QString();
    }
    text = text.trimmed();
    return PublicIPv4Address(text) ? text : QString();
}

QStringList ReceivedRelayAddresses(const QStringList& Lines)
{
    QStringList addresses;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (!Lines[i].toLower().startsWith(QLatin1String("received: ")))
            continue;
        QString entry = Lines[i];
        // The inner loop moves the outer index, so joined lines are not looked at again as
        // entries. They keep their leading space, which separates the words across the fold.
        while (i + 1 < Lines.size() && !Lines[i + 1].isEmpty() && Lines[i + 1].startsWith(QLatin1Char(' ')))
            entry += Lines[++i];
        const QString address = RelayAddressOfEntry(entry);
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

// A final line break leaves an empty last line: "a\r\nb\r\n" gives "a", "b" and "". Empty input
// gives one empty line.
QStringList MessageLines(const QByteArray& Bytes)
{
    QStringList lines = QString::fromLatin1(Bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

QString ScanReceivedHeaders(const QStringList& Lines, const std::function<QString(const QString& Address)>& Query)
{
    // Calling an empty std::function would throw, so a missing Query counts as no answer.
    if (!Query)
        return {};
    for (const QString& address : ReceivedRelayAddresses(Lines))
        if (QString answer = Query(address); !answer.isEmpty())
            return answer;
    return {};
}

QString BlockListQueryName(const QString& Address, const QString& Zone)
{
    QStringList parts = Address.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.')) + QLatin1Char('.') + Zone;
}

bool IsBlockListAnswer(uint32_t Address)
{
    return inNet(Address, ip(127, 0, 0, 0), 8) && !inNet(Address, ip(127, 255, 255, 0), 24);
}

QStringList DefaultBlockListZones()
{
    // The order counts: queryZones asks from the front and stops at the first zone that lists the
    // address.
    return {QStringLiteral("zen.spamhaus.org"), QStringLiteral("bl.spamcop.net"),
            QStringLiteral("b.barracudacentral.org")};
}

QStringList BlockListZones(const QString& DataFolder)
{
    QFile file(DataFolder + QStringLiteral("/dnsbl.txt"));
    // Only a file that cannot be opened brings the built-in zones. One that opens but holds just
    // blank lines gives an empty list, and then nothing is asked.
    if (!file.open(QIODevice::ReadOnly))
        return DefaultBlockListZones();
    QStringList zones;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString zone = QString::fromUtf8(line).trimmed();
        if (!zone.isEmpty())
            zones << zone;
    }
    return zones;
}

namespace {

// Created at first use, so it does not depend on the start-up order of other statics.
// TBlockListResolver does not read it; a resolver uses only the name server passed to its
// constructor.
QString& nameServerSetting()
{
    static QString server;
    return server;
}

}  // namespace

void SetBlockListNameServer(const QString& NameServer) { nameServerSetting() = NameServer; }
QString BlockListNameServer() { return nameServerSetting(); }

// ready becomes true only at the end of a complete set-up. Resolve, queryZones and the destructor
// all rely on it to know whether resolver may be used and must be closed.
struct TBlockListResolver::TState {
    struct __res_state resolver;
    bool ready = false;
};

TBlockListResolver::TBlockListResolver(const QString& NameServer) : FState(std::make_unique<TState>())
{
    // res_ninit expects a zeroed state on its first call.
    std::memset(&FState->resolver, 0, sizeof(FState->resolver));
    if (res_ninit(&FState->resolver) != 0)
        return;
    FState->resolver.retry = 1;
    FState->resolver.retrans = 2;
    // With these off, the resolver library adds no local domain to a name.
    FState->resolver.options &= ~(RES_DNSRCH | RES_DEFNAMES);
    if (!NameServer.isEmpty()) {
        const qsizetype colon = NameServer.lastIndexOf(QLatin1Char(':'));
        const QString host = colon > 0 ? NameServer.left(colon) : NameServer;
        const int port = colon > 0 ? NameServer.mid(colon + 1).toInt() : 53;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(uint16_t(port));
        if (inet_pton(AF_INET, host.toLatin1().constData(), &server.sin_addr) != 1 || port <= 0 || port > 65535) {
            // Closed here because ready stays false and the destructor will therefore not do it.
            res_nclose(&FState->resolver);
            return;
        }
        // A count of one makes the given server the only one asked, whatever res_ninit loaded from
        // the system.
        FState->resolver.nscount = 1;
        FState->resolver.nsaddr_list[0] = server;
    }
    FState->ready = true;
}

// Defined here, where TState is complete, as the unique_ptr needs in order to delete it.
TBlockListResolver::~TBlockListResolver()
{
    if (FState->ready)
        res_nclose(&FState->resolver);
}

std::vector<uint32_t> TBlockListResolver::Resolve(const QString& Name)
{
    std::vector<uint32_t> addresses;
    if (!FState->ready)
        return addresses;
    unsigned char answer[NS_PACKETSZ * 4];
    const QByteArray name = Name.toLatin1();
    const int length = res_nquery(&FState->resolver, name.constData(), ns_c_in, ns_t_a, answer, sizeof answer);
    // A name that does not exist also gives -1, so an unlisted address and a failed question both
    // end as an empty list.
    if (length <= 0)
        return addresses;
    ns_msg message;
    if (ns_initparse(answer, length, &message) != 0)
        return addresses;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record;
        // A record that cannot be parsed ends the loop, but the addresses found before it are
        // kept.
        if (ns_parserr(&message, ns_s_an, i, &record) != 0)
            break;
        // Other records, such as a CNAME, may stand among the answers. The length check makes sure
        // the four bytes read below are there.
        if (ns_rr_type(record) != ns_t_a || ns_rr_rdlen(record) != 4)
            continue;
        const unsigned char* data = ns_rr_rdata(record);
        addresses.push_back(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3]);
    }
    return addresses;
}

QString TBlockListResolver::ScanLines(const QStringList& Lines, const QString& DataFolder,
                                     const std::function<bool()>& Stopped)
{
    // Read once per scan, so all relays of a message are asked in the same zones.
    const QStringList zones = BlockListZones(DataFolder);
    // The stop is looked at before every zone's question, so a stop waits
    // for one question at most.
    return ScanReceivedHeaders(Lines, [&](const QString& Address) { return queryZones(Address, zones, Stopped); });
}

QString TBlockListResolver::Query(const QString& Address, const QStringList& Zones, const std::atomic<bool>* Stop)
{
    // A null Stop means the search is not interrupted.
    return queryZones(Address, Zones, [Stop] { return Stop && Stop->load(); });
}

QString TBlockListResolver::queryZones(const QString& Address, const QStringList& Zones,
                                       const std::function<bool()>& Stopped)
{
    // Checked again because Query may be given any text, and the query name is built from it
    // unchecked.
    if (!FState->ready || !PublicIPv4Address(Address))
        return {};
    for (const QString& zone : Zones) {
        // A stop returns the same empty text as "not listed", so a caller that needs to tell them
        // apart must look at its own flag. ScanReceivedHeaders goes on to the next relay, where
        // Stopped is asked again before any question.
        if (Stopped && Stopped())
            return {};
        for (uint32_t answer : Resolve(BlockListQueryName(Address, zone)))
            if (IsBlockListAnswer(answer))
                return QString::number(answer & 0xFF);
    }
    return {};
}

}  // namespace mail
