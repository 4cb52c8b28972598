// TKeyStore over TvelmRegistry (see key_store.h).
#include "foundation/keystore/key_store.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <algorithm>

namespace {

// Turns a root and a key path into one section name and hands the work to a TvelmRegistry on
// Registry.ini. KeyExists, OpenKey and GetKeyNames all build that name through sectionOf, so they
// agree on what a key is called. The value methods take no key: they act on the one opened before,
// so OpenKey has to come first.
QString rootName(TKeyRoot root)
{
    switch (root) {
    case TKeyRoot::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TKeyRoot::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case TKeyRoot::CurrentUser: break;
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

} // namespace

QString KeyStoreFileName()
{
    return UserConfigFolder() + QStringLiteral("/Registry.ini");
}

TKeyStore::TKeyStore(TKeyRoot root) : root_(root), registry_(std::make_unique<TvelmRegistry>(KeyStoreFileName()))
{
}

// Defined here because the header only declares TvelmRegistry, and unique_ptr needs the whole type
// to delete it.
TKeyStore::~TKeyStore() = default;

// Outer backslashes go, inner ones stay: "\Software\Velm\" under CurrentUser becomes
// "HKEY_CURRENT_USER\Software\Velm".
QString TKeyStore::sectionOf(const QString& key) const
{
    QString path = key;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    return rootName(root_) + QLatin1Char('\\') + path;
}

bool TKeyStore::KeyExists(const QString& key)
{
    return registry_->KeyExists(sectionOf(key));
}

bool TKeyStore::OpenKey(const QString& key, bool canCreate)
{
    // Checked before the registry is touched, so a refused open leaves the key opened earlier as
    // it was.
    if (!canCreate && !KeyExists(key))
        return false;
    return registry_->OpenKey(sectionOf(key), canCreate);
}

void TKeyStore::CloseKey() { registry_->CloseKey(); }
QStringList TKeyStore::GetKeyNames(const QString& key)
{
    // A key holds the sections named below its own, a sub-key whose values
    // all sit deeper down included.
    const QString prefix = sectionOf(key) + QLatin1Char('\\');
    QStringList names;
    for (const QString& section : registry_->GetKeyNames()) {
        // The backslash ending the prefix keeps "Software\VelmOther" from passing as a child of
        // "Software\Velm".
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // The first part of what follows the prefix: "Alpha\Deeper" gives "Alpha", even if "Alpha"
        // has no section itself.
        const QString name = section.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool TKeyStore::ValueExists(const QString& name) { return registry_->ValueExists(name); }
QString TKeyStore::ReadString(const QString& name) { return registry_->ReadString(name); }
int TKeyStore::ReadInteger(const QString& name) { return registry_->ReadInteger(name); }
void TKeyStore::WriteString(const QString& name, const QString& value) { registry_->WriteString(name, value); }
void TKeyStore::WriteInteger(const QString& name, int value) { registry_->WriteInteger(name, value); }
void TKeyStore::UpdateFile() { registry_->UpdateFile(); }
