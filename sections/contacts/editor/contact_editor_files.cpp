// The contact editor's list files (see contact_editor_files.h).
#include "sections/contacts/editor/contact_editor_files.h"

#include "app/settings/list_files.h"
#include "sections/contacts/editor/contact_names.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString ContactListFileName(TContactListFile List)
{
    switch (List) {
    case clfFileAsFormats: return u"Contacts FileAs Formats.txt"_s;
    case clfNameSuffixes: return u"Contacts Name Suffix List.txt"_s;
    case clfNamePrefixes: return u"Contacts Name Prefix List.txt"_s;
    case clfPhoneLabels: return u"Contacts Telephone Labels.txt"_s;
    case clfURLLabels: return u"Contacts URL Address Labels.txt"_s;
    case clfEmailLabels: return u"Contacts Email Address Labels.txt"_s;
    case clfCustomFieldLabels: return u"Contacts Custom Fields.txt"_s;
    case clfCount: break;
    }
    return {};
}

QStringList BuiltInContactList(TContactListFile List)
{
    QStringList list;
    switch (List) {
    case clfFileAsFormats: list = BuiltInFileAsFormats(); break;
    case clfNameSuffixes: list = BuiltInNameSuffixes(); break;
    case clfNamePrefixes: list = BuiltInNamePrefixes(); break;
    case clfPhoneLabels: return BuiltInPhoneLabels();
    case clfURLLabels: return BuiltInURLLabels();
    case clfEmailLabels: return BuiltInEmailLabels();
    case clfCustomFieldLabels: return BuiltInCustomFieldLabels();
    case clfCount: return {};
    }
    SortWithoutCase(list);
    return list;
}

namespace {

QString pathOf(const QString& Folder, TContactListFile List) { return Folder + u'/' + ContactListFileName(List); }

// The file's entries, sorted; the built-in list when it cannot be read.
QStringList readList(const QString& Folder, TContactListFile List)
{
    QStringList list;
    const QString path = pathOf(Folder, List);
    if (!QFileInfo::exists(path) || !ReadListFile(path, list))
        return BuiltInContactList(List);
    SortWithoutCase(list);
    return list;
}

} // namespace

void TContactEditorLists::Load(const QString& Folder)
{
    for (int i = 0; i < clfCount; ++i) {
        FLists[size_t(i)] = readList(Folder, TContactListFile(i));
        FLoaded[size_t(i)] = FLists[size_t(i)];
    }
}

bool TContactEditorLists::Changed(TContactListFile List) const { return FLists[size_t(List)] != FLoaded[size_t(List)]; }

bool TContactEditorLists::Save(const QString& Folder, QString& Error)
{
    for (int i = 0; i < clfCount; ++i) {
        const auto list = TContactListFile(i);
        if (!Changed(list))
            continue;
        if (!QDir().mkpath(Folder)) {
            Error = u"The folder \"%1\" cannot be made."_s.arg(Folder);
            return false;
        }
        const QStringList merged = MergeContactList(FLoaded[size_t(i)], FLists[size_t(i)], readList(Folder, list));
        if (!WriteListFile(pathOf(Folder, list), merged, Error))
            return false;
        FLists[size_t(i)] = merged;
        FLoaded[size_t(i)] = merged;
    }
    return true;
}

QStringList MergeContactList(const QStringList& Loaded, const QStringList& Mine, const QStringList& Current)
{
    QStringList merged;
    for (const QString& entry : Mine)
        if ((Current.contains(entry) || !Loaded.contains(entry)) && !merged.contains(entry))
            merged << entry;
    for (const QString& entry : Current)
        if (!Loaded.contains(entry) && !Mine.contains(entry) && !merged.contains(entry))
            merged << entry;
    return merged;
}
