// The menu of a type or category chooser in the item editors (resource and
// task editors): the command that opens the list's editor, then the list's
// entries with their colours, then "Cancel". The editor itself is
// EditCategoryList (edit_category_list.h).
#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QMenu;
class TVelmDB;

struct TCategoryMenu {
    // The list's table ("TaskTypes", "ResourceCategories", ...), a name of
    // the program's own schema.
    const char* Table = nullptr;
    // The first entry, which calls Edit.
    QIcon EditIcon;
    QString EditCaption;
    std::function<void()> Edit;
    // The entry shown as the default one.
    int CurrentId = 0;
    // Called with the id of the entry chosen.
    std::function<void(int Id)> Choose;
};

// Replaces Menu's entries: List's edit command, a separator, each row of
// List.Table in Database by its Position (the name as typed, "&" shown as
// itself, beside a swatch of the row's colour; none when Database is null),
// then a separator and "Cancel". A failed read is told through the common
// message dialog and leaves the rows out.
void FillCategoryMenu(QMenu& Menu, TVelmDB* Database, const TCategoryMenu& List);
