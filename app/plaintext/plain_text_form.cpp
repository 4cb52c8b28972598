// The plain-text viewer window (see plain_text_form.h).
#include "app/plaintext/plain_text_form.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "app/links/editor_link_rules.h"
#include "app/plaintext/plain_text_rules.h"
#include "app/printing/window_placement.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QIODevice>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QPointer<TPlainTextForm>& sharedForm()
{
    static QPointer<TPlainTextForm> form;
    return form;
}

// The look of the links the scanner makes: the "DefURLFont..." settings, and
// the view's own text colour for links turned back into text.
TLinkLook viewerLinkLook(const RichDocument& Document)
{
    TLinkLook look = dm ? LinkLookOf(dm->Options) : TLinkLook{};
    look.plainColor = Document.style.textStyles.empty() ? clWindowText : Document.style.textStyles[0].color;
    return look;
}

}  // namespace

TPlainTextForm::TPlainTextForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("TPlainTextForm"));
    setWindowTitle(QStringLiteral("Plain Text Viewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("PlainTextToolbar"));
    layout->addWidget(Toolbar);
    rv = new TvelmRichView(this);
    rv->setObjectName(QStringLiteral("rv"));
    RichViewOptions options = rv->options();
    options.rightClickDeselects = false;  // the context menu copies the selection
    rv->setOptions(options);
    layout->addWidget(rv, 1);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    StatusLines = new QLabel(status);
    StatusLines->setObjectName(QStringLiteral("StatusLines"));
    StatusSize = new QLabel(status);
    StatusSize->setObjectName(QStringLiteral("StatusSize"));
    status->addWidget(StatusLines);
    status->addWidget(StatusSize);
    layout->addWidget(status);
    buildCommands();

    ApplyRichViewTheme(*rv);
    rv->onJump = [this](const QString&, const ItemHit& Hit) {
        if (dm)
            dm->rveHomeJump(rv, Hit, TLinkSource::Document);
    };
    rv->onItemHint = [this](const ItemHit& Hit) { return dm ? dm->rveHomeItemHint(rv, Hit, QString()) : QString(); };
    rv->installEventFilter(this);
    rv->viewport()->installEventFilter(this);
    resize(760, 520);  // room for the whole toolbar
    loadSettings();
    UpdateCommands();
}

TPlainTextForm::~TPlainTextForm()
{
    if (!FSaved)
        saveSettings();
}

void TPlainTextForm::buildCommands()
{
    const auto make = [this](const char* Name, const QString& Text, const QString& Hint, auto Slot) {
        auto* action = new QAction(Text, this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
        connect(action, &QAction::triggered, this, Slot);
        return action;
    };
    actCopy = make("actCopy", QStringLiteral("Copy Selection to Clipboard"), QStringLiteral("Copy Selection to Clipboard"),
                   [this] { CopySelection(); });
    actCopy->setShortcut(QKeySequence::Copy);
    actSelectAll = make("actSelectAll", QStringLiteral("Select All"), QStringLiteral("Select All"), [this] { SelectAll(); });
    actSelectAll->setShortcut(QKeySequence::SelectAll);
    actSelectAllCopy = make("actSelectAllCopy", QStringLiteral("Select All and Copy"), QStringLiteral("Select All and Copy"),
                            [this] { SelectAllAndCopy(); });
    actWordWrap = make("actWordWrap", QStringLiteral("Word Wrapping"), QStringLiteral("Toggle Word Wrapping"),
                       [this](bool Checked) { SetWordWrap(Checked); });
    actWordWrap->setCheckable(true);
    actSaveAs = make("actSaveAs", QStringLiteral("Save As..."), QStringLiteral("Save Text to File"), [this] { SaveAs(); });
    actSaveAs->setShortcut(QKeySequence::Save);
    actSaveSelectionAs = make("actSaveSelectionAs", QStringLiteral("Save Selection As..."),
                              QStringLiteral("Save Selected Text to File"), [this] { SaveSelectionAs(); });
    for (QAction* action : {actCopy, actSelectAll, actSelectAllCopy, actSaveAs})
        action->setShortcutContext(Qt::WindowShortcut);
    addActions({actCopy, actSelectAll, actSaveAs});

    Toolbar->addActions({actCopy, actSelectAll, actSelectAllCopy});
    Toolbar->addSeparator();
    Toolbar->addAction(actWordWrap);
    Toolbar->addSeparator();
    Toolbar->addActions({actSaveAs, actSaveSelectionAs});

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addActions({actCopy, actSelectAll, actSelectAllCopy});
    PopupMenu->addSeparator();
    PopupMenu->addAction(actWordWrap);
    PopupMenu->addSeparator();
    PopupMenu->addActions({actSaveAs, actSaveSelectionAs});
    PopupMenu->addSeparator();
    actCancel = PopupMenu->addAction(QStringLiteral("Cancel"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    rv->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rv->viewport(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenu->popup(rv->viewport()->mapToGlobal(At)); });
}

void TPlainTextForm::SetText(const QString& Text, qint64 ByteCount)
{
    FText = Text;
    TextSize = ByteCount >= 0 ? ByteCount : Text.toUtf8().size();
    RichDocument& document = rv->document();
    const bool wrap = WordWrap();
    ApplyRichViewTheme(*rv);
    SetViewerPlainText(document, Text);
    SetViewerWrapping(document, wrap);
    rv->format();
    textChanged();
}

bool TPlainTextForm::LoadFromStream(QIODevice* Stream)
{
    if (!Stream)
        return false;
    if (!Stream->isSequential())
        Stream->seek(0);
    const QByteArray bytes = Stream->readAll();
    if (bytes.isEmpty())
        return Stream->isReadable();  // the view stays as it is
    const bool wrap = WordWrap();
    ApplyRichViewTheme(*rv);
    LoadViewerDocument(bytes, rv->document(), &FText);
    TextSize = bytes.size();
    SetViewerWrapping(rv->document(), wrap);
    rv->format();
    textChanged();
    return true;
}

void TPlainTextForm::textChanged()
{
    UpdateStatus();
    ScanLinks();
    UpdateCommands();
}

void TPlainTextForm::UpdateStatus()
{
    StatusLines->setText(ViewerLinesText(ViewerLineCount(rv->document())));
    StatusSize->setText(ViewerSizeText(TextSize));
}

void TPlainTextForm::ScanLinks()
{
    RichDocument& document = rv->document();
    if (MarkViewerLinks(document, dm && dm->Options.WantStrictDomains, viewerLinkLook(document)))
        rv->format();
}

void TPlainTextForm::UpdateCommands()
{
    const bool selected = rv->hasSelection();
    actCopy->setEnabled(selected);
    actSaveSelectionAs->setEnabled(selected);
    actWordWrap->setChecked(WordWrap());
}

void TPlainTextForm::CopySelection()
{
    if (rv->hasSelection())
        rv->copy();
}

void TPlainTextForm::SelectAll()
{
    rv->selectAll();
    UpdateCommands();
}

void TPlainTextForm::SelectAllAndCopy()
{
    SelectAll();
    CopySelection();
}

bool TPlainTextForm::WordWrap() const
{
    return ViewerWrapping(rv->document());
}

void TPlainTextForm::SetWordWrap(bool Wrap)
{
    SetViewerWrapping(rv->document(), Wrap);
    rv->format();
    UpdateCommands();
}

bool TPlainTextForm::SaveAs()
{
    return saveText(FText.isEmpty() ? plainText(rv->document()) : FText);
}

bool TPlainTextForm::SaveSelectionAs()
{
    if (!rv->hasSelection())
        return false;
    return saveText(rv->selectedText());
}

bool TPlainTextForm::saveText(const QString& Text)
{
    if (!dm)
        return false;
    TFileDialog& dialog = dm->sd;
    dialog.Title = QStringLiteral("Velm Zentavo  - Export Text as File");
    dialog.DefaultExt = QStringLiteral("txt");
    dialog.Filter = QStringLiteral("Plain Text files (*.txt)|*.txt");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.OverwritePrompt = true;
    const bool chosen = dialog.Execute();
    dialog.OverwritePrompt = false;
    if (!chosen)
        return false;
    const QString file = dialog.FileName;
    dialog.InitialDir = QFileInfo(file).absolutePath();
    QString error;
    if (!WriteViewerText(file, Text, &error)) {
        DynaMessOK(mkError, QStringLiteral("The text could not be saved as \"%1\".\r\n\r\n%2").arg(file, error));
        return false;
    }
    return true;
}

void TPlainTextForm::closeEvent(QCloseEvent* event)
{
    saveSettings();
    FSaved = true;
    TWinMagnetForm::closeEvent(event);
}

void TPlainTextForm::showEvent(QShowEvent* event)
{
    TWinMagnetForm::showEvent(event);
    UpdateStatus();
    UpdateCommands();
}

void TPlainTextForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TWinMagnetForm::keyPressEvent(event);
}

bool TPlainTextForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
        UpdateCommands();
        break;
    default:
        break;
    }
    return TWinMagnetForm::eventFilter(watched, event);
}

