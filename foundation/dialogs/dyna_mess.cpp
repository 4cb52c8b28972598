// The common message dialog: fixed design layout (393 x 216 client pixels),
// set-up by kind and variant, and the presenter that shows it.
#include "foundation/dialogs/dyna_mess.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

// Builds a message box on the stack for one question, adjusts the parts its constructor made, and
// turns the pressed button into a slot number. A call runs through setUp, then a variant step that
// sets captions and hides unwanted buttons, then present(), which asks the installed presenter or
// falls back to exec(). The presenter slot is shared by the whole program, so replacing it
// redirects later dialogs too. Captions and hiding must be settled before ArrangeButtons, which
// measures what it finds. A static initializer also routes the form base's save question through
// here.
QString AppTitlePrefix;

namespace {

// The slot is created on the first call, so code that runs during static initialization can
// already install a presenter.
TDynaMessPresenter& presenterSlot()
{
    static TDynaMessPresenter presenter;
    return presenter;
}

int present(TteDynaMess& dialog)
{
    // An empty std::function tests false, and calling one would throw; that is why no presenter
    // means the modal exec.
    if (presenterSlot())
        return presenterSlot()(dialog);
    return dialog.exec();
}

struct KindLook {
    const char* word;
    TColor wordColor;
    QStyle::StandardPixmap icon;
};

// SetKind indexes this table with Kind, so the rows must stay in the order of the mk constants, 0
// to 3.
constexpr KindLook kindLooks[] = {
    {"Warning", RGBColor(255, 0, 0), QStyle::SP_MessageBoxWarning},
    {"Error", RGBColor(255, 128, 0), QStyle::SP_MessageBoxCritical},
    {"Information", RGBColor(47, 175, 29), QStyle::SP_MessageBoxInformation},
    {"Confirmation", RGBColor(73, 141, 216), QStyle::SP_MessageBoxQuestion},
};

// All four pictures share one rectangle. Each starts explicitly hidden, so showing the dialog does
// not reveal it; SetKind shows the one that fits.
QLabel* picture(QWidget* parent, QStyle::StandardPixmap icon)
{
    auto* label = new QLabel(parent);
    label->setGeometry(7, 8, 32, 32);
    label->setPixmap(QApplication::style()->standardIcon(icon).pixmap(32, 32));
    label->hide();
    return label;
}

QPushButton* button(QWidget* parent, const QString& text, QRect geometry)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    // An auto-default button becomes the dialog's default when it gets the focus. With this off,
    // Button2 keeps that role.
    b->setAutoDefault(false);
    return b;
}

void setLabelColor(QLabel* label, TColor color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, ToQColor(color));
    label->setPalette(pal);
}

} // namespace

// Lays out the full Yes, No and Cancel form with neutral texts. The set-up functions only change
// captions, places and visibility afterwards, so a part they leave alone keeps the values given
// here.
TteDynaMess::TteDynaMess(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(393, 216);
    setWindowTitle(QStringLiteral("Message"));

    Panel1 = new TvelmPanel(this);
    Panel1->setGeometry(0, 0, 393, 50);
    Panel1->SetColor(RGBColor(18, 36, 75));
    Panel1->BevelOuter = bvNone;

    ImageExclamation = picture(Panel1, QStyle::SP_MessageBoxWarning);
    ImageError = picture(Panel1, QStyle::SP_MessageBoxCritical);
    ImageInformation = picture(Panel1, QStyle::SP_MessageBoxInformation);
    ImageQuestion = picture(Panel1, QStyle::SP_MessageBoxQuestion);

    LargeLabel = new QLabel(QStringLiteral("Confirmation"), Panel1);
    LargeLabel->setGeometry(56, 2, 261, 46);
    QFont large(MapFontFamily(QStringLiteral("Segoe UI")));
    large.setPixelSize(24);  // a cell height of about 29 pixels
    LargeLabel->setFont(large);
    LargeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setLabelColor(LargeLabel, RGBColor(0xE4, 0xE4, 0xE4));

    MessageLabel = new QLabel(this);
    MessageLabel->setGeometry(17, 53, 362, 102);
    MessageLabel->setWordWrap(true);
    MessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text shows a message containing angle brackets literally instead of reading it as
    // markup.
    MessageLabel->setTextFormat(Qt::PlainText);

    // Shares the strip under the message with Meter (y 159 to 174 against 158 to 171), so only one
    // of the two can be shown at a time.
    cbdaa = new QCheckBox(QStringLiteral("Don't show this again."), this);
    cbdaa->setGeometry(16, 159, 160, 15);
    cbdaa->hide();

    Button2 = button(this, QStringLiteral("&Yes"), QRect(129, 185, 80, 23));
    Button2->setDefault(true);
    MMButton1 = button(this, QStringLiteral("&No"), QRect(217, 185, 80, 23));
    Button3 = button(this, QStringLiteral("&Cancel"), QRect(305, 185, 80, 23));
    MMButton4 = button(this, QStringLiteral("&Help"), QRect(7, 185, 39, 24));
    MMButton4->hide();
    MMButton4->setEnabled(false);
    // The result belongs to the slot, not the caption: Button2 ends with 6 even when a variant
    // renames it to OK.
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrYesSlot); });
    connect(MMButton1, &QPushButton::clicked, this, [this] { done(mrNoSlot); });
    connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancelSlot); });

    BevelLine = new TvelmBevel(this);
    BevelLine->setGeometry(0, 177, 393, 2);
    BevelLine->hide();
    Meter = new QProgressBar(this);
    Meter->setGeometry(16, 158, 361, 13);
    Meter->hide();
}

