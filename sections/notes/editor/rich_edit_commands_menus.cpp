// The menus of the editor's commands (see rich_edit_commands.h): the three
// menus hosts link into their own, the context menu pmFullEditorMenu and the
// smiley and quick bullet palettes.
#include "sections/notes/editor/rich_edit_commands.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/spelling/spelling_actions.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/editor_command_texts.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// A grid of picture buttons inside a menu; Clicked gets column and row.
QWidgetAction* paletteAction(QMenu* Menu, int Columns, int Rows, int CellSize,
                             const std::function<QIcon(int Index)>& Icon,
                             const std::function<void(int Column, int Row)>& Clicked)
{
    // Index counts along the rows: with seven columns the cell in column 2 of row 3 asks Icon for
    // 2 + 3 * 7 = 23. Clicked gets the pair itself, so each caller turns it into its own number.
    // Icon is called only here, while the grid is built, so a list that changes later does not
    // alter the pictures.
    auto* action = new QWidgetAction(Menu);
    auto* grid = new QWidget(Menu);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            auto* cell = new QToolButton(grid);
            cell->setObjectName(QStringLiteral("cell_%1_%2").arg(column).arg(row));
            cell->setFixedSize(CellSize, CellSize);
            // The icon keeps a margin of 4 pixels on every side: a cell of 32 shows a picture of
            // 24, a cell of 20 one of 12.
            cell->setIconSize(QSize(CellSize - 8, CellSize - 8));
            cell->setAutoRaise(true);
            cell->setIcon(Icon(column + row * Columns));
            // Everything is captured by value, because the loop variables and the caller's
            // function objects are gone when a click arrives. A tool button inside a widget action
            // does not close the menu by itself, so the slot does that first; the popup is then
            // out of the way when Clicked works on the editor.
            QObject::connect(cell, &QToolButton::clicked, Menu, [Menu, Clicked, column, row] {
                Menu->close();
                Clicked(column, row);
            });
            layout->addWidget(cell, row, column);
        }
    // The action takes ownership of the grid here, and the cells go with the grid as its children.
    action->setDefaultWidget(grid);
    Menu->addAction(action);
    return action;
}

// A null list or an index past its end gives a null icon, so a palette may have more cells than
// its list has pictures. Only the upper end is compared; paletteAction counts from 0.
QIcon listIcon(TVelmPngImageList* List, int Index)
{
    try {
        return List && Index < List->Count() ? List->Icon(Index) : QIcon();
    } catch (...) {
        return QIcon();  // a damaged picture shows an empty cell
    }
}

}  // namespace

// Has to run before makeContextMenu, which links smSmiley into its own rows. The form's toolbars
// and the action tnaInsertQuickBullet must exist by then, since buttons are added to the former
// and one of them is driven by the latter.
void TRichEditCommands::makePalettes()
{
    smSmiley = new QMenu(QStringLiteral("Insert Smiley"), &FForm);
    smSmiley->setObjectName(QStringLiteral("smSmiley"));
    // Asks for dm at each call, so without a data module the palette still opens, with empty
    // cells. Both smiley menus share this function and the click handler below it.
    auto smileyIcon = [](int Index) { return listIcon(dm ? dm->ImageListSmilies() : nullptr, Index); };
    auto smileyClicked = [this](int Column, int Row) { InsertSmiley(SmileyIndex(Column, Row)); };
    paletteAction(smSmiley, kSmileyColumns, kSmileyRows, 32, smileyIcon, smileyClicked);

    // The font toolbar's own smiley menu: the files explorer above the
    // palette, "Cancel" below it.
    smSmileyToolbar = new QMenu(QStringLiteral("Insert Smiley"), &FForm);
    smSmileyToolbar->setObjectName(QStringLiteral("smSmileyToolbar"));
    // The explorer action belongs to the data module and is only linked in. Without it a disabled
    // row of this menu's own takes the place, so the layout stays the same.
    if (dm && dm->actLaunchFilesExplorer)
        smSmileyToolbar->addAction(dm->actLaunchFilesExplorer);
    else
        smSmileyToolbar->addAction(QStringLiteral("Files Explorer"))->setEnabled(false);
    smSmileyToolbar->addSeparator();
    paletteAction(smSmileyToolbar, kSmileyColumns, kSmileyRows, 32, smileyIcon, smileyClicked);
    smSmileyToolbar->addSeparator();
    // Needs no handler: choosing a row closes the menu, and nothing else is wanted.
    smSmileyToolbar->addAction(QStringLiteral("Cancel"));
    auto* smileyButton = new QToolButton(FForm.tbrveFontFormat);
    smileyButton->setObjectName(QStringLiteral("tbSmiley"));
    smileyButton->setText(QStringLiteral("Insert Smiley"));
    smileyButton->setToolTip(QStringLiteral("Insert Smiley"));
    smileyButton->setIcon(smileyIcon(0));
    // setMenu does not take ownership; the form stays the owner of the menu. With InstantPopup a
    // press opens the menu at once, as this button has no command of its own.
    smileyButton->setMenu(smSmileyToolbar);
    smileyButton->setPopupMode(QToolButton::InstantPopup);
    FForm.tbrveFontFormat->addWidget(smileyButton);

    smQuickBullet = new QMenu(QStringLiteral("Quick Bullet"), &FForm);
    smQuickBullet->setObjectName(QStringLiteral("smQuickBullet"));
    paletteAction(
        smQuickBullet, kQuickBulletColumns, kQuickBulletRows, 20,
        [this](int Index) { return listIcon(NoteBullets ? NoteBullets() : nullptr, Index); },
        [this](int Column, int Row) { QuickBulletCellClicked(Column, Row); });
    QuickBulletButton = new QToolButton(FForm.tbrveInsertTools);
    QuickBulletButton->setObjectName(QStringLiteral("tbQuickBullet"));
    // The default action lends the button its icon, text and enabled state and runs on a plain
    // click. MenuButtonPopup therefore adds a separate arrow for the palette, so inserting a
    // bullet and choosing one remain two gestures.
    QuickBulletButton->setDefaultAction(Action(QStringLiteral("tnaInsertQuickBullet")));
    QuickBulletButton->setMenu(smQuickBullet);
    QuickBulletButton->setPopupMode(QToolButton::MenuButtonPopup);
    // Cells count from 0, so -1 matches none of them.
    QuickBulletButton->setProperty("BulletIndex", -1);
    FForm.tbrveInsertTools->addWidget(QuickBulletButton);
}

