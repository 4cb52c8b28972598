// The contacts window's flag markers and card colours (see contacts_form.h):
// the Flag button and its menu (rebuilt on every drop-down), applying or
// clearing a marker on the selected contacts, a new marker made in the menu,
// the flag column's click and balloon, and "Change Contacts Card Color...".
// The writes are contact_marks.h; entries and cards change only for the
// contacts written.
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/contacts/window/contact_entries.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contact_marks.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

namespace {

constexpr int kAddFlagMarkersRight = 58;

// True only when the data module exists and its Folders table is open; both commands that write
// marks test it before touching the database.
bool markFoldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

}  // namespace

// Needs tbContactsList and vstContactsList to exist already: the button is created on the toolbar,
// and the list's viewport gets the event filter.
void TContactsForm::buildMarks()
{
    TBXSubmenuItem31 = new QToolButton(tbContactsList);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setText(QStringLiteral("Flag"));
    TBXSubmenuItem31->setToolTip(QStringLiteral("Flag/Mark the Selected Contact as..."));
    TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
    TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pmFlagMarkers = new QMenu(QStringLiteral("Flag"), this);
    pmFlagMarkers->setObjectName(QStringLiteral("pmContactFlagMarkers"));
    TBXSubmenuItem31->setMenu(pmFlagMarkers);
    // The rebuild hangs on aboutToShow, so opening the menu from the button or through popup()
    // refreshes it without a separate call.
    connect(pmFlagMarkers, &QMenu::aboutToShow, this, [this] { TBXSubmenuItem31Popup(); });

    actChangeColorOfContact = new QAction(QStringLiteral("Change Contacts Card Color..."), this);
    actChangeColorOfContact->setObjectName(QStringLiteral("actChangeColorOfContact"));
    actChangeColorOfContact->setToolTip(QStringLiteral("Change Color of Contact's Card"));
    addAction(actChangeColorOfContact);
    connect(actChangeColorOfContact, &QAction::triggered, this, [this] { ChangeColorOfContact(); });

    // The flag column's click and balloon.
    vstContactsList->viewport()->setMouseTracking(true);
    // The filter sits on the viewport because Qt delivers an item view's mouse events there.
    // Without tracking, moves would arrive only while a button is held, and hovering would show
    // nothing.
    vstContactsList->viewport()->installEventFilter(this);
}

void TContactsForm::setFlagButtonImage(int FlagId)
{
    if (!dm || !dm->ImageListFlagMarkers)
        return;
    // An index outside the image list gives an empty icon rather than a bad lookup, yet the
    // ImageIndex property still records the index as returned.
    const int image = dm->GetFlagImageIndex(FlagId);
    TBXSubmenuItem31->setIcon(image >= 0 && image < dm->ImageListFlagMarkers->Count()
                                  ? dm->ImageListFlagMarkers->Icon(image)
                                  : QIcon());
    TBXSubmenuItem31->setProperty("ImageIndex", image);
}

void TContactsForm::TBXSubmenuItem31Popup()
{
    FillFlagMarkerMenu(pmFlagMarkers, true, FlagMarkerTag, [this](int FlagId) { FlagMarkerClick(FlagId); },
                       QStringLiteral("Clear Item's Flag Markers"));
    // This snapshot is taken before the edit item is made, so positions in it count only what
    // FillFlagMarkerMenu put there. Users without the right get the menu as it stands now.
    const QList<QAction*> items = pmFlagMarkers->actions();
    if (!dm || !dm->HasPermission(kAddFlagMarkersRight))
        return;
    const QIcon picture =
        dm->ImageListSmall && dm->ImageListSmall->Count() > 446 ? dm->ImageListSmall->Icon(446) : QIcon();
    QLineEdit* line = nullptr;
    QWidgetAction* edit = NewFlagMarkerEditItem(pmFlagMarkers, picture, line);
    edit->setObjectName(QStringLiteral("bfmContactNewFlagMarker"));
    // The text is copied before the line is cleared, and the menu is closed before the marker is
    // created.
    connect(line, &QLineEdit::returnPressed, this, [this, line] {
        const QString text = line->text();
        line->clear();
        pmFlagMarkers->close();
        CreateFlagMarker(text);
    });
    // Under "Clear Item's Flag Markers", before the markers' separator.
    pmFlagMarkers->insertAction(items.value(3), edit);
}

