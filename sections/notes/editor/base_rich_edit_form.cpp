// The rich-text editor window's frame (see base_rich_edit_form.h). The body
// is placed by hand rather than by a layout, because the splitter sizes the
// tool panel by its geometry: editor, splitter and tool panel side by side
// under the ruler, the two docks above and below.
#include "sections/notes/editor/base_rich_edit_form.h"

#include "foundation/controls/font_families.h"
#include "foundation/controls/palette.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/richtext/annotation/annotation_object.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/notes/editor/editor_html_import.h"
#include "sections/notes/editor/editor_tool_panel.h"
#include "sections/notes/editor/rich_edit_commands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Pixels that layoutBody takes from the body for the splitter. A body 600 wide with the tool panel
// at its starting 182 leaves 600 - 182 - 6 = 412 for the editor.
constexpr int kSplitterWidth = 6;
const char* const kTemplateSection = "BaseRichTextEditor";

// Captions and shortcuts the program gives the standard actions.
struct ActionText {
    // The key the constructor looks the action up by. A name the action list does not know is
    // passed over without an error, so a misspelt one just leaves that action's own text in place.
    const char* name;
    const char* caption;
    const char* shortcut;
};
// Standard actions missing from this table, such as "AlignLeft", keep their own caption and
// shortcut, and the constructor does not add them to the window itself.
constexpr ActionText kActionTexts[] = {
    {"New", "New", "Ctrl+N"},
    {"Open", "Open...", "Ctrl+O"},
    {"IndentInc", "Increase Indent", "Ctrl+Shift+I"},
    {"IndentDec", "Decrease Indent", "Ctrl+Shift+D"},
    {"PasteSpecial", "Paste As...", "Shift+Alt+V"},
    {"SelectAll", "Select All", "Ctrl+A"},
    {"Undo", "Undo Note Edit", ""},
    {"Redo", "Redo Note Edit", ""},
    {"FontBold", "Bold", "Ctrl+B"},
    {"FontItalic", "Italic", "Ctrl+I"},
    {"FontUnderline", "Underline", "Ctrl+U"},
    {"FontGrow", "Grow Font", "F6"},
    {"FontShrink", "Shrink Font", "Ctrl+F6"},
    {"TableSelectTable", "Select Table", "Alt+Clear"},
    {"Replace", "Search and Replace", "Ctrl+H"},
    {"ItemProperties", "Properties of Current Item...", "Alt+Return"},
    {"InsertHyperlink", "Hyperlink...", "F12"},
    {"ParaBullets", "Bullets", "Ctrl+Shift+B"},
    {"ParaNumbering", "Numbering", "Ctrl+Shift+O"},
    {"CharCase", "Change Character Case", "Shift+F5"},
    {"InsertTable", "Insert Table...", ""},
    {"InsertHLine", "Horizontal Line", ""},
    {"InsertPicture", "Insert a Picture...", ""},
    {"Export", "Export...", ""},
    {"Background", "Note Margins and Background", ""},
    {"Color", "Background &Color...", ""},
};

// The toolbars' standard actions by name, in button order.
const char* const kFontFormatActions[] = {"FontBold", "FontItalic", "FontUnderline", "FontStrikeout", "FontColor",
                                          "FontBackColor", "FontGrow", "FontShrink"};
const char* const kParagraphActions[] = {"AlignLeft", "AlignCenter", "AlignRight", "AlignJustify",
                                         "ParaBullets", "ParaNumbering", "IndentDec", "IndentInc"};
const char* const kTableActions[] = {"InsertTable", "TableInsertRowsAbove", "TableInsertRowsBelow",
                                     "TableInsertColLeft", "TableInsertColRight", "TableDeleteRows",
                                     "TableDeleteCols", "TableMergeCells", "TableSplitCells", "TableProperties"};
const char* const kInsertActions[] = {"InsertPicture", "InsertHyperlink", "InsertHLine", "InsertSymbol",
                                      "InsertPageBreak", "InsertFile"};

