// The notes and journals window (see notes_and_journals_form.h).
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/note_body_store.h"
#include "sections/notes/window/notebook_overview.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>

namespace {

constexpr int kNotesEditPermission = 41;

bool isNotebookType(int Type)
{
    return Type == 100 || Type == 101 || Type == 200 || Type == 201;
}

}  // namespace

TNotesAndJournalsForm::TNotesAndJournalsForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TNotesAndJournalsForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo "));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* body = new QSplitter(Qt::Horizontal, PanelBodyBack());
    body->setObjectName(QStringLiteral("NotesBody"));
    auto* left = new QWidget(body);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    PanelTree = new QWidget(left);
    PanelTree->setObjectName(QStringLiteral("PanelTree"));
    auto* treeLayout = new QVBoxLayout(PanelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    RecordTabs = new TvelmTabset(left);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("Related Links"));
    leftColumn->addWidget(PanelTree, 1);
    leftColumn->addWidget(RecordTabs);
    auto* right = new QWidget(body);
    auto* stack = new QStackedLayout(right);
    PanelRVE = new QWidget(right);
    PanelRVE->setObjectName(QStringLiteral("PanelRVE"));
    PanelNotebook = new QWidget(right);
    PanelNotebook->setObjectName(QStringLiteral("PanelNotebook"));
    stack->addWidget(PanelNotebook);
    stack->addWidget(PanelRVE);
    body->addWidget(left);
    body->addWidget(right);
    body->setStretchFactor(1, 1);
    body->setSizes({220, 600});
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout()))
        layout->insertWidget(1, body, 1);

    // The embedded editor; its layout is read at the first show.
    FEditor = EmbedNoteEditor(PanelRVE, QString(), [](TNoteEditForm& Editor) { Editor.EditorFormat = 0; });

    FOverview = new TMindscape(PanelNotebook);
    FOverview->setObjectName(QStringLiteral("NotebookOverview"));
    auto* overviewLayout = new QVBoxLayout(PanelNotebook);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->addWidget(FOverview);
    SetUpOverviewCanvas(*FOverview);
    FOverview->OnDoubleClick = [this](TMindscape&) {
        if (FOverview->FocusedCell && OnOpenNode)
            OnOpenNode(FOverview->FocusedCell->RecordId);
    };

    actSaveNoteToDB = new QAction(QStringLiteral("Save"), this);
    actSaveNoteToDB->setObjectName(QStringLiteral("actSaveNoteToDB"));
    actSaveNoteToDB->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actSaveNoteToDB->setShortcutContext(Qt::WindowShortcut);
    addAction(actSaveNoteToDB);
    connect(actSaveNoteToDB, &QAction::triggered, this, [this] { SaveCurrentDocument(); });
    bringToFront(PanelNotebook);
}

TNotesAndJournalsForm::~TNotesAndJournalsForm() = default;

TNoteBodyStore& TNotesAndJournalsForm::bodyStore()
{
    if (!FBodyStore) {
        TVelmDBTable* properties = dm ? (FJournalMode ? dm->DiaryProperties.get() : dm->NoteProperties.get()) : nullptr;
        FBodyStore = std::make_unique<TNoteBodyStore>(dm ? dm->Folders.get() : nullptr, properties,
                                                      FJournalMode ? "DiaryId" : "NoteId",
                                                      FJournalMode ? QStringLiteral("DiaryProperties")
                                                                   : QStringLiteral("NoteProperties"));
    }
    return *FBodyStore;
}

void TNotesAndJournalsForm::SetJournalMode(bool Journal)
{
    FJournalMode = Journal;
    FBodyStore.reset();
}

QString TNotesAndJournalsForm::layoutSection() const
{
    return FJournalMode ? QStringLiteral("JournalsForm") : QStringLiteral("NotesForm");
}

TvelmRichViewEdit* TNotesAndJournalsForm::GetEditor() const
{
    return FEditor ? FEditor->rve : nullptr;
}

QString TNotesAndJournalsForm::StatusMessage() const
{
    return tbStatusBar()->currentMessage();
}

QWidget* TNotesAndJournalsForm::FrontPanel() const
{
    auto* stack = qobject_cast<QStackedLayout*>(PanelRVE->parentWidget()->layout());
    return stack ? stack->currentWidget() : nullptr;
}

void TNotesAndJournalsForm::bringToFront(QWidget* Panel)
{
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelRVE->parentWidget()->layout()))
        stack->setCurrentWidget(Panel);
}