void TContactsForm::FlagMarkerClick(int FlagId)
{
    if (!dm || !markFoldersOpen() || !vstContactsTree->FocusedNode())
        return;
    // Clearing (0) leaves the button's picture and FlagMarkerTag at the last real marker, so the
    // menu keeps offering that one as last used.
    if (FlagId > 0) {
        FlagMarkerTag = FlagId;
        setFlagButtonImage(FlagId);
    }
    const TContactMarkWrite write = WriteContactsMark(*dm, SelectedContactIds(), "flag1", FlagId);
    const int image = FlagId > 0 ? dm->GetFlagImageIndex(FlagId) : -1;
    // Only ids reported as written are changed in memory, so a partly failed write still leaves
    // list and cards matching what was stored. Ids without a listed entry are skipped, and an
    // entry may have no card.
    for (int id : write.Written)
        if (TContactNodeData* entry = FModel->EntryAt(FModel->RowOfId(id))) {
            entry->FlagName.clear();
            entry->Flag1 = FlagId;
            entry->FlagImageIndex = image;
            if (entry->Card)
                entry->Card->HeaderImageIndex = image;
        }
    FModel->Repaint();
    ContactGrid->Refresh();
    // The error comes after the repaint, so contacts written before the failure already show their
    // new marker.
    if (!write.Error.isEmpty())
        showEngineError(write.Error);
}

void TContactsForm::FlagMarkerClickNewest()
{
    // A pending id of 0 would clear the selected contacts' markers, which is why CreateFlagMarker
    // checks for a positive id before calling this.
    if (dm)
        FlagMarkerClick(dm->PendingFlagId);
}

bool TContactsForm::CreateFlagMarker(const QString& Text)
{
    if (!dm || Text.trimmed().isEmpty())
        return false;
    // The data module makes the marker and its flag cache row; with no
    // navigator node pending it keeps only the new id, which the selected
    // contacts then take.
    dm->ClearPendingNode();
    // Zeroed so that a positive value afterwards can only come from this call; an id left from an
    // earlier marker would otherwise pass for success.
    dm->PendingFlagId = 0;
    QString text = Text;
    bool accept = false;
    dm->bfmAddNewFlagMarkerAcceptText(this, text, accept);
    if (dm->PendingFlagId <= 0)
        return false;
    FlagMarkerClickNewest();
    // True means the marker exists, not that it was applied: FlagMarkerClick returns silently when
    // no folder is focused.
    return true;
}

void TContactsForm::vstContactsListMouseUp(Qt::MouseButton Button, const QPoint& At)
{
    // While a menu request is still queued, further clicks are ignored, so one menu opens per
    // request.
    if (Button != Qt::LeftButton || FFlagMenuPending || !dm || dm->MailReceiving())
        return;
    const QModelIndex index = vstContactsList->indexAt(At);
    if (!index.isValid() || index.column() != ccFlag || !FModel->EntryOf(index))
        return;
    FFlagMenuPending = true;
    const QPoint screen = vstContactsList->viewport()->mapToGlobal(At);
    // The menu comes once the click is over, as a posted message would.
    QMetaObject::invokeMethod(this, [this, screen] { WMShowFlagMenu(screen); }, Qt::QueuedConnection);
    vstContactsList->viewport()->update();
}