void TteDynaMess::SetKind(int Kind)
{
    // Must come before the table lookup: a Kind of 9 would read past the four rows. Returning here
    // leaves the title "Message", the header "Confirmation" and no picture.
    if (Kind < 0 || Kind > 3)
        return;
    const KindLook& look = kindLooks[Kind];
    setWindowTitle(AppTitlePrefix + QStringLiteral(" - ") + QLatin1String(look.word));
    LargeLabel->setText(QLatin1String(look.word));
    setLabelColor(LargeLabel, look.wordColor);
    // Same order as kindLooks, since Kind indexes both. Nothing hides an earlier picture, so
    // SetKind is meant to run once per dialog.
    QLabel* const pictures[] = {ImageExclamation, ImageError, ImageInformation, ImageQuestion};
    pictures[Kind]->show();
}

// Works from right to left, keeping each button's y and height. With a width of 393 and a button
// 70 wide, the button starts at 313 and the next one ends at 303.
void TteDynaMess::ArrangeButtons()
{
    const QFontMetrics metrics(font());
    int right = width();
    for (QPushButton* b : {Button3, MMButton1, Button2}) {
        // isHidden tells whether a button was hidden explicitly. isVisible would be false for all
        // of them here, because the dialog is usually not on screen yet.
        if (b->isHidden())
            continue;
        const int w = metrics.horizontalAdvance(QStringLiteral("  ") + b->text() + QStringLiteral("  ")) + 6;
        right -= 10;
        b->setGeometry(right - w, b->y(), w, b->height());
        right -= w;
    }
}

// QDialog's own reject ends with 0, which is none of the slot numbers; callers get 2 instead.
void TteDynaMess::reject()
{
    done(mrCancelSlot);
}

void TteDynaMess::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Esc answers only through a visible Cancel button.
        if (!Button3->isHidden() && Button3->isEnabled())
            Button3->click();
        // Esc stops here whether or not it pressed Cancel, so the base class never handles it and
        // a dialog without Cancel stays open.
        return;
    }
    TWinMagnetForm::keyPressEvent(event);
}

void TteDynaMess::paintEvent(QPaintEvent* event)
{
    // The base paints first, otherwise its painting could cover the frame.
    TWinMagnetForm::paintEvent(event);
    // Without a title bar the dialog keeps a thin frame of its own.
    QPainter painter(this);
    DrawFrameLines(painter, rect(), ThemePalette.BtnShadow, ThemePalette.DkShadow3D);
}

int PresentDynaMess(TteDynaMess& dialog)
{
    return present(dialog);
}

// The old presenter is handed back so that the caller can reinstall it later, as
// TScopedDynaMessPresenter does.
TDynaMessPresenter SetDynaMessPresenter(TDynaMessPresenter presenter)
{
    TDynaMessPresenter old = std::move(presenterSlot());
    presenterSlot() = std::move(presenter);
    return old;
}

TScopedDynaMessPresenter::TScopedDynaMessPresenter(TDynaMessPresenter presenter)
    : previous_(SetDynaMessPresenter(std::move(presenter)))
{
}

// Puts back what was installed before, so nested scopes have to end in reverse order of creation,
// as local objects do.
TScopedDynaMessPresenter::~TScopedDynaMessPresenter()
{
    SetDynaMessPresenter(std::move(previous_));
}