// Strips every character up to and including the space from both ends, so tabs, line ends and
// other control characters go too, while a no-break space stays. "\t a b \r\n" becomes "a b", and
// an entry made only of such characters becomes empty.
QString trimmedEntry(const QString& Entry)
{
    QString text = Entry;
    while (!text.isEmpty() && text.front().unicode() <= ' ')
        text.remove(0, 1);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    return text;
}

// The smiley pictures "Image_000.png" .. "Image_060.png" of System/Smilies,
// in that order, those that exist.
void loadSmileyImages(TVelmPngImageList* List)
{
    const QDir folder(ProgramFile(QStringLiteral("System/Smilies")));
    if (!List || !folder.exists())
        return;
    for (int n = 0; n <= 60; ++n) {
        // The number is padded to three digits: n = 7 gives "Image_007.png". A file that cannot be
        // opened is passed over and the loop goes on.
        QFile file(folder.filePath(QStringLiteral("Image_%1.png").arg(n, 3, 10, QLatin1Char('0'))));
        if (file.open(QIODevice::ReadOnly))
            List->AddPngStream(file.readAll());
    }
}

}  // namespace

QString RichEditorSettingsFile()
{
    return MainSettingsFile();
}

void TBaseRichEditForm::RegisterDocumentClasses()
{
    // The picture kinds the layer draws are known to its readers by
    // themselves; the embedded note and the annotation marker are the
    // control classes to register.
    RegisterEmbeddedNoteClass();
    RegisterAnnotationClass();
}

TBaseRichEditForm::TBaseRichEditForm(QWidget* Parent, bool Embedded)
    : QWidget(Parent, Embedded ? Qt::Widget : Qt::Window)
{
    // An accepted close deletes the window, so it has to be created with new, and a pointer to it
    // must not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the last suffix is dropped: "a.b.exe" would give "a.b".
    ProgramName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();

    PanelMsgEditor = new QWidget(this);
    PanelMsgEditor->setObjectName(QStringLiteral("PanelMsgEditor"));
    auto* column = new QVBoxLayout(PanelMsgEditor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    RVEDockTop = new QWidget(PanelMsgEditor);
    RVEDockTop->setObjectName(QStringLiteral("RVEDockTop"));
    RVRuler1 = new RichRuler(PanelMsgEditor);
    RVRuler1->setObjectName(QStringLiteral("RVRuler1"));
    FBody = new QWidget(PanelMsgEditor);
    // The column layout can resize the body while the window keeps its size, for instance when the
    // ruler is hidden. The filter sees that resize and places the body's children again.
    FBody->installEventFilter(this);
    RVEDockBottom = new QWidget(PanelMsgEditor);
    RVEDockBottom->setObjectName(QStringLiteral("RVEDockBottom"));
    column->addWidget(RVEDockTop);
    column->addWidget(RVRuler1);
    // The stretch of 1 gives the body all the height that the docks and the ruler leave over.
    column->addWidget(FBody, 1);
    column->addWidget(RVEDockBottom);

    rve = new TvelmRichViewEdit(FBody);
    rve->setObjectName(QStringLiteral("rve"));
    SetEditorHtmlImporter(*rve);  // rvhi
    SetControlAlign(rve, alClient);
    PanelRichTools = new QWidget(FBody);
    PanelRichTools->setObjectName(QStringLiteral("PanelRichTools"));
    SetControlAlign(PanelRichTools, alRight);
    ExSplitter3 = new TVelmSplitter(FBody);
    ExSplitter3->setObjectName(QStringLiteral("ExSplitter3"));
    ExSplitter3->SetAlign(alRight);
    // While the splitter is shrunken the panel's width is not stored, so FToolsWidth still holds
    // the last open width for layoutBody to use once the panel opens again.
    ExSplitter3->OnMoved = [this] {
        if (!ExSplitter3->Shrunken())
            FToolsWidth = PanelRichTools->width();
        layoutBody();
    };
    ToolsTabSet = new TvelmTabset(PanelRichTools);
    ToolsTabSet->setObjectName(QStringLiteral("ToolsTabSet"));
    for (const char* caption : {"Table", "Hyperlinks"})
        ToolsTabSet->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));

    // Step 1 to 3: the smiley list once for every window, the start values.
    if (dm && dm->ImageListSmilies()->Count() == 0)
        loadSmileyImages(dm->ImageListSmilies());
    // The store works on rve by reference, so rve must exist first. Its changes to the modified
    // flag go through the virtual SetIsModified, so a descendant's override sees them as well.
    FStore = std::make_unique<TRichDocumentStore>(
        *rve, [this] { return FIsModified; }, [this](bool Value) { SetIsModified(Value); });

    RichEditActionList = new RichEditActions(this);
    RichEditActionList->setTarget(rve);
    for (const ActionText& text : kActionTexts)
        if (QAction* action = RichEditActionList->action(QString::fromLatin1(text.name))) {
            action->setText(QString::fromLatin1(text.caption));
            action->setShortcut(QKeySequence(QString::fromLatin1(text.shortcut)));
            // The shortcut answers only while the focus is in this window or one of its children,
            // which keeps two editors embedded in the same top-level window from competing for one
            // key. Qt judges this by the widgets an action was added to, hence the addAction that
            // follows.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
    // Needs RichEditActionList, where the buttons' actions are looked up, and must run before the
    // first SyncFontBoxes, which uses both font boxes without a null test.
    makeToolbars();

    // Step 4, 5: the look, the ruler in the palette's colours and pixels.
    if (dm)
        dm->ApplyLookToForm(this);
    RVRuler1->setEditor(rve);
    RVRuler1->backColor = clBtnFace;
    RVRuler1->marginColor = clBtnShadow;
    RVRuler1->textColor = clWindowText;
    RVRuler1->setUnits(RulerUnits::Pixels);

    // Step 8: text style 0 takes the note defaults; paragraph style "Left".
    ApplyNoteDefaultStyle();
    StyleSheet& sheet = rve->document().style;
    if (!sheet.paraStyles.empty())
        sheet.paraStyles[0].name = QStringLiteral("Left");

    rve->onChange = [this] { editorChanged(); };
    rve->onCurrentTextStyleChanged = [this] { SyncFontBoxes(); };
    // ToolPanel is still null at this point; UpdateTableTools tests for that, so an early style
    // change does no harm.
    rve->onCurrentParaStyleChanged = [this] { UpdateTableTools(); };

    ToolPanel = new TEditorToolPanel(*this, PanelRichTools, RVEDockBottom);
    installLinkHandlers();

    LoadTemplateList();  // step 10
    // Written directly rather than through SetIsModified, so whatever the set-up steps marked as
    // changed is dropped without running the setter.
    FIsModified = false;  // step 11
    SyncFontBoxes();
    // The pointer is not kept here; the destructor finds the object again through
    // TRichEditCommands::Of and detaches it.
    new TRichEditCommands(*this);  // the program's own commands and menus
    resize(600, 400);
}

