// The related-links lists' side of the data module (see dm.h): filling a
// list with everything linked to an item, refreshing every open list, and
// the lists' popup menu, double click and commands.
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"

#include "app/datamodule/tool_windows.h"
#include "app/links/item_url.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/utils/date_texts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// Tested twice: when the menu decides whether Remove is enabled, and again in the click handler
// just before the delete.
constexpr int kDeleteRelatedLinksPermission = 24;
// Compared with the folder type of section 12, which shows either a spreadsheet or finance
// transactions, to pick the item its links list is loaded for.
constexpr int kLinksSpreadsheetFolder = 1740;

// Blanks and control characters off both ends.
QString trimmedNotes(const QString& Text)
{
    // The two ends close in on each other and never cross, so a text of blanks alone gives an
    // empty result. For "\r\n ab " (six characters) begin stops at 3 and end at 5, which leaves
    // "ab". Anything above U+0020 is kept, so a no-break space stays.
    qsizetype begin = 0, end = Text.size();
    while (begin < end && Text[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && Text[end - 1].unicode() <= ' ')
        --end;
    return Text.mid(begin, end - begin);
}

TRelatedLinkData headerData(const TRelatedLinkHeaderInfo& Info)
{
    TRelatedLinkData header;
    header.LinkId = Info.LinkId;
    header.ImageIndex = Info.ImageIndex;
    header.Title = QString::fromLatin1(Info.Caption);
    header.URL = Info.Section >= 0 ? QStringLiteral("section://%1").arg(Info.Section) : QString();
    return header;
}

// The header of Info in Tree, made as the last top-level row when missing.
int headerFor(TRelatedLinksList* Tree, const TRelatedLinkHeaderInfo& Info)
{
    // The caption is the key: link types whose headers share a caption share one header, and the
    // second pass over Links finds the headers the first one made.
    const int found = Tree->FindHeader(QString::fromLatin1(Info.Caption));
    return found >= 0 ? found : Tree->AddHeader(headerData(Info));
}

// Adds through the tree and then takes the count back from it, so the number stored on the header
// cannot drift from the rows really under it.
void addRowUnder(TRelatedLinksList* Tree, int Header, const TRelatedLinkData& Row)
{
    Tree->AddRow(Header, Row);
    Tree->Header(Header)->ChildCount = Tree->RowCount(Header);
}

// Reads the row the query stands on, so call it only inside a loop over EmailList rows.
QString mailUrl(const TVelmDBQuery& Query)
{
    return QStringLiteral("emailer://%1/%2").arg(Query.GetAsInteger("FolderId")).arg(Query.GetAsInteger("id"));
}

// The link a file row follows: a file URL of the stored path whose own "%"
// stays a "%" when the launcher decodes the link (so any name opens).
QString fileLinkUrl(const QString& Path)
{
    QString path = Path;
    path.replace(QLatin1Char('%'), QLatin1String("%25"));
    return QStringLiteral("file:///") + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

// Shared by the stored links and the transactions found by owner, so both kinds of row carry the
// same form of link.
QString transactionUrl(int FolderId, int Id)
{
    return QStringLiteral("financetrans://%1/%2").arg(FolderId).arg(Id);
}

} // namespace

void Tdm::makeRelatedLinksSlice()
{
    // FLinksMenu owns the menu and pmLinksList is only a plain pointer to it. This must have run
    // before a list fires its callbacks, because they use the menu's actions without testing them
    // for null.
    FLinksMenu = std::make_unique<QMenu>();
    pmLinksList = FLinksMenu.get();
    pmLinksList->setObjectName(QStringLiteral("pmLinksList"));
    // The tag is the whole message to tbiOpenSelectedItemClick: 0 follows the row's link, 1 opens
    // the item and 2 removes the link. It is captured by value because the connection outlives
    // this call.
    auto item = [this](const char* name, int tag, const char* caption, int image, const QKeySequence& keys) {
        QAction* action = pmLinksList->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setData(tag);
        action->setIcon(ImageListSmall->Icon(image));
        action->setShortcut(keys);
        // Qt may hide shortcuts in context menus depending on the platform, so they are asked for
        // explicitly.
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [this, tag] { tbiOpenSelectedItemClick(tag); });
        return action;
    };
    tbiOpenSelectedItem = item("tbiOpenSelectedItem", 1, "Open the Selected Item", 138, QKeySequence(QStringLiteral("Ctrl+O")));
    tbiLocateGoSelectedItem =
        item("tbiLocateGoSelectedItem", 0, "Locate and Go to Selected Item", 425, QKeySequence(Qt::Key_Return));
    pmLinksList->addSeparator();
    tbiRemovelink = item("tbiRemovelink", 2, "Remove this link", 41, QKeySequence(Qt::Key_Delete));
    pmLinksList->addSeparator();
    // These actions must exist by now. Adding an existing QAction to a menu does not hand over
    // ownership, so they stay shared with whatever else shows them.
    pmLinksList->addActions({actHistoryBack, actHistoryForward, actHistoryClear});
    pmLinksList->addSeparator();
    pmLinksList->addAction(actRelatedLinksSettings);
    pmLinksList->addSeparator();
    // Has no handler: choosing it does nothing beyond closing the menu.
    QAction* cancel = pmLinksList->addAction(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("tbiCancel"));
    // popup() returns at once instead of waiting for a choice, so the list the menu was opened for
    // has to be remembered in FLinksMenuList until an action fires.
    PopupLinksMenu = [](QMenu* Menu, const QPoint& At) { Menu->popup(At); };

    actAddLinkedFile = newLinkAction("actAddLinkedFile", "Add Link to File...", nullptr, 139);
    actAddLinkedLocalFolder = newLinkAction("actAddLinkedLocalFolder", "Add Link to Disk Folder...", nullptr, 454);
    connect(actAddLinkedFile, &QAction::triggered, this, [this] { actAddLinkedFileExecute(); });
    connect(actAddLinkedLocalFolder, &QAction::triggered, this, [this] { actAddLinkedLocalFolderExecute(); });
    ActionUpdates.push_back([this] {
        actAddLinkedFileUpdate();
        actAddLinkedLocalFolderUpdate();
    });
}

