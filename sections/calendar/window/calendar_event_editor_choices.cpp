// The appointment editor's choices: the flag, type, category and resource
// menus with their editors, the resources list, the subject's look, the
// sound menu with its recent files, the attachments and the conflict panel
// (see calendar_event_editor.h).
#include "sections/calendar/window/calendar_event_editor.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/dialogs/edit_category_list.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/winutils/tree_nodes.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/scheduler_conflicts.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/sound/sound_player.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Each attachment's stored path and extra text sit in item data on column 0, apart from the
// visible text. The name, folder and number columns are only derived from them, so Attachments()
// can rebuild the list without parsing what is displayed.
constexpr int kAttachmentPathRole = Qt::UserRole;
constexpr int kAttachmentTextRole = Qt::UserRole + 1;

// Qt menus read a single "&" as a shortcut marker and swallow it, so names from the user's data
// have it doubled: "R&D" becomes "R&&D" and is displayed as "R&D".
QString appointmentMenuText(QString Text)
{
    return Text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The Cancel entry has no handler on purpose: picking it closes the menu and changes nothing.
void addAppointmentMenuCancel(QMenu* Menu)
{
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

// The data module's open dialog on one file; its path, or empty when
// cancelled.
QString chooseOneFile(const QString& Title, const QString& Filter, const QString& InitialDir)
{
    // Without the data module there is no dialog to show, and the empty result reads as a cancel
    // to the callers.
    if (!dm)
        return {};
    // This is a reference to the data module's own dialog object, so settings outlive the call.
    // Every field that matters here is therefore set again on each use.
    TFileDialog& dialog = dm->od;
    dialog.Title = Title;
    dialog.Filter = Filter;
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    // An empty InitialDir leaves the folder the dialog already holds.
    if (!InitialDir.isEmpty())
        dialog.InitialDir = InitialDir;
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    return dialog.Execute() ? QFileInfo(dialog.FileName).absoluteFilePath() : QString();
}

}  // namespace

// ---- Flag, type and category.

void TCalendarEventEditor::setFlagCaption()
{
    QString name;
    // Flag 0 means none, so the name is looked up only for positive ids.
    if (dm && FValues.Flag > 0)
        dm->GetFlagName(FValues.Flag, true, name);
    const int image = dm && FValues.Flag > 0 ? dm->GetFlagImageIndex(FValues.Flag) : -1;
    // The caption also falls back to "Not Flagged" when a positive id yields no name; FValues.Flag
    // itself keeps its value in that case.
    cbFlagMarker->setText(FValues.Flag > 0 && !name.isEmpty() ? name : QStringLiteral("Not Flagged"));
    // image is -1 whenever dm is null, so testing image >= 0 first also guards the dm accesses
    // behind it. An index beyond the image list gives an empty icon.
    cbFlagMarker->setIcon(image >= 0 && dm->ImageListFlagMarkers && image < dm->ImageListFlagMarkers->Count()
                              ? dm->ImageListFlagMarkers->Icon(image)
                              : QIcon());
}

void TCalendarEventEditor::FillFlagMenu()
{
    FillFlagMarkerMenu(FlagMenu, true, FValues.Flag, [this](int FlagId) { ChooseFlag(FlagId); },
                       QStringLiteral("Not Flagged"));
}

void TCalendarEventEditor::ChooseFlag(int FlagId)
{
    // Negative ids are folded into 0, the single value for "no flag" that setFlagCaption tests
    // against.
    FValues.Flag = std::max(0, FlagId);
    setFlagCaption();
    changed();
}

void TCalendarEventEditor::EditFlagMarkers()
{
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive())
        return;
    dm->RunToolDialog(QStringLiteral("TFlagMarkersForm"));
    // The chosen id stays as it was, but its name or image may have been edited in the dialog, so
    // both are read again. The event is not marked modified for this.
    setFlagCaption();
}

