// The page setup dialog (see page_setup_form.h).
#include "app/printing/page_setup_form.h"

#include "base/datetime/datetime.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/utils/text_utils.h"
#include "app/printing/preview_rules.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The dialog edits page margins, header and footer, and moves them between its widgets and a
// TPrintPageSettings: LoadFrom fills the widgets, SaveTo reads them back. Edits and toggles lead
// to Changed, which brings unit labels, margin texts, enabled states and samples into line; the
// changing_ flag stops it from re-entering itself and from running during a load. The sample
// labels double as storage for the chosen fonts, while the colours live in headerColor_ and
// footerColor_. Margins are stored in whole millimetres, and the unit buttons decide how the
// fields are read.
const char* const kPlaceholderCaptions[] = {"Page number", "Page count", "Current date", "Current time",
                                            "Note title/name"};
// Runs parallel to the captions: menu item 2, "Current date", inserts "[CurrentDate]". A new entry
// must go at the same place in both arrays, and the menu loop and the limit in InsertPlaceholder
// must grow with them.
const char* const kPlaceholders[] = {"[PageNumber]", "[PageCount]", "[CurrentDate]", "[CurrentTime]", "[NoteTitle]"};

// Carries everything except the colour, which QFont cannot hold and which callers pass separately.
QFont fontOf(const TPrintTextSettings& settings)
{
    QFont font(MapFontFamily(settings.FontName));
    // Qt rejects point sizes of 0 or less, so such a setting becomes 1.
    font.setPointSize(std::max(1, settings.FontSize));
    font.setBold(settings.Bold);
    font.setItalic(settings.Italic);
    font.setUnderline(settings.Underline);
    font.setStrikeOut(settings.StrikeOut);
    return font;
}

} // namespace

