// The "Add Linked ..." commands (see dm.h): each asks first whether the new
// item is to be linked to the current section's item (AskLinkNewItem) and
// makes the item only when the user agrees. Tasks, contacts, bookmarks,
// general transactions and resources open their editors with the link
// request, which the editor turns into the Links row when the new item is
// first saved; a mail opens the message window with it. A note or a journal
// entry is made at once with the pending content as its body and linked
// here; an appointment is made through the calendar's new-event editor and
// only the appointment that editor reports it stored is linked.
#include "app/datamodule/dm.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"

#include <QAction>

namespace {

// The link kinds of the new items.
enum TNewLinkKind {
    lkNote = 1000,
    lkContact = 2000,
    lkAppointment = 3000,
    lkTask = 4000,
    lkMindMap = 5000,
    lkJournal = 6000,
    lkBookmark = 31000,
    lkMail = 51000,
    lkResource = 71000,
    lkTransaction = 81000,
};

// The section codes the commands show.
enum TLinkedSection {
    lsCalendar = 1,
    lsNotes = 4,
    lsJournals = 5,
    lsMindMaps = 6,
};

// The folder types of the documents made at once.
enum TLinkedFolderType {
    ftJournalTop = 100,
    ftJournalEntry = 102,
    ftNotesTop = 200,
    ftNotebook = 201,
    ftNote = 202,
    ftMindMapsTop = 400,
    ftMindMapFolder = 401,
    ftMindMap = 402,
};

void linkedNotAvailable(const char* What)
{
    DynaMessOK(mkInformation,
               QString::fromLatin1(What) + QStringLiteral(" is not available in this version of Zentavo yet."));
}

} // namespace

void Tdm::makeAddLinkedHandlers()
{
    const struct {
        const char* action;
        int kind;
        const char* editorClass;
    } editors[] = {
        {"actAddLinkedTask", lkTask, "TTaskEditorForm"},
        {"actAddLinkedContact", lkContact, "TContactEditorForm"},
        {"actAddLinkedBookmark", lkBookmark, "TURLForm"},
        {"actAddLinkedTransaction", lkTransaction, "TFinanceTransEditorGeneralForm"},
        {"actAddLinkedResource", lkResource, "TResourceItemEditor2Form"},
    };
    for (const auto& editor : editors) {
        const int kind = editor.kind;
        const QString editorClass = QString::fromLatin1(editor.editorClass);
        connect(Action(QString::fromLatin1(editor.action)), &QAction::triggered, this,
                [this, kind, editorClass] { AddLinkedInEditor(kind, editorClass); });
    }
    connect(Action(QStringLiteral("actAddLinkedMail")), &QAction::triggered, this, [this] { actAddLinkedMailExecute(); });
    connect(Action(QStringLiteral("actAddLinkedNote")), &QAction::triggered, this, [this] { actAddLinkedNoteExecute(); });
    connect(Action(QStringLiteral("actAddLinkedJournal")), &QAction::triggered, this,
            [this] { actAddLinkedJournalExecute(); });
    connect(Action(QStringLiteral("actAddLinkedMindscape")), &QAction::triggered, this,
            [this] { actAddLinkedMindscapeExecute(); });
    connect(Action(QStringLiteral("actAddLinkedAppointment")), &QAction::triggered, this,
            [this] { actAddLinkedAppointmentExecute(); });
}

bool Tdm::askLinkRequest(int NewKind, TItemLinkRequest& Request)
{
    int idType = 0;
    int id = 0;
    const int linkKind = AskLinkNewItem(NewKind, idType, id);
    if (linkKind == 0)
        return false;
    Request = {linkKind, idType, id, NewKind};
    return true;
}

QWidget* Tdm::AddLinkedInEditor(int NewKind, const QString& ClassName)
{
    if (!(Folders && Folders->GetActive()))
        return nullptr;
    // Asking first would be pointless when no editor can follow.
    if (!IsItemEditorRegistered(ClassName))
        return OpenNewItemEditor(ClassName);
    TNewItemSetup setup;
    if (!askLinkRequest(NewKind, setup.Link))
        return nullptr;
    return OpenNewItemEditor(ClassName, true, setup);
}

