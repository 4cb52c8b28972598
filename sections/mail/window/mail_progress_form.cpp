/*
 * Runs the one small window that shows how far a mail transfer has come and lets the user stop it.
 * The free functions at the end create, feed and close it through a single guarded pointer, so
 * callers need not hold the form. Stopping goes through callbacks set with SetMailStopHandlers:
 * cancelling or closing requests a stop, updates check for one, and building a new window clears
 * it. The handlers should therefore be set before the first window is made. The position is read
 * on construction and written on closing.
 */
#include "sections/mail/window/mail_progress_form.h"

#include "foundation/dialogs/progress_forms.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

// The guarded pointer becomes null when the form is destroyed, which is how the functions below
// know that they need a new one. As a function's static it exists from the first call on.
QPointer<TMailProgressForm>& theWindow()
{
    static QPointer<TMailProgressForm> window;
    return window;
}

struct TStopHandlers {
    std::function<void()> Request;
    std::function<bool()> Requested;
    std::function<void()> Clear;
};

TStopHandlers& stopHandlers()
{
    static TStopHandlers handlers;
    return handlers;
}

// Does nothing while no handler is set, so the window also works without them.
void requestStop()
{
    if (stopHandlers().Request)
        stopHandlers().Request();
}

QLabel* centred(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(QString::fromLatin1(Name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Shared by LoadPlacement and SavePlacement; both must use the same section or the position is
// lost.
const QString kProgressSection = QStringLiteral("MailProgress");

}  // namespace

TMailProgressForm::TMailProgressForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("TMailProgressForm"));
    setWindowTitle(QStringLiteral("Mail Progress"));
    // An accepted close also destroys the form, so pointers to it must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(254, 191);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    ImageConnect = centred(this, "ImageConnect", QString());
    ImageReceive = centred(this, "ImageReceive", QString());
    // Both pictures have the same size, so swapping them does not move the rows below. 246 is the
    // window's width of 254 less the two margins of 4.
    for (QLabel* image : {ImageConnect, ImageReceive})
        image->setFixedSize(246, 70);
    ImageReceive->hide();
    layout->addWidget(ImageConnect);
    layout->addWidget(ImageReceive);
    velmLabel8 = centred(this, "velmLabel8", QStringLiteral("Mail Server"));
    velmLabel2 = centred(this, "velmLabel2", QStringLiteral("Preparing...."));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QStringLiteral("%p%"));
    velmLabel7 = centred(this, "velmLabel7", QStringLiteral("Unknown"));
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("BevelLine"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    for (QWidget* widget : {static_cast<QWidget*>(velmLabel8), static_cast<QWidget*>(velmLabel2),
                            static_cast<QWidget*>(ProgressBar), static_cast<QWidget*>(velmLabel7),
                            static_cast<QWidget*>(bevel)})
        layout->addWidget(widget);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The form is the context object, so the connection ends with it and the lambda cannot run on
    // a destroyed window.
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    // A new window starts a new run: an earlier stop no longer holds.
    if (stopHandlers().Clear)
        stopHandlers().Clear();
    LoadPlacement();
}

TMailProgressForm::~TMailProgressForm()
{
    if (theWindow() == this)
        theWindow() = nullptr;
}

TMailProgressForm* MailProgressForm() { return theWindow(); }

void SetMailStopHandlers(std::function<void()> RequestStop, std::function<bool()> StopRequested,
                         std::function<void()> ClearStop)
{
    stopHandlers() = {std::move(RequestStop), std::move(StopRequested), std::move(ClearStop)};
}

void TMailProgressForm::StartClock()
{
    // Taken anew at each start, so the time shown counts from the latest call. The label changes
    // with the first tick, one second later.
    FStartTick = FLastTick = ProgressTickCount();
    Timer1->start();
}

void TMailProgressForm::Timer1Timer()
{
    const std::uint32_t now = ProgressTickCount();
    // Worked out from the start tick each time, not by adding seconds, so late or missed timer
    // events do not add up to an error.
    velmLabel7->setText(ProgressDurationText(FStartTick, now));
    FLastTick = now;
}

void TMailProgressForm::ButtonCancelClick()
{
    // Disabled first so that one click makes one request. The window stays open, since the work
    // behind it may need time to end.
    ButtonCancel->setEnabled(false);
    ButtonCancel->setText(QStringLiteral("Stopping..."));
    requestStop();
}