TPageSetupForm::TPageSetupForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Dialog)
{
    setWindowTitle(QStringLiteral("Print Page Setup"));
    auto* layout = new QVBoxLayout(this);

    auto* margins = new QGroupBox(QStringLiteral(" Margins "), this);
    auto* marginGrid = new QGridLayout(margins);
    const char* const marginCaptions[] = {"Left margin", "Right margin", "Top margin", "Bottom margin"};
    // These are addresses of the member pointers, so the loop both creates the widgets and fills
    // the members. The order left, right, top, bottom is the one margin(), LoadFrom and SaveTo
    // rely on.
    QLineEdit** edits[] = {&RzMultiEdit1, &RzMultiEdit2, &RzMultiEdit3, &RzMultiEdit4};
    QLabel** units[] = {&Label1, &Label3, &Label8, &Label10};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QString::fromLatin1(marginCaptions[i]), margins);
        *edits[i] = new QLineEdit(QStringLiteral("0"), margins);
        (*edits[i])->setAccessibleName(caption->text());
        caption->setBuddy(*edits[i]);
        *units[i] = new QLabel(QStringLiteral("mm"), margins);
        // Two margins per row, three columns each: i = 3, the bottom margin, lands in row 1,
        // columns 3 to 5.
        marginGrid->addWidget(caption, i / 2, (i % 2) * 3);
        marginGrid->addWidget(*edits[i], i / 2, (i % 2) * 3 + 1);
        marginGrid->addWidget(*units[i], i / 2, (i % 2) * 3 + 2);
        connect(*edits[i], &QLineEdit::textChanged, this, [this] { Changed(); });
    }
    rbMillimeters = new QRadioButton(QStringLiteral("Millimeters"), margins);
    rbInches = new QRadioButton(QStringLiteral("Inches"), margins);
    rbMillimeters->setChecked(true);
    marginGrid->addWidget(rbMillimeters, 2, 1);
    marginGrid->addWidget(rbInches, 2, 4);
    // Connected to clicked, not toggled, because clicked fires only for the user. LoadFrom and the
    // Switch methods call setChecked, which must not start a conversion.
    connect(rbMillimeters, &QRadioButton::clicked, this, [this] { SwitchToMillimetres(); });
    connect(rbInches, &QRadioButton::clicked, this, [this] { SwitchToInches(); });
    layout->addWidget(margins);

    // Builds one group for header or footer. The widget parameters are references to member
    // pointers, so each call fills its own set of members, and header is captured by value so the
    // handlers still know their group later.
    auto makeGroup = [this, layout](const QString& title, QCheckBox*& check, const QString& checkText, QLineEdit*& edit,
                                    const QString& text, QRadioButton*& left, QRadioButton*& centre,
                                    QRadioButton*& right, QToolButton*& font, QToolButton*& insert, QLabel*& sample,
                                    bool header) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        check = new QCheckBox(checkText, box);
        edit = new QLineEdit(text, box);
        left = new QRadioButton(QStringLiteral("Left aligned"), box);
        centre = new QRadioButton(QStringLiteral("Centered"), box);
        right = new QRadioButton(QStringLiteral("Right aligned"), box);
        left->setChecked(true);
        font = new QToolButton(box);
        font->setText(QStringLiteral("Font..."));
        font->setToolTip(QStringLiteral("Change the font name, color, size and style"));
        insert = new QToolButton(box);
        insert->setText(QStringLiteral("Insert"));
        insert->setToolTip(QStringLiteral("Insert a special variable..."));
        insert->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(insert);
        for (int item = 0; item < 5; ++item)
            menu->addAction(QString::fromLatin1(kPlaceholderCaptions[item]), this,
                            [this, header, item] { InsertPlaceholder(header, item); });
        insert->setMenu(menu);
        sample = new QLabel(box);
        // Needed for the background colour that LoadFrom puts into the palette to show.
        sample->setAutoFillBackground(true);
        sample->setFrameShape(QFrame::Panel);
        sample->setFrameShadow(QFrame::Sunken);
        sample->setMinimumHeight(40);
        // Keeps typed markup such as <b> visible as text instead of having it interpreted.
        sample->setTextFormat(Qt::PlainText);
        // A QLabel has no clicked signal, so eventFilter catches the mouse on the sample.
        sample->installEventFilter(this);
        grid->addWidget(check, 0, 0, 1, 4);
        grid->addWidget(edit, 1, 0, 1, 3);
        grid->addWidget(insert, 1, 3);
        grid->addWidget(left, 2, 0);
        grid->addWidget(centre, 2, 1);
        grid->addWidget(right, 2, 2);
        grid->addWidget(font, 2, 3);
        grid->addWidget(sample, 3, 0, 1, 4);
        // The signals are connected only after the initial texts and checks are set. Changed
        // touches the widgets of both groups, and while the header is being built the footer's do
        // not exist yet.
        connect(check, &QCheckBox::toggled, this, [this] { Changed(); });
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
        // toggled fires for the button going off as well as for the one going on, so one switch
        // runs Changed twice.
        for (QRadioButton* radio : {left, centre, right})
            connect(radio, &QRadioButton::toggled, this, [this] { Changed(); });
        connect(font, &QToolButton::clicked, this, [this, header] { ChooseFont(header); });
        layout->addWidget(box);
    };
    makeGroup(QStringLiteral(" Header "), RzCheckBox1, QStringLiteral("Print this header on the top of each page"),
              RzMultiEdit5, QStringLiteral("[NoteTitle] - [CurrentDate]"), RzRadioButton3, RzRadioButton4,
              RzRadioButton5, MMButton6, MMButton2, RzPanel5, true);
    makeGroup(QStringLiteral(" Footer "), RzCheckBox2, QStringLiteral("Print this footer on the bottom of each page"),
              RzMultiEdit6, QString::fromLatin1(kDefaultFooterText), RzRadioButton6, RzRadioButton7, RzRadioButton8,
              MMButton3, MMButton1, RzPanel2, false);

    auto* options = new QGroupBox(QStringLiteral(" Options "), this);
    auto* optionsLayout = new QHBoxLayout(options);
    // Radio buttons with the same parent exclude each other, so the separate box keeps this pair
    // independent of the alignment and unit buttons.
    RzRadioButton1 = new QRadioButton(QStringLiteral("Print background image/color"), options);
    RzRadioButton2 = new QRadioButton(QStringLiteral("Do not print the background"), options);
    RzRadioButton1->setChecked(true);
    optionsLayout->addWidget(RzRadioButton1);
    optionsLayout->addWidget(RzRadioButton2);
    layout->addWidget(options);

    auto* buttons = new QHBoxLayout;
    MMButton4 = new QPushButton(QStringLiteral("Help"), this);
    MMButton8 = new QPushButton(QStringLiteral("&OK"), this);
    MMButton9 = new QPushButton(QStringLiteral("&Cancel"), this);
    MMButton8->setDefault(true);
    buttons->addWidget(MMButton4);
    buttons->addStretch();
    buttons->addWidget(MMButton8);
    buttons->addWidget(MMButton9);
    layout->addLayout(buttons);
    // Closing with OK copies nothing by itself; the edited values reach a settings object through
    // SaveTo.
    connect(MMButton8, &QPushButton::clicked, this, &QDialog::accept);
    connect(MMButton9, &QPushButton::clicked, this, &QDialog::reject);
    connect(MMButton4, &QPushButton::clicked, this, [] { ShowHelpTopic(QString()); });

    // Passing the colour field back in leaves it as it is but applies it to the sample's palette.
    setSampleFont(true, fontOf(TPrintTextSettings{}), headerColor_);
    setSampleFont(false, fontOf(TPrintTextSettings{}), footerColor_);
    // The first refresh has to wait until here, when both groups exist.
    Changed();
    // Ties the dialog to its layout's preferred size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Index must be 0 to 3, for left, right, top and bottom.
