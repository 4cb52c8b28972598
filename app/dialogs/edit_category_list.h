// EditCategoryList: the one way into the types and categories editor, for
// the data module's nine Tools commands and for the item editors' own
// "types" and "categories" buttons. It prepares the editor for one lookup
// list, shows it modally and, after a save, has the data module drop its
// type and category caches so the next name lookup reads the tables.
//
// The editor needs the data module (its database, the signed-in user's
// rights, its colour dialog, its flag pictures, its caches), which stands
// above this layer: the data module registers a TCategoryEditorHost at its
// creation (SetCategoryEditorHost) and withdraws it when it goes.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;
class TVelmDB;
class TVelmDBTable;
class TVelmPngImageList;

class TCategoryEditorHost {
public:
    virtual ~TCategoryEditorHost() = default;
    // The main database the lists are read from (null while none is open).
    virtual TVelmDB* CategoryDatabase() = 0;
    // The signed-in user holds Permission (an administrator every one).
    virtual bool CategoryPermission(int Permission) = 0;
    // The flag marker pictures the rows show.
    virtual TVelmPngImageList* CategoryFlagImages() = 0;
    // The data module's colour dialog opened on Color (a BGR colour); True
    // with the chosen colour in Color when the user confirmed one.
    virtual bool ChooseCategoryColor(int32_t& Color, QWidget* Parent) = 0;
    // Shows a help topic.
    virtual void ShowCategoryHelp(const QString& Topic) = 0;
    // A list was saved: the eight type and category caches are freed.
    virtual void CategoriesSaved() = 0;
};

// Registers the host (null: none). The host outlives every editor it serves.
void SetCategoryEditorHost(TCategoryEditorHost* Host);
TCategoryEditorHost* CategoryEditorHost();

// Shows the editor modally and answers its result (exec unless a test or the
// scripted driver sets it; an empty one restores exec). Returns the old one.
using TCategoryEditorRunner = std::function<int(QDialog&)>;
TCategoryEditorRunner SetCategoryEditorRunner(TCategoryEditorRunner Runner);

// The editor on Table (one of the data module's nine lookup table objects),
// captioned "Zentavo - " + Title, with its header picture chosen by Title and
// its fourth button "Change Co&lor" in ColorMode, "&Icon" in IconMode, hidden
// otherwise. True after a save, when the type and category caches have been
// freed; False after Cancel, for a null table, a table that is not one of the
// nine lists and while no host is registered.
bool EditCategoryList(TVelmDBTable* Table, const QString& Title, bool ColorMode, bool IconMode);
