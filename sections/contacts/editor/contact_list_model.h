// TContactListModel: one of the contact editor's four lists (telephone
// numbers, e-mail addresses, URLs, custom fields) as an item model over the
// rows of contact_multi_value.h. Columns: 0 "Num" (the row number), 1 the
// primary marker (not in the custom-field list), 2 the label, 3 the value, 4
// "Go" (not in the custom-field list). Only the label and the value can be
// edited. The model keeps the rules of the lists that need no screen: the
// default labels of new rows, the primary row, moving, deleting, keeping a
// row in step with the page's primary edit and the rows made from dropped
// text.
#pragma once

#include "sections/contacts/editor/contact_multi_value.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

enum class TContactListKind { Telephones, Mails, URLs, ExtraFields };

class TContactListModel : public QAbstractTableModel {
public:
    // The picture a cell shows, as an index of the data module's small
    // image list, under this role (-1 none); DecorationRole asks Images.
    static constexpr int kImageIndexRole = Qt::UserRole + 1;
    static constexpr int kPrimaryImage = 175;

    explicit TContactListModel(TContactListKind Kind, QObject* Parent = nullptr);

    TContactListKind Kind() const { return FKind; }
    bool HasPrimary() const { return FKind != TContactListKind::ExtraFields; }
    // "Telephone ", "Mail ", "URL " or "Custom Field ".
    QString DefaultLabelWord() const;
    // The value column's caption.
    QString ValueCaption() const;
    // The image of the "Go" column: 11 telephone, 12 e-mail, 29 URL.
    int GoImage() const;

    const TContactListRows& Rows() const { return FRows; }
    void SetRows(const TContactListRows& Rows);
    const TContactListRow& Row(int Index) const { return FRows[size_t(Index)]; }

    // The text of the page's primary edit: the row whose value equals it
    // (when not empty) is the primary row.
    void SetPrimaryText(const QString& Text);
    const QString& PrimaryText() const { return FPrimaryText; }
    bool IsPrimaryRow(int Index) const;
    // The first primary row, or -1.
    int PrimaryRow() const;

    // Appends a row with an empty value labelled with the default word and
    // the number of rows after adding; its index.
    int AddRow();
    // Appends a row; its index.
    int AppendRow(const QString& Label, const QString& Value);
    void SetLabel(int Index, const QString& Label);
    void SetValue(int Index, const QString& Value);
    // Removes the rows of Indexes (any order, repeats ignored).
    void RemoveRowsAt(std::vector<int> Indexes);
    // Exchanges the row with the one before (Up) or after it; the row's new
    // index (unchanged when there is no such row).
    int MoveRow(int Index, bool Up);
    // Every row whose value equals Old gets New; when none did, a row with
    // the default word is appended with New. True when a row was appended.
    bool SyncPrimary(const QString& Old, const QString& New);
    // The dropped text trimmed and split into lines; each line that is not
    // empty and shorter than 255 characters becomes a row "Item n" (n the
    // rows after adding). The number of rows added.
    int AddDroppedText(const QString& Text);

    // The program's small pictures by index (empty icon when unset).
    std::function<QVariant(int ImageIndex)> Images;
    // A cell edited in place (setData of the label or the value) has taken
    // its new text; Old is the text it held before.
    std::function<void(int Row, int Column, const QString& Old, const QString& New)> OnNewText;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    void rowChanged(int Index);

    TContactListKind FKind;
    TContactListRows FRows;
    QString FPrimaryText;
};