QLineEdit* TPageSetupForm::margin(int Index) const
{
    QLineEdit* const edits[] = {RzMultiEdit1, RzMultiEdit2, RzMultiEdit3, RzMultiEdit4};
    return edits[Index];
}

void TPageSetupForm::LoadFrom(const TPrintPageSettings& Settings, TColor SampleBackground)
{
    // Without the flag, every setText and setChecked below would run Changed on a half-loaded
    // dialog.
    changing_ = true;
    // The stored margins are millimetres, so the unit is reset before they are filled in.
    // setChecked does not emit clicked, so nothing is converted.
    rbMillimeters->setChecked(true);
    const int values[] = {Settings.LeftMargin, Settings.RightMargin, Settings.TopMargin, Settings.BottomMargin};
    for (int i = 0; i < 4; ++i)
        margin(i)->setText(QString::number(values[i]));
    auto load = [](const TPrintTextSettings& text, QCheckBox* check, QLineEdit* edit,
                   QRadioButton* const (&radios)[3]) {
        check->setChecked(text.Enabled);
        edit->setText(text.Text);
        // Index 0 is left, 1 centre and 2 right. A value outside that range goes to the nearest
        // end: 5 selects right, -1 selects left.
        radios[std::clamp(text.Alignment, 0, 2)]->setChecked(true);
    };
    QRadioButton* const headerRadios[3] = {RzRadioButton3, RzRadioButton4, RzRadioButton5};
    QRadioButton* const footerRadios[3] = {RzRadioButton6, RzRadioButton7, RzRadioButton8};
    load(Settings.Header, RzCheckBox1, RzMultiEdit5, headerRadios);
    load(Settings.Footer, RzCheckBox2, RzMultiEdit6, footerRadios);
    setSampleFont(true, fontOf(Settings.Header), Settings.Header.FontColor);
    setSampleFont(false, fontOf(Settings.Footer), Settings.Footer.FontColor);
    // The background only affects how the samples look; SaveTo does not write it back.
    for (QLabel* sample : {RzPanel5, RzPanel2}) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Window, ToQColor(SampleBackground));
        sample->setPalette(palette);
    }
    // Must be cleared first, or the Changed call below would return at once.
    changing_ = false;
    Changed();
}

void TPageSetupForm::SaveTo(TPrintPageSettings& Settings) const
{
    // Same order as margin(), so index i means the same side in both.
    int* values[] = {&Settings.LeftMargin, &Settings.RightMargin, &Settings.TopMargin, &Settings.BottomMargin};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        if (rbMillimeters->isChecked()) {
            const int value = margin(i)->text().trimmed().toInt(&ok);
            // Text that is not a whole number, an empty field included, leaves the previous margin
            // in the settings.
            if (ok)
                *values[i] = value;
        } else {
            const double inches = margin(i)->text().trimmed().toDouble(&ok);
            // Converted back to millimetres and cut to a whole number, as the settings hold
            // integers.
            if (ok)
                *values[i] = static_cast<int>(InchesToMillimetres(inches));
        }
    }
    auto save = [](TPrintTextSettings& text, const QCheckBox* check, const QLineEdit* edit, const QRadioButton* centre,
                   const QRadioButton* right, const QFont& font, TColor color) {
        text.Enabled = check->isChecked();
        text.Text = edit->text();
        // Left needs no button of its own here: it is what remains when neither right nor centre
        // is checked.
        text.Alignment = right->isChecked() ? ptaRight : centre->isChecked() ? ptaCenter : ptaLeft;
        text.FontSize = font.pointSize();
        text.FontColor = color;
        text.FontName = font.family();
        text.Bold = font.bold();
        text.Italic = font.italic();
        text.Underline = font.underline();
        text.StrikeOut = font.strikeOut();
    };
    save(Settings.Header, RzCheckBox1, RzMultiEdit5, RzRadioButton4, RzRadioButton5, HeaderFont(), headerColor_);
    save(Settings.Footer, RzCheckBox2, RzMultiEdit6, RzRadioButton7, RzRadioButton8, FooterFont(), footerColor_);
}

