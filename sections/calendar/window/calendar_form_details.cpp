// The calendar window's detail pane for the current item: the event
// selection that makes an item current, its preview card on the Details
// tab (calendar_cards.h fills the template), the pictures the card asks
// for, its text in the comments editor and the save of that text back to
// the item's row.
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_task_pad.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/utils/date_texts.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/picture.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_cards.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/window/module_note_store.h"
#include "sections/notes/window/note_body_store.h"

#include <QLayout>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QTextBrowser>
#include <QToolBar>

#include <cmath>

namespace {

// Every picture source of the cards starts so; the picture is the current
// item's (the resource's or the contact's).
constexpr char kCardPictureSource[] = "|~img=";

QString systemFile(const char* Name) { return ProgramFolder() + QStringLiteral("/System/") + QLatin1String(Name); }

// Moves the table's cursor to the row with this key, so callers read the row straight from the
// table after a true result. A missing or closed table and an id of zero or less give false
// without a search.
bool locate(TVelmDBTable* Table, const char* Key, int Id)
{
    return Table && Table->GetActive() && Id > 0 && Table->Locate(Key, TVariant::FromInteger(Id));
}

// Bundles the current time with lookup functions for type and category names and colours. Each
// lookup keeps only which Tdm table it uses and reads dm when it is called, so it stays valid
// after this function returns.
TCalendarCardContext cardContext()
{
    TCalendarCardContext context;
    context.Now = Now();
    auto names = [](std::unique_ptr<TVelmDBTable> Tdm::*Table) {
        return [Table](int Id) {
            // Stays empty when the id is not positive or the table does not exist, so the card
            // gets an empty text and not an error.
            QString name;
            if (dm && Id > 0 && (dm->*Table))
                dm->GetTypeName((dm->*Table).get(), Id, name, false);
            return name;
        };
    };
    auto colors = [](std::unique_ptr<TVelmDBTable> Tdm::*Table) {
        return [Table](int Id) -> uint32_t {
            // An unknown type or category falls back to white.
            return dm && Id > 0 && (dm->*Table) ? uint32_t(dm->GetTypeColor((dm->*Table).get(), Id)) : 0xFFFFFFu;
        };
    };
    context.AppTypeName = names(&Tdm::AppTypes);
    context.AppCategoryName = names(&Tdm::AppCategories);
    context.TaskTypeName = names(&Tdm::TaskTypes);
    context.TaskCategoryName = names(&Tdm::TaskCategories);
    context.AppTypeColor = colors(&Tdm::AppTypes);
    context.AppCategoryColor = colors(&Tdm::AppCategories);
    return context;
}

// A stored picture as the JPEG bytes the card's document shows: a JPEG as
// it is, any other picture Qt reads (within the rich text's size caps)
// converted; nothing for bytes that are no picture.
QByteArray cardPicture(const QByteArray& Bytes)
{
    // FF D8 are the first two bytes of a JPEG. Such data is passed on as it is, which spares a
    // second lossy compression.
    if (Bytes.isEmpty() || Bytes.startsWith("\xFF\xD8"))
        return Bytes;
    QBuffer buffer;
    buffer.setData(Bytes);
    QImageReader reader(&buffer);
    // The size is asked for before the picture is decoded, so an oversized one is turned away
    // before memory is spent on its pixels. A format that cannot tell its size gives an invalid
    // one and is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {};
    // Decoding can still fail after a readable size, for example on truncated data, and then gives
    // a null picture.
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "JPEG", 95);
    return jpeg;
}

}  // namespace