void TNotesAndJournalsForm::UpdateLook()
{
    ApplyTheme();
    FOverview->CanvasColor = ToQColor(ThemePalette.Window).rgba();
    FOverview->update();
    if (FEditor) {
        if (dm)
            dm->ApplyLookToForm(FEditor);
        FEditor->RVRuler1->backColor = ThemePalette.BtnFace;
        FEditor->RVRuler1->update();
    }
}

void TNotesAndJournalsForm::FirstShow()
{
    UpdateLook();
    if (FEditor)
        FEditor->LoadLayout(layoutSection());
}

void TNotesAndJournalsForm::resetEditor()
{
    FOpenDamaged = false;
    if (!FEditor)
        return;
    FEditor->Store().Reset();
    FEditor->RefreshHyperlinkList();
    FEditor->setIsModified(false);
    FEditor->rve->setReadOnly(false);
}

void TNotesAndJournalsForm::LoadItemDocument(int Id, int FolderType)
{
    tbStatusBar()->clearMessage();
    FOpenId = -1;
    FOpenType = FolderType;
    if (Id < 0 || FolderType == 0) {
        resetEditor();
        FOverview->Clear();
        FOverview->Modified = false;
        FOverview->UpdateView();
        bringToFront(PanelNotebook);
        return;
    }
    if (!FEditor)
        return;
    resetEditor();
    if (isNotebookType(FolderType)) {
        showNotebook(Id);
    } else if (FolderType == (FJournalMode ? 102 : 202)) {
        FOpenId = Id;
        showNote(Id);
    }
}

void TNotesAndJournalsForm::showNotebook(int Id)
{
    bringToFront(PanelNotebook);
    if (!dm || !dm->Zentv || !dm->Connected())
        return;
    TOverviewFilter filter;
    filter.JournalMode = FJournalMode;
    try {
        ShowOverviewCells(*FOverview, ReadOverviewEntries(*dm->Zentv, Id, filter), [](const TOverviewEntry& Entry) {
            return Entry.FolderType == 201 || Entry.FolderType == 101 ? 1 : 2;
        });
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

void TNotesAndJournalsForm::showNote(int Id)
{
    bringToFront(PanelNotebook);
    bringToFront(PanelRVE);
    const TNoteLoadResult result = bodyStore().Load(Id, FEditor->Store());
    FEditor->rve->format();
    FEditor->rve->setCaret(EditPlace{});
    FEditor->setIsModified(false);
    FEditor->RefreshHyperlinkList();
    bool readOnly = !dm || !dm->HasPermission(kNotesEditPermission);
    if (result == TNoteLoadResult::Damaged) {
        // Shown as far as it goes, never saved over the stored bytes.
        FOpenDamaged = true;
        readOnly = true;
        tbStatusBar()->showMessage(QString::fromLatin1(kDamagedNoteMessage));
    }
    FEditor->rve->setReadOnly(readOnly);
    FEditor->SyncFontBoxes();
}

bool TNotesAndJournalsForm::SaveCurrentDocument()
{
    if (!dm || !dm->Connected() || !dm->Folders || !dm->Folders->GetActive())
        return true;
    if (FOpenType != (FJournalMode ? 102 : 202) || FOpenId < 0 || !FEditor || !FEditor->IsModified() ||
        FOpenDamaged)
        return true;
    bool modified = true;
    if (bodyStore().Save(FOpenId, FEditor->Store(), modified)) {
        FEditor->setIsModified(false);
        return true;
    }
    FEditor->setIsModified(true);
    DynaMessOK(mkError, QStringLiteral("The note could not be saved; it stays open with your changes.\n\n%1")
                            .arg(bodyStore().LastError()));
    return false;
}

bool TNotesAndJournalsForm::FormCloseQuery()
{
    if (!SaveCurrentDocument())
        return false;
    if (FEditor) {
        try {
            FEditor->SaveLayout(layoutSection());
        } catch (const std::exception& error) {
            qWarning("The notes editor's layout could not be written: %s", error.what());
        }
        FEditor->FormCloseQuery();
    }
    return true;
}

void TNotesAndJournalsForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void RegisterNotesSection()
{
    TBaseRichEditForm::RegisterDocumentClasses();
    RegisterSectionWindow(4, [](int Code) -> TBaseSubForm* {
        auto* window = new TNotesAndJournalsForm;
        window->SetJournalMode(Code == 5);
        return window;
    });
}