// Hooks a list up to the data module. The callbacks capture the module as a plain pointer, so a
// list must not fire them once the module is gone. All lists share one menu, and each callback
// that needs the menu state passes its Sender along.
void Tdm::SetUpRelatedLinksList(TRelatedLinksList* List)
{
    if (!List)
        return;
    List->SetImages(ImageListFolders);
    List->Look = {Options.ShowFullPathnameofFileLinks, Options.MailListShowOnlyTimeIfToday};
    List->OnDoubleClick = [this](TRelatedLinksList* Sender) { vstNoteLinksDblClick(Sender); };
    List->OnPopup = [this](TRelatedLinksList* Sender, const QPoint& At) {
        // The menu still holds the state of whichever list used it last, so it is set for this
        // list's focused row before it is shown.
        pmLinksListPopup(Sender);
        UpdateActions();
        if (PopupLinksMenu)
            PopupLinksMenu(pmLinksList, At);
    };
    List->OnFilesDropped = [this](const QStringList& Files) { LinkFilesToCurrentItem(Files); };
    List->OnCommandKey = [this](TRelatedLinksList* Sender, int Tag) {
        // No menu appears for a key press. The call is made for its side effects: it records the
        // list as the target and works out which commands the focused row allows, so a key obeys
        // the same limits as the menu.
        pmLinksListPopup(Sender);
        // Any tag other than 0 and 1 is judged by the Remove action.
        const QAction* command = Tag == 0 ? tbiLocateGoSelectedItem : Tag == 1 ? tbiOpenSelectedItem : tbiRemovelink;
        if (command->isEnabled())
            tbiOpenSelectedItemClick(Tag);
    };
}

