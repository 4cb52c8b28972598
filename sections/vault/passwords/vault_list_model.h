// The vault window's record model: the entries of the list in list order
// under the seven columns, each row answering its Vault id under
// kItemIdRole. The model owns the entries; the cards they point to are the
// grid's. Clearing overwrites every deciphered text the entries hold.
#pragma once

#include "sections/vault/passwords/vault_entries.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class TVelmPngImageList;

class TVaultListModel : public QAbstractTableModel {
public:
    explicit TVaultListModel(QObject* Parent = nullptr);
    ~TVaultListModel() override;

    TVaultFlagNameLookup FlagName;
    std::function<int(int FlagId)> FlagImage;
    TVelmPngImageList* TypeImages = nullptr;   // the type icons (ImageListSmall)
    TVelmPngImageList* FlagImages = nullptr;   // ImageListFlagMarkers
    // "Show Passwords as Stars".
    bool Stars = false;
    // Reads the user names and passwords of the entries listed without them
    // (TVaultNodeData::ListSecretsRead false); run before they are shown
    // (Stars off), sorted on or copied. Null: every entry has them.
    std::function<void()> ReadListSecrets;
    // Runs ReadListSecrets when an entry lacks them.
    void EnsureListSecrets() const;

    void Load(std::vector<std::unique_ptr<TVaultNodeData>> Entries);
    void Clear();
    int Count() const { return int(FEntries.size()); }
    TVaultNodeData* EntryAt(int Row) const;
    TVaultNodeData* EntryOf(const QModelIndex& Index) const { return EntryAt(Index.row()); }
    int RowOfId(int Id) const;
    void Sort(int Column, bool Ascending);
    void SetStars(bool Value);

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    void sort(int Column, Qt::SortOrder Order) override;

private:
    std::vector<std::unique_ptr<TVaultNodeData>> FEntries;
};

// The header texts and widths of the seven columns.
QString VaultColumnCaption(int Column);
int VaultColumnWidth(int Column);
