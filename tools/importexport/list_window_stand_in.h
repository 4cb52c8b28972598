// A stand-in for a section window's item list, for the probe and the
// tests: a window that answers TSectionWindow::ItemList with a list of the
// given item ids (kItemIdRole), some of them selected. Put into the data
// module's SectionWindows, it is what the export page's "selected" and
// "shown" options read.
#pragma once

#include "app/navigator/item_roles.h"
#include "app/sections/section_window.h"

#include <QListView>
#include <QStandardItemModel>
#include <QWidget>

#include <vector>

class TListWindowStandIn : public QWidget, public TSectionWindow {
public:
    TListWindowStandIn(int Code, const std::vector<int>& Ids, const std::vector<int>& Selected) : FCode(Code)
    {
        FList = new QListView(this);
        FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        auto* model = new QStandardItemModel(FList);
        for (int id : Ids) {
            auto* item = new QStandardItem(QString::number(id));
            item->setData(id, kItemIdRole);
            model->appendRow(item);
        }
        FList->setModel(model);
        for (int id : Selected)
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->item(row)->data(kItemIdRole).toInt() == id)
                    FList->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
    }
    int SectionCode() const override { return FCode; }
    void UpdateLook() override {}
    QAbstractItemView* ItemList() const override { return FList; }

private:
    int FCode;
    QListView* FList;
};
