// The single-note window (see ztnote_form.h).
#include "sections/notes/ztnote/ztnote_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/settings/velm_registry.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/dataset/streams.h"
#include "platform/richtext/native/rich_native.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString kLayoutSection = QStringLiteral("ZtNoteForm");
const QString kZtNoteFilter = QStringLiteral("ZtNote files (*.ztn)|*.ztn");

QString fileNamePart(const QString& Path) { return QFileInfo(Path).fileName(); }

} // namespace

TZtNoteForm::TZtNoteForm(QWidget* Parent) : TBaseRichEditForm(Parent, false)
{
    static int made = 0;
    FCreationOrder = ++made;
    setObjectName(QString::fromLatin1(kSingleNoteWindowClass));
    setMinimumSize(200, 150);
    resize(498, 398);
    SetRulerVisible(false);
    // The side panel is the embedded editor's; a single note has none.
    PanelRichTools->hide();
    ExSplitter3->hide();

    tbZtNote = new QToolBar(QStringLiteral("ZtNote"), RVEDockTop);
    tbZtNote->setObjectName(QStringLiteral("tbZtNote"));
    tbZtNote->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto make = [this](const char* Name, const char* Caption, const char* Keys) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        if (*Keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(Keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        tbZtNote->addAction(action);
        return action;
    };
    actNew = make("actNew", "New ZtNote", "");
    actOpen = make("actOpen", "Open...", "Ctrl+O");
    actSave = make("actSave", "Save", "Ctrl+S");
    actSaveAs = make("actSaveAs", "Save As...", "");
    actNewWindow = make("actNewWindow", "New ZtNote Window", "");
    actSendNoteToNetwork = make("actSendNoteToNetwork", "Send ztNote to Network Friend...", "");
    actClose = make("actClose", "Close", "");
    actAlwaysOnTop = make("actAlwaysOnTop", "Always on top", "");
    actAlwaysOnTop->setCheckable(true);
    static_cast<QVBoxLayout*>(RVEDockTop->layout())->insertWidget(0, tbZtNote);

    connect(actNew, &QAction::triggered, this, [this] { actNewExecute(); });
    connect(actOpen, &QAction::triggered, this, [this] { actOpenExecute(); });
    connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { actSaveAsExecute(); });
    connect(actClose, &QAction::triggered, this, [this] { close(); });
    connect(actNewWindow, &QAction::triggered, this, [] {
        if (dm && dm->actNewZtNote)
            dm->actNewZtNote->trigger();
    });
    connect(actSendNoteToNetwork, &QAction::triggered, this, [] {
        DynaMessOK(mkInformation,
                   QStringLiteral("Sending notes to other computers is not available in this version of Zentavo yet."));
    });
    connect(actAlwaysOnTop, &QAction::triggered, this, [](bool On) {
        if (!dm)
            return;
        // The setting is every ZtNote window's.
        dm->Options.ZtNoteAlwaysOnTop = On;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window))
                note->SetAlwaysOnTop(On);
    });
    if (dm && dm->Options.ZtNoteAlwaysOnTop)
        SetAlwaysOnTop(true);

    FOpenFilename = QString::fromLatin1(kUntitledZtNote);
    LoadLayout();
    setIsModified(false);
    updateCaption();
}

void TZtNoteForm::SetOpenFilename(const QString& Value)
{
    FOpenFilename = Value;
    updateCaption();
}

void TZtNoteForm::SetIsModified(bool Value)
{
    TBaseRichEditForm::SetIsModified(Value);
    if (actSave)
        actSave->setEnabled(Value);
    updateCaption();
}

void TZtNoteForm::updateCaption()
{
    QString caption = QStringLiteral("ZtNote - ") + fileNamePart(FOpenFilename);
    if (IsModified())
        caption += QStringLiteral(" (Has Changed) ");
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TZtNoteForm::SetAlwaysOnTop(bool OnTop)
{
    if (actAlwaysOnTop)
        actAlwaysOnTop->setChecked(OnTop);
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == OnTop)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (shown)
        show();
}

bool TZtNoteForm::LoadFromFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile())
        return false;
    if (dm)
        dm->Options.MRUZtNotes.Add(FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Only the native form: any other file would load as plain text.
    if (!looksLikeNative(bytes))
        return false;
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!LoadFromStream(&stream))
        return false;
    SetOpenFilename(QFileInfo(FileName).absoluteFilePath());
    setIsModified(false);
    if (dm)
        dm->Options.LastOpenZtNotesPath = QFileInfo(FileName).absolutePath();
    return true;
}

bool TZtNoteForm::SaveNote(const QString& FileName)
{
    RichDocument document = rve->document();
    const QRect place = frameGeometry();
    document.fields.properties = QStringList{QStringLiteral("WL=%1").arg(place.left()),
                                             QStringLiteral("WT=%1").arg(place.top()),
                                             QStringLiteral("WW=%1").arg(place.width()),
                                             QStringLiteral("WH=%1").arg(place.height())};
    QString error;
    if (!saveFileAtomically(FileName, saveRichNative(document), &error)) {
        DynaMessOK(mkError, QStringLiteral("The ZtNote could not be saved to %1:\n%2").arg(FileName, error));
        return false;
    }
    rve->document().fields.properties = document.fields.properties;
    SetOpenFilename(QFileInfo(FileName).absoluteFilePath());
    if (dm)
        dm->Options.MRUZtNotes.Add(FileName);
    setIsModified(false);
    return true;
}

bool TZtNoteForm::actSaveExecute()
{
    if (FOpenFilename == QLatin1String(kUntitledZtNote))
        return actSaveAsExecute();
    return SaveNote(FOpenFilename);
}

