// The block-list look-ups: the relays a message's "Received" lines name,
// the addresses that may be asked about, and the resolver against a zone
// served on loopback by Python's dnslib, which records every query.
#include "sections/mail/engine/block_lists.h"

#include "sections/mail/engine/block_list_zone_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mail {
namespace {

TEST(BlockLists, OnlyPublicDottedAddressesAreAskedAbout)
{
    const struct {
        const char* text;
        bool asked;
    } cases[] = {
        {"203.0.113.5", true},  {"8.8.8.8", true},        {"10.1.2.3", false},     {"172.20.0.1", false},
        {"192.168.1.1", false}, {"127.0.0.1", false},     {"169.254.3.4", false},  {"0.0.0.0", false},
        {"100.64.0.1", false},  {"224.0.0.5", false},     {"255.255.255.255", false}, {"203.0.113", false},
        {"203.0.113.256", false}, {"203.0.113.5.6", false}, {"relay.example", false}, {" 203.0.113.5", false},
        {"203.0.113.-5", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(PublicIPv4Address(QString::fromLatin1(c.text))), c.asked) << c.text;
}

TEST(BlockLists, TheRelayOfAReceivedEntry)
{
    const struct {
        const char* entry;
        const char* address;
    } cases[] = {
        {"Received: from mx (relay.example [203.0.113.5]) by us", "203.0.113.5"},
        {"Received: FROM MX (RELAY.EXAMPLE [203.0.113.5])", "203.0.113.5"},
        {"Received: from mx (relay.example [10.0.0.5]) by us", ""},
        {"Received: from mx by us with SMTP", ""},
        {"Received: from mx (relay.example [203.0.113.5 by us", ""},
        {"Received: from mx (relay.example) by us", ""},
        {"Received: from mx (evil.tracker.example [x]) by us", ""},
        {"Received: by us (8.8.8.8)", "8.8.8.8"},
    };
    // Qt compares a null and an empty string as equal, so either result satisfies the empty cases.
    for (const auto& c : cases)
        EXPECT_EQ(RelayAddressOfEntry(QString::fromLatin1(c.entry)), QString::fromLatin1(c.address)) << c.entry;
}

TEST(BlockLists, ReceivedEntriesAreUnfoldedOverLinesThatBeginWithABlank)
{
    const QStringList lines = {
        QStringLiteral("Subject: (a [203.0.113.9])"),
        QStringLiteral("Received: from mx"),
        QStringLiteral(" (relay.example [203.0.113.5])"),
        QStringLiteral("received: from other"),
        QStringLiteral("\t(relay.example [203.0.113.7])"),
        QStringLiteral("Received:from x (y [203.0.113.8])"),
        QStringLiteral("RECEIVED: from z (w [198.51.100.4])"),
    };
    EXPECT_EQ(ReceivedRelayAddresses(lines), QStringList({"203.0.113.5", "198.51.100.4"}));
    QStringList asked;
    // The empty answer for the first address sends the scan on to the second, whose "2" becomes
    // the result.
    const QString answer = ScanReceivedHeaders(lines, [&](const QString& Address) {
        asked << Address;
        return Address == QLatin1String("198.51.100.4") ? QStringLiteral("2") : QString();
    });
    EXPECT_EQ(answer, "2");
    EXPECT_EQ(asked, QStringList({"203.0.113.5", "198.51.100.4"}));
}

TEST(BlockLists, QueryNamesAnswersAndZones)
{
    // The four parts are reversed before the zone is appended, as DNS block lists expect.
    EXPECT_EQ(BlockListQueryName("203.0.113.5", "bl.example"), "5.113.0.203.bl.example");
    const struct {
        uint32_t address;
        bool listed;
    } answers[] = {{0x7F000002, true}, {0x7F00000A, true}, {0x7FFFFFFE, false}, {0x7FFFFF00, false},
                   {0x0A000001, false}, {0x7FFFFE01, true}};
    for (const auto& a : answers)
        EXPECT_EQ(IsBlockListAnswer(a.address), a.listed) << std::hex << a.address;
    QTemporaryDir dir;
    // The folder has no dnsbl.txt yet, so the defaults are returned.
    EXPECT_EQ(BlockListZones(dir.path()), DefaultBlockListZones());
    EXPECT_EQ(DefaultBlockListZones().size(), 3);
    QFile file(dir.path() + "/dnsbl.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Mixed line ends and a blank line check that neither leaves a trace in the zone names.
    file.write("bl.one.example\r\n\r\nbl.two.example\n");
    file.close();
    EXPECT_EQ(BlockListZones(dir.path()), QStringList({"bl.one.example", "bl.two.example"}));
}

TEST(BlockLists, OnlyAListedAnswerCountsFromTheZone)
{
    TLoopbackZone zone;
    // Without a listening server the later checks mean nothing, so the test ends here and shows
    // the server's own error text.
    ASSERT_GT(zone.port, 0) << zone.server.readAllStandardError().toStdString();
    TBlockListResolver resolver(zone.NameServer());
    const QStringList zones = {QStringLiteral("bl.test")};
    EXPECT_EQ(resolver.Query("203.0.113.5", zones), "2");
    EXPECT_EQ(resolver.Query("203.0.113.7", zones), "");   // NXDOMAIN
    EXPECT_EQ(resolver.Query("203.0.113.9", zones), "");   // 127.255.255.254, the list's error
    EXPECT_EQ(resolver.Query("203.0.113.11", zones), "");  // 10.0.0.1
    EXPECT_EQ(resolver.Query("10.0.0.5", zones), "");      // never asked
    EXPECT_EQ(zone.Queries(), QStringList({"5.113.0.203.bl.test", "7.113.0.203.bl.test", "9.113.0.203.bl.test",
                                           "11.113.0.203.bl.test"}));

    // A scan of a message's lines asks only for the public bracketed relay.
    const QStringList lines = {
        QStringLiteral("Received: from inner (lan.example [192.168.4.4]) by mx"),
        QStringLiteral("Received: from mx by us with SMTP"),
        QStringLiteral("Received: from mx (relay.example [203.0.113.5])"),
    };
    const QString answer =
        ScanReceivedHeaders(lines, [&](const QString& Address) { return resolver.Query(Address, zones); });
    EXPECT_EQ(answer, "2");
    // The record is cumulative: four names from above plus one from this scan.
    EXPECT_EQ(zone.Queries().size(), 5);
    EXPECT_EQ(zone.Queries().back(), "5.113.0.203.bl.test");

    // A stop between queries asks nothing more.
    std::atomic<bool> stop{true};
    // The flag is already set, so even the listed address gives an empty answer and the record
    // stays at five.
    EXPECT_EQ(resolver.Query("203.0.113.5", zones, &stop), "");
    EXPECT_EQ(zone.Queries().size(), 5);
}

TEST(BlockLists, AResolverWithoutAUsableNameServerAnswersNothing)
{
    // The name server text holds a word where an address belongs. Both calls must return an empty
    // result, and an exception would fail the test.
    TBlockListResolver broken(QStringLiteral("not-an-address:53"));
    EXPECT_EQ(broken.Query("203.0.113.5", {QStringLiteral("bl.test")}), "");
    EXPECT_TRUE(broken.Resolve(QStringLiteral("5.113.0.203.bl.test")).empty());
}

}  // namespace
}  // namespace mail
