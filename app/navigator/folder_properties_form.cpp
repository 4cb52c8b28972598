// The folder properties dialog (see folder_properties_form.h).
#include "app/navigator/folder_properties_form.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/icon_library_choice.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the two-tab properties dialog, fills it from a TFolderPropertiesValues and reads the
// edited values back. SetValues keeps the incoming struct in FValues and spreads it over the
// controls; Values starts from that copy and overwrites what the controls can change. Changes to
// the style controls end in TeComboBox1Change, which hands a fresh Values result to the preview,
// so the preview and the returned values come from the same reading. Flags, images, the colour
// chooser and help are reached through the host. The constructor restores the window placement and
// last tab, and done stores them; nothing here writes the folder itself.
const QString kStateSection = QStringLiteral("FolderPropertiesForm");
const QString kHelpTopic = QStringLiteral("Customizing Visual Appearence of Folders");
constexpr int kHelpImage = 19;
constexpr int kFlagMarkersImage = 138;
constexpr int kPreviewFontSize = 8;
const QString kPreviewFontName = QStringLiteral("Tahoma");

// Colours travel as signed 32-bit numbers and are cast to unsigned before they become a TColor.
// clNone means that no colour was chosen, and the caller says what stands in for it: the window
// colour for a background, the theme's text colour for a font.
QColor colorOf(int32_t Color, const QColor& None)
{
    return TColor(uint32_t(Color)) == clNone ? None : ToQColor(TColor(uint32_t(Color)));
}

// A missing image list or an index outside it gives an empty icon, so callers can pass on what the
// host returns without checking it first. With 138 images the last valid index is 137, and asking
// for 138 leaves the button without a picture.
QIcon smallIcon(TVelmPngImageList* Images, int Index)
{
    return Images && Index >= 0 && Index < Images->Count() ? Images->Icon(Index) : QIcon();
}

// The preview of a row: the background and divider lines of the style
// chosen and the name in the font chosen.
class TFolderPreview : public QWidget {
public:
    explicit TFolderPreview(QWidget* Parent) : QWidget(Parent) { setMinimumHeight(40); }
    TFolderPropertiesValues Values;
    QString Caption = QStringLiteral("Sample Text");

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect frame = rect();
        const QColor window = ToQColor(ThemePalette.Window);
        painter.fillRect(frame, window);
        // An automatic background resolves to the window colour, so a solid fill or a gradient
        // then looks the same as a transparent one.
        const QColor back = colorOf(Values.BackColor, window);
        switch (Values.Divider.Background) {
        case TFolderBackground::Solid: painter.fillRect(frame, back); break;
        case TFolderBackground::VerticalGradient:
        case TFolderBackground::HorizontalGradient: {
            const bool horizontal = Values.Divider.Background == TFolderBackground::HorizontalGradient;
            // The gradient runs from the chosen colour at the left or top edge to the plain window
            // colour at the opposite edge; only the end point differs between the two directions.
            QLinearGradient gradient(frame.topLeft(), horizontal ? frame.topRight() : frame.bottomLeft());
            gradient.setColorAt(0, back);
            gradient.setColorAt(1, window);
            painter.fillRect(frame, gradient);
            break;
        }
        case TFolderBackground::Transparent: break;
        }
        const int bar = std::max(0, Values.DividerHeight);
        const QColor line = colorOf(Values.DividerColor, ToQColor(clBtnShadow));
        if (bar > 0 && Values.Divider.Top)
            painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), bar), line);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a frame 40 high
        // it is 39, so a bar of 3 starts at 37 and covers rows 37 to 39, flush with the edge.
        if (bar > 0 && Values.Divider.Bottom)
            painter.fillRect(QRect(frame.left(), frame.bottom() + 1 - bar, frame.width(), bar), line);
        QFont font(MapFontFamily(kPreviewFontName), kPreviewFontSize);
        QColor text = ToQColor(ThemePalette.WindowText);
        if (Values.UseCustomFont) {
            font = QFont(MapFontFamily(Values.FontName));
            // QFont does not accept a point size of zero or less, so a size outside 1 to 1000 is
            // left out and the font keeps its default size.
            if (Values.FontSize >= 1 && Values.FontSize <= 1000)
                font.setPointSize(Values.FontSize);
            font.setBold(Values.Bold);
            font.setItalic(Values.Italic);
            font.setUnderline(Values.Underline);
            font.setStrikeOut(Values.StrikeOut);
            text = colorOf(Values.FontColor, text);
        }
        painter.setFont(font);
        painter.setPen(text);
        painter.drawText(frame.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, Caption);
        painter.setPen(ToQColor(ThemePalette.BtnShadow));
        // The border is drawn last so that neither the background nor the divider bars cover it. A
        // one-pixel pen paints one pixel past the rectangle's width and height, so the frame is
        // shrunk by one to keep the right and bottom edges visible.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
};

}  // namespace