// Builds the menus that makeContextMenu takes over, so it has to run first. All are children of
// FForm. The commands themselves are not copied: one QAction can sit in several menus, and a
// change of its text or enabled state shows in each.
void TRichEditCommands::makeMenus()
{
    // A local variable called std does not hide the namespace: the name before :: is looked up
    // among namespaces, types and templates only, so std::initializer_list on the next line still
    // works.
    auto std = [this](const char* Name) { return Action(QString::fromLatin1(Name)); };
    auto addAll = [](QMenu* Menu, std::initializer_list<QAction*> Actions) {
        // A null action is left out, so a command that is not there costs its row and not the
        // menu. Rows added by a direct addAction have no such check and need their action to
        // exist.
        for (QAction* action : Actions)
            if (action)
                Menu->addAction(action);
    };

    smCommonPhrase = new QMenu(QStringLiteral("Insert Common Phrase"), &FForm);
    smCommonPhrase->setObjectName(QStringLiteral("smCommonPhrase"));
    connect(smCommonPhrase, &QMenu::aboutToShow, this, [this] {
        // The rows are made anew at each opening, so they follow what CommonPhrases supplies at
        // that moment. Without the clear every opening would append the phrases once more.
        smCommonPhrase->clear();
        if (CommonPhrases)
            CommonPhrases(smCommonPhrase);
        if (smCommonPhrase->isEmpty())
            smCommonPhrase->addAction(QStringLiteral("(No common phrases)"))->setEnabled(false);
    });
    smTemplates = new QMenu(QStringLiteral("Insert Template"), &FForm);
    smTemplates->setObjectName(QStringLiteral("smTemplates"));
    connect(smTemplates, &QMenu::aboutToShow, this, [this] { FillTemplateMenu(); });
    // Filled once now as well as on each opening, so the menu need not have been shown before its
    // rows can be used.
    FillTemplateMenu();
    smDBField = new QMenu(QStringLiteral("Database Field Marker"), &FForm);
    smDBField->setObjectName(QStringLiteral("smDBField"));
    connect(smDBField, &QMenu::aboutToShow, this, [this] { FillFieldMarkerMenu(); });
    smInsertDate = new QMenu(QStringLiteral("Date"), &FForm);
    smInsertDate->setObjectName(QStringLiteral("smInsertDate"));
    // The flag picks the kind of stamp: false lists the date formats, true the time formats.
    connect(smInsertDate, &QMenu::aboutToShow, this, [this] { FillDateMenu(smInsertDate, false); });
    smInsertTime = new QMenu(QStringLiteral("Time"), &FForm);
    smInsertTime->setObjectName(QStringLiteral("smInsertTime"));
    connect(smInsertTime, &QMenu::aboutToShow, this, [this] { FillDateMenu(smInsertTime, true); });
    smHLine = new QMenu(QStringLiteral("Horizontal Line"), &FForm);
    smHLine->setObjectName(QStringLiteral("smHLine"));
    // Yields tnaInsertHLine1 to tnaInsertHLine5. The temporary byte array lives until the end of
    // the whole expression, long enough for std to copy its characters into a QString.
    for (int n = 1; n <= 5; ++n)
        smHLine->addAction(std(QByteArray("tnaInsertHLine" + QByteArray::number(n)).constData()));

    smInsert = new QMenu(QStringLiteral("Insert"), &FForm);
    smInsert->setObjectName(QStringLiteral("smInsert"));
    smInsert->addMenu(smCommonPhrase);
    addAll(smInsert, {std("InsertPicture"), std("InsertFile")});
    smInsert->addMenu(smTemplates);
    addAll(smInsert, {std("tnaInsertOLE"), std("tnaInsertScreenCapArea")});
    smInsert->addMenu(smDBField);
    addAll(smInsert, {std("tnaInsertEmbeddedNote"), std("tnaInsertAnnotation"), std("InsertSymbol"), std("InsertPageBreak")});
    smInsert->addSeparator();
    smInsert->addAction(std("tnaInsertDateAndTime"));
    smInsert->addMenu(smInsertDate);
    smInsert->addMenu(smInsertTime);
    smInsert->addAction(std("tnaInsertQuickBullet"));
    smInsert->addMenu(smHLine);
    smInsert->addSeparator();
    addAll(smInsert, {std("InsertHyperlink"), std("tnaAutoScanForURLs"), std("tnaScanAndMarkURLs"),
                      std("tnaScanClearURLs"), std("tnaNoteLaunchHyperlink")});

    smSpelling = new QMenu(QStringLiteral("Spelling"), &FForm);
    smSpelling->setObjectName(QStringLiteral("smSpelling"));
    addAll(smSpelling, {std("tnaSpelling"), std("tnaThesaurusLookup"), std("tnaSpellOptions"),
                        std("tnaAutoCorrectWords"), std("tnaSpellAsYouType")});

    // No member keeps this menu. makeContextMenu finds it again as a child of FForm by the name
    // smTextStyle, so the name and the parent must both stay.
    auto* textStyle = new QMenu(QStringLiteral("Text Style"), &FForm);
    textStyle->setObjectName(QStringLiteral("smTextStyle"));
    addAll(textStyle, {std("FontBold"), std("FontItalic"), std("FontUnderline"), std("FontStrikeout"),
                       std("FontOverline"), std("FontGrow"), std("FontShrink")});
    smFormat = new QMenu(QStringLiteral("Format"), &FForm);
    smFormat->setObjectName(QStringLiteral("smFormat"));
    smFormat->addAction(std("Fonts"));
    smFormat->addMenu(textStyle);
    addAll(smFormat, {std("Background"), std("ParaColor"), std("Paragraph"), std("ParaList"), std("ParaBullets"),
                      std("ParaNumbering"), std("WordWrap"), std("IndentInc"), std("IndentDec"), std("CharCase"),
                      std("LineSpacing100"), std("LineSpacing150"), std("LineSpacing200"), std("ItemProperties")});
    // The caption belongs to the shared action, so the context menu, built from the same action,
    // shows it too.
    if (QAction* paraColor = std("ParaColor"))
        paraColor->setText(QStringLiteral("Paragraph and Background"));
}