bool TZtNoteForm::actSaveAsExecute()
{
    if (!dm)
        return false;
    TFileDialog& sd = dm->sd;
    sd.Title = QStringLiteral("Velm Zentavo  - Save ZtNote");
    sd.DefaultExt = QStringLiteral("ztn");
    sd.Filter = kZtNoteFilter;
    sd.FilterIndex = 1;
    sd.OverwritePrompt = true;
    sd.InitialDir = dm->Options.LastOpenZtNotesPath.isEmpty() ? dm->ZtNotesFolder() : dm->Options.LastOpenZtNotesPath;
    sd.FileName = FOpenFilename == QLatin1String(kUntitledZtNote) ? QString() : fileNamePart(FOpenFilename);
    const bool chosen = sd.Execute();
    sd.OverwritePrompt = false;
    if (!chosen)
        return false;
    const QString folder = QFileInfo(sd.FileName).absolutePath();
    sd.InitialDir = folder;
    dm->Options.LastOpenZtNotesPath = folder;
    return SaveNote(sd.FileName);
}

bool TZtNoteForm::AskToSaveChanges()
{
    if (!IsModified())
        return true;
    const int answer = DynaMessThreeButtons(
        mkConfirmation, QStringLiteral("Do you want to save changes to: %1").arg(fileNamePart(FOpenFilename)), {},
        QStringLiteral("&Save"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
    if (answer == mrYesSlot)
        return actSaveExecute();
    return answer == mrNoSlot;
}

bool TZtNoteForm::FormCloseQuery()
{
    SaveLayout();
    if (!AskToSaveChanges())
        return false;
    setIsModified(false);
    return TBaseRichEditForm::FormCloseQuery();
}

void TZtNoteForm::actNewExecute()
{
    if (!AskToSaveChanges())
        return;
    Store().Reset();
    ApplyNoteDefaultStyle();
    rve->documentLoaded();
    SetOpenFilename(QString::fromLatin1(kUntitledZtNote));
    setIsModified(false);
}

void TZtNoteForm::actOpenExecute()
{
    if (!AskToSaveChanges() || !dm)
        return;
    const QString file = dm->ChooseZtNoteToOpen();
    if (file.isEmpty())
        return;
    if (!LoadFromFile(file))
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(file));
}

void TZtNoteForm::LoadLayout()
{
    TvelmRegistry registry(RichEditorSettingsFile());
    if (!registry.OpenKey(kLayoutSection, false))
        return;
    const auto value = [&registry](const char* Key, int Default) {
        const QString key = QString::fromLatin1(Key);
        return registry.ValueExists(key) ? registry.ReadInteger(key) : Default;
    };
    if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const QRect place(value("Left", x()), value("Top", y()), value("Width", width()), value("Height", height()));
        move(place.topLeft());
        resize(place.size());
    }
    if (registry.ValueExists(QStringLiteral("Ruler.visible")))
        SetRulerVisible(registry.ReadBool(QStringLiteral("Ruler.visible")));
    for (QToolBar* bar : Toolbars())
        if (registry.ValueExists(bar->objectName() + QStringLiteral(".visible")))
            bar->setVisible(registry.ReadBool(bar->objectName() + QStringLiteral(".visible")));
}

void TZtNoteForm::SaveLayout()
{
    try {
        TvelmRegistry registry(RichEditorSettingsFile());
        if (!registry.OpenKey(kLayoutSection, true))
            return;
        const bool maximized = isMaximized();
        registry.WriteBool(QStringLiteral("Maximized"), maximized);
        if (!maximized && !isMinimized() && !isFullScreen()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        registry.WriteBool(QStringLiteral("Ruler.visible"), RulerVisible());
        for (QToolBar* bar : Toolbars())
            registry.WriteBool(bar->objectName() + QStringLiteral(".visible"), !bar->isHidden());
        registry.UpdateFile();
    } catch (...) {
        // The place is a convenience; closing never fails over it.
    }
}

void RegisterZtNoteWindows()
{
    RegisterToolWindow(QString::fromLatin1(kSingleNoteWindowClass), [] { return new TZtNoteForm; });
}

void InstallZtNoteWindows(Tdm& Module)
{
    Module.OnOpenZtNote = [](const TOpenZtNote& Note) {
        if (!QFileInfo(Note.FileName).isFile())
            return;
        auto* window = new TZtNoteForm;
        if (!window->LoadFromFile(Note.FileName)) {
            delete window;
            return;
        }
        if (Note.Maximized) {
            window->showMaximized();
            return;
        }
        if (Note.HasPlacement)
            window->setGeometry(Note.Left, Note.Top, Note.Width, Note.Height);
        window->show();
    };
    Module.OpenZtNotes = [] {
        std::vector<TZtNoteForm*> notes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window);
                note && note->isVisible() && note->OpenFilename() != QLatin1String(kUntitledZtNote))
                notes.push_back(note);
        std::sort(notes.begin(), notes.end(),
                  [](const TZtNoteForm* A, const TZtNoteForm* B) { return A->CreationOrder() > B->CreationOrder(); });
        std::vector<TOpenZtNote> open;
        for (TZtNoteForm* note : notes) {
            TOpenZtNote entry;
            entry.FileName = note->OpenFilename();
            entry.Maximized = note->isMaximized();
            entry.HasPlacement = !entry.Maximized && !note->isMinimized() && !note->isFullScreen();
            if (entry.HasPlacement) {
                entry.Left = note->x();
                entry.Top = note->y();
                entry.Width = note->width();
                entry.Height = note->height();
            }
            open.push_back(entry);
        }
        return open;
    };
    for (const TOpenZtNote& note : std::exchange(Module.ZtNotesToReopen, {}))
        Module.OnOpenZtNote(note);
}