// Refreshes both buttons together, so it serves a choice of either kind as well as an edit of
// either list. An id of 0 or one without a name shows the "Choose" text.
void TCalendarEventEditor::setTypeCaptions()
{
    QString type, category;
    if (dm && FValues.Type > 0)
        dm->GetTypeName(dm->AppTypes.get(), FValues.Type, type, true);
    if (dm && FValues.Category > 0)
        dm->GetTypeName(dm->AppCategories.get(), FValues.Category, category, true);
    cbType->setText(FValues.Type > 0 && !type.isEmpty() ? type : QStringLiteral("Choose Type"));
    cbClass->setText(FValues.Category > 0 && !category.isEmpty() ? category : QStringLiteral("Choose Category"));
}

// Builds either menu from scratch out of its table, in Position order. The edit command and Cancel
// are added outside the query, so they are there even with no connection or after a failed read.
void TCalendarEventEditor::FillTypeMenu(bool Categories)
{
    QMenu* menu = Categories ? CategoryMenu : TypeMenu;
    menu->clear();
    QAction* edit = menu->addAction(Categories ? QStringLiteral("Add or Edit Appointment Categories")
                                               : QStringLiteral("Add or Edit Appointment Types"));
    connect(edit, &QAction::triggered, this, [this, Categories] { EditTypes(Categories); });
    menu->addSeparator();
    if (dm && dm->Connected()) {
        // A database failure is reported and ends the list early; entries added before it stay in
        // the menu and remain usable.
        try {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText(Categories ? "SELECT * FROM AppCategories ORDER BY Position;"
                                               : "SELECT * FROM AppTypes ORDER BY Position;");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next()) {
                const int id = query.GetAsInteger("id");
                QPixmap swatch(12, 12);
                swatch.fill(ToQColor(TColor(query.GetAsInteger("Color"))));
                QAction* item = menu->addAction(QIcon(swatch), appointmentMenuText(query.GetAsWideString("Name")));
                item->setData(id);
                // The event's present type or category is marked as the menu's default action,
                // which Qt sets apart visually.
                if (id == (Categories ? FValues.Category : FValues.Type))
                    menu->setDefaultAction(item);
                // The id is captured by value because the query has moved on, and is gone, by the
                // time an entry is picked.
                connect(item, &QAction::triggered, this,
                        [this, id, Categories] { Categories ? ChooseCategory(id) : ChooseType(id); });
            }
        } catch (const std::exception& failure) {
            DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        }
    }
    addAppointmentMenuCancel(menu);
}

void TCalendarEventEditor::ChooseType(int TypeId)
{
    FValues.Type = std::max(0, TypeId);
    setTypeCaptions();
    changed();
}

void TCalendarEventEditor::ChooseCategory(int CategoryId)
{
    FValues.Category = std::max(0, CategoryId);
    setTypeCaptions();
    changed();
}

void TCalendarEventEditor::EditTypes(bool Categories)
{
    if (!dm)
        return;
    const bool saved = Categories
                           ? EditCategoryList(dm->AppCategories.get(), QStringLiteral("Appointment Categories"), true, false)
                           : EditCategoryList(dm->AppTypes.get(), QStringLiteral("Appointment Types"), true, false);
    // Names may have changed in the saved list, so the captions are looked up again; the event's
    // own type and category ids are not touched.
    if (saved)
        setTypeCaptions();
}

// ---- Resources.

void TCalendarEventEditor::FillResourceMenu()
{
    UserMenu->clear();
    if (!dm)
        return;
    // The resource in use is kept as a property on the cbUser button, and both resource menus read
    // it from there to mark the current entry.
    const QString current = cbUser->property("ResourceID").toString();
    for (const Tdm::TdvResData& data : dm->CalendarResources) {
        QAction* item = UserMenu->addAction(appointmentMenuText(data.Caption));
        item->setToolTip(data.ResourceID);
        if (dm->ImageListUsers && data.ImageIndex >= 0 && data.ImageIndex < dm->ImageListUsers->Count())
            item->setIcon(dm->ImageListUsers->Icon(data.ImageIndex));
        if (data.ResourceID == current)
            UserMenu->setDefaultAction(item);
        // The handler gets its own copy of the id, since it runs after this loop is over and the
        // data module's list may have been refilled by then.
        const QString id = data.ResourceID;
        connect(item, &QAction::triggered, this, [this, id] { ChooseResource(id); });
    }
    addAppointmentMenuCancel(UserMenu);
}