void TMailProgressForm::LoadPlacement()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kProgressSection, false) && !isMaximized() && !isMinimized()) {
            QPoint at = pos();
            if (registry.ValueExists(QStringLiteral("Top")))
                at.setY(registry.ReadInteger(QStringLiteral("Top")));
            if (registry.ValueExists(QStringLiteral("Left")))
                at.setX(registry.ReadInteger(QStringLiteral("Left")));
            // Negative coordinates are raised to 0: a stored Left of -20 puts the window at 0. A
            // value that is missing keeps the current coordinate.
            move(std::max(0, at.x()), std::max(0, at.y()));
        }
    } catch (const std::exception&) {
    }
}

void TMailProgressForm::SavePlacement()
{
    if (isMaximized() || isMinimized())
        return;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kProgressSection, true)) {
            // x() and y() include the window frame, as move() does, so saving and loading again
            // does not shift the window.
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
        }
    } catch (const std::exception&) {
    }
}

void TMailProgressForm::LoadAnimations()
{
    const QString folder = ProgramFolder() + QStringLiteral("/System/Anims/");
    // Mode 0 picks the receiving pictures, any other value the sending ones.
    const QString receive = folder + (FMode == 0 ? QStringLiteral("ProgressReceiveMail.gif")
                                                 : QStringLiteral("ProgressSendMail.gif"));
    const QString connect = folder + (FMode == 0 ? QStringLiteral("ProgressReceiveConnect.gif")
                                                 : QStringLiteral("ProgressSendConnect.gif"));
    for (auto [label, file] : {std::pair{ImageReceive, receive}, std::pair{ImageConnect, connect}}) {
        // Called on each show, so the previous movie is detached and deleted first; otherwise the
        // old ones would pile up as children of the label.
        if (QMovie* old = label->movie()) {
            label->setMovie(nullptr);
            delete old;
        }
        label->setProperty("animation", QString());
        // A missing file leaves the label without a picture and its "animation" property empty.
        if (!QFileInfo::exists(file))
            continue;
        auto* movie = new QMovie(file, QByteArray(), label);
        label->setMovie(movie);
        label->setProperty("animation", QFileInfo(file).fileName());
        movie->start();
    }
}

void TMailProgressForm::showEvent(QShowEvent* Event)
{
    LoadAnimations();
    TWinMagnetForm::showEvent(Event);
}

void TMailProgressForm::closeEvent(QCloseEvent* Event)
{
    // Every way of closing passes here, CloseMailProgress included, so the stop request is also
    // made when the work has ended normally. The constructor of the next window calls Clear for
    // that reason.
    requestStop();
    Timer1->stop();
    SavePlacement();
    Event->accept();
}

void ShowMailProgress(bool Show, int Mode)
{
    if (!theWindow())
        theWindow() = new TMailProgressForm;
    if (Show) {
        theWindow()->SetMode(Mode);
        theWindow()->StartClock();
        theWindow()->show();
        // show() sends no show event to a window that is already visible, so the pictures for a
        // changed mode have to be loaded here.
        theWindow()->LoadAnimations();
    }
}

void UpdateMailProgress(const QString& Status, int Max, int Position, int Image, bool SwitchImage,
                        const QString& ServerText, int)
{
    // Comes before the window is created: updates still arriving after the user closed it would
    // otherwise open it again.
    if (stopHandlers().Requested && stopHandlers().Requested())
        return;
    if (!theWindow())
        ShowMailProgress(true, 0);
    TMailProgressForm& window = *theWindow();
    window.velmLabel2->setText(Status);
    // Zero or less leaves the maximum as it is, and the same holds for the position below.
    if (Max > 0)
        window.ProgressBar->setMaximum(Max);
    // Capped because QProgressBar ignores a value outside its range: 120 with a maximum of 100
    // shows 100 instead of leaving the bar where it was.
    if (Position > 0)
        window.ProgressBar->setValue(std::min(Position, window.ProgressBar->maximum()));
    // Paints at once, without waiting for the event loop, which may not run while the caller is
    // busy.
    window.ProgressBar->repaint();
    window.velmLabel8->setText(ServerText);
    // Other image numbers change nothing, so exactly one of the two pictures is switched on at a
    // time.
    if (SwitchImage && (Image == 0 || Image == 1)) {
        window.ImageReceive->setVisible(Image == 1);
        window.ImageConnect->setVisible(Image == 0);
    }
}

void CloseMailProgress()
{
    if (theWindow())
        theWindow()->close();
}
