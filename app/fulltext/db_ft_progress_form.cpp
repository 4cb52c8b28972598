// The index window and its busy bar (see db_ft_progress_form.h).
#include "app/fulltext/db_ft_progress_form.h"

#include "app/splash/splash_form.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// Shows the progress of an indexing pass in one window, which the free functions at the end drive
// through this global pointer. The constructor sets the pointer and closing clears it at once,
// before the window is freed, so a pass learns of a stop when SetIndexProgress returns false. The
// clock, the busy bar and the Stop button all need events to be processed, and the progress calls
// do that as their last step. The busy bar is a separate object that moves on a timer and paints
// its panel through an event filter.
TDBFTProgressForm* DBFTProgressForm = nullptr;

namespace {

TVelmPngImageList* sectionImages = nullptr;
TVelmPngImageList* smallImages = nullptr;

// Milliseconds between steps. On the 30 pixels of BusyImage a full cycle takes 121 steps, so about
// 3 seconds while events run freely.
constexpr int kBusyInterval = 25;
constexpr int kSplashOffset = 260;

QColor accentColour()
{
    // Navy on light themes, a light blue on dark ones.
    return ThemePalette.DarkTheme ? QColor(0x80, 0xb0, 0xff) : QColor(0, 0, 0x80);
}

TvelmPanel* flatPanel(QWidget* Parent, const QRect& Geometry)
{
    auto* panel = new TvelmPanel(Parent);
    panel->setGeometry(Geometry);
    panel->BevelOuter = bvNone;
    return panel;
}

QLabel* textLabel(QWidget* Parent, const QString& Text, const QRect& Geometry)
{
    auto* label = new QLabel(Text, Parent);
    label->setGeometry(Geometry);
    return label;
}

QProgressBar* bar(QWidget* Parent, const QRect& Geometry)
{
    auto* progress = new QProgressBar(Parent);
    progress->setGeometry(Geometry);
    // This range holds until a progress call passes a maximum of 0 or more, since setBars skips
    // negative ones.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(true);
    progress->setAlignment(Qt::AlignCenter);
    return progress;
}

void setSectionIcon(TDBFTProgressForm& Window, int IconIndex)
{
    // An index past the end of the list, or no list at all, keeps the icon that is already shown.
    if (IconIndex >= 0 && sectionImages && IconIndex < sectionImages->Count())
        Window.TableIcon->setIcon(sectionImages->Icon(IconIndex));
}

// The bars as the progress calls give them: a maximum or position below 0
// leaves the value as it is; a section maximum of 0 hides the section bar.
void setBars(TDBFTProgressForm& Window, int Max, int Position, int Max2, int Position2)
{
    // Each maximum is set before its position, because the position is capped by the new maximum.
    // With a maximum of 9 and a position of 4 arriving together, the other order would cap the 4
    // by the old maximum.
    if (Max >= 0) {
        Window.ProgressBar->setMaximum(Max);
        Window.ProgressBar->setVisible(Max != 0);
    }
    // QProgressBar ignores a value above its maximum, so the cap makes an overrun show a full bar:
    // position 12 of 11 is set as 11.
    if (Position >= 0)
        Window.ProgressBar->setValue(qMin(Position, Window.ProgressBar->maximum()));
    // Unlike the section bar, this one stays visible at a maximum of 0, and Qt then draws a range
    // of 0 to 0 as a busy indicator.
    if (Max2 >= 0)
        Window.ProgressBar2->setMaximum(Max2);
    if (Position2 >= 0)
        Window.ProgressBar2->setValue(qMin(Position2, Window.ProgressBar2->maximum()));
}

void letEventsRun() { QApplication::processEvents(); }

}  // namespace

