// TMailListModel: the Qt model of the mail window's message list over the
// loaded rows (mail_rows.h). Texts are computed when a cell is first drawn
// and kept in the row; unread rows are bold; each row answers its message
// id under kItemIdRole, so the locate walks find a message by id.
#pragma once

#include "sections/mail/window/mail_rows.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TVelmPngImageList;

class TMailListModel : public QAbstractTableModel {
public:
    explicit TMailListModel(QObject* Parent = nullptr);

    void Load(std::vector<mail::TMailNodeData> Rows);
    void Clear() { Load({}); }
    void Append(mail::TMailNodeData Row);
    void Sort(int Column, bool Ascending);
    // Tells the views that row Row (every row: -1) looks different now; its
    // cached texts are dropped.
    void RowChanged(int Row = -1);

    int Count() const { return int(FRows.size()); }
    mail::TMailNodeData* RowAt(int Row) { return Row >= 0 && Row < Count() ? &FRows[size_t(Row)] : nullptr; }
    mail::TMailNodeData* RowAt(const QModelIndex& Index) { return Index.isValid() ? RowAt(Index.row()) : nullptr; }
    const std::vector<mail::TMailNodeData>& Rows() const { return FRows; }
    int RowOfId(int Id) const;

    mail::TMailTextContext& Context() { return FContext; }
    int MailGroup = 0;
    void SetImageLists(TVelmPngImageList* Small, TVelmPngImageList* Flags);
    std::function<int(int FlagId)> FlagImageIndex;
    std::function<QString(int FlagId)> FlagName;
    // ---- Grouping and sender marks (mail_grouping.h, mail_grouping_model.cpp).
    // The grouping column (-1 none): Sort keeps each group's rows below its
    // header row. Set it before Load or Sort.
    int GroupColumn = -1;
    // The small image of a row's sender marks in "From Sender" (-1 none);
    // unset: no marks.
    std::function<int(mail::TMailNodeData& Row)> SenderMarkImage;
    // The first header row whose group text in Column equals Text (-1 none).
    int FindGroupRow(int Column, const QString& Text) const;

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    QVariant groupHeaderData(const mail::TMailNodeData& Row, int RowIndex, int Column, int Role) const;
    QVariant decoration(const mail::TMailNodeData& Row, int Column) const;
    std::vector<mail::TMailNodeData> FRows;
    mail::TMailTextContext FContext;
    TVelmPngImageList* FSmall = nullptr;
    TVelmPngImageList* FFlags = nullptr;
};