// The resource has to be set before the conflict test, because CheckIntersection judges the values
// the controls show. A free slot for one resource may be taken for another, so Save can become
// enabled or disabled here.
void TCalendarEventEditor::ChooseResource(const QString& ResourceID)
{
    setResource(ResourceID);
    changed();
    CheckIntersection();
}

bool TCalendarEventEditor::HasResources() const
{
    return FRequest.Storage && FRequest.Storage->Resources().Count() > 0;
}

void TCalendarEventEditor::FillResourcesList()
{
    ResourcesMenu->clear();
    if (!FRequest.Storage)
        return;
    const QString current = cbUser->property("ResourceID").toString();
    auto* group = new QActionGroup(ResourcesMenu);
    // An exclusive group makes the check marks act like radio buttons, matching the rule that an
    // event has one resource.
    group->setExclusive(true);
    const TSchedulerResources& resources = FRequest.Storage->Resources();
    for (int i = 0; i < resources.Count(); ++i) {
        const TSchedulerResource& resource = resources.Item(i);
        // A hidden resource is listed only while the event uses it. With A visible and B hidden,
        // an event on B lists both with B checked; an event on A lists only A. Resources without
        // an id are left out, since there is nothing to store for them.
        if (resource.ResourceID.isEmpty() || (!resource.Visible && resource.ResourceID != current))
            continue;
        QAction* item = ResourcesMenu->addAction(appointmentMenuText(resource.Name));
        item->setCheckable(true);
        item->setChecked(resource.ResourceID == current);
        item->setData(resource.ResourceID);
        group->addAction(item);
        const QString id = resource.ResourceID;
        connect(item, &QAction::triggered, this, [this, id] {
            ChooseResource(id);
            // The list is rebuilt after the choice, so a hidden resource the event has just left
            // drops out of it.
            FillResourcesList();
        });
    }
}

// ---- The subject's look.

void TCalendarEventEditor::applySubjectLook()
{
    QPalette colours = teSubject->palette();
    colours.setColor(QPalette::Base, ToQColor(FValues.SubjectBack));
    colours.setColor(QPalette::Text, ToQColor(FValues.SubjectText));
    teSubject->setPalette(colours);
    QFont font = teSubject->font();
    // FontStyle is a set of letters: "BS" gives bold and strikeout. All four attributes are
    // written each time, so a letter that was removed also switches its attribute off.
    font.setBold(FValues.FontStyle.contains(QLatin1Char('B')));
    font.setUnderline(FValues.FontStyle.contains(QLatin1Char('U')));
    font.setItalic(FValues.FontStyle.contains(QLatin1Char('I')));
    font.setStrikeOut(FValues.FontStyle.contains(QLatin1Char('S')));
    teSubject->setFont(font);
}

void TCalendarEventEditor::ChangeSubjectColor(bool Background)
{
    if (!dm)
        return;
    // The dialog starts from the present colour and writes its pick into this local copy. FValues
    // is assigned only after it is accepted, so a cancel leaves the look and the modified state
    // alone.
    auto color = int32_t(ResolveColor(Background ? FValues.SubjectBack : FValues.SubjectText));
    if (!dm->ExecuteColorDialog(color, this))
        return;
    (Background ? FValues.SubjectBack : FValues.SubjectText) = TColor(color);
    applySubjectLook();
    changed();
}

void TCalendarEventEditor::ToggleSubjectStyle(QChar Letter)
{
    FValues.ToggleStyle(Letter);
    applySubjectLook();
    changed();
}

void TCalendarEventEditor::ResetSubjectLook()
{
    FValues.ResetLook(TAppointmentTheme::Current());
    applySubjectLook();
    changed();
}

// ---- Sounds.

void TCalendarEventEditor::setSoundCaption()
{
    // An empty path stands for "no sound": the button invites a choice and there is nothing to
    // play. The full path goes into the tooltip because the caption is a shortened form.
    cbSoundFile->setText(FValues.AlarmFile.isEmpty() ? QStringLiteral("Choose Sound") : SoundCaption(FValues.AlarmFile));
    cbSoundFile->setToolTip(FValues.AlarmFile);
    btnPlaySound->setEnabled(!FValues.AlarmFile.isEmpty());
}

