// The key store: what the program keeps under registry keys of the user
// ("Software\Velm\..."), held in one INI file, "Registry.ini", in the user's
// configuration folder. A key is a section named by its root and path, such as
// "HKEY_CURRENT_USER\Software\Velm\vUdov Avavav"; values are read and written
// as in the settings files (TvelmRegistry), and the file is saved atomically
// when the object goes away or on UpdateFile.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TvelmRegistry;

enum class TKeyRoot { CurrentUser, LocalMachine, ClassesRoot };

// The file of the key store ("Registry.ini" in UserConfigFolder()).
QString KeyStoreFileName();

class TKeyStore {
public:
    explicit TKeyStore(TKeyRoot root = TKeyRoot::CurrentUser);
    ~TKeyStore();
    TKeyStore(const TKeyStore&) = delete;
    TKeyStore& operator=(const TKeyStore&) = delete;

    // Opens key (a path below the root; a trailing backslash is ignored). A key
    // that does not exist yet comes into being with its first value; without
    // canCreate such a key answers false.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    // True when the key has a value, in the file or written through this
    // object and not saved yet.
    bool KeyExists(const QString& key);

    // The names of the keys directly below key, each once, in the order the
    // registry lists them (alphabetical, case ignored).
    QStringList GetKeyNames(const QString& key);

    bool ValueExists(const QString& name);
    QString ReadString(const QString& name);
    int ReadInteger(const QString& name);
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);

    // Saves now; throws EFileStreamError when the file cannot be written.
    void UpdateFile();

private:
    QString sectionOf(const QString& key) const;

    TKeyRoot root_;
    std::unique_ptr<TvelmRegistry> registry_;
};