// An empty font name or a size of zero or less in the settings leaves the style's own value
// standing, while the colour is taken whatever it is. Without a data module only the style's name
// is set.
void TBaseRichEditForm::ApplyNoteDefaultStyle()
{
    StyleSheet& sheet = rve->document().style;
    if (sheet.textStyles.empty())
        return;
    TextStyle& normal = sheet.textStyles[0];
    normal.name = QStringLiteral("Normal");
    if (dm) {
        if (!dm->Options.DefScribFontName.isEmpty())
            normal.fontName = dm->Options.DefScribFontName;
        if (dm->Options.DefScribFontSize > 0)
            normal.size = dm->Options.DefScribFontSize;
        normal.color = TColor(dm->Options.DefScribFontColor);
    }
}

TBaseRichEditForm::~TBaseRichEditForm()
{
    // The commands follow the focus; the focus moves while this window's
    // children go, after this window's own parts are gone.
    if (TRichEditCommands* commands = TRichEditCommands::Of(this))
        commands->Detach();
    // An exception leaving a destructor would end the program, so a failure while clearing is
    // swallowed.
    try {
        // Unhooked before the clear, so that emptying the document cannot reach editorChanged,
        // which would set the modified flag and might start the link timer of a window that is
        // going away.
        rve->onChange = nullptr;
        rve->document().clear();
    } catch (...) {
        // Nothing is left to protect once the window goes.
    }
}

