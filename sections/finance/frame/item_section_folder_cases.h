// For the item-section windows' tests on both engines: the list a window
// shows for a fixed table of folder choices (the top folder, one folder,
// two folders selected together, each with a jump-bar tab), one transcript
// line per choice, so a run on the local engine and one on the MariaDB
// server can be compared line by line.
#pragma once

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "sections/finance/frame/item_section_form.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStringList>

#include <functional>
#include <vector>

// Folders: at least three folder ids below Top. ListedRows gives the texts
// of the rows the list shows; a line is them joined with ",".
inline QStringList ListRowsOfFolderCases(Tdm& Module, TItemSectionForm& Window, int Top,
                                         const std::vector<int>& Folders,
                                         const std::function<QStringList()>& ListedRows)
{
    TNavigatorTree* tree = Window.NavTree;
    const struct {
        int Focused;  // index into Folders, -1: Top
        std::vector<int> Selected;
        int Jump;
    } cases[] = {{-1, {}, 0}, {0, {}, 0}, {1, {2}, 0}, {-1, {}, 1}, {-1, {}, 3}, {2, {}, 3}};
    QStringList lines;
    for (const auto& c : cases) {
        Window.SetJumpBarIndex(0);
        Module.SelectNodeById(tree, c.Focused < 0 ? Top : Folders[size_t(c.Focused)]);
        for (int index : c.Selected)
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, Folders[size_t(index)])),
                                           QItemSelectionModel::Select);
        Window.SetJumpBarIndex(c.Jump);
        QApplication::processEvents();
        lines << ListedRows().join(QLatin1Char(','));
    }
    return lines;
}