// Rebuilds the list in three stages: links stored with the item as the "from" end, links stored
// with it as the "to" end, then the links derived from addresses and owner columns when the
// options ask for them. Database errors pass through to the caller; ShowRelatedLinks is the
// variant that reports them.
void Tdm::LoadRelatedLinks(TRelatedLinksList* Tree, int ItemId, int ItemIdType)
{
    // When the data cannot be read the list is left as it was, unlike the negative id below, which
    // empties it.
    if (!Tree || !Links || !Connected() || !Folders->GetActive() || !SignedIn() || !DatabaseOpen)
        return;
    // A negative id means there is no item, so the rows of the previous one must go. Zero is not
    // caught here and runs through the queries.
    if (ItemId < 0) {
        Tree->Clear();
        return;
    }
    // Taken from the options again at each load, so a changed setting reaches lists that were set
    // up earlier.
    Tree->Look = {Options.ShowFullPathnameofFileLinks, Options.MailListShowOnlyTimeIfToday};
    Tree->BeginUpdate();
    Tree->Clear();
    // Does the closing work in a destructor so that EndUpdate matches BeginUpdate even when a
    // query throws halfway. Sorting and expanding come last because they need the finished set of
    // rows.
    struct TFinish {
        TRelatedLinksList* Tree;
        ~TFinish()
        {
            Tree->EndUpdate();
            Tree->SortRows();
            Tree->ExpandHeaders({QString::fromLatin1(MailReceivedHeader().Caption),
                                 QString::fromLatin1(MailSentHeader().Caption)});
        }
    } finish{Tree};

    // The other end of a link as a row: found by id in its shared table
    // object; an end whose item is gone leaves no row.
    auto fillRow = [this](TRelatedLinkData& Row, int Id, int Type) {
        // Locate moves the table's own cursor, and the field reads that follow depend on it
        // staying there. A missing or closed table counts as not found.
        auto found = [Id](const std::unique_ptr<TVelmDBTable>& Table) {
            return Table && Table->GetActive() && Table->Locate("id", TVariant::FromInteger(Id));
        };
        const TLinkTypeInfo* info = LinkTypeInfo(Type);
        const TRelatedLinkHeaderInfo* header = RelatedLinkHeaderOf(Type);
        // Set before the lookup, as they depend on the type alone. FolderType later decides what
        // opening the row does; 0, for an unknown type, ends in the branch that just follows the
        // link.
        Row.ItemId = Id;
        Row.FolderType = info ? info->FolderType : 0;
        Row.ImageIndex = header ? header->ImageIndex : -1;
        // The URL doubles as the success flag: each case sets it only after the item was found,
        // and linksFrom drops a row whose URL is still empty. A new link type therefore needs a
        // case here that fills it, or its links will not be listed.
        switch (Type) {
        case ltNote:
        case ltMindMap:
        case ltJournal:
        case ltPlanner:
        case ltSpreadsheet: {
            if (!found(Folders))
                return;
            Row.Title = Folders->GetAsWideString("Name");
            Row.Details = trimmedNotes(Folders->GetWideMemo("Notes"));
            Row.Date = Folders->GetAsDateTime("CreationDate");
            // Replaces the header's image set above with the item's own. These five kinds are
            // themselves Folders records, which is why the item is also its own container.
            Row.ImageIndex = Folders->GetAsInteger("ImageIndex");
            Row.ContainerId = Id;
            if (Type == ltNote)
                Row.URL = QStringLiteral("plennick://id.%1").arg(Id);
            else if (Type == ltMindMap)
                Row.URL = QStringLiteral("mindscape://%1").arg(Id);
            else if (Type == ltPlanner)
                Row.URL = QStringLiteral("planner://%1").arg(Id);
            else if (Type == ltSpreadsheet)
                Row.URL = QStringLiteral("financesheet://%1").arg(Id);
            else {
                // A journal link carries the date as well as the id, so it is filled from a
                // template with the creation date read above.
                TItemUrlValues values;
                values.id = Id;
                values.journalDate = Row.Date;
                Row.URL = FillItemUrlTemplate(QStringLiteral("journal://~JournalDate~@~id~"), values);
            }
            return;
        }
        case ltContact:
            if (!found(Contacts))
                return;
            Row.Title = Contacts->GetAsWideString("FileAs");
            Row.ContainerId = Contacts->GetAsInteger("Folder");
            Row.URL = QStringLiteral("contact://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltAppointment: {
            if (!found(DayViewEvents))
                return;
            Row.Title = DayViewEvents->GetAsWideString("Subject");
            Row.Details = DayViewEvents->GetAsWideString("Location");
            Row.Date = DayViewEvents->GetAsDateTime("StartDate");
            Row.ResourceID = DayViewEvents->GetAsWideString("ResourceID");
            Row.EventID = DayViewEvents->GetAsWideString("EventID");
            // The link names the start date and the resource besides the id. ContainerId is not
            // set for appointments.
            TItemUrlValues values;
            values.id = Id;
            values.startDate = Row.Date;
            values.resourceId = Row.ResourceID;
            Row.URL = FillItemUrlTemplate(QStringLiteral("calendar://~StartDateOnly~@~id~^~ResourceID~"), values);
            return;
        }
        case ltTask:
            if (!found(TaskEvents))
                return;
            Row.Title = TaskEvents->GetAsWideString("Subject");
            // Worked out against today's date at load time, so the text holds until the next load.
            Row.Details = TaskStatusText(TaskEvents->GetAsBoolean("Done"), TaskEvents->GetAsWideString("Status"),
                                         TaskEvents->GetAsDateTime("DueDate"), Today());
            Row.Date = TaskEvents->GetAsDateTime("StartDate");
            Row.ContainerId = TaskEvents->GetAsInteger("FolderId");
            Row.URL = QStringLiteral("task://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltPlannerEvent:
            if (!found(PlannerRecs))
                return;
            Row.Title = PlannerRecs->GetAsWideString("Description");
            Row.Date = PlannerRecs->GetAsDateTime("StartDate");
            Row.Details = DateTimeToDisplayText(Row.Date) + QStringLiteral(" to ") +
                          DateTimeToDisplayText(PlannerRecs->GetAsDateTime("EndDate"));
            Row.ContainerId = PlannerRecs->GetAsInteger("PlannerId");
            Row.URL = QStringLiteral("planner://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltMindMapBlock:
            if (!found(MindMapRecs))
                return;
            Row.Title = MindMapRecs->GetAsWideString("TitleText");
            Row.ContainerId = MindMapRecs->GetAsInteger("MindMapId");
            // EventID is reused here for the block's cell id; for appointments it holds the
            // event's own id.
            Row.EventID = MindMapRecs->GetAsWideString("CellID");
            Row.URL = QStringLiteral("mindscapeblock://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltBookmark:
            if (!found(Bookmarks))
                return;
            Row.Title = Bookmarks->GetAsWideString("Title");
            Row.Details = Bookmarks->GetAsWideString("URL");
            Row.ContainerId = Bookmarks->GetAsInteger("FolderId");
            Row.URL = QStringLiteral("urlbookmark://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltMail:
            if (!found(EmailList))
                return;
            Row.Title = EmailList->GetAsWideString("Subject");
            Row.Details = QStringLiteral("From: ") + EmailList->GetAsWideString("RawSentFrom") +
                          QStringLiteral("  To: ") + EmailList->GetAsWideString("RawSentTo");
            Row.Date = EmailList->GetAsDateTime("EmailSentDate");
            Row.ContainerId = EmailList->GetAsInteger("FolderId");
            Row.URL = QStringLiteral("emailer://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltFile:
        case ltDiskFolder:
            if (!found(FileLinkProperties))
                return;
            // Both kinds keep their path as the wide text it was stored as.
            Row.Title = FileLinkProperties->GetAsWideString("LinkedFileName");
            // The title keeps the path exactly as stored, and only the link gets the escaped form.
            Row.URL = fileLinkUrl(Row.Title);
            return;
        case ltResource:
            if (!found(Resources))
                return;
            Row.Title = Resources->GetAsWideString("Caption");
            Row.ContainerId = Resources->GetAsInteger("FolderId");
            Row.URL = QStringLiteral("resource://%1/%2").arg(Row.ContainerId).arg(Id);
            return;
        case ltFinanceTransaction:
            if (!found(FinanceTrans))
                return;
            Row.Title = FinanceTrans->GetAsWideString("TransactionRef");
            Row.Details = FinanceTrans->GetAsWideString("Description");
            Row.Date = FinanceTrans->GetAsDateTime("TransDate");
            Row.ContainerId = FinanceTrans->GetAsInteger("FolderId");
            Row.URL = transactionUrl(Row.ContainerId, Id);
            return;
        default: return;
        }
    };

    // One query serves all the steps below, so each step closes it before setting its own text and
    // parameters.
    TVelmDBQuery query(Zentv.get());
    // Steps 4 and 5: the rows naming the item as one end, each read as the
    // other end.
    auto linksFrom = [&](bool ItemIsFrom) {
        query.Close();
        query.GetSQL()->SetText(ItemIsFrom ? "SELECT * FROM Links WHERE FromId = :Id AND FromIdType = :IdType"
                                           : "SELECT * FROM Links WHERE ToId = :Id AND ToIdType = :IdType");
        query.ParamByName("Id").SetAsInteger(ItemId);
        query.ParamByName("IdType").SetAsInteger(ItemIdType);
        query.Open();
        struct TLinkRow {
            int LinkId, FromId, ToId, FromIdType, ToIdType;
        };
        // The links are copied out first, so reading the query is finished before fillRow starts
        // moving the cursors of the shared tables.
        std::vector<TLinkRow> rows;
        for (query.First(); !query.GetEof(); query.Next())
            rows.push_back({query.GetAsInteger("id"), query.GetAsInteger("FromId"), query.GetAsInteger("ToId"),
                            query.GetAsInteger("FromIdType"), query.GetAsInteger("ToIdType")});
        for (const TLinkRow& link : rows) {
            // With item 5 and a stored link from 5 to 9, the first pass matches on FromId and
            // lists 9; with a link from 9 to 5, the second pass matches on ToId and also lists 9.
            const int otherType = ItemIsFrom ? link.ToIdType : link.FromIdType;
            const int otherId = ItemIsFrom ? link.ToId : link.FromId;
            // A type without a header has no place in the list, so its links are passed over.
            const TRelatedLinkHeaderInfo* info = RelatedLinkHeaderOf(otherType);
            if (!info)
                continue;
            const int header = headerFor(Tree, *info);
            TRelatedLinkData row;
            row.LinkId = link.LinkId;
            // Both ends are kept in their stored direction whichever pass found the link; ItemId,
            // set by fillRow, is the one that names the other end.
            row.FromId = link.FromId;
            row.ToId = link.ToId;
            row.FromIdType = link.FromIdType;
            row.ToIdType = link.ToIdType;
            fillRow(row, otherId, otherType);
            if (!row.URL.isEmpty())
                addRowUnder(Tree, header, row);
        }
    };
    linksFrom(true);
    linksFrom(false);

    // Step 6: the links that need no Links row.
    auto smartRow = [](int FolderType, int ImageIndex, int ItemId, int ContainerId) {
        // For rows that are computed rather than stored: the ends are -1 because no Links record
        // stands behind them.
        TRelatedLinkData row;
        row.FromId = row.ToId = row.FromIdType = row.ToIdType = -1;
        row.FolderType = FolderType;
        row.ImageIndex = ImageIndex;
        row.ItemId = ItemId;
        row.ContainerId = ContainerId;
        row.Date = 0;
        return row;
    };
    // A column name cannot be bound as a parameter, so it is joined into the text and must be a
    // fixed name from this code, as with the two callers below. The id is bound.
    auto transactionsOf = [&](const char* Column) {
        query.Close();
        query.GetSQL()->SetText(std::string("SELECT * FROM FinanceTrans WHERE ") + Column + " = :Id");
        query.ParamByName("Id").SetAsInteger(ItemId);
        query.Open();
        int header = -1;
        for (query.First(); !query.GetEof(); query.Next()) {
            // Each owner kind gets a header of its own, so it is made here
            // rather than looked up by caption.
            if (header < 0)
                header = Tree->AddHeader(headerData(DirectTransactionsHeader()));
            const int id = query.GetAsInteger("id");
            // No case in tbiOpenSelectedItemClick handles 1750, so opening such a row follows its
            // URL.
            TRelatedLinkData row = smartRow(1750, 42, id, query.GetAsInteger("FolderId"));
            row.Title = query.GetAsWideString("TransactionRef");
            row.Details = query.GetAsWideString("Description");
            row.Date = query.GetAsDateTime("TransDate");
            row.URL = transactionUrl(row.ContainerId, id);
            addRowUnder(Tree, header, row);
        }
    };
    // Finds mails whose address column equals the contact's address in full. The header is made at
    // the first hit, so an address without mails adds none. DetailsColumn names the opposite side
    // of the mail, since the matched side is the same for every row. Column must be a fixed name,
    // as it goes into the SQL text.
    auto mailsWhere = [&](const char* Column, const QString& Address, const TRelatedLinkHeaderInfo& Info,
                          const char* DetailsColumn) {
        query.Close();
        query.GetSQL()->SetText(std::string("SELECT * FROM EmailList WHERE ") + Column + " = :Address");
        query.ParamByName("Address").SetAsWideString(Address.toStdU16String());
        query.Open();
        int header = -1;
        for (query.First(); !query.GetEof(); query.Next()) {
            if (header < 0)
                header = headerFor(Tree, Info);
            const int id = query.GetAsInteger("id");
            TRelatedLinkData row = smartRow(1400, 26, id, query.GetAsInteger("FolderId"));
            row.Title = query.GetAsWideString("Subject");
            row.Details = query.GetAsWideString(DetailsColumn);
            row.Date = query.GetAsDateTime("EmailSentDate");
            row.URL = mailUrl(query);
            addRowUnder(Tree, header, row);
        }
    };
    // Looks up the item itself, not a linked one, and leaves the table on its row, which the
    // address reads below rely on.
    auto rowFound = [ItemId](const std::unique_ptr<TVelmDBTable>& Table) {
        return Table && Table->GetActive() && Table->Locate("id", TVariant::FromInteger(ItemId));
    };

    // The lookup stands last so that the mail table's cursor moves only when the item is a mail
    // and the option is on.
    const bool mailFound = ItemIdType == ltMail && Options.SmartLinksMailsToContacts && rowFound(EmailList);
    // A mail without a sender would match every contact without an address.
    if (const QString sender = mailFound ? EmailList->GetAsWideString("RawSentFrom") : QString();
        !sender.trimmed().isEmpty()) {
        query.Close();
        query.GetSQL()->SetText("SELECT * FROM Contacts WHERE PrimaryEmailAddress = :Address");
        // Trimming only decides whether there is a sender at all; the search uses the text as
        // stored, so the contact's address has to equal it.
        query.ParamByName("Address").SetAsWideString(sender.toStdU16String());
        query.Open();
        int header = -1;
        for (query.First(); !query.GetEof(); query.Next()) {
            if (header < 0)
                header = headerFor(Tree, ContactsByMailHeader());
            const int id = query.GetAsInteger("id");
            TRelatedLinkData row = smartRow(602, 11, id, query.GetAsInteger("Folder"));
            row.Title = query.GetAsWideString("FileAs");
            row.URL = QStringLiteral("contact://%1/%2").arg(row.ContainerId).arg(id);
            addRowUnder(Tree, header, row);
        }
    }
    if (ItemIdType == ltContact && Options.SmartLinksContactsToMails && rowFound(Contacts)) {
        const QString address = Contacts->GetAsWideString("PrimaryEmailAddress");
        // An empty address would match every mail without a sender.
        if (!address.trimmed().isEmpty()) {
            // The contact as sender gives the received mails, with the recipients as details; the
            // contact as recipient gives the sent ones, with the sender as details. These are the
            // two headers TFinish expands.
            mailsWhere("RawSentFrom", address, MailReceivedHeader(), "RawSentTo");
            mailsWhere("RawSentTo", address, MailSentHeader(), "RawSentFrom");
        }
    }
    if (ItemIdType == ltResource && Options.SmartLinksResourceTransactions && rowFound(Resources))
        transactionsOf("ResourceId");
    if (ItemIdType == ltContact && Options.SmartLinksContactTransactions && rowFound(Contacts))
        transactionsOf("ContactId");
}

void Tdm::ShowRelatedLinks(TRelatedLinksList* Tree, int ItemId, int ItemIdType)
{
    // When a load fails, TFinish has already ended the update by the time the message appears, so
    // the list stays usable with the rows added so far.
    try {
        LoadRelatedLinks(Tree, ItemId, ItemIdType);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

// Reloads in three groups: the section windows for their current items, the files explorer, and
// the open task editors for their own records. Every reload goes to the database again, so this is
// a costly call.
void Tdm::RefreshAllRelatedLinks()
{
    const TDatabaseStateOptions& s = DatabaseState;
    // Code indexes SectionWindows. A section that has no window or no links list is skipped, and a
    // negative current id makes the load empty the list.
    auto reload = [this](int Code, int Id, int Type) {
        TSectionWindow* window = AsSectionWindow(SectionWindows[Code].data());
        if (!window || !window->RelatedLinksList())
            return;
        // Section 1 alone is told which item its list belongs to, and before the rows are loaded.
        if (Code == 1)
            window->RelatedLinksItem(Type, Id);
        ShowRelatedLinks(window->RelatedLinksList(), Id, Type);
    };
    reload(1, CurrentAppointmentID, ltAppointment);
    reload(7, s.CurrentPlannerEventDBId, ltPlannerEvent);
    reload(4, s.CurrentNoteID, ltNote);
    reload(5, CurrentJournalID, ltJournal);
    reload(6, s.CurrentMindscapeCellDBId, ltMindMapBlock);
    reload(2, s.CurrentContactID, ltContact);
    reload(3, s.CurrentTaskID, ltTask);
    reload(9, s.CurrentMailID, ltMail);
    reload(10, s.CurrentBookmarkID, ltBookmark);
    reload(13, s.CurrentResID, ltResource);
    if (CurrentFolders[12].Type == kLinksSpreadsheetFolder)
        reload(12, s.CurrentSpreadSheetID, ltSpreadsheet);
    else
        reload(12, s.CurrentFinanceTransID, ltFinanceTransaction);
    // The cast gives null when the tool window does not exist or is of another kind, and then
    // there is nothing to refresh.
    if (auto* explorer = dynamic_cast<TFileLinksWindow*>(ToolWindow(QStringLiteral("TFilesExplorer"))))
        explorer->UpdateFileLinks();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        // Only task editors pass, because the reload below hands over ltTask and would read
        // another editor's record id as a task's.
        TItemEditor* editor = ItemEditorClass(*window) == QLatin1String("TTaskEditorForm") ? AsItemEditor(*window) : nullptr;
        // The editor's own record counts here, not the current task, as the two can differ. An id
        // of zero or less has no links to look up.
        if (editor && editor->RecordId() > 0)
            if (auto* list = (*window)->findChild<TRelatedLinksList*>())
                ShowRelatedLinks(list, editor->RecordId(), ltTask);
    }
}

// Sets the shared menu for one list. Everything is switched off first, so a null list or one
// without a focused row ends with no command enabled and no default.
void Tdm::pmLinksListPopup(TRelatedLinksList* List)
{
    for (QAction* action : {tbiOpenSelectedItem, tbiLocateGoSelectedItem, tbiRemovelink}) {
        action->setEnabled(false);
        pmLinksList->setDefaultAction(nullptr);
    }
    // Stored before the early return, even when null, so that a later click cannot act on the list
    // used before.
    FLinksMenuList = List;
    const TRelatedLinkData* row = List ? List->FocusedRow() : nullptr;
    if (!row)
        return;
    // The default entry mirrors what a double click does. With any other mode neither entry is
    // marked, just as the double click then does nothing.
    if (Options.LinkListDblClickMode == 0)
        pmLinksList->setDefaultAction(tbiOpenSelectedItem);
    else if (Options.LinkListDblClickMode == 1)
        pmLinksList->setDefaultAction(tbiLocateGoSelectedItem);
    tbiOpenSelectedItem->setEnabled(!row->URL.isEmpty());
    tbiLocateGoSelectedItem->setEnabled(!row->URL.isEmpty());
    // Only a link with a Links record behind it, shown by an id above zero, can be removed.
    tbiRemovelink->setEnabled(row->LinkId > 0 && HasPermission(kDeleteRelatedLinksPermission));
}

void Tdm::vstNoteLinksDblClick(TRelatedLinksList* List)
{
    // Has to come first, because the click handler finds its row through this field. The menu
    // state is not consulted on this path; the handler makes its own tests.
    FLinksMenuList = List;
    // Option and tag run opposite ways: mode 0 opens the item, which is tag 1, and mode 1 follows
    // the link, which is tag 0.
    if (Options.LinkListDblClickMode == 0 || Options.LinkListDblClickMode == 1)
        tbiOpenSelectedItemClick(Options.LinkListDblClickMode == 0 ? 1 : 0);
}

// The common end of the menu, the command keys and the double click. It acts on the row focused in
// FLinksMenuList at this moment, not on the one focused when the menu opened.
void Tdm::tbiOpenSelectedItemClick(int Tag)
{
    TRelatedLinksList* list = FLinksMenuList.data();
    const TRelatedLinkData* focused = list ? list->FocusedRow() : nullptr;
    if (!focused)
        return;
    // A copy, because opening an item or refreshing the lists can clear the tree and leave the
    // pointer dangling.
    const TRelatedLinkData row = *focused;
    auto runEdit = [this](const char* ActionName) {
        if (QAction* action = Action(QString::fromLatin1(ActionName))) {
            // The caller has just changed the current id, so the enabled state is brought up to
            // date before it is read.
            UpdateActions();
            if (action->isEnabled())
                action->trigger();
            else
                DynaMessOK(mkInformation, QStringLiteral("You do not have the permission to open this item."));
        } else {
            DynaMessOK(mkInformation,
                       QStringLiteral("Opening this item is not available in this version of Zentavo yet."));
        }
    };
    switch (Tag) {
    case 0:
        if (!row.URL.isEmpty())
            OpenLink(row.URL, true, TLinkSource::Program);
        return;
    case 1:
        switch (row.FolderType) {
        case 302:
            // The action is triggered without arguments, so the row's id is made the current one
            // first; the next three cases work the same way.
            DatabaseState.CurrentTaskID = row.ItemId;
            runEdit("actEditTask");
            return;
        case 602:
            DatabaseState.CurrentContactID = row.ItemId;
            runEdit("actEditContact");
            return;
        case 1102:
            DatabaseState.CurrentBookmarkID = row.ItemId;
            runEdit("actEditBookmark");
            return;
        case 1502:
            DatabaseState.CurrentResID = row.ItemId;
            runEdit("actEditResource");
            return;
        case 1400:
            if (OpenMessageWindow)
                OpenMessageWindow(row.ItemId);
            else
                DynaMessOK(mkInformation,
                           QStringLiteral("Opening a mail is not available in this version of Zentavo yet."));
            return;
        case 802: {
            if (!row.URL.isEmpty())
                OpenLink(row.URL, true, TLinkSource::Program);
            // Looked up after the link was followed, so that a calendar window opened by it is
            // found too. The edit action is then sought by its object name and skipped if missing
            // or disabled.
            QWidget* calendar = SectionWindows[1].data();
            auto* edit = calendar ? calendar->findChild<QAction*>(QStringLiteral("EditSelectedAppointment")) : nullptr;
            if (edit && edit->isEnabled())
                edit->trigger();
            return;
        }
        default:
            if (!row.URL.isEmpty())
                OpenLink(row.URL, true, TLinkSource::Program);
            return;
        }
    case 2: {
        // Repeats the menu's conditions at the moment of the delete and adds that the Links table
        // is open.
        if (row.LinkId <= 0 || !HasPermission(kDeleteRelatedLinksPermission) || !Links || !Links->GetActive())
            return;
        // Any answer but the Remove button ends here with nothing changed.
        if (DynaMessCustom2DontShow(Options.ConfirmDeleteItem, mkConfirmation,
                                    QStringLiteral("Are you sure you want to remove this link? This doesn't delete "
                                                   "the actual records."),
                                    {}, QStringLiteral("&Remove Link"), QStringLiteral("&Cancel")) != mrYesSlot)
            return;
        // If no record was deleted, the lists are left as they are.
        if (!Links->LocateAndDelete("id", TVariant::FromInteger(row.LinkId)))
            return;
        // The focus may have moved while the question was open, so the row goes only if it still
        // shows the deleted link. Taking it out here also covers a list that the refresh below
        // does not reach.
        if (list && list->FocusedRow() && list->FocusedRow()->LinkId == row.LinkId)
            list->RemoveFocusedRow();
        RefreshAllRelatedLinks();
        return;
    }
    default: return;
    }
}