// Automatic decides what the menu offers. When it is true, the first item sets clNone at once and
// "More..." opens the chooser; when it is false, the only item opens the chooser, so the menu has
// no way to pick clNone. A click on the button itself opens the chooser in both cases.
TFolderColorButton::TFolderColorButton(QWidget* Parent, const char* Name, const QString& DefaultText, bool Automatic,
                                       std::function<bool(int32_t&)> Choose, std::function<void()> Changed)
    : QToolButton(Parent), FChoose(std::move(Choose)), FChanged(std::move(Changed))
{
    setObjectName(QString::fromLatin1(Name));
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(110);
    auto* menu = new QMenu(this);
    QAction* byDefault = menu->addAction(DefaultText);
    byDefault->setObjectName(QStringLiteral("DefaultItem"));
    if (Automatic) {
        connect(byDefault, &QAction::triggered, this, [this] { SetColor(int32_t(clNone), true); });
        QAction* more = menu->addAction(QStringLiteral("More..."));
        more->setObjectName(QStringLiteral("MoreItem"));
        connect(more, &QAction::triggered, this, [this] { ChooseColor(); });
    } else {
        connect(byDefault, &QAction::triggered, this, [this] { ChooseColor(); });
    }
    setMenu(menu);
    connect(this, &QToolButton::clicked, this, [this] { ChooseColor(); });
    // The button starts at colour 0 without notifying. It is created while the tab is still being
    // built, and the Changed callback reads controls that do not exist yet.
    SetColor(0, false);
}