void TCalendarEventEditor::FillSoundMenu()
{
    SoundMenu->clear();
    connect(SoundMenu->addAction(QStringLiteral("Choose a Sound File...")), &QAction::triggered, this,
            [this] { ChooseSoundFromDisk(); });
    connect(SoundMenu->addAction(QStringLiteral("No Sound")), &QAction::triggered, this, [this] { NoSound(); });
    SoundMenu->addSeparator();
    // Entries carry the full path as data and tooltip, and picking one passes Play as true, so it
    // may be previewed at once.
    auto addSound = [this](const QString& Path) {
        QAction* item = SoundMenu->addAction(appointmentMenuText(SoundCaption(Path)));
        item->setToolTip(Path);
        item->setData(Path);
        connect(item, &QAction::triggered, this, [this, Path] { ChooseSound(Path, true); });
    };
    // Recent sounds come before those of the Sounds folder. The history is also handed to the
    // folder search.
    for (const QString& path : SoundHistory.Entries())
        addSound(path);
    for (const QString& path : SoundFolderFiles(ProgramFolder() + QStringLiteral("/Sounds"), SoundHistory.Entries()))
        addSound(path);
    SoundMenu->addSeparator();
    connect(SoundMenu->addAction(QStringLiteral("Clear History")), &QAction::triggered, this,
            [this] { ClearSoundHistory(); });
    addAppointmentMenuCancel(SoundMenu);
}

// Shared by the menu entries and the file dialog. An empty path is ignored rather than taken as a
// reset, which is NoSound's job.
void TCalendarEventEditor::ChooseSound(const QString& Path, bool Play)
{
    if (Path.isEmpty())
        return;
    FValues.AlarmFile = Path;
    SoundHistory.Add(Path);
    setSoundCaption();
    changed();
    // The preview needs the caller's request and the user's option together; PlaySelectedSound
    // does not consult the option, as there the user asked for the sound.
    if (Play && dm && dm->Options.PlayPreviewSound)
        PlaySoundFile(Path);
}

void TCalendarEventEditor::NoSound()
{
    FValues.AlarmFile.clear();
    setSoundCaption();
    changed();
}

void TCalendarEventEditor::ChooseSoundFromDisk()
{
    const QString sounds = ProgramFolder() + QStringLiteral("/Sounds");
    const QString path = chooseOneFile(QStringLiteral("Velm Zentavo  - Choose a sound file"),
                                       QStringLiteral("Sound files (*.wav)|*.wav"), sounds);
    if (!path.isEmpty())
        ChooseSound(path, true);
}

void TCalendarEventEditor::PlaySelectedSound()
{
    if (!FValues.AlarmFile.isEmpty())
        PlaySoundFile(FValues.AlarmFile);
}

// Only the recent list is emptied; the sound selected for the event stays.
void TCalendarEventEditor::ClearSoundHistory()
{
    SoundHistory.Clear();
}

// ---- Attachments.

std::vector<TTaskAttachment> TCalendarEventEditor::Attachments() const
{
    // The rows are the source here, in display order, and not FValues.Attachments. Editing steps
    // call this first to bring FValues up to date, change that list, and then redraw through
    // showAttachments.
    std::vector<TTaskAttachment> attachments;
    for (int i = 0; i < vstExtra->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = vstExtra->topLevelItem(i);
        attachments.push_back(
            {item->data(0, kAttachmentPathRole).toString(), item->data(0, kAttachmentTextRole).toString()});
    }
    return attachments;
}

