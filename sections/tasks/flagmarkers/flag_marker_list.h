// The flag markers as their editor works on them, apart from its window:
// the rows read from FlagMarkers in their Position order with each row's
// icon, the editing steps (add, rename, re-iconise, move, delete) and the
// save that writes them back. Nothing touches the table before Save, so an
// editor closed without saving leaves the markers as they were.
//
// A deleted row stays in the list, hidden, until the save: positions are
// list places with hidden rows counted, and a new row's number counts them
// too. The editor keeps its own icon list (the icons read at opening, then
// every icon chosen); a row's ImageIndex is its icon's place there.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

class TVelmDB;
class TVelmDBTable;

struct TFlagMarkerRow {
    int Id = -1;  // -1: added in this editor
    QString Name;
    int ImageIndex = -1;  // place in the editor's icon list, -1 none
    int ShowOnHomePage = 0;
    QImage Icon;  // null: no icon
    bool Hidden = false;  // deleted, until the save
};

class TFlagMarkerList {
public:
    // Reads "SELECT * FROM FlagMarkers ORDER BY Position;" on Database; a
    // row whose customicon the icon reader cannot decode gets no icon. No
    // rows without a database; the engine's errors reach the caller.
    void Load(TVelmDB* Database);

    const std::vector<TFlagMarkerRow>& Rows() const { return FRows; }
    int Count() const { return int(FRows.size()); }
    const TFlagMarkerRow& At(int Index) const { return FRows.at(size_t(Index)); }
    // The editor's icon list: the icons read, then the icons chosen.
    const std::vector<QImage>& Icons() const { return FIcons; }

    // Appends a row named "Flag " and the number of rows now in the list
    // (hidden ones counted), without icon; its index.
    int Add();
    // Nothing for an index out of range (so for the steps below).
    void Rename(int Index, const QString& Name);
    // Appends Icon to the icon list and makes it the row's icon.
    void SetIcon(int Index, const QImage& Icon);
    // Hides the row until the save.
    void Delete(int Index);
    // Moves the row before its previous or after its next neighbour (hidden
    // rows count as neighbours); its new index, the same at either end.
    int MoveUp(int Index);
    int MoveDown(int Index);

    // Writes the rows into Table (the FlagMarkers table object of Database)
    // in list order, each row's Position its index: a row found by id is
    // edited (customicon only when it has an icon), or its row deleted when
    // hidden; a row whose table row is gone is skipped; a visible row added
    // here is appended. The caller runs it inside a transaction: a write the
    // engine or the server refuses throws std::runtime_error with its text,
    // the table object back in browse state, and the rows stay as they are.
    // False, with nothing written, while the table is closed.
    bool Save(TVelmDB& Database, TVelmDBTable& Table) const;

private:
    std::vector<TFlagMarkerRow> FRows;
    std::vector<QImage> FIcons;
};

// The icon in the icon file format (empty for a null image) and back (null
// for bytes the icon reader refuses).
QByteArray IconFileBytes(const QImage& Icon);
QImage IconFromFileBytes(const QByteArray& Bytes);