// Stores the colour and redraws the swatch. Notify is true for a pick by the user and false when
// code fills the button, which keeps loading from calling the Changed callback for each colour.
// clNone shows a transparent swatch with the word "Automatic"; any other colour shows the swatch
// alone.
void TFolderColorButton::SetColor(int32_t Value, bool Notify)
{
    FColor = Value;
    QPixmap swatch(24, 12);
    const bool none = TColor(uint32_t(Value)) == clNone;
    swatch.fill(none ? Qt::transparent : ToQColor(TColor(uint32_t(Value))));
    {
        // The inner block ends the painter before the pixmap is handed to the icon; a pixmap
        // should not be copied while it is still being painted on.
        QPainter painter(&swatch);
        painter.setPen(ToQColor(ThemePalette.BtnShadow));
        painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    setIcon(QIcon(swatch));
    setText(none ? QStringLiteral("Automatic") : QString());
    if (Notify && FChanged)
        FChanged();
}

void TFolderColorButton::ChooseColor()
{
    // The chooser works on a copy, so when it returns false FColor, the swatch and the preview
    // stay as they were.
    int32_t color = FColor;
    if (FChoose && FChoose(color))
        SetColor(color, true);
}

TFolderPropertiesForm::TFolderPropertiesForm(TFolderPropertiesHost& Host)
    : TWinMagnetForm(QApplication::activeWindow(),
                     Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      FHost(Host)
{
    setObjectName(QStringLiteral("FolderPropertiesForm"));
    setWindowTitle(QStringLiteral("Folder Item Properties"));
    resize(512, 489);
    QFont dialogFont(MapFontFamily(QStringLiteral("Tahoma")), 8);
    setFont(dialogFont);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both tabs have to be built before the rest of the constructor: the colour loops below use
    // Panel1, Image1, TeEdit3 and TeEdit4, which the two functions create.
    PageControl1->addTab(makeDetailsTab(), QStringLiteral(" &Details "));
    PageControl1->addTab(makeStyleTab(), QStringLiteral(" D&isplay Style "));
    layout->addWidget(PageControl1, 1);

    auto* bottom = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setIcon(smallIcon(Host.PropertiesSmallImages(), kHelpImage));
    TeButton1 = new QPushButton(QStringLiteral("&Save"), this);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    TeButton1->setDefault(true);
    TeButton2 = new QPushButton(QStringLiteral("&Cancel"), this);
    TeButton2->setObjectName(QStringLiteral("TeButton2"));
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    bottom->addWidget(TeButton2);
    layout->addLayout(bottom);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    // Save and Cancel differ only in the dialog result. Neither stores folder data; the caller is
    // expected to take Values() after an accepted result.
    connect(TeButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(TeButton2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: the window colours and the state kept from the last time.
    for (QWidget* panel : {Panel1, static_cast<QWidget*>(Image1)}) {
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
        panel->setPalette(colours);
        panel->setAutoFillBackground(true);
    }
    for (QLineEdit* readOnly : {TeEdit3, TeEdit4}) {
        QPalette colours = readOnly->palette();
        colours.setColor(QPalette::Base, ToQColor(ThemePalette.BtnFace));
        readOnly->setPalette(colours);
    }
    // Restoring comes last because the stored tab number is checked against the number of tabs, so
    // both must have been added.
    readState();
}

TFolderPropertiesForm::~TFolderPropertiesForm() = default;

QWidget* TFolderPropertiesForm::makeDetailsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDetails"));
    auto* grid = new QGridLayout(page);
    auto edit = [page](const char* Name) {
        auto* line = new QLineEdit(page);
        line->setObjectName(QString::fromLatin1(Name));
        return line;
    };
    auto label = [page](const char* Text, QWidget* Buddy) {
        auto* caption = new QLabel(QString::fromLatin1(Text), page);
        caption->setBuddy(Buddy);
        return caption;
    };
    TeEdit1 = edit("TeEdit1");
    TeEdit2 = edit("TeEdit2");
    TeEdit3 = edit("TeEdit3");
    TeEdit3->setReadOnly(true);
    TeEdit4 = edit("TeEdit4");
    TeEdit4->setReadOnly(true);
    grid->addWidget(label("Item Name", TeEdit1), 0, 0);
    grid->addWidget(TeEdit1, 0, 1);
    grid->addWidget(label("Created by", TeEdit2), 1, 0);
    grid->addWidget(TeEdit2, 1, 1);
    grid->addWidget(label("Created on", TeEdit3), 2, 0);
    grid->addWidget(TeEdit3, 2, 1);
    grid->addWidget(label("Item Type", TeEdit4), 3, 0);
    grid->addWidget(TeEdit4, 3, 1);

    auto* flagRow = new QHBoxLayout;
    TBXSubmenuItem31 = new QToolButton(page);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
    TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBXSubmenuItem31->setMinimumWidth(200);
    FlagMenu = new QMenu(TBXSubmenuItem31);
    FlagMenu->setObjectName(QStringLiteral("FlagMenu"));
    TBXSubmenuItem31->setMenu(FlagMenu);
    // The menu is filled again each time it is about to open, so it shows the host's current flags
    // and marks the current choice.
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { TBXSubmenuItem31Popup(); });
    SpTBXItem1 = new QToolButton(page);
    SpTBXItem1->setObjectName(QStringLiteral("SpTBXItem1"));
    SpTBXItem1->setToolTip(QStringLiteral("Edit Flag Markers"));
    SpTBXItem1->setIcon(smallIcon(FHost.PropertiesSmallImages(), kFlagMarkersImage));
    connect(SpTBXItem1, &QToolButton::clicked, this, [this] { SpTBXItem1Click(); });
    flagRow->addWidget(TBXSubmenuItem31);
    flagRow->addWidget(SpTBXItem1);
    flagRow->addStretch(1);
    grid->addWidget(label("Flag Marker", TBXSubmenuItem31), 4, 0);
    grid->addLayout(flagRow, 4, 1);

    TeMemo1 = new QPlainTextEdit(page);
    TeMemo1->setObjectName(QStringLiteral("TeMemo1"));
    grid->addWidget(label("Comments", TeMemo1), 5, 0, Qt::AlignTop);
    grid->addWidget(TeMemo1, 5, 1);
    grid->setRowStretch(5, 1);
    // TeEdit1Change uses Panel1, which makeStyleTab creates after this tab. That holds as long as
    // no text is put into the edit before the constructor has built both tabs.
    connect(TeEdit1, &QLineEdit::textChanged, this, [this] { TeEdit1Change(); });
    return page;
}

QWidget* TFolderPropertiesForm::makeStyleTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsDisplayStyle"));
    auto* column = new QVBoxLayout(page);
    auto* preview = new TFolderPreview(page);
    // TeComboBox1Change and TeEdit1Change cast Panel1 back to TFolderPreview without a check, so
    // it must not point to any other kind of widget.
    Panel1 = preview;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    column->addWidget(Panel1);

    auto check = [](QWidget* Parent, const char* Name, const char* Text) {
        auto* box = new QCheckBox(QString::fromLatin1(Text), Parent);
        box->setObjectName(QString::fromLatin1(Name));
        return box;
    };
    auto radio = [](QWidget* Parent, const char* Name, const char* Text) {
        auto* button = new QRadioButton(QString::fromLatin1(Text), Parent);
        button->setObjectName(QString::fromLatin1(Name));
        return button;
    };
    auto chooseColor = [this](int32_t& Color) { return FHost.PropertiesChooseColor(Color, this); };
    auto redraw = [this] { TeComboBox1Change(); };

    auto* middle = new QHBoxLayout;
    auto* text = new QGroupBox(QStringLiteral(" &Text Color and Style "), page);
    auto* textGrid = new QGridLayout(text);
    TeCheckBox5 = check(text, "TeCheckBox5", "Use customized font style and color");
    lstFonts = new QComboBox(text);
    lstFonts->setObjectName(QStringLiteral("lstFonts"));
    // Being editable, the box can show and return a font name that is not among the installed
    // families, so a folder styled with a missing font keeps its name when saved.
    lstFonts->setEditable(true);
    lstFonts->addItems(QFontDatabase::families());
    spFontSize = new QSpinBox(text);
    spFontSize->setObjectName(QStringLiteral("spFontSize"));
    // The spin box clamps what it is given: a stored size of 0 is shown as 1, and Values returns
    // 1. The divider height below behaves the same way within 1 to 100.
    spFontSize->setRange(1, 1000);
    spFontSize->setValue(8);
    ColorPickerButton1 =
        new TFolderColorButton(text, "ColorPickerButton1", QStringLiteral("Automatic"), true, chooseColor, redraw);
    TeCheckBox1 = check(text, "TeCheckBox1", "Bold");
    TeCheckBox2 = check(text, "TeCheckBox2", "Italic");
    TeCheckBox3 = check(text, "TeCheckBox3", "Underlined");
    TeCheckBox4 = check(text, "TeCheckBox4", "Strike-Out");
    textGrid->addWidget(TeCheckBox5, 0, 0, 1, 2);
    textGrid->addWidget(new QLabel(QStringLiteral("Font Face"), text), 1, 0);
    textGrid->addWidget(lstFonts, 1, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("Font Size"), text), 2, 0);
    textGrid->addWidget(spFontSize, 2, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("Font Color"), text), 3, 0);
    textGrid->addWidget(ColorPickerButton1, 3, 1);
    auto* styles = new QHBoxLayout;
    for (QCheckBox* box : {TeCheckBox1, TeCheckBox2, TeCheckBox3, TeCheckBox4})
        styles->addWidget(box);
    textGrid->addLayout(styles, 4, 0, 1, 2);
    middle->addWidget(text, 3);

    auto* icon = new QGroupBox(QStringLiteral(" Ite&m's Icon "), page);
    auto* iconColumn = new QVBoxLayout(icon);
    Image1 = new QLabel(icon);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(40, 40);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches the label's events and eventFilter
    // treats a mouse release as a press of the icon button.
    Image1->installEventFilter(this);
    TeRadioButton3 = radio(icon, "TeRadioButton3", "Use default icon");
    TeRadioButton4 = radio(icon, "TeRadioButton4", "Use custom icon:");
    TeButton3 = new QPushButton(QStringLiteral("   &Choose Icon..."), icon);
    TeButton3->setObjectName(QStringLiteral("TeButton3"));
    connect(TeButton3, &QPushButton::clicked, this, [this] { TeButton3Click(); });
    iconColumn->addWidget(Image1, 0, Qt::AlignHCenter);
    iconColumn->addWidget(TeRadioButton3);
    iconColumn->addWidget(TeRadioButton4);
    iconColumn->addWidget(TeButton3);
    middle->addWidget(icon, 2);
    column->addLayout(middle);

    auto* lower = new QHBoxLayout;
    auto* divider = new QGroupBox(QStringLiteral(" Divider Line "), page);
    auto* dividerGrid = new QGridLayout(divider);
    cbDivider = check(divider, "cbDivider", "Show Top Divider Line");
    cbDividerBottom = check(divider, "cbDividerBottom", "Show Bottom Divider Line");
    spDividerHeight = new QSpinBox(divider);
    spDividerHeight->setObjectName(QStringLiteral("spDividerHeight"));
    spDividerHeight->setRange(1, 100);
    spDividerHeight->setValue(1);
    cpDividerColor = new TFolderColorButton(divider, "cpDividerColor", QStringLiteral("Choose other color..."), false,
                                            chooseColor, redraw);
    cpDividerColor->SetColor(0xC0C0C0, false);
    dividerGrid->addWidget(cbDivider, 0, 0, 1, 2);
    dividerGrid->addWidget(cbDividerBottom, 1, 0, 1, 2);
    dividerGrid->addWidget(new QLabel(QStringLiteral("Divider Line Height"), divider), 2, 0);
    dividerGrid->addWidget(spDividerHeight, 2, 1);
    dividerGrid->addWidget(new QLabel(QStringLiteral("Divider Line Color"), divider), 3, 0);
    dividerGrid->addWidget(cpDividerColor, 3, 1);
    lower->addWidget(divider);

    auto* background = new QGroupBox(QStringLiteral(" Background "), page);
    auto* backgroundGrid = new QGridLayout(background);
    // Radio buttons with the same parent exclude one another. Giving each set its own group box as
    // parent keeps the icon, background and scope choices independent.
    rbTrans = radio(background, "rbTrans", "Transparent Background");
    rbSolid = radio(background, "rbSolid", "Solid Background");
    rbVert = radio(background, "rbVert", "Vertical Gradient");
    rbHorz = radio(background, "rbHorz", "Horizontal Gradient");
    cpBackgroundColor =
        new TFolderColorButton(background, "cpBackgroundColor", QStringLiteral("Automatic"), true, chooseColor, redraw);
    backgroundGrid->addWidget(rbTrans, 0, 0);
    backgroundGrid->addWidget(rbSolid, 1, 0);
    backgroundGrid->addWidget(rbVert, 0, 1);
    backgroundGrid->addWidget(rbHorz, 1, 1);
    backgroundGrid->addWidget(new QLabel(QStringLiteral("Background Color"), background), 2, 0);
    backgroundGrid->addWidget(cpBackgroundColor, 2, 1);
    lower->addWidget(background);
    column->addLayout(lower);

    auto* apply =
        new QGroupBox(QStringLiteral(" Apply Text Color, Text Style, Divider and Background Color to: "), page);
    auto* applyColumn = new QVBoxLayout(apply);
    rbOnlySelectedItems = radio(apply, "rbOnlySelectedItems", "Only the selected items");
    rbAllSubSameTypes = radio(apply, "rbAllSubSameTypes", "This item and all sub-items of same type");
    rbAllSubTypes = radio(apply, "rbAllSubTypes", "This item and all sub-items");
    rbOnlySelectedItems->setChecked(true);
    for (QRadioButton* button : {rbOnlySelectedItems, rbAllSubSameTypes, rbAllSubTypes})
        applyColumn->addWidget(button);
    column->addWidget(apply);
    cbMakeAsDefault = check(page, "cbMakeAsDefault", "Keep as new defaults");
    column->addWidget(cbMakeAsDefault);

    // These boxes and the background buttons decide which other controls are usable, so they go to
    // TeCheckBox5Click, which also refreshes the preview. The controls connected after them only
    // need the redraw. All of this is connected at the end, so setting the initial values above
    // does not call Values on a half-built form.
    for (QCheckBox* box : {TeCheckBox5, cbDivider, cbDividerBottom})
        connect(box, &QCheckBox::toggled, this, [this] { TeCheckBox5Click(); });
    // A change of background fires for the button that goes off as well as the one that goes on.
    // The handler reads the present state instead of the signal's argument, so the extra run does
    // no harm.
    for (QRadioButton* button : {rbTrans, rbSolid, rbVert, rbHorz})
        connect(button, &QRadioButton::toggled, this, [this] { TeCheckBox5Click(); });
    for (QCheckBox* box : {TeCheckBox1, TeCheckBox2, TeCheckBox3, TeCheckBox4})
        connect(box, &QCheckBox::toggled, this, redraw);
    connect(lstFonts, &QComboBox::currentTextChanged, this, redraw);
    connect(spFontSize, &QSpinBox::valueChanged, this, redraw);
    connect(spDividerHeight, &QSpinBox::valueChanged, this, redraw);
    return page;
}