// Redraws the whole tree from FValues.Attachments. Clearing it loses the current row and the
// selection, so callers that want a row focused must set it again afterwards.
void TCalendarEventEditor::showAttachments()
{
    vstExtra->clear();
    for (const TTaskAttachment& attachment : FValues.Attachments) {
        auto* item = new QTreeWidgetItem(vstExtra);
        item->setData(0, kAttachmentPathRole, attachment.Path);
        item->setData(0, kAttachmentTextRole, attachment.Extra);
        // An entry with an empty path still gets a row and keeps its extra text, so it survives
        // the round trip through Attachments().
        if (!attachment.Path.isEmpty()) {
            const QFileInfo file(attachment.Path);
            item->setText(2, file.fileName());
            item->setText(3, QDir::toNativeSeparators(file.path()));
            item->setIcon(1, style()->standardIcon(file.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        }
        item->setToolTip(2, attachment.Path);
    }
    // Numbers are display only and start at 1; the rebuild after each add, remove or move keeps
    // them without gaps.
    for (int i = 0; i < vstExtra->topLevelItemCount(); ++i)
        vstExtra->topLevelItem(i)->setText(0, QString::number(i + 1));
    RefreshAttachmentCommands();
}

void TCalendarEventEditor::RefreshAttachmentCommands()
{
    QTreeWidgetItem* current = vstExtra->currentItem();
    // In Qt a row can be current without being selected, so both are checked before Open and
    // Remove are offered.
    const bool selected = current && !vstExtra->selectedItems().isEmpty();
    actAttachOpen->setEnabled(selected);
    actAttachRemove->setEnabled(selected);
    // Moving depends on the current row alone. With three rows, row 0 can only go down, row 2 only
    // up and row 1 both ways; with no current row, -1 disables both.
    const int row = current ? vstExtra->indexOfTopLevelItem(current) : -1;
    actAttachUp->setEnabled(row > 0);
    actAttachDown->setEnabled(row >= 0 && row < vstExtra->topLevelItemCount() - 1);
}

void TCalendarEventEditor::AttachAdd()
{
    const QString path = chooseOneFile(QStringLiteral("Velm Zentavo  - Attach a File"),
                                       QStringLiteral("All Files (*.*)|*.*"), QString());
    if (path.isEmpty())
        return;
    // The list is taken from the tree before the new entry is appended, so the redraw cannot bring
    // back an outdated state.
    FValues.Attachments = Attachments();
    FValues.Attachments.push_back({path, QString()});
    showAttachments();
    QTreeWidgetItem* item = vstExtra->topLevelItem(vstExtra->topLevelItemCount() - 1);
    // The old selection is dropped first so that the new file ends up as the only selected row,
    // ready for the commands and keys.
    vstExtra->clearSelection();
    vstExtra->setCurrentItem(item);
    item->setSelected(true);
    vstExtra->scrollToItem(item);
    vstExtra->setFocus();
    changed();
}

void TCalendarEventEditor::AttachRemove()
{
    if (!vstExtra->currentItem() || vstExtra->selectedItems().isEmpty())
        return;
    if (DynaMessYesNo(mkConfirmation, QStringLiteral("Are you sure you want to remove the selected item from the list?"))
        != mrYesSlot)
        return;
    // The row to focus next must be found while the doomed rows still exist, since it is worked
    // out from them.
    QTreeWidgetItem* next = GetNodeAfterDeletion(vstExtra);
    const int nextRow = next ? vstExtra->indexOfTopLevelItem(next) : -1;
    // Counts the removed rows above the next one, as they shift it up. With rows 1 and 2 selected
    // and row 3 next, the count is 2 and the focus lands on row 3 - 2 = 1 after the removal.
    int removedBefore = 0;
    for (QTreeWidgetItem* item : vstExtra->selectedItems())
        removedBefore += vstExtra->indexOfTopLevelItem(item) < nextRow;
    // Deleting a QTreeWidgetItem also takes it out of its tree. selectedItems() returns a separate
    // list, so the loop is not disturbed as the selection shrinks.
    qDeleteAll(vstExtra->selectedItems());
    FValues.Attachments = Attachments();
    showAttachments();
    // No next row means nothing is left to focus, and the commands stay as showAttachments set
    // them.
    if (nextRow >= 0) {
        QTreeWidgetItem* focus = vstExtra->topLevelItem(nextRow - removedBefore);
        vstExtra->setCurrentItem(focus);
        focus->setSelected(true);
    }
    changed();
}

void TCalendarEventEditor::AttachOpen()
{
    QTreeWidgetItem* item = vstExtra->currentItem();
    const QString path = item ? item->data(0, kAttachmentPathRole).toString() : QString();
    // A missing row or a blank path does nothing; the launcher is given the untrimmed path.
    if (!path.trimmed().isEmpty())
        LaunchLink(path, true);
}

void TCalendarEventEditor::AttachMove(bool Up)
{
    QTreeWidgetItem* item = vstExtra->currentItem();
    const int row = item ? vstExtra->indexOfTopLevelItem(item) : -1;
    const int to = Up ? row - 1 : row + 1;
    // Rejects moves past either end: row 0 up gives -1, and row 2 of three down gives 3. The test
    // on row is needed as well, because with no current row a move down would give the
    // valid-looking target 0.
    if (row < 0 || to < 0 || to >= vstExtra->topLevelItemCount())
        return;
    FValues.Attachments = Attachments();
    std::swap(FValues.Attachments[size_t(row)], FValues.Attachments[size_t(to)]);
    showAttachments();
    // The moved entry becomes current again after the redraw, so repeated moves carry the same
    // file along.
    vstExtra->setCurrentItem(vstExtra->topLevelItem(to));
    changed();
}

void TCalendarEventEditor::SelectTab(int Index)
{
    Tabs->SetTabIndex(Index);
    // The page follows the index the tab control reports after the change, not the one requested,
    // and a negative report shows the first page.
    Pages->setCurrentIndex(std::max(0, Tabs->TabIndex()));
}

// Gives the attachment tree its keys: Insert adds, Delete removes, Return or Enter opens.
// Returning true consumes the key, so neither the tree nor the dialog acts on it a second time;
// other keys and other widgets go on to the base class.
bool TCalendarEventEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == vstExtra && Event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(Event)->key()) {
        case Qt::Key_Insert:
            AttachAdd();
            return true;
        case Qt::Key_Delete:
            AttachRemove();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            AttachOpen();
            return true;
        default:
            break;
        }
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// ---- Conflicts.

void TCalendarEventEditor::CheckIntersection()
{
    // Starting from false means that without a store, or for a whole series, the panel is hidden
    // and Save stays enabled.
    FConflict = false;
    if (FRequest.Storage && !FWholeSeries) {
        // The shown values are posted into a copy, so testing for a conflict leaves FEvent as
        // loaded.
        TSchedulerEventData values = FEvent;
        ShownValues().Post(values, false, FIsNew, TAppointmentTheme::Current());
        // An existing event is passed along with its edited copy, because the store still holds it
        // at its old time; a new one has no stored event to name and passes null.
        FConflict = EventConflicts(*FRequest.Storage, values, FIsNew ? nullptr : FRequest.Event);
    }
    pnlInformation->setVisible(FConflict);
    btnSave->setEnabled(!FConflict);
}

void TCalendarEventEditor::FindAvailableTime()
{
    if (!FRequest.Storage)
        return;
    TSchedulerEventData values = FEvent;
    ShownValues().Post(values, false, FIsNew, TAppointmentTheme::Current());
    // Without a control the search runs with the default work time of TSchedulerWorkTime.
    TSchedulerWorkTime work;
    if (const TSchedulerControl* control = FRequest.Control) {
        work.StepMinutes = control->TimeScale();
        work.WorkDays = control->WorkDays();
        work.Start = control->WorkStart();
        work.Finish = control->WorkFinish();
    }
    // The leading :: is required: inside this method the plain name would find the member function
    // itself instead of the scheduler layer's search.
    const std::optional<TDateTime> start =
        ::FindAvailableTime(*FRequest.Storage, values, FIsNew ? nullptr : FRequest.Event, work);
    if (!start) {
        DynaMessOK(mkInformation, QStringLiteral("No free time is available."));
        return;
    }
    // The loading flag keeps the control handlers quiet while the times are set together, so they
    // do not react to a half-changed pair. For that reason the modified mark is set by hand
    // afterwards.
    FLoading = true;
    // The length is carried over: an event from 10:00 to 11:30 whose free slot starts at 14:00
    // ends at 15:30. The all-day state is passed on unchanged.
    setTimes(*start, *start + (values.Finish - values.Start), values.AllDay());
    FLoading = false;
    FModified = true;
    // The new times are tested again, which updates the information panel and Save.
    CheckIntersection();
}