namespace {

// The set-up steps shared by every variant, before the variant's buttons.
void setUp(TteDynaMess& d, int kind, const QString& msg, const QString& helpTopic)
{
    d.HelpTopic = helpTopic;
    d.MessageLabel->setText(msg);
    d.SetKind(kind);
}

// Moves both buttons one place to the right, Yes from 129 to 217 and No from 217 to 305, to fill
// the place of the hidden Cancel.
void setUpYesNo(TteDynaMess& d)
{
    d.Button2->setGeometry(217, 185, 80, 23);
    d.MMButton1->setGeometry(305, 185, 80, 23);
    d.Button3->hide();
}

// The single button stays in the Yes slot, so OK returns 6, while closing the dialog returns 2.
void setUpOK(TteDynaMess& d)
{
    d.Button2->setText(QStringLiteral("&OK"));
    d.Button2->setGeometry(305, 185, 80, 23);
    d.MMButton1->hide();
    d.Button3->hide();
}

void setUpCustom2(TteDynaMess& d, const QString& yes, const QString& no)
{
    d.Button2->setText(yes);
    d.MMButton1->setText(no);
    d.Button3->hide();
    // Comes last, because it measures the new captions and skips the hidden Cancel.
    d.ArrangeButtons();
}

// Offers the box, then keeps the tick only for a Yes-slot answer.
int presentWithDontShow(TteDynaMess& d, bool& showAgain, bool* ticked = nullptr)
{
    d.cbdaa->setChecked(false);
    d.cbdaa->show();
    const int result = present(d);
    // The caller still owns the dialog after it closes, so the box can be read here. This reports
    // the tick even when the answer was No.
    if (ticked)
        *ticked = d.cbdaa->isChecked();
    if (result == mrYesSlot && d.cbdaa->isChecked())
        showAgain = false;
    return result;
}

} // namespace

int DynaMessOK(int Kind, const QString& Msg, const QString& HelpTopic)
{
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    setUpOK(d);
    return present(d);
}

int DynaMessYesNo(int Kind, const QString& Msg, const QString& HelpTopic)
{
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    setUpYesNo(d);
    return present(d);
}

int DynaMessCustom2(int Kind, const QString& Msg, const QString& HelpTopic, const QString& YesCaption,
                    const QString& NoCaption)
{
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    setUpCustom2(d, YesCaption, NoCaption);
    return present(d);
}

int DynaMessThreeButtons(int Kind, const QString& Msg, const QString& HelpTopic, const QString& YesCaption,
                         const QString& NoCaption, const QString& CancelCaption)
{
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    d.Button2->setText(YesCaption);
    d.MMButton1->setText(NoCaption);
    d.Button3->setText(CancelCaption);
    // Cancel stays visible in this variant, so all three buttons are lined up and Esc answers 2.
    d.ArrangeButtons();
    return present(d);
}

int DynaMessOKDontShow(bool& ShowAgain, int Kind, const QString& Msg, const QString& HelpTopic)
{
    if (!ShowAgain)
        return mrYesSlot;
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    setUpOK(d);
    return presentWithDontShow(d, ShowAgain);
}

int DynaMessCustom2DontShow(bool& ShowAgain, int Kind, const QString& Msg, const QString& HelpTopic,
                            const QString& YesCaption, const QString& NoCaption, bool* Ticked)
{
    // Cleared before the early return, so the caller reads a definite value even when no dialog
    // was shown.
    if (Ticked)
        *Ticked = false;
    if (!ShowAgain)
        return mrYesSlot;
    TteDynaMess d;
    setUp(d, Kind, Msg, HelpTopic);
    setUpCustom2(d, YesCaption, NoCaption);
    return presentWithDontShow(d, ShowAgain, Ticked);
}

namespace {

// Escape's question in every add/edit dialog (TWinMagnetForm) is one of ours.
[[maybe_unused]] const bool saveChangesQuestionInstalled = [] {
    // Registration happens during static initialization, but the dialog is built only when the
    // question is asked. No widget is therefore created before the application object exists. The
    // form passed in is ignored, and the answer is 6, 7 or 2.
    SetSaveChangesQuestion([](QWidget&) {
        return DynaMessThreeButtons(mkConfirmation, QStringLiteral("Save changes?"), {}, QStringLiteral("&Save"),
                                    QStringLiteral("&Discard"), QStringLiteral("&Cancel"));
    });
    return true;
}();

} // namespace