void TPlainTextForm::loadSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QString::fromLatin1(kPlainTextSection), false))
        return;
    ReadWindowPlacement(*this, registry);
    SetViewerWrapping(rv->document(), !ReadViewerNoWrapping(registry));
}

void TPlainTextForm::saveSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(QString::fromLatin1(kPlainTextSection), true))
        return;
    WriteWindowPlacement(*this, registry);
    WriteViewerNoWrapping(registry, !WordWrap());
    try {
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The text viewer's settings were not written: %s", error.what());
    }
}

TPlainTextForm* PlainTextForm(bool Create)
{
    QPointer<TPlainTextForm>& form = sharedForm();
    if (!form && Create)
        form = new TPlainTextForm();
    return form.data();
}

namespace {

TPlainTextForm* showShared()
{
    TPlainTextForm* form = PlainTextForm(true);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

}  // namespace

bool ShowPlainText(const QString& Text, qint64 ByteCount)
{
    TPlainTextForm* form = PlainTextForm(true);
    if (!form)
        return false;
    form->SetText(Text, ByteCount);
    showShared();
    return true;
}

bool ShowPlainTextStream(QIODevice* Stream)
{
    if (!Stream)
        return false;
    if (Stream->bytesAvailable() <= 0 && Stream->size() <= 0)
        return true;
    TPlainTextForm* form = PlainTextForm(true);
    if (!form || !form->LoadFromStream(Stream))
        return false;
    showShared();
    return true;
}
