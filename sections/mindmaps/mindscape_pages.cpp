// The mind maps window's "Block" and "Line" pages (see mindscape_pages.h).
#include "sections/mindmaps/mindscape_pages.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/edits/num_edit.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/font_dialog.h"
#include "foundation/winutils/icon_library_choice.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_commands.h"
#include "sections/mindmaps/mindmap_panels.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"
#include "sections/tasks/flagmarkers/flag_marker_list.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Callers fill the empty menu through button->menu(). QToolButton::setMenu does not take
// ownership, so the menu is made a child of the button and goes away with it. InstantPopup opens
// the menu on a click anywhere on the button.
QToolButton* menuButton(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setText(Caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QToolButton* plainButton(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setText(Caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Returns the box and hands its layout back through Grid. The page builders pass the same variable
// for one group after another, so a group's widgets have to be placed before the next call
// repoints it.
QGroupBox* group(QWidget* Parent, const QString& Caption, QGridLayout*& Grid)
{
    auto* box = new QGroupBox(Caption, Parent);
    Grid = new QGridLayout(box);
    Grid->setContentsMargins(4, 4, 4, 4);
    Grid->setHorizontalSpacing(4);
    Grid->setVerticalSpacing(3);
    return box;
}

// Puts a borderless scroller on Page and returns the inner widget that the groups go into. Page
// must not have a layout yet, because Qt refuses a second one.
QWidget* scrolledPage(QWidget* Page, const char* ScrollerName)
{
    auto* layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(Page);
    scroller->setObjectName(QString::fromLatin1(ScrollerName));
    // Lets the content follow the page's width, which matters because the horizontal bar is
    // switched off below and could not reach anything wider.
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroller);
    scroller->setWidget(content);
    layout->addWidget(scroller);
    return content;
}

// Style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and underlined.
// QFont needs a positive point size, so zero or less becomes 8.
QFont qtFontOf(const TmmFont& Font)
{
    QFont font(Font.Name, Font.Size > 0 ? Font.Size : 8);
    font.setBold(Font.Style & 1);
    font.setItalic(Font.Style & 2);
    font.setUnderline(Font.Style & 4);
    font.setStrikeOut(Font.Style & 8);
    return font;
}

// The way back from qtFontOf, with the same style bits. The character set is passed in by the
// caller because the QFont does not supply one here.
TmmFont cellFontOf(const QFont& Font, const QColor& Color, int Charset)
{
    TmmFont font;
    font.Name = Font.family();
    // pointSize() is -1 for a font whose size was set in pixels; such a font is stored with size
    // 8.
    font.Size = Font.pointSize() > 0 ? Font.pointSize() : 8;
    font.Style = (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0) | (Font.underline() ? 4 : 0) | (Font.strikeOut() ? 8 : 0);
    font.Charset = Charset;
    // The stored colour is always opaque: whatever alpha came in is dropped and FF put in its
    // place, so #112233 is kept as 0xFF112233.
    font.Color = 0xFF000000u | (Color.rgb() & 0xFFFFFFu);
    return font;
}

// Sets the number of the current choice and the caption that shows it together, so that the two
// cannot drift apart on the style, anchor and arrow buttons.
void setTag(QToolButton* Button, int Tag, const QString& Caption)
{
    Button->setProperty("Tag", Tag);
    Button->setText(Caption);
}

}  // namespace

// Builds both pages once; the values come later from RefreshBlockPanel and RefreshLinePanel. Data
// runs both ways between controls and map, and FForm.PanelUpdating keeps the directions apart: the
// refreshes set it while they fill the boxes, and the change handlers return at once while it is
// set. As a child of Form this object is destroyed with it, and it keeps a reference to Form, so
// it must not outlive it.
TMindscapePages::TMindscapePages(TMindscapeForm& Form, QWidget* BlockPage, QWidget* LinePage)
    : QObject(&Form), FForm(Form)
{
    buildBlockPage(BlockPage);
    buildLinePage(LinePage);
}

// A whole-number box with steps of 1. Min and Max bound the box itself; blockSpinChanged and
// lineSpinChanged read the typed text instead of the bounded value. Name matters for the block
// page, where blockSpinChanged looks the box up by it.
TMFNumEdit* TMindscapePages::spin(QWidget* Parent, const char* Name, int Min, int Max)
{
    auto* edit = new TMFNumEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->SetPrecision(0);
    edit->SetIncrement(1);
    edit->SetMaxValue(Max);
    edit->SetMinValue(Min);
    edit->EditorEnabled = true;
    return edit;
}

// ---- Building

void TMindscapePages::buildBlockPage(QWidget* Page)
{
    QWidget* content = scrolledPage(Page, "PageTab1Scroller");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(4);
    QGridLayout* grid = nullptr;

    // group() repoints grid to the new box's layout, so the addWidget calls up to the next group()
    // belong to this box.
    QGroupBox* border = group(content, QStringLiteral(" Border "), grid);
    seCellBorderWidth = spin(border, "seCellBorderWidth", 0, 255);
    smCellBorderOffset = spin(border, "smCellBorderOffset", 0, 255);
    smBorderStyle = menuButton(border, "smBorderStyle", QStringLiteral("Single Line"));
    smBorderStyle->setToolTip(QStringLiteral("Style"));
    setTag(smBorderStyle, 0, QStringLiteral("Single Line"));
    for (const TBorderStyleItem& item : kBorderStyleItems) {
        QAction* action = smBorderStyle->menu()->addAction(QString::fromLatin1(item.Item));
        // The tag is captured by value, so each menu action keeps its own number after the loop
        // has moved on.
        const int tag = item.Tag;
        connect(action, &QAction::triggered, this, [this, tag] { chooseBorderStyle(tag); });
    }
    smCellBorderColor = plainButton(border, "smCellBorderColor", QStringLiteral("Color"));
    smCellBorderColor->setToolTip(QStringLiteral("Change Border Color"));
    grid->addWidget(new QLabel(QStringLiteral("Width"), border), 0, 0);
    grid->addWidget(seCellBorderWidth, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Offset"), border), 0, 2);
    grid->addWidget(smCellBorderOffset, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Style"), border), 1, 0);
    grid->addWidget(smBorderStyle, 1, 1, 1, 2);
    grid->addWidget(smCellBorderColor, 1, 3);
    column->addWidget(border);

    QGroupBox* title = group(content, QStringLiteral(" Title "), grid);
    velmEdit1 = new QLineEdit(title);
    velmEdit1->setObjectName(QStringLiteral("velmEdit1"));
    velmEdit1->setToolTip(QStringLiteral("Double-clicking on the Shape's title also edits the text"));
    cbTitleVisible = new QCheckBox(QStringLiteral("Title"), title);
    cbTitleVisible->setObjectName(QStringLiteral("cbTitleVisible"));
    smIconImage = menuButton(title, "smIconImage", QStringLiteral("Icon"));
    tbiHideTitleIcon = smIconImage->menu()->addAction(QStringLiteral("Show or Hide Icon from Title"));
    tbiHideTitleIcon->setObjectName(QStringLiteral("tbiHideTitleIcon"));
    tbiChangeIcon = smIconImage->menu()->addAction(QStringLiteral("Change Icon..."));
    tbiChangeIcon->setObjectName(QStringLiteral("tbiChangeIcon"));
    cbTitleFont = plainButton(title, "cbTitleFont", QStringLiteral("Title Font"));
    cpTitleTextColor = new TColorChoiceButton(title, TColorChoiceEntry::OtherColor);
    cpTitleTextColor->setObjectName(QStringLiteral("cpTitleTextColor"));
    cpTitleTextColor->setText(QStringLiteral("Title Text Color"));
    cpTitleTextColor->setToolTip(QStringLiteral("Title Text Color"));
    cpTitleBackColor = new TColorChoiceButton(title, TColorChoiceEntry::OtherColor);
    cpTitleBackColor->setObjectName(QStringLiteral("cpTitleBackColor"));
    cpTitleBackColor->setText(QStringLiteral("Title Background Color"));
    cpTitleBackColor->setToolTip(QStringLiteral("Title Background Color"));
    grid->addWidget(velmEdit1, 0, 0, 1, 3);
    grid->addWidget(cbTitleVisible, 1, 0);
    grid->addWidget(smIconImage, 1, 1);
    grid->addWidget(cbTitleFont, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Text"), title), 2, 0);
    grid->addWidget(cpTitleTextColor, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Back"), title), 3, 0);
    grid->addWidget(cpTitleBackColor, 3, 1, 1, 2);
    column->addWidget(title);

    QGroupBox* shadow = group(content, QStringLiteral(" Shadow "), grid);
    gbSharpness = spin(shadow, "gbSharpness", 0, 32);
    gbSharpness->SetGaugeMaxValue(32);
    gbOpacity = spin(shadow, "gbOpacity", 0, 255);
    gbOpacity->SetGaugeMaxValue(255);
    cbShadowVisible = menuButton(shadow, "cbShadowVisible", QStringLiteral("Show/Hide Shadow"));
    cbShadowVisible->setCheckable(true);
    // Replaces the InstantPopup set by menuButton. In this mode a click on the button proper flips
    // its check mark and emits clicked, while the arrow beside it opens the menu; with
    // InstantPopup the click would just open the menu.
    cbShadowVisible->setPopupMode(QToolButton::MenuButtonPopup);
    tbiRemoveShadow = cbShadowVisible->menu()->addAction(QStringLiteral("Remove Shadow"));
    tbiShowShadow = cbShadowVisible->menu()->addAction(QStringLiteral("Show Shadow"));
    tbiShadowColor = cbShadowVisible->menu()->addAction(QStringLiteral("Change Shadow Color"));
    grid->addWidget(new QLabel(QStringLiteral("Sharpness"), shadow), 0, 0);
    grid->addWidget(gbSharpness, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Opacity"), shadow), 1, 0);
    grid->addWidget(gbOpacity, 1, 1);
    grid->addWidget(cbShadowVisible, 2, 0, 1, 2);
    column->addWidget(shadow);

    QGroupBox* margins = group(content, QStringLiteral(" Background and Margins "), grid);
    seTopMargin = spin(margins, "seTopMargin", 0, 1000);
    seBottomMargin = spin(margins, "seBottomMargin", 0, 1000);
    seRightMargin = spin(margins, "seRightMargin", 0, 1000);
    seLeftMargin = spin(margins, "seLeftMargin", 0, 1000);
    btnNoteMargins = plainButton(margins, "btnNoteMargins", QStringLiteral("Note Margins and Background"));
    grid->addWidget(new QLabel(QStringLiteral("Top"), margins), 0, 0);
    grid->addWidget(seTopMargin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Bottom"), margins), 0, 2);
    grid->addWidget(seBottomMargin, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Right"), margins), 1, 0);
    grid->addWidget(seRightMargin, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Left"), margins), 1, 2);
    grid->addWidget(seLeftMargin, 1, 3);
    grid->addWidget(btnNoteMargins, 2, 0, 1, 4);
    column->addWidget(margins);

    QGroupBox* size = group(content, QStringLiteral(" Block Size and Position "), grid);
    // Position and size share the range 16 to 4000 in the boxes. blockSpinChanged passes on the
    // number as typed, so this range is not a guarantee for what reaches ApplyBlockSpin.
    seCellTop = spin(size, "seCellTop", 16, 4000);
    seCellLeft = spin(size, "seCellLeft", 16, 4000);
    seCellWidth = spin(size, "seCellWidth", 16, 4000);
    seCellHeight = spin(size, "seCellHeight", 16, 4000);
    grid->addWidget(new QLabel(QStringLiteral("Top"), size), 0, 0);
    grid->addWidget(seCellTop, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Left"), size), 0, 2);
    grid->addWidget(seCellLeft, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Width"), size), 1, 0);
    grid->addWidget(seCellWidth, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Height"), size), 1, 2);
    grid->addWidget(seCellHeight, 1, 3);
    column->addWidget(size);
    column->addStretch(1);

    // RefreshBlockPanel enables or disables this list as a whole. A control added to the page but
    // not listed here would stay usable with no block in focus.
    BlockControls = {seCellBorderWidth, smCellBorderOffset, smBorderStyle, smCellBorderColor, velmEdit1,
                     cbTitleVisible, smIconImage, cbTitleFont, cpTitleTextColor, cpTitleBackColor, gbSharpness,
                     gbOpacity, cbShadowVisible, seTopMargin, seBottomMargin, seRightMargin, seLeftMargin,
                     btnNoteMargins, seCellTop, seCellLeft, seCellWidth, seCellHeight};

    // ---- The handlers.
    for (TMFNumEdit* edit : {seCellBorderWidth, smCellBorderOffset, seTopMargin, seBottomMargin, seRightMargin,
                             seLeftMargin, seCellTop, seCellLeft, seCellWidth, seCellHeight})
        edit->OnChange = [this, edit](QObject*) { blockSpinChanged(edit); };
    // The dialog starts from the focused block's border colour, but the result goes to the whole
    // selection, so both a focus and a selection are needed. A cancelled dialog leaves the map
    // unmarked.
    connect(smCellBorderColor, &QToolButton::clicked, this, [this] {
        TMindscape& canvas = *FForm.mm;
        if (FForm.PanelUpdating || !hasSelection() || !canvas.FocusedCell)
            return;
        std::uint32_t color = canvas.FocusedCell->BorderColor;
        if (!chooseColor(color))
            return;
        SetSelectedBorderColor(canvas, color);
        canvas.UpdateView();
        FForm.MarkChanged();
    });
    // textEdited comes from typing and not from setText, so filling the panel does not echo back
    // here. The title is written to the focused block at each edit, with no separate step to
    // confirm it.
    connect(velmEdit1, &QLineEdit::textEdited, this, [this](const QString& Text) {
        TMindscape& canvas = *FForm.mm;
        if (FForm.PanelUpdating || !canvas.FocusedCell)
            return;
        canvas.FocusedCell->TitleText = Text;
        FForm.MarkChanged();
        canvas.UpdateView();
    });
    // clicked is not emitted by setChecked, so a refresh does not end up here. The handler flips
    // the block's own flag instead of copying the check mark, which relies on the box having been
    // filled from this same block.
    connect(cbTitleVisible, &QCheckBox::clicked, this, [this] {
        if (FForm.PanelUpdating || !FForm.mm->FocusedCell)
            return;
        FForm.mm->FocusedCell->TitleVisible = !FForm.mm->FocusedCell->TitleVisible;
        changed(true);
    });
    // One menu item does both jobs: it reverses the focused block's ShowImage, whatever the rest
    // of the selection shows.
    connect(tbiHideTitleIcon, &QAction::triggered, this, [this] {
        if (FForm.PanelUpdating || !FForm.mm->FocusedCell)
            return;
        FForm.mm->FocusedCell->ShowImage = !FForm.mm->FocusedCell->ShowImage;
        changed(true);
    });
    connect(tbiChangeIcon, &QAction::triggered, this, [this] { changeIcon(); });
    connect(cbTitleFont, &QToolButton::clicked, this, [this] { chooseTitleFont(); });
    for (TColorChoiceButton* palette : {cpTitleTextColor, cpTitleBackColor}) {
        // The dialog opens only with a selection, preset with the focused block's colour.
        palette->ChooseMore = [this, palette](TColor& Color) {
            if (FForm.PanelUpdating || !hasSelection())
                return false;
            // chooseColor works on an ARGB number, so the palette's colour is converted on the way
            // in and back on the way out. When false is returned Color has not been touched.
            std::uint32_t argb = TMindscapeModel::PaletteColor(Color);
            if (!chooseColor(argb))
                return false;
            Color = TColor(PlainColor(argb));
            return true;
        };
        // Shared by both title palettes; the captured pointer decides whether the text or the
        // background colour of the selected blocks is set.
        palette->OnChanged = [this, palette] {
            if (FForm.PanelUpdating || !hasSelection())
                return;
            const std::uint32_t argb = TMindscapeModel::PaletteColor(palette->Color());
            if (palette == cpTitleTextColor)
                SetSelectedTitleColor(*FForm.mm, argb);
            else
                SetSelectedTitleBackground(*FForm.mm, argb);
            changed(true);
        };
    }
    // The two menu items ask for a fixed state, unlike the button below, which passes on its check
    // mark after the flip.
    connect(tbiShowShadow, &QAction::triggered, this, [this] { showShadow(true); });
    connect(tbiRemoveShadow, &QAction::triggered, this, [this] { showShadow(false); });
    // The button itself flips its own check mark, then acts on it.
    connect(cbShadowVisible, &QToolButton::clicked, this, [this](bool Checked) { showShadow(Checked); });
    // Works like the border colour: preset from the focused block, applied to the selection.
    connect(tbiShadowColor, &QAction::triggered, this, [this] {
        TMindscape& canvas = *FForm.mm;
        if (FForm.PanelUpdating || !hasSelection() || !canvas.FocusedCell)
            return;
        std::uint32_t color = canvas.FocusedCell->ShadowColor;
        if (!chooseColor(color))
            return;
        SetSelectedShadowColor(canvas, color);
        canvas.UpdateView();
        FForm.MarkChanged();
    });
    // Sharpness and opacity have handlers of their own because they act on the selection through
    // the shadow functions. They take the box's value, not its raw text as blockSpinChanged does.
    gbSharpness->OnChange = [this](QObject*) {
        if (FForm.PanelUpdating || !hasSelection())
            return;
        SetSelectedShadowSharpness(*FForm.mm, int(gbSharpness->GetValue()));
        changed(true);
    };
    gbOpacity->OnChange = [this](QObject*) {
        if (FForm.PanelUpdating || !hasSelection())
            return;
        SetSelectedShadowOpacity(*FForm.mm, int(gbOpacity->GetValue()));
        changed(true);
    };
    // Needs a focused block with a live editor and the form's rich text actions. The target is set
    // first because trigger() names just the command, not the note it is meant for.
    connect(btnNoteMargins, &QToolButton::clicked, this, [this] {
        TmmObjectBase* cell = FForm.mm->FocusedCell;
        if (FForm.PanelUpdating || !cell || !cell->Editor() || !FForm.RichActions)
            return;
        FForm.RichActions->setTarget(cell->Editor());
        FForm.RichActions->trigger(QStringLiteral("Background"));
    });
}

void TMindscapePages::buildLinePage(QWidget* Page)
{
    QWidget* content = scrolledPage(Page, "PageTab2Scroller");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(4);
    QGridLayout* grid = nullptr;

    QGroupBox* shape = group(content, QStringLiteral(" Shape and Color "), grid);
    cpLineColor = new TColorChoiceButton(shape, TColorChoiceEntry::OtherColor);
    cpLineColor->setObjectName(QStringLiteral("cpLineColor"));
    cpLineColor->setText(QStringLiteral("Line Color"));
    cpLineColor->setToolTip(QStringLiteral("Line Color"));
    grid->addWidget(cpLineColor, 0, 0, 1, 3);
    // The index n ties together rbShapes, the captions and kConnectorShapes, so the three must
    // keep the same order, and the two constant tables need at least as many entries as there are
    // buttons.
    for (size_t n = 0; n < rbShapes.size(); ++n) {
        rbShapes[n] = new QRadioButton(QString::fromLatin1(kConnectorShapeCaptions[n]), shape);
        rbShapes[n]->setObjectName(QStringLiteral("rb%1").arg(QString::fromLatin1(kConnectorShapeCaptions[n])));
        // Three to a row, below the colour button in row 0: n = 4 gives row 1 + 4 / 3 = 2 and
        // column 4 % 3 = 1.
        grid->addWidget(rbShapes[n], 1 + int(n) / 3, int(n) % 3);
        // The button stands for a ConnectorType value from the table, not for its own index;
        // RefreshLinePanel compares against the same table to find the button to check.
        const int type = kConnectorShapes[n];
        connect(rbShapes[n], &QRadioButton::clicked, this, [this, type] {
            TmmConnector* connector = FForm.mm->FocusedConnector;
            if (FForm.PanelUpdating || !connector)
                return;
            connector->ConnectorType = type;
            lineChanged();
        });
    }
    column->addWidget(shape);

    // Builds the group for one end of the line; Start picks the captions, object names and
    // members. It captures this function's locals by reference, so it may be called only in here.
    // The handlers it connects outlive the call and therefore capture by value.
    const auto end = [&](bool Start) {
        QGroupBox* box = group(content, Start ? QStringLiteral(" Start Connector Point ")
                                              : QStringLiteral(" End Connector Point "), grid);
        TMFNumEdit* head = spin(box, Start ? "seStartArrowheadSize" : "seEndArrowheadSize", 0, 1000);
        TMFNumEdit* tail = spin(box, Start ? "seStartTailSize" : "seEndTailSize", 0, 1000);
        QToolButton* anchor = menuButton(box, Start ? "smiStartAnchorPos" : "smiEndAnchorPos", AnchorCaption(-1));
        setTag(anchor, -1, AnchorCaption(-1));
        // Five items with tags -1 to 3. The menu uses AnchorItemCaption while the button itself
        // shows AnchorCaption, so a change of wording may concern both.
        for (int tag = -1; tag < 4; ++tag)
            connect(anchor->menu()->addAction(AnchorItemCaption(tag)), &QAction::triggered, this,
                    [this, Start, tag] { chooseAnchor(Start, tag); });
        QToolButton* arrow = menuButton(box, Start ? "smiStartArrowType" : "smiEndArrowType", ArrowTypeCaption(0));
        setTag(arrow, 0, ArrowTypeCaption(0));
        // Four items with tags 0 to 3; chooseArrowType stores the tag in the connector as it is.
        for (int tag = 0; tag < 4; ++tag)
            connect(arrow->menu()->addAction(ArrowTypeCaption(tag)), &QAction::triggered, this,
                    [this, Start, tag] { chooseArrowType(Start, tag); });
        grid->addWidget(new QLabel(QStringLiteral("Arrowhead Size"), box), 0, 0);
        grid->addWidget(head, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Tail Size"), box), 1, 0);
        grid->addWidget(tail, 1, 1);
        grid->addWidget(anchor, 2, 0);
        grid->addWidget(arrow, 2, 1);
        column->addWidget(box);
        // lineSpinChanged tells the boxes apart by comparing pointers with the members that are
        // assigned just below, so those assignments have to stay with this hookup.
        for (TMFNumEdit* edit : {head, tail})
            edit->OnChange = [this, edit](QObject*) { lineSpinChanged(edit); };
        (Start ? seStartArrowheadSize : seEndArrowheadSize) = head;
        (Start ? seStartTailSize : seEndTailSize) = tail;
        (Start ? smiStartAnchorPos : smiEndAnchorPos) = anchor;
        (Start ? smiStartArrowType : smiEndArrowType) = arrow;
    };
    end(true);
    end(false);
    column->addStretch(1);

    // The list copies pointers, so both end() calls must have filled the members first; otherwise
    // it would hold pointers that RefreshLinePanel cannot use.
    LineControls = {cpLineColor, seStartArrowheadSize, seStartTailSize, smiStartAnchorPos, smiStartArrowType,
                    seEndArrowheadSize, seEndTailSize, smiEndAnchorPos, smiEndArrowType};
    for (QRadioButton* radio : rbShapes)
        LineControls.push_back(radio);

    // The line colour depends on the focused connector alone, not on the selected blocks, so
    // hasSelection is not asked here.
    cpLineColor->ChooseMore = [this](TColor& Color) {
        if (!FForm.mm->FocusedConnector)
            return false;
        std::uint32_t argb = TMindscapeModel::PaletteColor(Color);
        if (!chooseColor(argb))
            return false;
        Color = TColor(PlainColor(argb));
        return true;
    };
    cpLineColor->OnChanged = [this] {
        TmmConnector* connector = FForm.mm->FocusedConnector;
        if (FForm.PanelUpdating || !connector)
            return;
        connector->LineColor = TMindscapeModel::PaletteColor(cpLineColor->Color());
        // lineChanged is not used for a colour: no point of the line moves, so
        // ConnectorPointsValid can stay as it is.
        FForm.MarkChanged();
        FForm.RefreshViews();
    };
}

// ---- Filling

void TMindscapePages::RefreshBlockPanel()
{
    // The enabling, the current record id and the links caption are brought up to date even
    // without a block in focus; the boxes are filled only for a block that has a record.
    TMindscape& canvas = *FForm.mm;
    TmmObjectBase* cell = canvas.FocusedCell;
    // Enables all or nothing by focus. The three border boxes may be switched off again further
    // down, so this loop has to come first.
    for (QWidget* control : BlockControls)
        control->setEnabled(cell != nullptr);
    // The icon library is a tool of its own; without it no icon can be chosen.
    tbiChangeIcon->setEnabled(IconLibraryAvailable());
    // No focus and a block whose RecordId is -1 look alike from here on.
    const int record = cell ? cell->RecordId : -1;
    // Written before the early return below, so that losing the focus also clears the id of the
    // block shown before.
    if (dm)
        dm->DatabaseState.CurrentMindscapeCellDBId = record;
    // The links tab is the third one, index 2, hence more than two tabs must exist.
    if (FForm.RecordTabs && FForm.RecordTabs->TabItems()->Count() > 2) {
        // Without a database or a record nothing is counted and links is 0, which gives the plain
        // caption; with 3 links it reads "&Related Links (3)".
        const int links = dm && record >= 0 ? dm->CountLinks(record, 20000) : 0;
        FForm.RecordTabs->TabItems()->Items(2)->SetCaption(
            links <= 0 ? QStringLiteral("&Related Links") : QStringLiteral("&Related Links (%1)").arg(links));
    }
    // The boxes keep their last contents in this case, since everything below needs a block with a
    // record.
    if (!cell || record == -1)
        return;
    // The old flag is put back at the end instead of plain false, so a refresh started while a
    // caller is already filling the panel does not end that caller's protection. Every setter
    // between the two assignments may fire a change handler, and without the flag the values would
    // be written back into the blocks.
    const bool was = FForm.PanelUpdating;
    FForm.PanelUpdating = true;
    const TBlockPanelValues values = BlockPanelValuesOf(*cell);
    if (FForm.ImageListCells && values.ImageIndex >= 0 && values.ImageIndex < FForm.ImageListCells->Count())
        try {
            smIconImage->setIcon(FForm.ImageListCells->Icon(values.ImageIndex));
        } catch (const std::exception&) {
            smIconImage->setIcon(QIcon());  // a picture that cannot be read shows none
        }
    velmEdit1->setText(values.Title);
    cbTitleVisible->setChecked(values.TitleVisible);
    cbShadowVisible->setChecked(values.ShadowVisible);
    gbSharpness->SetValue(values.Sharpness);
    gbOpacity->SetValue(values.Opacity);
    // The caption is worked out before setTag, because it takes the button's present text as input
    // and setTag overwrites that text.
    FStyleCaption = BorderStyleBoxCaption(values.StyleTag, smBorderStyle->text());
    setTag(smBorderStyle, values.StyleTag, FStyleCaption);
    // A negative style tag leaves width, colour and offset without use, so they are disabled. The
    // style button stays enabled, as it is the way back to a border.
    const bool border = values.StyleTag >= 0;
    for (QWidget* control : std::initializer_list<QWidget*>{seCellBorderWidth, smCellBorderColor, smCellBorderOffset})
        control->setEnabled(border);
    seCellBorderWidth->SetValue(values.BorderWidth);
    smCellBorderOffset->SetValue(values.BorderOffset);
    seCellTop->SetValue(values.Top);
    seCellLeft->SetValue(values.Left);
    seCellWidth->SetValue(values.Width);
    seCellHeight->SetValue(values.Height);
    // The four margins belong to the block's note document, not to the block, so they are filled
    // only when there is one.
    if (const RichDocument* description = cell->Description()) {
        const DocumentFields& fields = description->fields;
        seTopMargin->SetValue(fields.topMargin);
        seLeftMargin->SetValue(fields.leftMargin);
        seBottomMargin->SetValue(fields.bottomMargin);
        seRightMargin->SetValue(fields.rightMargin);
    }
    cpTitleTextColor->SetColor(TColor(PlainColor(cell->TitleFont.Color)));
    cpTitleBackColor->SetColor(TColor(PlainColor(cell->TitleBackground)));
    FForm.PanelUpdating = was;
}

// Counterpart of RefreshBlockPanel for the focused connector. Without one the controls are
// disabled and keep their last contents; otherwise they are filled under the same saved and
// restored PanelUpdating flag.
void TMindscapePages::RefreshLinePanel()
{
    TmmConnector* connector = FForm.mm->FocusedConnector;
    for (QWidget* control : LineControls)
        control->setEnabled(connector != nullptr);
    if (!connector)
        return;
    const bool was = FForm.PanelUpdating;
    FForm.PanelUpdating = true;
    const TLinePanelValues values = LinePanelValuesOf(*connector);
    cpLineColor->SetColor(TColor(PlainColor(values.LineColor)));
    // Radio buttons with a common parent exclude one another. Qt ignores setChecked(false) on the
    // checked one, so it is the setChecked(true) on the matching shape that clears the previous
    // choice.
    for (size_t n = 0; n < rbShapes.size(); ++n)
        rbShapes[n]->setChecked(kConnectorShapes[n] == values.ConnectorType);
    setTag(smiStartArrowType, values.StartArrowType, ArrowTypeCaption(values.StartArrowType));
    setTag(smiEndArrowType, values.EndArrowType, ArrowTypeCaption(values.EndArrowType));
    setTag(smiStartAnchorPos, values.StartAnchor, AnchorCaption(values.StartAnchor));
    setTag(smiEndAnchorPos, values.EndAnchor, AnchorCaption(values.EndAnchor));
    seStartArrowheadSize->SetValue(values.StartHeadSize);
    seStartTailSize->SetValue(values.StartTailSize);
    seEndArrowheadSize->SetValue(values.EndHeadSize);
    seEndTailSize->SetValue(values.EndTailSize);
    FForm.PanelUpdating = was;
}

// ---- Handlers

bool TMindscapePages::hasSelection() const
{
    // Selection and focus are tested apart. Handlers that preset a dialog from the focused block
    // and then write to the selection, such as the border colour and the title font, need both.
    return FForm.mm->SelectedCount > 0;
}

// Argb is both the preset and the result. The dialog works on a plain signed number, hence the
// conversions before and after it. With no data module or a cancelled dialog the result is false
// and Argb is unchanged, so callers can simply return.
bool TMindscapePages::chooseColor(std::uint32_t& Argb)
{
    if (!dm)
        return false;
    auto color = static_cast<int32_t>(PlainColor(Argb));
    if (!dm->ExecuteColorDialog(color, &FForm))
        return false;
    Argb = TMindscapeModel::PaletteColor(static_cast<std::uint32_t>(color));
    return true;
}

// Marks the map as changed in both cases. With Refresh the form's views are brought up to date;
// without it just the canvas is redrawn, which is what the number boxes and the border style ask
// for.
void TMindscapePages::changed(bool Refresh)
{
    FForm.MarkChanged();
    if (Refresh)
        FForm.RefreshViews();
    else
        FForm.mm->UpdateView();
}

// Finds the meaning of the box by its object name, so the names in this table must match those
// given to spin() in buildBlockPage. A name that is not listed falls through the loop and changes
// nothing.
void TMindscapePages::blockSpinChanged(TMFNumEdit* Edit)
{
    if (FForm.PanelUpdating)
        return;
    static const std::pair<const char*, TBlockSpin> spins[] = {
        {"seCellBorderWidth", TBlockSpin::BorderWidth}, {"smCellBorderOffset", TBlockSpin::BorderOffset},
        {"seCellTop", TBlockSpin::Top},                 {"seCellLeft", TBlockSpin::Left},
        {"seCellWidth", TBlockSpin::Width},             {"seCellHeight", TBlockSpin::Height},
        {"seTopMargin", TBlockSpin::TopMargin},         {"seBottomMargin", TBlockSpin::BottomMargin},
        {"seLeftMargin", TBlockSpin::LeftMargin},       {"seRightMargin", TBlockSpin::RightMargin},
    };
    for (const auto& [name, which] : spins)
        if (Edit->objectName() == QLatin1String(name)) {
            // What is typed counts as it stands, before the box clamps it.
            bool number = false;
            const double value = Edit->text().trimmed().toDouble(&number);
            if (!number)
                return;
            ApplyBlockSpin(*FForm.mm, which, value);
            changed(false);
            return;
        }
}

void TMindscapePages::chooseBorderStyle(int Tag)
{
    if (FForm.PanelUpdating)
        return;
    ApplyBorderStyle(*FForm.mm, Tag);
    // The button is brought up to date by hand because changed(false) does not refresh the views.
    // As in RefreshBlockPanel, the caption is taken before setTag replaces the text.
    FStyleCaption = BorderStyleBoxCaption(Tag, smBorderStyle->text());
    setTag(smBorderStyle, Tag, FStyleCaption);
    changed(false);
}

// Common end of the shadow button and its Show and Remove items. It sets the given state on the
// selected blocks and does not look at what they had before.
void TMindscapePages::showShadow(bool Visible)
{
    if (FForm.PanelUpdating || !hasSelection())
        return;
    SetSelectedShadowVisible(*FForm.mm, Visible);
    changed(true);
}

void TMindscapePages::chooseTitleFont()
{
    TMindscape& canvas = *FForm.mm;
    if (FForm.PanelUpdating || !hasSelection() || !canvas.FocusedCell)
        return;
    // Refers to the focused block's own font, so the block must stay in place while the dialog is
    // open.
    const TmmFont& current = canvas.FocusedCell->TitleFont;
    TFontDialog dialog;
    dialog.Font = qtFontOf(current);
    dialog.Color = QColor::fromRgb(current.Color & 0xFFFFFFu);
    if (!dialog.Execute(&FForm))
        return;
    // The dialog's font goes to the selected blocks, with the character set of the focused one.
    // cellFontOf has built a separate font before the call begins, so overwriting the block behind
    // current does no harm to the value passed.
    SetSelectedTitleFont(canvas, cellFontOf(dialog.Font, dialog.Color, current.Charset));
    changed(true);
}

void TMindscapePages::changeIcon()
{
    if (FForm.PanelUpdating || !hasSelection() || !FForm.ImageListCells)
        return;
    QImage icon;
    // A closed library and an empty picture both end here, before anything has been added to the
    // image list.
    if (!ChooseIconFromLibrary(&icon) || icon.isNull())
        return;
    FForm.ImageListCells->AddIcon(&icon, true, true);
    // Relies on AddIcon placing the picture last: with 10 icons before the call the new one has
    // index 9 + 1 = 10.
    const int index = FForm.ImageListCells->Count() - 1;
    const QByteArray bytes = IconFileBytes(icon);
    // The picture is added to the list and encoded once. The selected blocks then share that list
    // index, while the bytes are handed to the store for each of them.
    for (TmmObjectBase* cell : SelectedFromLast(*FForm.mm)) {
        FForm.Store().SetCustomIcon(*cell, bytes);
        cell->ImageIndex = index;
    }
    changed(true);
}

// For changes that can move a line or reshape its ends. The points are marked invalid before the
// views are refreshed, so that the refresh does not start from points still flagged as good for
// the old shape.
void TMindscapePages::lineChanged()
{
    FForm.mm->ConnectorPointsValid = false;
    FForm.MarkChanged();
    FForm.RefreshViews();
}

// Writes to the focused connector alone; Start selects the From end, otherwise the To end. The
// button is retagged here directly, so it shows the choice without waiting for RefreshLinePanel.
void TMindscapePages::chooseArrowType(bool Start, int Tag)
{
    TmmConnector* connector = FForm.mm->FocusedConnector;
    if (!connector)
        return;
    (Start ? connector->FromArrowHeadType : connector->ToArrowHeadType) = Tag;
    setTag(Start ? smiStartArrowType : smiEndArrowType, Tag, ArrowTypeCaption(Tag));
    lineChanged();
}

// Same course as chooseArrowType, except that ApplyAnchor does the storing, so the meaning of the
// tags -1 to 3 is settled there.
void TMindscapePages::chooseAnchor(bool Start, int Tag)
{
    TmmConnector* connector = FForm.mm->FocusedConnector;
    if (!connector)
        return;
    ApplyAnchor(*connector, Start, Tag);
    setTag(Start ? smiStartAnchorPos : smiEndAnchorPos, Tag, AnchorCaption(Tag));
    lineChanged();
}

void TMindscapePages::lineSpinChanged(TMFNumEdit* Edit)
{
    TmmConnector* connector = FForm.mm->FocusedConnector;
    if (FForm.PanelUpdating || !connector)
        return;
    // The last branch takes any box that is not one of the first three, so a further box on this
    // page needs a case of its own or it would set the end tail size.
    const TLineSpin which = Edit == seStartArrowheadSize ? TLineSpin::StartHeadSize
                            : Edit == seStartTailSize    ? TLineSpin::StartTailSize
                            : Edit == seEndArrowheadSize ? TLineSpin::EndHeadSize
                                                         : TLineSpin::EndTailSize;
    bool number = false;
    const double value = Edit->text().trimmed().toDouble(&number);
    // Text that is no number, or a value for which ApplyLineSpin returns false, ends here without
    // marking the map as changed.
    if (!number || !ApplyLineSpin(*connector, which, value))
        return;
    lineChanged();
}