void TBaseRichEditForm::makeToolbars()
{
    auto toolbar = [this](QWidget* Dock, const char* Name, const char* Caption) {
        auto* bar = new QToolBar(QString::fromLatin1(Caption), Dock);
        bar->setObjectName(QString::fromLatin1(Name));
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return bar;
    };
    // Names is taken by reference so that it stays an array with a known length; by value it would
    // decay to a pointer and the range loop would not compile. A name without an action gives no
    // button.
    auto addActions = [this](QToolBar* Bar, auto& Names) {
        for (const char* name : Names)
            if (QAction* action = RichEditActionList->action(QString::fromLatin1(name)))
                Bar->addAction(action);
    };
    auto* top = new QVBoxLayout(RVEDockTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* firstRow = new QHBoxLayout;
    tbrveFontFormat = toolbar(RVEDockTop, "tbrveFontFormat", "Font Format");
    cbFontName = new QComboBox(tbrveFontFormat);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->addItems(FontFamilyNames());  // step 6
    cbFontName->setMinimumContentsLength(14);
    cbFontSize = new QComboBox(tbrveFontFormat);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    // Editable, so that a size outside the list can be typed; the typed text reaches ApplyFontSize
    // just as a picked one does.
    cbFontSize->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbFontSize->addItem(QString::number(size));
    tbrveFontFormat->addWidget(cbFontName);
    tbrveFontFormat->addWidget(cbFontSize);
    addActions(tbrveFontFormat, kFontFormatActions);
    // Qt sends textActivated for the user's choices, not for changes made by code, so filling the
    // boxes in SyncFontBoxes does not apply a font. SyncingFontBoxes is a second guard against the
    // same loop.
    connect(cbFontName, &QComboBox::textActivated, this, [this](const QString& Name) { ApplyFontName(Name); });
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString& Text) { ApplyFontSize(Text); });
    tbrveParagraph = toolbar(RVEDockTop, "tbrveParagraph", "Paragraph Format");
    addActions(tbrveParagraph, kParagraphActions);
    firstRow->addWidget(tbrveFontFormat);
    firstRow->addWidget(tbrveParagraph);
    // Takes the spare width, which keeps the two toolbars together at the left.
    firstRow->addStretch(1);
    top->addLayout(firstRow);
    tbrveTable = toolbar(RVEDockTop, "tbrveTable", "Table Tools");
    addActions(tbrveTable, kTableActions);
    top->addWidget(tbrveTable);

    auto* bottom = new QHBoxLayout(RVEDockBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    tbrveInsertTools = toolbar(RVEDockBottom, "tbrveInsertTools", "Insert Tools");
    addActions(tbrveInsertTools, kInsertActions);
    bottom->addWidget(tbrveInsertTools);
    bottom->addStretch(1);
}

QList<QToolBar*> TBaseRichEditForm::Toolbars() const
{
    return {tbrveFontFormat, tbrveParagraph, tbrveTable, tbrveInsertTools};
}

void TBaseRichEditForm::SetIsModified(bool Value)
{
    if (Value != FIsModified)
        FIsModified = Value;
}

void TBaseRichEditForm::editorChanged()
{
    // Edits made by a link scan or a table change neither mark the document as modified nor start
    // another scan.
    if (Busy)
        return;
    SetIsModified(true);
    // A running timer keeps running: the scan follows the burst's first change.
    if (dm && dm->Options.AutoScanDocForHyperLinks && LinkTiming.noteChange())
        HyperlinksTimer->start(kLinkScanDelayMs);
}

void TBaseRichEditForm::RefreshHyperlinkList()
{
    // ToolPanel is used without a null test, so this may be called only after the constructor has
    // made it.
    ToolPanel->RefreshHyperlinkList();
}

void TBaseRichEditForm::UpdateTableTools()
{
    if (ToolPanel)
        ToolPanel->UpdateTableTools();
}

void TBaseRichEditForm::ApplyTextColor(TColor Color)
{
    if (dm)
        dm->Options.LastItemsTextColor = int32_t(Color);
    RichEditActionList->applyTextColor(Color);
}