void AdvanceBusyBar(TBusyBarState& State, int Width)
{
    // Whole-number division: 30 pixels give a step of 1, 64 pixels a step of 4. Every phase clamps
    // the edge it moves, so widths that are no multiple of the step still end exactly on the
    // border.
    const int step = Width / 16;
    switch (State.Phase) {
    case 0:
        State.Right += step;
        // The test is > and not >=, so a bar that lands exactly on Width stays in this phase for
        // one more step. With 30 pixels, step 30 reaches the border and step 31 changes the phase,
        // while the other phases take 30 steps each.
        if (State.Right > Width) {
            State.Right = Width;
            State.Phase = 1;
        }
        break;
    case 1:
        State.Left += step;
        // Both edges now meet at the right border. The next phase moves Left back while Right
        // stays there, so the bar grows again from the right.
        if (State.Left >= State.Right) {
            State.Left = State.Right;
            State.Phase = 2;
        }
        break;
    case 2:
        State.Left -= step;
        if (State.Left <= 0) {
            State.Left = 0;
            State.Phase = 3;
        }
        break;
    default:
        State.Right -= step;
        // With both edges at 0 the state equals the initial one, and the cycle starts over.
        if (State.Right <= 0) {
            State.Right = 0;
            State.Phase = 0;
        }
        break;
    }
}

TAnimationThread::TAnimationThread(QWidget* Panel, const QColor& BackColour, const QColor& BarColour, int Interval)
    : QObject(Panel), FPanel(Panel), FBack(BackColour), FBar(BarColour), FTimer(new QTimer(this))
{
    FTimer->setInterval(Interval);
    connect(FTimer, &QTimer::timeout, this, [this] { Step(); });
    // The filter lets this object paint a plain QWidget without a subclass for the panel.
    FPanel->installEventFilter(this);
    FTimer->start();
}

TAnimationThread::~TAnimationThread() { Stop(); }

// Stopping twice is harmless: the inactive timer ends the second call, as when the destructor
// follows an explicit Stop. The filter has to go before the repaint, or the bar would be drawn
// once more over the panel's own look.
void TAnimationThread::Stop()
{
    if (!FTimer->isActive())
        return;
    FTimer->stop();
    FPanel->removeEventFilter(this);
    FPanel->update();
}

// One pixel is left free on each side, so the 32-pixel BusyImage gives 30. A panel narrower than 2
// pixels gives 0, not a negative width.
int TAnimationThread::DrawWidth() const { return qMax(0, FPanel->width() - 2); }

void TAnimationThread::Step()
{
    AdvanceBusyBar(FState, DrawWidth());
    FPanel->update();
}

bool TAnimationThread::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FPanel || Event->type() != QEvent::Paint)
        return false;
    // The area starts at 1, so the outermost pixels are not painted here and keep the panel's
    // background.
    const QRect area(1, 1, DrawWidth(), qMax(0, FPanel->height() - 2));
    QPainter painter(FPanel);
    painter.fillRect(area, FBack);
    if (FState.Right > FState.Left) {
        const QRect span(area.left() + FState.Left, area.top(), FState.Right - FState.Left, area.height());
        QLinearGradient gradient(span.topLeft(), span.topRight());
        const QColor base = ToQColor(ThemePalette.BtnFace);
        // True while the edges move right, which includes the phase where the bar shrinks. The bar
        // colour thus sits on the edge that leads the movement, and the other end fades into the
        // button face colour.
        const bool growing = FState.Phase <= 1;
        gradient.setColorAt(0, growing ? base : FBar);
        gradient.setColorAt(1, growing ? FBar : base);
        painter.fillRect(span, gradient);
    }
    // Returning true keeps the paint event from the panel, whose own painting would otherwise
    // follow.
    return true;
}

