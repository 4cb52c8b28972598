// The item editors' shared closing, colour and header steps (see
// item_editor_shared.h).
#include "sections/finance/frame/item_editor_shared.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

#include <exception>

// Gives item editors their common closing, flag, colour and header steps as free functions.
// Closing asks about unsaved changes only when there are some, and then saves the comments layout.
// Flag names, flag pictures and the colour dialog come from the global data module, which is
// tested for null before use. The header is built by one function and shaded by another, which
// works on the panel the first hands back.
bool MayDropEditorChanges(bool Modified, const QString& Question)
{
    return !Modified || DynaMessCustom2(mkWarning, Question, QString(), QStringLiteral("&Cancel Changes"),
                                        QStringLiteral("Do &Not Cancel")) == mrYesSlot;
}

void KeepCommentsLayout(TNoteEditForm* Comments, const QString& Layout, const char* EditorName)
{
    // A std::exception from saving ends here as a warning, so losing a layout does not keep the
    // editor open.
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
    // The fallback also covers a positive id whose name comes back empty, or no data module at
    // all.
    Button.setText(FlagId > 0 && !name.isEmpty() ? name : QStringLiteral("Not Flagged"));
    // Cleared first, so a flag without a usable picture does not keep the previous flag's icon.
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
        // Color is written only after the dialog is accepted; on false the caller's colour is
        // unchanged.
        Color = TColor(uint32_t(value));
        return true;
    };
}

QGridLayout* AddEditorHeader(QWidget* Owner, QWidget*& Panel, int HorizontalSpacing, int VerticalSpacing)
{
    Panel = new QWidget(Owner);
    Panel->setObjectName(QStringLiteral("PanelHeader"));
    // A plain child widget does not fill its own background by default; without this the colour
    // set by ShadeEditorHeader would not show.
    Panel->setAutoFillBackground(true);
    auto* grid = new QGridLayout(Panel);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(HorizontalSpacing);
    if (VerticalSpacing >= 0)
        grid->setVerticalSpacing(VerticalSpacing);
    return grid;
}

void ShadeEditorHeader(QWidget* Panel)
{
    QPalette header = Panel->palette();
    // Only the Window role changes in the copied palette; the other roles stay as the panel had
    // them.
    header.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.Window, -16)));
    Panel->setPalette(header);
}

QLabel* BuddyLabel(QWidget* Parent, const QString& Text, QWidget* Buddy)
{
    auto* caption = new QLabel(Text, Parent);
    caption->setBuddy(Buddy);
    return caption;
}