void TBaseRichEditForm::ApplyTextBackColor(TColor Color)
{
    if (dm)
        dm->Options.LastItemsTextBackColor = int32_t(Color);
    RichEditActionList->applyTextBackColor(Color);
}

void TBaseRichEditForm::SyncFontBoxes()
{
    // Enabling comes before the style lookup, so the boxes follow the read-only state even when
    // the current style number is out of range and the rest is skipped.
    const bool editable = !rve->isReadOnly();
    cbFontName->setEnabled(editable);
    cbFontSize->setEnabled(editable);
    const StyleSheet& sheet = rve->document().style;
    const int styleNo = rve->currentTextStyle();
    if (styleNo < 0 || styleNo >= int(sheet.textStyles.size()))
        return;
    const TextStyle& style = sheet.textStyles[size_t(styleNo)];
    // Set only after the early return above, so no path leaves the flag on.
    SyncingFontBoxes = true;
    // The box names the face the text is drawn in: a stored "Verdana" shows
    // as its stand-in, a face that is not installed as itself.
    const QString shown = MapFontFamily(style.fontName);
    if (cbFontName->isEnabled() && cbFontName->currentText() != shown) {
        // MatchFixedString ignores case: a style that says "arial" finds "Arial" instead of adding
        // a second entry.
        int index = cbFontName->findText(shown, Qt::MatchFixedString);
        if (index < 0) {
            // The name box is not editable and can show only text that is one of its items, so an
            // unlisted face is added at the top and selected there.
            cbFontName->insertItem(0, shown);
            index = 0;
        }
        cbFontName->setCurrentIndex(index);
    }
    // The size box is editable and takes any text, so a size of 13 is shown without being added to
    // the list.
    if (cbFontSize->isEnabled() && cbFontSize->currentText() != QString::number(style.size))
        cbFontSize->setCurrentText(QString::number(style.size));
    SyncingFontBoxes = false;
}

void TBaseRichEditForm::ApplyFontName(const QString& Name)
{
    if (SyncingFontBoxes || Name.isEmpty() || rve->isReadOnly())
        return;
    FontChoice choice;
    choice.name = Name;
    RichEditActionList->applyFont(choice);
    // Hands the keyboard back to the text, so the user can type on in the chosen font.
    rve->setFocus();
}

void TBaseRichEditForm::ApplyFontSize(const QString& Text)
{
    if (SyncingFontBoxes || rve->isReadOnly())
        return;
    bool number = false;
    const int size = Text.trimmed().toInt(&number);
    FontChoice choice;
    // "12" with blanks around it gives 12; "abc", "10.5", "0" and "-4" all fall back to 8.
    choice.size = number && size > 0 ? size : 8;
    RichEditActionList->applyFont(choice);
    rve->setFocus();
}

void TBaseRichEditForm::SetRulerVisible(bool Visible)
{
    // No direct call to layoutBody is needed: the column layout resizes the body, and the event
    // filter then places its children.
    RVRuler1->setVisible(Visible);
}

bool TBaseRichEditForm::RulerVisible() const
{
    // Asks for the ruler's own hidden state. isVisible would also be false while the window itself
    // has not been shown yet.
    return !RVRuler1->isHidden();
}

void TBaseRichEditForm::SetToolsPanelWidth(int Width)
{
    // At least 1, so a width of 0 or less cannot make the panel vanish.
    FToolsWidth = std::max(Width, 1);
    // A shrunken panel stays at one pixel for now; the new width is handed to the splitter as the
    // size to restore to.
    if (ExSplitter3->Shrunken())
        ExSplitter3->SetRestoreSize(FToolsWidth);
    layoutBody();
}