// Sets up the card file paths, the card document and the comments editor with its "Save" action.
// The editor starts read-only because no item is loaded yet; the Show methods unlock it according
// to the user's rights.
void TCalendarForm::makeDetailsPane()
{
    FAppointmentCardFile = systemFile(kAppointmentCardFile);
    FTaskCardFile = systemFile(kTaskCardFile);
    FContactCardFile = systemFile(kContactCardFile);
    FResourceCardFile = systemFile(kResourceCardFile);
    FJournalCardFile = systemFile(kJournalCardFile);
    FCardDocument = InstallPreviewDocument(*rveAppDet, QLatin1String(kCardPictureSource));

    FCommentsEditor = EmbedSectionCommentsEditor(PanelTabs[1], rights().EditTasks);
    FCommentsEditor->setObjectName(QStringLiteral("FCommentsEditor"));
    PanelTabs[1]->layout()->addWidget(FCommentsEditor);
    FCommentsEditor->rve->setReadOnly(true);
    actSaveComments = new QAction(QStringLiteral("Save"), this);
    actSaveComments->setObjectName(QStringLiteral("actSaveComments"));
    actSaveComments->setToolTip(QStringLiteral("Save Comments"));
    actSaveComments->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Ctrl+S acts only while the focus is in the panel the action is added to below, or in one of
    // its children.
    actSaveComments->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    PanelAppsDet->addAction(actSaveComments);
    connect(actSaveComments, &QAction::triggered, this, [this] { actSaveCommentsExecute(); });
    // On an empty toolbar value(0) gives a null action, and insertAction then appends instead of
    // failing.
    tbRecordTabsToolbar->insertAction(tbRecordTabsToolbar->actions().value(0), actSaveComments);
    // "Save" follows every change of the text.
    auto changed = FCommentsEditor->rve->onChange;
    // The handler already on the editor is kept and runs first; replacing it outright would cut
    // off whatever relied on it.
    FCommentsEditor->rve->onChange = [this, changed] {
        if (changed)
            changed();
        actSaveCommentsUpdate();
    };
    actSaveCommentsUpdate();
}

// Each Show method starts here, so an item whose row cannot be found leaves an empty pane and not
// the previous item's data. Resetting the item id and kind to -1 also keeps "Save" from writing to
// the previous row.
void TCalendarForm::clearDetailViews()
{
    // The appointment, task and journal cards set no picture of their own, so one left here would
    // carry over from an earlier contact or resource.
    FCardDocument->Thumbnail.clear();
    FCardDocument->SetCardHtml(QString());
    LastCardHtml.clear();
    if (FCommentsEditor) {
        LoadStoredComments(*FCommentsEditor, QString());
        FCommentsEditor->rve->setReadOnly(true);
    }
    FCommentsItemId = FCommentsItemKind = -1;
    actSaveCommentsUpdate();
}

