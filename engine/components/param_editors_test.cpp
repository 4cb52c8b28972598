/*
 * Checks the settings editors through their public methods, without a session or a network. A
 * table of small functions covers the setters' limits, and further tests cover Assign between
 * different classes and within one class. The rest follow values out of the editors into the
 * crypto and connection records, and for crypto back again. The default password is process-wide
 * state shared by all tests here, so the one test that changes it also puts it back.
 */
#include "engine/components/param_editors.h"

#include "base/errors/errors.h"
#include "engine/core/connect_params.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ruv {
namespace {

// Each row sets one value on fresh editors and reads back what is kept.
TEST(ParamEditors, SettersClampOrIgnoreOutOfRangeValues)
{
    // Each row carries a function that builds its own editor, so rows cannot influence one another
    // and may stand in any order. Returning int32_t lets clamped values, ignored values, a
    // password length and an error number share one table.
    struct Case {
        const char* what;
        std::function<int32_t()> setAndRead;
        int32_t expected;
    };
    // Clamping rows expect the nearest limit, such as 65535 for 70000, while ignoring rows expect
    // the default, such as 8192 for a packet size of 70000. The row with 367 depends on
    // DefaultMaxSessionCount, so changing that constant means changing the row.
    const Case cases[] = {
        {"PageSize 70000", [] { TRUVOptionsEditor e; e.SetPageSize(70000); return e.PageSize(); }, 65535},
        {"PageSize 1", [] { TRUVOptionsEditor e; e.SetPageSize(1); return e.PageSize(); }, 128},
        {"PageSize default", [] { TRUVOptionsEditor e; return e.PageSize(); }, 4096},
        {"ExtentPageCount 2", [] { TRUVOptionsEditor e; e.SetExtentPageCount(2); return e.ExtentPageCount(); }, 4},
        {"ExtentPageCount 101", [] { TRUVOptionsEditor e; e.SetExtentPageCount(101); return e.ExtentPageCount(); }, 100},
        {"MaxSessionCount 0", [] { TRUVOptionsEditor e; e.SetMaxSessionCount(0); return e.MaxSessionCount(); }, 1},
        {"MaxSessionCount 2000000",
         [] { TRUVOptionsEditor e; e.SetMaxSessionCount(2000000); return e.MaxSessionCount(); }, 1000000},
        {"MaxSessionCount default", [] { TRUVOptionsEditor e; return e.MaxSessionCount(); }, 367},
        {"RandomSearchRetryCount 500",
         [] { TRUVOptionsEditor e; e.SetRandomSearchRetryCount(500); return e.RandomSearchRetryCount(); }, 100},
        {"RandomSearchRetryCount -3",
         [] { TRUVOptionsEditor e; e.SetRandomSearchRetryCount(-3); return e.RandomSearchRetryCount(); }, 1},
        {"RetryCount 0 ignored", [] { TRUVLockParamsEditor e; e.SetRetryCount(0); return e.RetryCount(); }, 10},
        {"RetryCount 3", [] { TRUVLockParamsEditor e; e.SetRetryCount(3); return e.RetryCount(); }, 3},
        {"Delay -1 ignored", [] { TRUVLockParamsEditor e; e.SetDelay(-1); return e.Delay(); }, 500},
        {"Delay 0", [] { TRUVLockParamsEditor e; e.SetDelay(0); return e.Delay(); }, 0},
        {"PacketSize 70000 ignored",
         [] { TRUVNetworkSettingsEditor e; e.SetPacketSize(70000); return e.PacketSize(); }, 8192},
        {"PacketSize 127 ignored",
         [] { TRUVNetworkSettingsEditor e; e.SetPacketSize(127); return e.PacketSize(); }, 8192},
        {"PacketSize 65507", [] { TRUVNetworkSettingsEditor e; e.SetPacketSize(65507); return e.PacketSize(); }, 65507},
        {"KeySize 16", [] { TRUVCryptoParamsEditor e; e.SetKeySize(16); return e.KeySize(); }, 16},
        {"KeySize 16 clears password",
         [] { TRUVCryptoParamsEditor e; e.SetKeySize(16); return int32_t(e.Password().size()); }, 0},
        {"KeySize 57 raises 10720",
         [] {
             TRUVCryptoParamsEditor e;
             try {
                 e.SetKeySize(57);
             } catch (const ERUVException& error) {
                 // The message must name the refused value, not just carry the right number.
                 EXPECT_NE(std::string(error.what()).find("invalid KeySize = 57"), std::string::npos);
                 // Still the default, because SetKeySize checks the range before it stores
                 // anything.
                 EXPECT_EQ(e.KeySize(), 56);
                 return error.NativeError();
             }
             // Reached only if nothing was thrown. The 0 then differs from the expected 10720 and
             // fails the row.
             return 0;
         },
         10720},
        {"KeySize -1 raises 10720",
         [] {
             TRUVCryptoParamsEditor e;
             try {
                 // Covers the lower end of the range, where 57 above covers the upper one.
                 e.SetKeySize(-1);
             } catch (const ERUVException& error) {
                 return error.NativeError();
             }
             return 0;
         },
         10720},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.setAndRead(), c.expected) << c.what;
}

// Assigning from an editor of another class keeps every value of the target.
TEST(ParamEditors, AssignAcrossClassesChangesNothing)
{
    // The values set here differ from the defaults and, where two editors share a setting, from
    // each other, so a wrongly accepted source would show. Packet size 1000 against 2000 tells the
    // base and the client editor apart.
    TRUVNetworkSettingsEditor network;
    network.SetPacketSize(1000);
    network.MaxThreadCount = 3;
    TRUVClientNetworkSettingsEditor client;
    client.SetPacketSize(2000);
    client.ConnectDelay = 7;
    TRUVConnectionParamsEditor connection;
    // The connection editor holds a crypto editor of its own. Assigning the standalone one, which
    // has no cipher, must not reach inside and reset this.
    connection.CryptoParams.SetCryptoAlgorithm(craBlowfish);
    TRUVCryptoParamsEditor crypto;
    crypto.SetPassword("kept");
    TRUVLockParamsEditor lock;
    lock.SetDelay(9);
    TRUVOptionsEditor options;
    options.SetPageSize(1024);

    // The loops run every ordered pair of different editors, 6 × 5 = 30 assignments. The delicate
    // pair is base and client network editor, related by inheritance: the base refuses the client
    // by its class name, and the client refuses the base because the dynamic_cast fails.
    std::vector<TPersistent*> all = {&network, &client, &connection, &crypto, &lock, &options};
    for (TPersistent* target : all)
        for (TPersistent* source : all)
            if (target != source)
                target->Assign(*source);

    EXPECT_EQ(network.PacketSize(), 1000);
    EXPECT_EQ(network.MaxThreadCount, 3);
    EXPECT_EQ(client.PacketSize(), 2000);
    EXPECT_EQ(client.ConnectDelay, 7);
    EXPECT_EQ(connection.CryptoParams.CryptoAlgorithm(), craBlowfish);
    EXPECT_EQ(crypto.Password(), "kept");
    EXPECT_EQ(lock.Delay(), 9);
    EXPECT_EQ(options.PageSize(), 1024);
}

TEST(ParamEditors, AssignWithinAClassCopiesEverything)
{
    TRUVOptionsEditor options, optionsCopy;
    // 50 is away from the default of 8, so the copy can only hold it if Assign really ran.
    options.SetExtentPageCount(50);
    optionsCopy.Assign(options);
    EXPECT_EQ(optionsCopy.ExtentPageCount(), 50);

    TRUVClientNetworkSettingsEditor client, clientCopy;
    // PacketSize and DisconnectDelay live in the base class and ThreadsTerminateDelay in the
    // client class, so both halves of the client's Assign are exercised.
    client.SetPacketSize(600);
    client.ThreadsTerminateDelay = 5;
    client.DisconnectDelay = 4;
    clientCopy.Assign(client);
    EXPECT_EQ(clientCopy.PacketSize(), 600);
    EXPECT_EQ(clientCopy.ThreadsTerminateDelay, 5);
    EXPECT_EQ(clientCopy.DisconnectDelay, 4);

    TRUVBackupParamsEditor backup, backupCopy;
    backup.BlockSize = 4096;
    backup.Description = "weekly";
    backup.CryptoParams.SetCryptoAlgorithm(craRijndael_256);
    backup.CryptoParams.SetPassword("secret");
    // Writes one raw key byte directly, since the key is copied separately from the password and
    // needs its own check.
    backup.CryptoParams.Key()[0] = 0xAB;
    backupCopy.Assign(backup);
    EXPECT_EQ(backupCopy.BlockSize, 4096);
    EXPECT_EQ(backupCopy.Description, "weekly");
    EXPECT_EQ(backupCopy.CryptoParams.CryptoAlgorithm(), craRijndael_256);
    EXPECT_EQ(backupCopy.CryptoParams.Password(), "secret");
    EXPECT_EQ(backupCopy.CryptoParams.Key()[0], 0xAB);
    // The copy owns its own secret bytes.
    backup.CryptoParams.SetPassword("other");
    EXPECT_EQ(backupCopy.CryptoParams.Password(), "secret");
}

TEST(ParamEditors, NewCryptoEditorCarriesTheDefaultPasswordButNoCipher)
{
    TRUVCryptoParamsEditor editor;
    TRUVCryptoInfo info;
    // Reads the defaults through the record, which also checks that the enumerations come out as
    // engine numbers.
    editor.GetCryptoInfo(info);
    EXPECT_EQ(info.Password.view(), "BXQmolterin");
    EXPECT_EQ(info.CryptoAlgorithm, craNone);
    EXPECT_EQ(info.CryptoMode, acmCTS);
    EXPECT_EQ(info.KeySize, 56);
    EXPECT_EQ(info.UseInitVector, 0);

    SetEngineDefaultPassword("changed at start");
    TRUVCryptoParamsEditor later;
    EXPECT_EQ(later.Password(), "changed at start");
    // The earlier editor cloned the old default when it was built, so the change must not reach
    // it.
    EXPECT_EQ(editor.Password(), "BXQmolterin");
    // Restores the value for other tests in this process. The EXPECT checks above do not stop the
    // test when they fail, so this line is still reached.
    SetEngineDefaultPassword("BXQmolterin");
}

TEST(ParamEditors, CryptoInfoRoundTrips)
{
    TRUVCryptoParamsEditor editor;
    editor.SetCryptoAlgorithm(craTwofish_256);
    editor.SetCryptoMode(acmOFB);
    editor.SetUseInitVector(true);
    // Byte 31 is the last of the 32, so a copy that stops short would be noticed.
    editor.InitVector()[31] = 7;
    editor.SetPassword("pw");
    TRUVCryptoInfo info;
    editor.GetCryptoInfo(info);
    // Compared with plain numbers on purpose: these pin the engine's numbering, so reordering the
    // enumerators fails here even if the round trip still works.
    EXPECT_EQ(info.CryptoAlgorithm, 5);
    EXPECT_EQ(info.CryptoMode, 3);
    EXPECT_EQ(info.InitVector[31], 7);

    // Starts with no cipher, CTS mode and the default password, so the values checked below must
    // have come from the record.
    TRUVCryptoParamsEditor other;
    other.SetCryptoInfo(info);
    EXPECT_EQ(other.CryptoAlgorithm(), craTwofish_256);
    EXPECT_EQ(other.CryptoMode(), acmOFB);
    EXPECT_TRUE(other.UseInitVector());
    EXPECT_EQ(other.Password(), "pw");
    EXPECT_EQ(other.InitVector()[31], 7);
}

TEST(ParamEditors, EnumerationMapsAreOneToOne)
{
    // Goes from number to enumeration and back, so each number has to survive both conversions.
    for (uint8_t n = 0; n <= 3; ++n)
        EXPECT_EQ(CompressionAlgorithmToEngine(CompressionAlgorithmFromEngine(n)), n);
    for (uint8_t n = 0; n <= 12; ++n)
        EXPECT_EQ(CryptoAlgorithmToEngine(CryptoAlgorithmFromEngine(n)), n);
    for (uint8_t n = 0; n <= 3; ++n)
        EXPECT_EQ(CryptoModeToEngine(CryptoModeFromEngine(n)), n);
    // The first number past each end, 4, 13 and 4, pins the bound from above, as the loops do from
    // below.
    EXPECT_THROW(CompressionAlgorithmFromEngine(4), std::out_of_range);
    EXPECT_THROW(CryptoAlgorithmFromEngine(13), std::out_of_range);
    EXPECT_THROW(CryptoModeFromEngine(4), std::out_of_range);
}

TEST(ParamEditors, ConnectParamsTakeEveryEditorValue)
{
    TRUVConnectionParamsEditor editor;
    editor.RemoteHost = "db.example";
    // Three different small numbers, so that swapping the ports or the server number in
    // GetConnectParams would fail.
    editor.RemotePort = 1;
    editor.LocalPort = 2;
    editor.ServerID = 3;
    editor.CompressionAlgorithm = TCompressionAlgorithm::caBZIP;
    editor.CompressionMode = 9;
    editor.CryptoParams.SetCryptoAlgorithm(craSquare);
    // Has to lie within 128..65507, or the setter would ignore it and the record would carry 8192.
    editor.NetworkSettings.SetPacketSize(1500);
    editor.NetworkSettings.ConnectionParamsTunning = true;
    editor.NetworkSettings.ThreadsTerminateDelay = 11;
    editor.NetworkSettings.DisconnectRetryCount = 12;
    TRUVConnectParams params;
    editor.GetConnectParams(params);
    EXPECT_EQ(params.RemoteHost, "db.example");
    EXPECT_EQ(params.RemotePort, 1);
    EXPECT_EQ(params.LocalPort, 2);
    EXPECT_EQ(params.ServerID, 3);
    // caBZIP is the third enumerator counted from 0, hence 2.
    EXPECT_EQ(params.CompressionAlgorithm, 2);
    EXPECT_EQ(params.CompressionMode, 9);
    EXPECT_EQ(params.CryptoInfo.CryptoAlgorithm, craSquare);
    EXPECT_EQ(params.PacketSize, 1500);
    EXPECT_TRUE(params.ConnectionParamsTunning);
    EXPECT_EQ(params.ThreadsTerminateDelay, 11);
    EXPECT_EQ(params.DisconnectRetryCount, 12);
    // Read from a fresh editor, because the connection record is not given the database name.
    EXPECT_EQ(TRUVConnectionParamsEditor().DatabaseName, "DBDemos");
}

}  // namespace
}  // namespace ruv