// Loads a set of values into the controls. Many of the setters below fire change signals, so the
// preview is refreshed from half-loaded controls on the way; the calls at the end bring it to the
// final state.
void TFolderPropertiesForm::SetValues(const TFolderPropertiesValues& Values)
{
    // FValues must be set before SetReadOnly runs below, because that takes NameEditable and
    // SubItemsOffered from it.
    FValues = Values;
    TeEdit1->setText(Values.Name);
    TeEdit1->setEnabled(Values.NameEditable);
    TeEdit2->setText(Values.Author);
    TeEdit3->setText(Values.CreatedOn);
    TeEdit4->setText(Values.TypeText);
    TeMemo1->setPlainText(Values.Comments);
    FFlagTag = Values.FlagId;
    showFlag();

    TeCheckBox5->setChecked(Values.UseCustomFont);
    lstFonts->setCurrentText(Values.FontName);
    spFontSize->setValue(Values.FontSize);
    ColorPickerButton1->SetColor(Values.FontColor, false);
    TeCheckBox1->setChecked(Values.Bold);
    TeCheckBox2->setChecked(Values.Italic);
    TeCheckBox3->setChecked(Values.Underline);
    TeCheckBox4->setChecked(Values.StrikeOut);
    FIcon = Values.CustomIcon;
    (Values.UseCustomIcon && !FIcon.isNull() ? TeRadioButton4 : TeRadioButton3)->setChecked(true);
    showIcon();
    cbDivider->setChecked(Values.Divider.Top);
    cbDividerBottom->setChecked(Values.Divider.Bottom);
    switch (Values.Divider.Background) {
    case TFolderBackground::Transparent: rbTrans->setChecked(true); break;
    case TFolderBackground::Solid: rbSolid->setChecked(true); break;
    case TFolderBackground::VerticalGradient: rbVert->setChecked(true); break;
    case TFolderBackground::HorizontalGradient: rbHorz->setChecked(true); break;
    }
    spDividerHeight->setValue(Values.DividerHeight);
    cpDividerColor->SetColor(Values.DividerColor, false);
    cpBackgroundColor->SetColor(Values.BackColor, false);
    rbAllSubSameTypes->setText(Values.SameTypeCaption);
    rbAllSubTypes->setText(Values.AllCaption);
    switch (Values.Scope) {
    case TPropertiesScope::SelectedOnly: rbOnlySelectedItems->setChecked(true); break;
    case TPropertiesScope::SubItemsOfSameType: rbAllSubSameTypes->setChecked(true); break;
    case TPropertiesScope::AllSubItems: rbAllSubTypes->setChecked(true); break;
    }
    cbMakeAsDefault->setChecked(Values.KeepAsDefaults);
    // Applies the present mode again, since the enabled states depend on the values just loaded.
    SetReadOnly(FReadOnly);
    // Qt sends no textChanged when the new text equals the old. Loading an empty name into a fresh
    // form would otherwise leave "Sample Text" in the preview.
    TeEdit1Change();
    TeCheckBox5Click();
}

