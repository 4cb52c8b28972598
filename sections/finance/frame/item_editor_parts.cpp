// The item editors' shared closing and colour steps (see
// item_editor_parts.h).
#include "sections/finance/frame/item_editor_parts.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/notes/editor/note_edit_form.h"

#include <exception>

// Holds the steps item editors take when closing and when choosing a colour: ask before changes
// are dropped, save the comments editor's layout, and open the data module's colour dialog. The
// question appears only for a modified editor, and a layout failure derived from std::exception is
// logged so that closing goes on.
bool MayDropEditorChanges(bool Modified, const QString& Question)
{
    return !Modified || DynaMessCustom2(mkWarning, Question, QString(), QStringLiteral("&Cancel Changes"),
                                        QStringLiteral("Do &Not Cancel")) == mrYesSlot;
}

void KeepCommentsLayout(TNoteEditForm* Comments, const QString& Layout, const char* EditorName)
{
    try {
        if (Comments)
            Comments->SaveLayout(Layout);
    } catch (const std::exception& failure) {
        qWarning("The %s's comments layout was not saved: %s", EditorName, failure.what());
    }
}

std::function<bool(TColor& Color)> ColorDialogChooser(QWidget* Owner)
{
    // The lambda keeps the bare Owner pointer, so Owner must outlive it.
    return [Owner](TColor& Color) {
        int32_t value = int32_t(Color);
        if (!dm || !dm->ExecuteColorDialog(value, Owner))
            return false;
        Color = TColor(uint32_t(value));
        return true;
    };
}
