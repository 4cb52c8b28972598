// The key store keeps values per root and key in the user's config folder.
#include "foundation/keystore/key_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// Runs the key store against a Registry.ini in a temporary folder, which the fixture brings about
// by setting ZENTAVO_HOME before a store is made. The tests write through one object and read back
// through the same or a new one, covering saving, keys not saved yet and the listing of sub-keys.
class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
    }
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(KeyStoreTest, ValuesSurviveAndStayApartByRoot)
{
    {
        // The block ends the writing object, whose destructor saves; the checks below then read
        // what reached the file.
        TKeyStore user;
        ASSERT_TRUE(user.OpenKey("Software\\Velm\\vUdov Avavav\\", true));
        // Quotes and a semicolon can carry meaning in INI text, so this value shows that they come
        // back unchanged.
        user.WriteString("LastParams", "-goto \"Intro; part 1\"");
        user.WriteInteger("Count", 3);
        user.CloseKey();
    }
    EXPECT_EQ(KeyStoreFileName(), dir_.path() + "/Registry.ini");
    ASSERT_TRUE(QFile::exists(KeyStoreFileName()));

    TKeyStore user;
    ASSERT_TRUE(user.OpenKey("Software\\Velm\\vUdov Avavav", false));
    EXPECT_EQ(user.ReadString("LastParams"), "-goto \"Intro; part 1\"");
    EXPECT_EQ(user.ReadInteger("Count"), 3);
    EXPECT_FALSE(user.ValueExists("Other"));

    TKeyStore machine(TKeyRoot::LocalMachine);
    // The path exists in the same file, but only under HKEY_CURRENT_USER.
    EXPECT_FALSE(machine.OpenKey("Software\\Velm\\vUdov Avavav", false));
    EXPECT_FALSE(user.KeyExists("Software\\Velm\\Missing"));
}

TEST_F(KeyStoreTest, KeysWrittenButNotYetSavedExist)
{
    TKeyStore store;
    EXPECT_FALSE(store.KeyExists("Software\\Velm\\New"));
    ASSERT_TRUE(store.OpenKey("Software\\Velm\\New", true));
    store.WriteString("Name", "value");
    store.CloseKey();
    EXPECT_TRUE(store.KeyExists("Software\\Velm\\New\\"));
    // Lower case must reach the section written as "Software\Velm\New".
    EXPECT_TRUE(store.OpenKey("software\\velm\\new", false));
    EXPECT_EQ(store.ReadString("Name"), "value");
    // CloseKey does not save, and the store is still alive, so KeyExists above answered from
    // memory.
    EXPECT_FALSE(QFile::exists(KeyStoreFileName()));
}

TEST_F(KeyStoreTest, SubKeysAreListedOnceInRegistryOrder)
{
    TKeyStore store;
    const struct {
        const char* key;
        const char* value;
    } keys[] = {
        {"Software\\Velm\\zeta", "1"},
        {"Software\\Velm\\Alpha\\Deeper", "2"},
        {"Software\\Velm\\alpha", "3"},
        {"Software\\Velm\\Beta", "4"},
        {"Software\\VelmOther\\Gamma", "5"},
        {"Software\\Other\\Delta", "6"},
    };
    for (const auto& key : keys) {
        ASSERT_TRUE(store.OpenKey(key.key, true));
        store.WriteString("Value", key.value);
        store.CloseKey();
    }
    // "Alpha\Deeper" and "alpha" fold into one name, "Gamma" under "VelmOther" stays out, and
    // "zeta" comes last although it was written first.
    EXPECT_EQ(store.GetKeyNames("Software\\Velm"), QStringList({"Alpha", "Beta", "zeta"}));
    EXPECT_EQ(store.GetKeyNames("Software\\Velm\\Alpha\\"), QStringList{"Deeper"});
    EXPECT_TRUE(store.GetKeyNames("Software\\Velm\\Beta").isEmpty());
    TKeyStore machine(TKeyRoot::LocalMachine);
    EXPECT_TRUE(machine.GetKeyNames("Software\\Velm").isEmpty());
}

} // namespace