// Fills the template by asking FieldHtml for each field, or shows a page naming the missing file.
// FieldHtml is used only during this call, which is why callers may pass lambdas that capture
// their locals by reference.
void TCalendarForm::renderCard(const QString& CardFile, Qt::CaseSensitivity TokenCase,
                               const std::function<QString(const QString& Name)>& FieldHtml)
{
    QString html;
    if (QFileInfo::exists(CardFile))
        html = RenderCalendarCard(ReadPreviewTemplateLines(CardFile), FieldHtml, TokenCase);
    else
        html = MissingPreviewTemplatePage(CardFile);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor when the scope ends, also when setting the HTML throws, so the wait
    // cursor cannot stay on.
    struct TRestore {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    LastCardHtml = html;
    FCardDocument->SetCardHtml(html);
}

// Puts the stored text in the editor and records which item it belongs to. actSaveCommentsExecute
// writes to that recorded item, not to the current selection, so text and id must change together.
void TCalendarForm::loadComments(int Kind, int Id, const QString& Stored, bool MayEdit)
{
    LoadStoredComments(*FCommentsEditor, Stored);
    FCommentsEditor->rve->setReadOnly(!MayEdit);
    FCommentsItemId = Id;
    FCommentsItemKind = Kind;
    actSaveCommentsUpdate();
}

// Clears the pane, finds the row, then fills either the comments editor (tab 1) or the card. The
// card fields are read from the table's current row, so the cursor must stay on it until the card
// is rendered.
void TCalendarForm::ShowAppointmentDetails(const QString& CardFile, int AppointmentId)
{
    clearDetailViews();
    if (!dm || !locate(dm->DayViewEvents.get(), "id", AppointmentId))
        return;
    TVelmDBTable& events = *dm->DayViewEvents;
    if (RecordTabsTag == 1) {
        loadComments(ckAppointment, AppointmentId, events.GetWideMemo("Notes"), rights().Edit);
        return;
    }
    const TCalendarCardContext context = cardContext();
    renderCard(CardFile, Qt::CaseInsensitive,
               [&](const QString& Name) { return AppointmentCardFieldHtml(events, Name, context); });
}

void TCalendarForm::ShowTaskDetails(int TaskId)
{
    clearDetailViews();
    if (!dm || !locate(dm->TaskEvents.get(), "id", TaskId))
        return;
    TVelmDBTable& tasks = *dm->TaskEvents;
    if (RecordTabsTag == 1) {
        loadComments(ckTask, TaskId, tasks.GetWideMemo("Notes"), rights().EditTasks);
        return;
    }
    const TCalendarCardContext context = cardContext();
    renderCard(FTaskCardFile, Qt::CaseInsensitive,
               [&](const QString& Name) { return CalendarTaskCardFieldHtml(tasks, Name, context); });
}

// Contacts appear in the calendar as birthdays, hence the kind ckBirthday here. Their comments are
// in the "Body" column, where the other tables use "Notes". Tabs other than 0 and 1 leave the pane
// cleared.
void TCalendarForm::ShowContactDetails(int ContactId)
{
    clearDetailViews();
    if (!dm || !locate(dm->Contacts.get(), "id", ContactId))
        return;
    TVelmDBTable& contacts = *dm->Contacts;
    if (RecordTabsTag == 1) {
        loadComments(ckBirthday, ContactId, contacts.GetWideMemo("Body"), rights().EditContacts);
        return;
    }
    if (RecordTabsTag != 0)
        return;
    // Set after the clearing above, which would wipe it, and before the HTML, whose picture source
    // asks for it.
    FCardDocument->Thumbnail = cardPicture(ItemBlobBytes(contacts, "ContactImage"));
    // Drops the time of day: 45000.75 becomes 45000, the start of that day.
    const TDateTime today = std::floor(Now());
    renderCard(FContactCardFile, Qt::CaseInsensitive,
               [&](const QString& Name) { return CalendarContactCardFieldHtml(contacts, Name, today); });
}

void TCalendarForm::ShowResourceDetails(int ResourceId)
{
    // Counts every call, also those that find no row or end on another tab.
    ++ResourceCardLoads;
    clearDetailViews();
    if (!dm || !locate(dm->Resources.get(), "id", ResourceId))
        return;
    TVelmDBTable& resources = *dm->Resources;
    if (RecordTabsTag == 1) {
        loadComments(ckResource, ResourceId, resources.GetWideMemo("Notes"), dm->HasPermission(prEditResources));
        return;
    }
    if (RecordTabsTag != 0)
        return;
    FCardDocument->Thumbnail = cardPicture(ItemBlobBytes(resources, "ThumbImage"));
    // Field names in the resource template must match in case, unlike those of the other cards.
    renderCard(FResourceCardFile, Qt::CaseSensitive,
               [&](const QString& Name) { return CalendarRowCardFieldHtml(resources, Name); });
}

// The id is that of a folder. The card reads the folder's row, while the comments tab needs a
// second row, the page in DiaryProperties that refers to the folder through "DiaryId".
void TCalendarForm::ShowJournalDetails(int FolderId)
{
    clearDetailViews();
    if (!dm || !locate(dm->Folders.get(), "id", FolderId))
        return;
    if (RecordTabsTag == 1) {
        TVelmDBTable* pages = dm->DiaryProperties.get();
        // Without a page the editor stays as clearDetailViews left it: empty, read-only and tied
        // to no item.
        if (!locate(pages, "DiaryId", FolderId))
            return;
        // The page body is loaded from a blob field and not from memo text, so the steps of
        // loadComments are repeated here. The modified flag is reset after the load so that
        // loading does not count as an edit.
        FCommentsEditor->LoadFromBlobField(pages, "DocumentBody");
        FCommentsEditor->setIsModified(false);
        FCommentsEditor->rve->setReadOnly(!rights().EditJournal);
        FCommentsItemId = FolderId;
        FCommentsItemKind = ckJournal;
        actSaveCommentsUpdate();
        return;
    }
    TVelmDBTable& folders = *dm->Folders;
    renderCard(FJournalCardFile, Qt::CaseInsensitive,
               [&](const QString& Name) { return CalendarRowCardFieldHtml(folders, Name); });
}

// Redraws the card from the kind and ids the selection handler stored, without its test for an
// item already shown. A kind of -1, nothing selected, matches no case and draws nothing.
void TCalendarForm::ShowSelectedItemDetails()
{
    if (RecordTabsTag != 0)
        return;
    setTabCaptions();
    switch (FSelectedKind) {
    case ckBirthday: ShowContactDetails(FContactId); break;
    case ckAppointment: ShowAppointmentDetails(FAppointmentCardFile, dm ? dm->CurrentAppointmentID : -1); break;
    case ckTask: ShowTaskDetails(FOverlayTaskId); break;
    case ckJournal: ShowJournalDetails(FJournalId); break;
    case ckResource: ShowResourceDetails(FResourceId); break;
    default: break;
    }
}

// Makes the first selected event the current item. The ids of the other kinds are set to -1, the
// tab in view is filled, and the current resource follows the event. With no selection everything
// is reset and the "no selection" label appears.
void TCalendarForm::cxScheduler1EventSelectionChanged()
{
    try {
        const auto events = cxScheduler1->SelectedEvents();
        if (events.empty() || !dm) {
            // With every id at -1, selecting the same event again counts as a change and fills the
            // pane anew.
            FDetailKind = FSelectedKind = FJournalId = FContactId = FOverlayTaskId = -1;
            if (dm)
                dm->CurrentAppointmentID = -1;
            FLinkId = -1;
            FLinkKind = ckAppointment;
            setTabCaptions();
            RecordTabs->TabItems()->Items(0)->SetCaption(QStringLiteral("&Detail"));
            clearDetailViews();
            labNoSelection->show();
            if (dm)
                dm->ShowRelatedLinks(vstAppLinks, -1, ckAppointment);
            UpdateCalendarActions();
            return;
        }
        labNoSelection->hide();
        const TSchedulerEvent& event = *events.front();
        const int id = event.ItemId();
        // An event without a kind is treated as an appointment.
        const int kind = event.ItemKind() ? event.ItemKind() : ckAppointment;
        const QString resourceId = event.Data().ResourceID;
        FSelectedKind = kind;
        // The links of the event go to the Links tab when it shows.
        auto showLinks = [&] {
            // Recorded on every tab, while the list itself is filled only when tab 2 shows.
            FLinkKind = kind;
            FLinkId = id;
            if (RecordTabsTag == 2)
                dm->ShowRelatedLinks(vstAppLinks, id, kind);
        };
        switch (kind) {
        case ckBirthday:
        case ckJournal: {
            dm->CurrentAppointmentID = -1;
            FOverlayTaskId = -1;
            // Refers to the id field of the kind at hand, so both kinds share the code below.
            // Since the other field becomes -1, going from journal 7 to contact 7 still compares 7
            // with -1 and shows the contact.
            int& current = kind == ckBirthday ? FContactId : FJournalId;
            (kind == ckBirthday ? FJournalId : FContactId) = -1;
            // An item that some other step made current is still shown once.
            if (id != current || FDetailKind != kind) {
                current = id;
                FDetailKind = kind;
                if (RecordTabsTag <= 1) {
                    if (kind == ckBirthday)
                        ShowContactDetails(id);
                    else
                        ShowJournalDetails(id);
                }
                showLinks();
            }
            break;
        }
        case ckTask:
            dm->CurrentAppointmentID = FContactId = FJournalId = -1;
            if (id != FOverlayTaskId) {
                // The pad focuses the task when it lists it.
                if (TaskPadPanel)
                    dm->LocateTaskNode(TaskPadPanel->vstTaskPad, id);
                FOverlayTaskId = id;
                showLinks();
            }
            FDetailKind = ckTask;
            // Stands outside the test above, so selecting the same task again reads its row
            // afresh.
            if (RecordTabsTag <= 1)
                ShowTaskDetails(FOverlayTaskId);
            break;
        // Takes appointments and every kind not named above.
        default:
            FOverlayTaskId = FJournalId = FContactId = -1;
            // CurrentAppointmentID is shared through dm and may already hold this id although the
            // pane shows something else, so the kind shown is compared as well.
            if (id != dm->CurrentAppointmentID || FDetailKind != ckAppointment) {
                dm->CurrentAppointmentID = id;
                FDetailKind = ckAppointment;
                if (RecordTabsTag <= 1)
                    ShowAppointmentDetails(FAppointmentCardFile, id);
                showLinks();
            }
            break;
        }
        setTabCaptions();
        // An event without a resource leaves the current resource unchanged.
        if (!resourceId.isEmpty() && resourceId != dm->DatabaseState.CurrentResourceID) {
            const Tdm::TdvResData* data = dm->FindResourceData(resourceId);
            // With -1, ShowResourceDetails finds no row and leaves an empty pane.
            FResourceId = data ? data->id : -1;
            dm->DatabaseState.CurrentResourceID = resourceId;
            if (RecordTabsTag == 3) {
                FillTaskPad();
                // The refill lost the focus on the selected task.
                if (kind == ckTask && TaskPadPanel)
                    dm->LocateTaskNode(TaskPadPanel->vstTaskPad, id);
            }
        }
    } catch (const std::exception& e) {
        // A selection that cannot be shown leaves the pane as it was.
        qWarning("The selected event's details could not be shown: %s", e.what());
    }
    // Also reached after a caught exception, so the commands match the selection even when the
    // details failed.
    UpdateCalendarActions();
}

// ---- Saving the comments.

namespace {

// Gives -1 for a kind without comments; both callers take only values above zero as a right to
// check.
int editRightOf(int Kind)
{
    switch (Kind) {
    case ckAppointment: return prEditAppointments;
    case ckTask: return prEditTasks;
    case ckBirthday: return prEditContacts;
    case ckResource: return prEditResources;
    case ckJournal: return prEditJournal;
    default: return -1;
    }
}

struct TCommentsTable {
    TVelmDBTable* Table;
    const char* Name;
    const char* Column;
};

// Uses dm unchecked, so the caller must have tested it. Journals get no table here because their
// pages are saved through the note store.
TCommentsTable commentsTableOf(int Kind)
{
    switch (Kind) {
    case ckAppointment: return {dm->DayViewEvents.get(), "DayViewEvents", "Notes"};
    case ckTask: return {dm->TaskEvents.get(), "TaskEvents", "Notes"};
    case ckBirthday: return {dm->Contacts.get(), "Contacts", "Body"};
    case ckResource: return {dm->Resources.get(), "Resources", "Notes"};
    default: return {nullptr, "", ""};
    }
}

}  // namespace

// Shows "Save" only for changed, editable text of a known item whose kind the user may edit. Must
// run after each change to the editor's text, its read-only state or the recorded item.
void TCalendarForm::actSaveCommentsUpdate()
{
    if (!actSaveComments)
        return;
    const int right = editRightOf(FCommentsItemKind);
    const bool on = FCommentsEditor && !FCommentsEditor->rve->isReadOnly() && FCommentsEditor->IsModified() &&
                    FCommentsItemId >= 0 && right > 0 && dm && dm->HasPermission(right);
    actSaveComments->setEnabled(on);
    actSaveComments->setVisible(on);
}

// Checks the item and the right again itself and does not rely on the action's state. A journal
// page goes through the note store; the other kinds are written to their table's row in one
// transaction.
void TCalendarForm::actSaveCommentsExecute()
{
    if (FCommentsItemId < 0 || FCommentsItemKind == -1 || !FCommentsEditor || !FCommentsEditor->IsModified() || !dm)
        return;
    const int right = editRightOf(FCommentsItemKind);
    if (right <= 0 || !dm->HasPermission(right))
        return;
    if (FCommentsItemKind == ckJournal) {
        // The journals window's own page save: the body, its size and the
        // page's dates, with the same full-text marks.
        std::unique_ptr<TNoteBodyStore> pages = MakeModuleNoteStore(true);
        if (!pages->ItemExists(FCommentsItemId))
            return;
        bool modified = FCommentsEditor->IsModified();
        // After a failed save the editor keeps its text and its modified flag, so the user can try
        // again.
        if (!pages->Save(FCommentsItemId, FCommentsEditor->Store(), modified)) {
            if (!pages->LastError().isEmpty())
                DynaMessOK(mkError, pages->LastError());
            return;
        }
        FCommentsEditor->setIsModified(modified);
        actSaveCommentsUpdate();
        return;
    }
    const TCommentsTable target = commentsTableOf(FCommentsItemKind);
    // The cursor may have moved since the comments were loaded, so the row is looked up again by
    // the recorded id.
    if (!locate(target.Table, "id", FCommentsItemId))
        return;
    TVelmDBTable& table = *target.Table;
    QString document;
    FCommentsEditor->SaveToXMLString(document);
    // One time serves both the row and the full-text mark, so the two agree.
    const TDateTime now = Now();
    dm->StartTransaction();
    try {
        table.Edit();
        table.SetWideMemo(target.Column, document);
        table.SetAsDateTime("LastModificationTime", now);
        // A zero index time lies before the modification time just written, so the row reads as
        // not yet indexed.
        table.SetAsDateTime("LastIndexTime", 0);
        // A false result from either call is turned into an exception, so it takes the same
        // rollback path as a thrown one.
        if (!table.Post() || !dm->CommitTransaction())
            throw std::runtime_error("The comments could not be written.");
    } catch (const std::exception& e) {
        // Cancel has its own try block because an exception from it would otherwise skip the
        // rollback and leave the transaction open.
        try {
            table.Cancel();
        } catch (const std::exception& again) {
            qWarning("The table could not be put back to browsing: %s", again.what());
        }
        dm->RollbackTransaction();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    const QString name = QLatin1String(target.Name);
    // Reached only after the commit, so a rolled-back text is never marked for indexing.
    dm->MarkFullTextChange(name, now);
    if (dm->Options.IndexBuildMode == 1)
        dm->UpdateFullTextIndex(name, FCommentsItemId, true);
    // Cleared only once the text is stored; the update after it then hides "Save".
    FCommentsEditor->setIsModified(false);
    actSaveCommentsUpdate();
}