// Places editor, splitter and tool panel from left to right. With a body 600 wide and tools at
// 182, the editor takes 0 to 412, the splitter starts at 412 and the panel at 418. Shrunken, the
// panel keeps 1 pixel and the editor grows to 593.
void TBaseRichEditForm::layoutBody()
{
    const int height = FBody->height();
    const int width = FBody->width();
    int toolsWidth = 0;
    if (!PanelRichTools->isHidden())
        toolsWidth = ExSplitter3->Shrunken() ? 1 : FToolsWidth;
    const int splitter = ExSplitter3->isHidden() ? 0 : kSplitterWidth;
    // In a body narrower than panel and splitter together the editor gets 0, not a negative width.
    // The panel keeps its full width and is cut off at the body's right edge.
    const int editorWidth = std::max(0, width - toolsWidth - splitter);
    rve->setGeometry(0, 0, editorWidth, height);
    ExSplitter3->setGeometry(editorWidth, 0, splitter, height);
    PanelRichTools->setGeometry(editorWidth + splitter, 0, toolsWidth, height);
    ToolsTabSet->setGeometry(0, 0, toolsWidth, 21);
    if (ToolPanel)
        ToolPanel->Layout(toolsWidth, height);
}

void TBaseRichEditForm::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // The outer panel is in no layout of the window, so it has to follow the window's size by
    // hand. If the column then resizes the body, the event filter runs layoutBody again.
    PanelMsgEditor->setGeometry(rect());
    layoutBody();
}

bool TBaseRichEditForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event is not consumed, so the body still handles its own resize.
    if (Watched == FBody && Event->type() == QEvent::Resize)
        layoutBody();
    // rve is tested because the filter is already installed on the body before the editor is
    // created.
    if (Event->type() == QEvent::ToolTip && rve && Watched == rve->viewport())
        return showItemTooltip(static_cast<QHelpEvent*>(Event));
    return QWidget::eventFilter(Watched, Event);
}

void TBaseRichEditForm::LoadTemplateList()
{
    LoadTemplateListFrom(QString::fromLatin1(kTemplateSection));
}

void TBaseRichEditForm::SaveTemplateList()
{
    SaveTemplateListTo(QString::fromLatin1(kTemplateSection));
}

void TBaseRichEditForm::LoadTemplateListFrom(const QString& Section)
{
    TvelmRegistry registry(RichEditorSettingsFile());
    // Cleared before the section is opened, so a section that cannot be opened leaves an empty
    // list, not the previous one.
    MRUTemplates.clear();
    if (!registry.OpenKey(Section, false))
        return;
    const int count = registry.ReadInteger(QStringLiteral("MRUTemplates.Count"));
    // Reads from the last number to the first and puts each entry in front, so the list ends in
    // its stored order and a duplicate keeps its newest place. Stored as a, b, a, it grows as [a],
    // [b, a], then [a, b].
    for (int n = count - 1; n >= 0; --n) {
        const QString name = QStringLiteral("MRUTemplates%1").arg(n);
        if (!registry.ValueExists(name))
            continue;
        const QString entry = trimmedEntry(registry.ReadString(name));
        if (!entry.isEmpty()) {
            MRUTemplates.removeAll(entry);
            MRUTemplates.prepend(entry);
        }
    }
    // The newest entries stand first, so the cut at the end drops the oldest.
    while (MRUTemplates.size() > kTemplateListLimit)
        MRUTemplates.removeLast();
}

void TBaseRichEditForm::SaveTemplateListTo(const QString& Section)
{
    TvelmRegistry registry(RichEditorSettingsFile());
    if (!registry.OpenKey(Section, true))
        return;
    // The count limits what a later load reads. When the list shrinks from 5 to 3, values 3 and 4
    // may stay in the section, but they are not read.
    registry.WriteInteger(QStringLiteral("MRUTemplates.Count"), int(MRUTemplates.size()));
    for (int n = 0; n < MRUTemplates.size(); ++n)
        if (!MRUTemplates[n].isEmpty())
            registry.WriteString(QStringLiteral("MRUTemplates%1").arg(n), MRUTemplates[n]);
}

// Called by closeEvent. An override that returns false keeps the window open.
bool TBaseRichEditForm::FormCloseQuery()
{
    try {
        SaveTemplateList();
    } catch (const std::exception& error) {
        // Closing never waits on the recent list; the next close writes it.
        qWarning("The recent template list could not be written: %s", error.what());
    }
    return true;
}

void TBaseRichEditForm::closeEvent(QCloseEvent* Event)
{
    // Accepting also deletes the window, through WA_DeleteOnClose; ignoring leaves it open and
    // intact.
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}
