// The item editors' shared closing and colour steps (see
// item_editor_shared.h).
#include "sections/finance/frame/item_editor_shared.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QToolButton>

#include <exception>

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

void ShowFlagOnButton(QToolButton& Button, int FlagId)
{
    QString name;
    if (dm && FlagId > 0)
        dm->GetFlagName(FlagId, true, name);
    Button.setText(FlagId > 0 && !name.isEmpty() ? name : QStringLiteral("Not Flagged"));
    Button.setIcon({});
    if (dm && FlagId > 0 && dm->ImageListFlagMarkers) {
        const int image = dm->GetFlagImageIndex(FlagId);
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            Button.setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
}

std::function<bool(TColor& Color)> ColorDialogChooser(QWidget* Owner)
{
    return [Owner](TColor& Color) {
        int32_t value = int32_t(Color);
        if (!dm || !dm->ExecuteColorDialog(value, Owner))
            return false;
        Color = TColor(uint32_t(value));
        return true;
    };
}
