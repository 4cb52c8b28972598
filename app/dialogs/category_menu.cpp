// The item editors' type and category menus (see category_menu.h).
#include "app/dialogs/category_menu.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <exception>
#include <string>

// Rebuilds a chooser menu from scratch: the edit command, one item per row of the list's table,
// then "Cancel", which has no handler and merely closes the menu. List.Table must be set whenever
// Database is, since the query text is built from it.
void FillCategoryMenu(QMenu& Menu, TVelmDB* Database, const TCategoryMenu& List)
{
    Menu.clear();
    QAction* edit = Menu.addAction(List.EditIcon, List.EditCaption);
    // The handler keeps its own copy of the function, because List may be gone by the time the
    // item is clicked.
    QObject::connect(edit, &QAction::triggered, &Menu, [Edit = List.Edit] {
        if (Edit)
            Edit();
    });
    Menu.addSeparator();
    if (Database) {
        try {
            TVelmDBQuery query(Database);
            query.GetSQL()->SetText("SELECT * FROM " + std::string(List.Table) + " ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                const int id = query.GetAsInteger("id");
                QPixmap swatch(12, 12);
                swatch.fill(ToQColor(TColor(query.GetAsInteger("Color"))));
                // A menu reads "&" as the mark of a shortcut letter.
                QAction* item = Menu.addAction(QIcon(swatch),
                                               query.GetAsWideString("Name").replace(QLatin1Char('&'), QStringLiteral("&&")));
                if (id == List.CurrentId)
                    Menu.setDefaultAction(item);
                QObject::connect(item, &QAction::triggered, &Menu, [Choose = List.Choose, id] {
                    if (Choose)
                        Choose(id);
                });
            }
        } catch (const std::exception& failure) {
            // Rows added before the failure stay in the menu, and the closing separator and
            // "Cancel" follow in either case.
            DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        }
    }
    Menu.addSeparator();
    Menu.addAction(QStringLiteral("Cancel"));
}