TFolderPropertiesValues TFolderPropertiesForm::Values() const
{
    // Starting from the loaded values carries through what has no control to edit it: the creation
    // date, the type text, the captions, NameEditable and SubItemsOffered.
    TFolderPropertiesValues values = FValues;
    values.Name = TeEdit1->text();
    values.Author = TeEdit2->text();
    values.Comments = TeMemo1->toPlainText();
    values.FlagId = FFlagTag;
    values.UseCustomFont = TeCheckBox5->isChecked();
    values.FontName = lstFonts->currentText();
    values.FontSize = spFontSize->value();
    values.FontColor = ColorPickerButton1->Color();
    values.Bold = TeCheckBox1->isChecked();
    values.Italic = TeCheckBox2->isChecked();
    values.Underline = TeCheckBox3->isChecked();
    values.StrikeOut = TeCheckBox4->isChecked();
    // Choosing "Use custom icon" without having an image counts as the default icon. The image
    // itself is returned either way, so a caller must look at UseCustomIcon and not just at
    // CustomIcon.
    values.UseCustomIcon = TeRadioButton4->isChecked() && !FIcon.isNull();
    values.CustomIcon = FIcon;
    values.Divider.Top = cbDivider->isChecked();
    values.Divider.Bottom = cbDividerBottom->isChecked();
    // No background button is checked until SetValues has run; the last case then reports a
    // transparent background.
    values.Divider.Background = rbSolid->isChecked()  ? TFolderBackground::Solid
                                : rbVert->isChecked() ? TFolderBackground::VerticalGradient
                                : rbHorz->isChecked() ? TFolderBackground::HorizontalGradient
                                                      : TFolderBackground::Transparent;
    values.DividerHeight = spDividerHeight->value();
    values.DividerColor = cpDividerColor->Color();
    values.BackColor = cpBackgroundColor->Color();
    values.Scope = rbAllSubTypes->isChecked()       ? TPropertiesScope::AllSubItems
                   : rbAllSubSameTypes->isChecked() ? TPropertiesScope::SubItemsOfSameType
                                                    : TPropertiesScope::SelectedOnly;
    values.KeepAsDefaults = cbMakeAsDefault->isChecked();
    return values;
}