void TPageSetupForm::Changed()
{
    // The setText calls on the margins below emit textChanged, which leads straight back here.
    if (changing_)
        return;
    changing_ = true;
    const QString unit = rbMillimeters->isChecked() ? QStringLiteral("mm") : QStringLiteral("inches");
    for (QLabel* label : {Label1, Label3, Label8, Label10})
        label->setText(unit);
    for (int i = 0; i < 4; ++i) {
        const QString clamped = ClampMarginText(margin(i)->text());
        // Written only when the text differs, since setText moves the cursor to the end and would
        // disturb typing.
        if (clamped != margin(i)->text())
            margin(i)->setText(clamped);
    }
    // Read once, so the header and footer samples show the same moment.
    const TDateTime now = Now();
    auto group = [now](const QCheckBox* check, QLineEdit* edit, QRadioButton* left, QRadioButton* centre,
                       QRadioButton* right, QToolButton* font, QToolButton* insert, QLabel* sample) {
        const bool on = check->isChecked();
        // The check box is left out of the list; otherwise a group switched off could not be
        // switched on again.
        for (QWidget* widget : std::initializer_list<QWidget*>{edit, left, centre, right, font, insert, sample})
            widget->setEnabled(on);
        const Qt::Alignment alignment = right->isChecked() ? Qt::AlignRight : centre->isChecked() ? Qt::AlignHCenter
                                                                                                  : Qt::AlignLeft;
        sample->setAlignment(alignment | Qt::AlignVCenter);
        sample->setText(PageSetupSample(edit->text(), now));
    };
    group(RzCheckBox1, RzMultiEdit5, RzRadioButton3, RzRadioButton4, RzRadioButton5, MMButton6, MMButton2, RzPanel5);
    group(RzCheckBox2, RzMultiEdit6, RzRadioButton6, RzRadioButton7, RzRadioButton8, MMButton3, MMButton1, RzPanel2);
    changing_ = false;
}

void TPageSetupForm::SwitchToInches()
{
    // The unit changes before any text does, because each setText below runs Changed, which reads
    // the unit for the labels.
    rbInches->setChecked(true);
    Changed();
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Text that toInt cannot read, such as an empty field or "0.98", stays as it is.
        const int millimetres = margin(i)->text().trimmed().toInt(&ok);
        if (ok)
            margin(i)->setText(QString::number(MillimetresToInches(millimetres), 'f', 2));
    }
}

void TPageSetupForm::SwitchToMillimetres()
{
    rbMillimeters->setChecked(true);
    // Refreshes the labels even if no field below parses and so no textChanged follows.
    Changed();
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Read as a double because SwitchToInches writes two decimals.
        const double inches = margin(i)->text().trimmed().toDouble(&ok);
        if (ok)
            margin(i)->setText(QString::number(InchesToMillimetres(inches)));
    }
}

void TPageSetupForm::InsertPlaceholder(bool Header, int Item)
{
    // The last valid item is 4, the end of kPlaceholders.
    if (Item < 0 || Item > 4)
        return;
    QLineEdit* edit = Header ? RzMultiEdit5 : RzMultiEdit6;
    // Inserts at the cursor and replaces a selection. The resulting textChanged refreshes the
    // sample.
    edit->insert(QString::fromLatin1(kPlaceholders[Item]));
}

// Serves both groups despite its name: false returns the footer sample's font.
QFont TPageSetupForm::RzPanel5Font(bool Header) const
{
    return (Header ? RzPanel5 : RzPanel2)->font();
}

void TPageSetupForm::setSampleFont(bool Header, const QFont& Font, TColor Color)
{
    // Font and colour are set together here: the font is kept by the label itself, the colour in
    // the field that SaveTo reads.
    QLabel* sample = Header ? RzPanel5 : RzPanel2;
    (Header ? headerColor_ : footerColor_) = Color;
    sample->setFont(Font);
    QPalette palette = sample->palette();
    // WindowText is the palette role a QLabel draws its text with.
    palette.setColor(QPalette::WindowText, ToQColor(Color));
    sample->setPalette(palette);
}

bool TPageSetupForm::ChooseFont(bool Header)
{
    // The dialog starts from the current font and colour, so accepting it untouched keeps both.
    fd.Font = RzPanel5Font(Header);
    fd.Color = ToQColor(Header ? headerColor_ : footerColor_);
    // On cancel nothing has been applied yet, so sample and colour stay as they were.
    if (!fd.Execute(this))
        return false;
    setSampleFont(Header, fd.Font, RGBColor(fd.Color.red(), fd.Color.green(), fd.Color.blue()));
    return true;
}

bool TPageSetupForm::eventFilter(QObject* watched, QEvent* event)
{
    // The release of any mouse button on a sample opens the font dialog, as its Font button does.
    if (event->type() == QEvent::MouseButtonRelease && (watched == RzPanel5 || watched == RzPanel2)) {
        ChooseFont(watched == RzPanel5);
        // The release is consumed here; other events go on to the base class.
        return true;
    }
    return TWinMagnetForm::eventFilter(watched, event);
}