QWidget* Tdm::actAddLinkedMailExecute()
{
    if (!(Folders && Folders->GetActive()))
        return nullptr;
    if (!IsToolWindowRegistered(QString::fromLatin1(kMailMessageWindowClass))) {
        linkedNotAvailable("Composing mail");
        return nullptr;
    }
    TItemLinkRequest link;
    if (!askLinkRequest(lkMail, link))
        return nullptr;
    return openComposeWindow(Options.UseLastAddress ? Options.LastFromAddress : QString(), QString(),
                             Options.DefaultSubject, &link);
}

int Tdm::addLinkedDocument(const TLinkedDocument& Document)
{
    TItemLinkRequest link;
    if (!askLinkRequest(Document.Kind, link))
        return -1;
    QString name;
    MakeNewFolderName(Document.Type, 1, name);
    int folder = 0;
    if (Document.TopType != 0) {
        folder = ChooseFolderForNewItem(Document.TopType, name, Document.FolderType);
        if (folder < 0)
            return -1;
    }
    ShowSection(Document.Section);
    TNavigatorTree* tree = SectionTree(Document.Section);
    if (!tree)
        return -1;
    TNavNode* node = nullptr;
    if (Document.TopType != 0) {
        TNavNode* parent = LoadAndSelectNodeById(tree, folder);
        node = AddSubFolderNode(tree, parent, Document.Body, 0, false, name, Document.Type);
    } else {
        node = AddFolderNode(tree, nullptr, Document.Body, Today(), false, name, Document.Type);
    }
    const int id = node ? GetNodeId(tree, node) : -1;
    Document.SetCurrent(id);
    if (id != -1)
        AddLinkRecord(link.FromIdType, link.FromId, id, Document.Kind);
    RefreshAllRelatedLinks();
    UpdateItemCommands();
    return id;
}

int Tdm::actAddLinkedNoteExecute()
{
    if (!(Folders && Folders->GetActive()))
        return -1;
    return addLinkedDocument({lkNote, ftNote, ftNotesTop, ftNotebook, lsNotes, NewItemSeedText,
                              [this](int Id) { DatabaseState.CurrentNoteID = Id; }});
}

int Tdm::actAddLinkedJournalExecute()
{
    if (!(Folders && Folders->GetActive()))
        return -1;
    return addLinkedDocument({lkJournal, ftJournalEntry, 0, 0, lsJournals, NewItemSeedText,
                              [this](int Id) { CurrentJournalID = Id; }});
}

int Tdm::actAddLinkedMindscapeExecute()
{
    return addLinkedDocument({lkMindMap, ftMindMap, ftMindMapsTop, ftMindMapFolder, lsMindMaps, QString(),
                              [this](int Id) { DatabaseState.CurrentMindscapeId = Id; }});
}

int Tdm::actAddLinkedAppointmentExecute()
{
    if (!(Folders && Folders->GetActive()))
        return -1;
    TItemLinkRequest link;
    if (!askLinkRequest(lkAppointment, link))
        return -1;
    ShowSection(lsCalendar);
    TSectionWindow* calendar = AsSectionWindow(SectionWindow(lsCalendar));
    if (!calendar)
        return -1;
    // The editor runs modally; the request is held here meanwhile, and only
    // the appointment the editor reports it stored is linked (on a shared
    // database the newest row may be somebody else's).
    const int id = calendar->CreateLinkedAppointment(NewItemSeedText);
    if (id < 0) {
        linkedNotAvailable("Adding appointments");
        return -1;
    }
    if (id == 0)
        return 0;
    AddLinkRecord(link.FromIdType, link.FromId, id, lkAppointment);
    RefreshAllRelatedLinks();
    return id;
}