// Switches the whole form between viewing and editing. Help and Cancel lie outside the tabs and
// stay usable, while Save is hidden.
void TFolderPropertiesForm::SetReadOnly(bool ReadOnly)
{
    FReadOnly = ReadOnly;
    for (int page = 0; page < PageControl1->count(); ++page)
        for (QWidget* control : PageControl1->widget(page)->findChildren<QWidget*>())
            if (!qobject_cast<QLabel*>(control))
                control->setEnabled(!ReadOnly);
    TeButton1->setVisible(!ReadOnly);
    if (!ReadOnly) {
        // The loop has just enabled every control but the labels, including those that the values
        // rule out, so the name, the sub-item choices and the dependent style controls are set
        // again here.
        TeEdit1->setEnabled(FValues.NameEditable);
        rbAllSubSameTypes->setEnabled(FValues.SubItemsOffered);
        rbAllSubTypes->setEnabled(FValues.SubItemsOffered);
        TeCheckBox5Click();
    }
}

void TFolderPropertiesForm::TeCheckBox5Click()
{
    // In read-only mode the enabling is left out, because it would turn controls back on that
    // SetReadOnly has disabled. The preview is still refreshed.
    if (!FReadOnly) {
        const bool custom = TeCheckBox5->isChecked();
        for (QWidget* control : std::initializer_list<QWidget*>{lstFonts, spFontSize, ColorPickerButton1, TeCheckBox1,
                                                                TeCheckBox2, TeCheckBox3, TeCheckBox4})
            control->setEnabled(custom);
        // One height and one colour serve both divider lines, so either box is enough to enable
        // them.
        const bool lines = cbDivider->isChecked() || cbDividerBottom->isChecked();
        spDividerHeight->setEnabled(lines);
        cpDividerColor->setEnabled(lines);
        cpBackgroundColor->setEnabled(!rbTrans->isChecked());
    }
    TeComboBox1Change();
}