// Builds the fixed layout: a header of 66 pixels, a line of 2 and a body of 154 add up to the
// height of 222, and the body's controls are placed relative to the body. The window flags ask for
// a title but no close button.
TDBFTProgressForm::TDBFTProgressForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Zentavo - Building Search Index"));
    setFixedSize(378, 222);
    QFont font(MapFontFamily(QStringLiteral("Tahoma")));
    font.setPointSize(8);
    setFont(font);
    // Qt frees the window through deleteLater after an accepted close, so it has to be created
    // with new.
    setAttribute(Qt::WA_DeleteOnClose);

    Panel1 = flatPanel(this, QRect(0, 0, 378, 66));
    Panel1->setAutoFillBackground(true);
    QPalette header = Panel1->palette();
    header.setColor(QPalette::Window, ToQColor(ThemePalette.BtnHighlight));
    Panel1->setPalette(header);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(3, 3, 94, 60);
    QPixmap picture;
    picture.loadFromData(FindProgramResource(QStringLiteral("PNGGRAPHIC"), QStringLiteral("DBPROGRESS")), "PNG");
    Image1->setPixmap(picture.copy(0, 0, 94, 60));
    MarkProgramPictures(Image1, {{QStringLiteral("PNGGRAPHIC"), QStringLiteral("DBPROGRESS")}});
    Label1 = textLabel(Panel1,
                       QStringLiteral("Please be patient while your database is being processed. This may take a "
                                      "long time."),
                       QRect(104, 12, 262, 42));
    Label1->setWordWrap(true);
    QPalette text = Label1->palette();
    text.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    Label1->setPalette(text);
    Bevel2 = new TvelmBevel(this);
    Bevel2->SetShape(bsTopLine);
    Bevel2->setGeometry(0, 66, 378, 2);

    velmPanel1 = flatPanel(this, QRect(0, 68, 378, 154));
    velmBevel1 = new TvelmBevel(velmPanel1);
    velmBevel1->setGeometry(10, 8, 30, 37);
    TableIcon = new QToolButton(velmPanel1);
    TableIcon->setGeometry(13, 11, 24, 31);
    TableIcon->setAutoRaise(true);
    TableIcon->setIconSize(QSize(24, 24));
    TableIcon->setFocusPolicy(Qt::NoFocus);
    LabelTable = textLabel(velmPanel1, QStringLiteral("Table"), QRect(50, 8, 314, 15));
    ProgressBar = bar(velmPanel1, QRect(50, 26, 314, 16));
    QFont bold = ProgressBar->font();
    bold.setBold(true);
    ProgressBar->setFont(bold);

    BusyImageX = new TvelmPanel(velmPanel1);
    BusyImageX->setGeometry(7, 56, 36, 36);
    BusyImageX->BevelOuter = bvLowered;
    TBXButton1 = new QToolButton(BusyImageX);
    TBXButton1->setGeometry(10, 4, 16, 16);
    TBXButton1->setAutoRaise(true);
    TBXButton1->setFocusPolicy(Qt::NoFocus);
    if (smallImages && 253 < smallImages->Count())
        TBXButton1->setIcon(smallImages->Icon(253));
    BusyImage = new QWidget(BusyImageX);
    BusyImage->setGeometry(2, 24, 32, 8);
    BusyImage->setAutoFillBackground(true);

    LabelMsg = textLabel(velmPanel1, QStringLiteral("Indexing....."), QRect(50, 56, 314, 15));
    ProgressBar2 = bar(velmPanel1, QRect(50, 74, 314, 16));
    LabelDuration = textLabel(velmPanel1, QStringLiteral("_____"), QRect(50, 96, 314, 15));
    LabelDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    velmButton1 = new QPushButton(QStringLiteral("Stop Indexing"), velmPanel1);
    velmButton1->setGeometry(261, 118, 103, 25);
    connect(velmButton1, &QPushButton::clicked, this, [this] { velmButton1Click(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    StartTicks = ProgressTickCount();
    DBFTProgressForm = this;
}

TDBFTProgressForm::~TDBFTProgressForm()
{
    // The old window may be freed after a new one has taken the pointer, so only the window's own
    // registration is cleared.
    if (DBFTProgressForm == this)
        DBFTProgressForm = nullptr;
}

void TDBFTProgressForm::showEvent(QShowEvent* event)
{
    StartTicks = ProgressTickCount();
    TWinMagnetForm::showEvent(event);
}

void TDBFTProgressForm::closeEvent(QCloseEvent* event)
{
    StopBusyBar();
    // Cleared here and not only in the destructor, which runs later: a progress call made in
    // between must not find the closed window.
    if (DBFTProgressForm == this)
        DBFTProgressForm = nullptr;
    event->accept();
}

void TDBFTProgressForm::reject() { velmButton1Click(); }

void TDBFTProgressForm::Timer1Timer()
{
    // LastTicks advances even while the window is hidden; only the label waits until it is
    // visible.
    LastTicks = ProgressTickCount();
    if (isVisible())
        LabelDuration->setText(ProgressDurationText(StartTicks, LastTicks));
}

void TDBFTProgressForm::velmButton1Click()
{
    const int answer = DynaMessCustom2(mkConfirmation,
                                       QStringLiteral("Are you sure you want to cancel the Indexing of your database? "
                                                      "If you cancel this, you will have to perform a Full Index at "
                                                      "a later time."),
                                       QString(), QStringLiteral("&Stop Indexing"), QStringLiteral("&Cancel"));
    // Only the answer 6 stops the pass; any other leaves the window and the flag untouched.
    if (answer != 6)
        return;
    StopRequested = true;
    StopBusyBar();
    close();
}

void TDBFTProgressForm::StartBusyBar()
{
    if (FBusyBar)
        return;
    FBusyBar = new TAnimationThread(BusyImage, BusyImage->palette().color(QPalette::Window), accentColour(),
                                    kBusyInterval);
}

void TDBFTProgressForm::StopBusyBar()
{
    // Deleting the bar stops its timer and repaints the panel. Deleting null does nothing, and
    // resetting the pointer lets StartBusyBar create a new bar.
    delete FBusyBar;
    FBusyBar = nullptr;
}

// The lists are kept as plain pointers and not owned, so they must outlive their use here. Set
// them before the first window: the button picture is read only in the constructor, while the
// section icons are looked up at each call.
void SetIndexProgressImages(TVelmPngImageList* Sections, TVelmPngImageList* Small)
{
    sectionImages = Sections;
    smallImages = Small;
}

void ShowIndexProgress(int IconIndex, const QString& Caption, int Max, int Position, int Max2, int Position2,
                       bool Show)
{
    if (!Show)
        return;
    TDBFTProgressForm* window = DBFTProgressForm ? DBFTProgressForm : new TDBFTProgressForm();
    // A window that is already visible gets no show event from show(), so this line restarts its
    // elapsed time.
    window->StartTicks = ProgressTickCount();
    window->LabelTable->setText(Caption);
    setSectionIcon(*window, IconIndex);
    setBars(*window, Max, Position, Max2, Position2);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The height is fixed, so it is right even before the first show. On a screen 768 high,
        // top is (768 - 222) / 2 = 273, or 533 with the splash.
        int top = (area.height() - window->height()) / 2;
        if (SplashForm() && SplashForm()->isVisible())
            top += kSplashOffset;
        window->move(qMax(0, (area.width() - window->width()) / 2), qMax(0, top));
    }
    window->show();
    letEventsRun();
}

// The order differs from ShowIndexProgress: here both positions come before both maxima.
bool SetIndexProgress(int IconIndex, const QString& Caption, int Position, int Position2, int Max, int Max2)
{
    TDBFTProgressForm* window = DBFTProgressForm;
    if (!window || !window->isVisible())
        return false;
    if (IconIndex >= 0) {
        setSectionIcon(*window, IconIndex);
        window->LabelTable->setText(Caption);
    } else {
        window->LabelMsg->setText(Caption);
    }
    setBars(*window, Max, Position, Max2, Position2);
    if (window->StopRequested)
        CloseIndexProgress();
    // A click on Stop can close the window in here, so nothing may use it afterwards. This call
    // still returns true; the next one returns false.
    letEventsRun();
    return true;
}

bool CloseIndexProgress()
{
    TDBFTProgressForm* window = DBFTProgressForm;
    if (!window)
        return false;
    // Must come before close(), which clears the global pointer and leaves the window to be freed.
    window->ProgressBar->setValue(window->ProgressBar->maximum());
    window->StopBusyBar();
    window->close();
    return true;
}