void TContactsForm::WMShowFlagMenu(const QPoint& Screen)
{
    // Reset before the menu opens, so the next click on the flag column can queue a new request.
    FFlagMenuPending = false;
    if (dm && dm->PopupFlagMenu) {
        // The PopupFlagMenu hook gets an explicitly rebuilt menu, since it need not raise
        // aboutToShow; popup() in the other branch raises it and rebuilds that way.
        TBXSubmenuItem31Popup();
        dm->PopupFlagMenu(pmFlagMarkers, Screen);
    } else {
        pmFlagMarkers->popup(Screen);
    }
}

void TContactsForm::vstContactsListMouseMove(Qt::MouseButtons Buttons, const QPoint& At)
{
    if (Buttons & Qt::LeftButton)
        return;
    QWidget* surface = vstContactsList->viewport();
    const QModelIndex index = vstContactsList->indexAt(At);
    TContactNodeData* entry = FModel->EntryOf(index);
    // Emptying the key along with hiding lets the balloon appear again when the cursor returns to
    // the same entry.
    auto hide = [] {
        if (!dm)
            return;
        dm->BalloonItemKey.clear();
        dm->Balloon()->HideBalloon();
    };
    if (!entry || index.column() != ccFlag) {
        surface->unsetCursor();
        hide();
        return;
    }
    surface->setCursor(Qt::PointingHandCursor);
    if (!dm || !dm->Options.ShowNavFlagMarkerIconBalloon || entry->Flag1 <= 0) {
        hide();
        return;
    }
    const QString key = QString::number(entry->Id);
    // Moves within one entry's flag cell stop here, so the balloon is not laid out and shown again
    // for every pixel.
    if (dm->BalloonItemKey == key)
        return;
    dm->BalloonItemKey = key;
    const QString text = ContactFlagBalloonText(ContactCellText(*entry, ccFlag, FModel->FlagName));
    if (text.isEmpty())
        return;
    TBalloon* balloon = dm->Balloon();
    const QPoint screen = surface->mapToGlobal(At) - QPoint(6, 6);
    const QSize titleSize = balloon->TitleLabel->fontMetrics().size(0, entry->DisplayName);
    const QSize textSize = BalloonTextSize(balloon->TextLabel->fontMetrics(), text);
    // Measures the balloon against a huge rectangle, so no screen edge influences the width. The
    // last argument of ShowBalloon then depends on the room to the left: at x 120 with width 200
    // it is 1, at x 500 it is 0.
    const int width =
        LayoutBalloon(screen.x(), screen.y(), titleSize, textSize, 0, QRect(-65536, -65536, 1 << 17, 1 << 17))
            .Window.width();
    balloon->ShowBalloon(screen.x(), screen.y(), entry->DisplayName, text, 0, 30, screen.x() < width ? 1 : 0);
}

void TContactsForm::ChangeColorOfContact()
{
    const std::vector<int> ids = SelectedContactIds();
    if (!dm || !markFoldersOpen() || ids.empty())
        return;
    const TContactNodeData* focused = FModel->EntryOf(vstContactsList->currentIndex());
    // The dialog starts from the focused entry's card colour, or the theme's window colour when no
    // entry with a positive id is focused. The value is copied, and entries are looked up again by
    // id after the dialog.
    int32_t colour = focused && focused->Id > 0 ? int32_t(focused->CardColor) : int32_t(ThemePalette.Window);
    if (!dm->ExecuteColorDialog(colour, this))
        return;
    const TContactMarkWrite write = WriteContactsMark(*dm, ids, "flag5", colour);
    for (int id : write.Written)
        if (TContactNodeData* entry = FModel->EntryAt(FModel->RowOfId(id))) {
            // Going through uint32_t keeps the bit pattern of a negative value: -16777211 becomes
            // 0xFF000005.
            entry->CardColor = TColor(uint32_t(colour));
            if (entry->Card)
                ColourContactCard(*entry->Card, entry->CardColor);
        }
    FModel->Repaint();
    ContactGrid->Refresh();
    if (!write.Error.isEmpty())
        showEngineError(write.Error);
}