void TFolderPropertiesForm::TeComboBox1Change()
{
    auto* preview = static_cast<TFolderPreview*>(Panel1);
    preview->Values = Values();
    preview->update();
}

void TFolderPropertiesForm::TeEdit1Change()
{
    static_cast<TFolderPreview*>(Panel1)->Caption = TeEdit1->text();
    Panel1->update();
}

void TFolderPropertiesForm::showIcon()
{
    if (FIcon.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(FIcon).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFolderPropertiesForm::TeButton3Click()
{
    if (FReadOnly)
        return;
    QImage icon;
    // A chosen icon also switches to the custom choice. If nothing was chosen and the library is
    // available, the earlier icon and choice stay; if the library is not available, the choice
    // goes back to the default icon.
    if (ChooseIconFromLibrary(&icon) && !icon.isNull()) {
        FIcon = icon;
        showIcon();
        TeRadioButton4->setChecked(true);
    } else if (!IconLibraryAvailable()) {
        TeRadioButton3->setChecked(true);
    }
}

void TFolderPropertiesForm::showFlag()
{
    // Only positive ids are flags; 0 stands for no flag, and FlagMarkerClick turns negative ids
    // into 0.
    if (FFlagTag > 0) {
        TBXSubmenuItem31->setText(FHost.PropertiesFlagName(FFlagTag));
        TBXSubmenuItem31->setIcon(smallIcon(FHost.PropertiesFlagImages(), FHost.PropertiesFlagImage(FFlagTag)));
    } else {
        TBXSubmenuItem31->setText(QStringLiteral("Not Flagged"));
        TBXSubmenuItem31->setIcon(QIcon());
    }
}

void TFolderPropertiesForm::TBXSubmenuItem31Popup()
{
    // clear() deletes the actions that the menu owns, along with their connections, so repeated
    // openings do not pile up items.
    FlagMenu->clear();
    QAction* edit = FlagMenu->addAction(smallIcon(FHost.PropertiesSmallImages(), kFlagMarkersImage),
                                        QStringLiteral("Edit Flag Markers"));
    edit->setObjectName(QStringLiteral("EditFlagMarkersItem"));
    connect(edit, &QAction::triggered, this, [this] { SpTBXItem1Click(); });
    FlagMenu->addSeparator();
    QAction* none = FlagMenu->addAction(QStringLiteral("Not Flagged"));
    none->setData(0);
    connect(none, &QAction::triggered, this, [this] { FlagMarkerClick(0); });
    for (const TFolderPropertiesHost::TFlagChoice& flag : FHost.PropertiesFlagChoices()) {
        QString caption = flag.Name;
        // A single & in a menu text marks a shortcut key and is not shown. Doubling it keeps the
        // name readable: "R&D" becomes "R&&D" and appears as "R&D".
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = FlagMenu->addAction(smallIcon(FHost.PropertiesFlagImages(), flag.ImageIndex), caption);
        item->setData(flag.Id);
        if (flag.Id == FFlagTag) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
        // The handler runs after this loop has ended, so it captures a copy of the id and not the
        // loop's reference.
        const int id = flag.Id;
        connect(item, &QAction::triggered, this, [this, id] { FlagMarkerClick(id); });
    }
    FlagMenu->addSeparator();
    // This item has no handler: picking it closes the menu and leaves the flag unchanged.
    FlagMenu->addAction(QStringLiteral("Cancel"));
}

void TFolderPropertiesForm::FlagMarkerClick(int FlagId)
{
    FFlagTag = FlagId > 0 ? FlagId : 0;
    showFlag();
}

void TFolderPropertiesForm::SpTBXItem1Click()
{
    FHost.PropertiesEditFlagMarkers();
    // The name or image of the current flag may have been edited, so the button is drawn again.
    // The chosen id itself is not touched.
    showFlag();
}

void TFolderPropertiesForm::btnHelpClick()
{
    // Help only shows the topic: the dialog stays open and writes nothing.
    FHost.PropertiesHelp(kHelpTopic);
}

void TFolderPropertiesForm::readState()
{
    // The key is opened without being created; if that fails, the placement and tab set up by the
    // constructor stay.
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kStateSection, false))
        return;
    if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // Starting from the present position lets each coordinate be restored separately: with
        // only Top stored, the left edge stays where it is.
        QPoint place = pos();
        if (registry.ValueExists(QStringLiteral("Top")))
            place.setY(registry.ReadInteger(QStringLiteral("Top")));
        if (registry.ValueExists(QStringLiteral("Left")))
            place.setX(registry.ReadInteger(QStringLiteral("Left")));
        move(place);
    }
    const int tab = registry.ValueExists(QStringLiteral("LastTab")) ? registry.ReadInteger(QStringLiteral("LastTab")) : 0;
    // A stored number that fits no tab falls back to the first: with two tabs, 0 and 1 are
    // accepted and 5 becomes 0.
    PageControl1->setCurrentIndex(tab >= 0 && tab < PageControl1->count() ? tab : 0);
    registry.CloseKey();
}

void TFolderPropertiesForm::writeState()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kStateSection, true))
        return;
    registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
    // The position of a maximized or minimized window is not its normal place, so Top and Left
    // keep the values stored earlier.
    if (!isMaximized() && !isMinimized()) {
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
    }
    registry.WriteInteger(QStringLiteral("LastTab"), PageControl1->currentIndex());
    registry.CloseKey();
}

bool TFolderPropertiesForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == Image1 && Event->type() == QEvent::MouseButtonRelease && Image1->isEnabled())
        TeButton3Click();
    // The event is passed on even after a click was handled, so the label and the base form still
    // process it.
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// Accept and reject both end in done, so the placement and tab are stored after Cancel as well as
// after Save. They are read before the base class closes the dialog.
void TFolderPropertiesForm::done(int Result)
{
    writeState();
    TWinMagnetForm::done(Result);
}