// Runs after makePalettes and makeMenus, because it links in smSmiley, smInsert's rows,
// smCommonPhrase, smSpelling and the text style menu, all of which must exist already.
void TRichEditCommands::makeContextMenu()
{
    auto std = [this](const char* Name) { return Action(QString::fromLatin1(Name)); };
    auto addAll = [](QMenu* Menu, std::initializer_list<QAction*> Actions) {
        for (QAction* action : Actions)
            if (action)
                Menu->addAction(action);
    };
    // Cut, Copy and Paste are the data module's generic edit commands when
    // it has them: they act on whatever control has the focus.
    auto generic = [this, &std](const char* Name, const char* Fallback) {
        // The fallback is the editor's own command, used both when there is no data module and
        // when the module has no action of that name.
        QAction* action = dm ? dm->Action(QString::fromLatin1(Name)) : nullptr;
        return action ? action : std(Fallback);
    };

    pmFullEditorMenu = new QMenu(&FForm);
    pmFullEditorMenu->setObjectName(QStringLiteral("pmFullEditorMenu"));
    addAll(pmFullEditorMenu, {std("Undo"), std("Redo")});
    pmFullEditorMenu->addSeparator();
    auto* print = pmFullEditorMenu->addMenu(QStringLiteral("Print / Preview"));
    print->setObjectName(QStringLiteral("smPrint"));
    addAll(print, {std("actPrintPreview"), std("actPrintPreviewSelected"), std("actPrint"), std("actPrintSelected")});
    // Stays without rows here. Its caption, rows and visibility depend on the selected text, so
    // PrepareContextMenu sets them before the menu is shown.
    smResearch = pmFullEditorMenu->addMenu(QStringLiteral("Research"));
    smResearch->setObjectName(QStringLiteral("smResearch"));
    auto* sendTo = pmFullEditorMenu->addMenu(QStringLiteral("Send to"));
    sendTo->setObjectName(QStringLiteral("smSendTo"));
    sendTo->addAction(std("actComposeMailFromNote"));
    pmFullEditorMenu->addSeparator();
    pmFullEditorMenu->addMenu(smSmiley);
    auto* other = pmFullEditorMenu->addMenu(QStringLiteral("Insert Other..."));
    other->setObjectName(QStringLiteral("smInsertOther"));
    // Takes the list as it is now: the submenus and separators come along as the same action
    // objects, but a row added to smInsert later would not appear here.
    other->addActions(smInsert->actions());
    pmFullEditorMenu->addMenu(smCommonPhrase);
    pmFullEditorMenu->addSeparator();
    pmFullEditorMenu->addAction(std("Fonts"));
    if (QMenu* textStyle = FForm.findChild<QMenu*>(QStringLiteral("smTextStyle")))
        pmFullEditorMenu->addMenu(textStyle);
    addAll(pmFullEditorMenu, {std("FontColor"), std("FontBackColor"), std("ParaColor")});
    auto* table = pmFullEditorMenu->addMenu(QStringLiteral("Table"));
    table->setObjectName(QStringLiteral("smTable"));
    addAll(table, {std("InsertTable"), std("tnaImportCSVasTable"), std("TableProperties"), std("TableInsertRowsAbove"),
                   std("TableInsertRowsBelow"), std("TableInsertColLeft"), std("TableInsertColRight"),
                   std("TableSplitCells"), std("TableMergeCells"), std("TableDeleteRows"), std("TableDeleteCols"),
                   std("TableDeleteTable"), std("TableCellAllBorders"), std("TableCellNoBorders"), std("TableGrid")});
    pmFullEditorMenu->addSeparator();
    addAll(pmFullEditorMenu, {std("InsertHyperlink"), std("tnaNoteLaunchHyperlink")});
    pmFullEditorMenu->addMenu(smSpelling);
    pmFullEditorMenu->addSeparator();
    addAll(pmFullEditorMenu, {std("InsertFile"), std("InsertPicture"), std("tnaInsertScreenCapArea")});
    pmFullEditorMenu->addSeparator();
    addAll(pmFullEditorMenu, {generic("actGenCut", "Cut"), generic("actGenCopy", "Copy"), std("tnaCopyAsHTML"),
                              generic("actGenPaste", "Paste"), std("PasteSpecial"), std("SelectAll")});
    pmFullEditorMenu->addSeparator();
    smView = pmFullEditorMenu->addMenu(QStringLiteral("View"));
    smView->setObjectName(QStringLiteral("smView"));
    // The colour bar is looked up by object name and may be absent; its entry then holds null and
    // the loop below gives it a disabled row.
    const std::pair<const char*, QWidget*> parts[] = {
        {"Font Format", FForm.tbrveFontFormat}, {"Paragraph Format", FForm.tbrveParagraph},
        {"Text Color Bar", FForm.findChild<QWidget*>(QStringLiteral("twNoteTextColors"))},
        {"Table Tools", FForm.tbrveTable},      {"Insert Tools", FForm.tbrveInsertTools},
        {"Ruler", FForm.RVRuler1}};
    for (const auto& [caption, part] : parts) {
        QAction* toggle = smView->addAction(QString::fromLatin1(caption));
        toggle->setCheckable(true);
        toggle->setEnabled(part != nullptr);
        // The row carries its widget, so its check mark can be compared with what is on screen.
        // The mark itself is not set here and starts out off.
        toggle->setData(QVariant::fromValue<QWidget*>(part));
        // With part as the context object the connection ends when the widget is destroyed, so the
        // captured pointer is not used after that.
        if (part)
            connect(toggle, &QAction::toggled, part, [part](bool On) { part->setVisible(On); });
    }
}
