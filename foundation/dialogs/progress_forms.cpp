// The progress windows; see progress_forms.h.
#include "foundation/dialogs/progress_forms.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/program_resources.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// Builds the three progress windows from small layout helpers and supplies the clock they measure
// with. Each constructor publishes its window in a global pointer and sets WA_DeleteOnClose, so
// the windows must be created with new and end through close(); the destructor then clears the
// pointer. The opening and processing windows take a new StartTime from ProgressTickCount at each
// show. The backup window also passes a cancel request back through a flag and delays its close to
// show full bars.
TDBopenProgressForm* DBopenProgressForm = nullptr;
TDBProgressForm* DBProgressForm = nullptr;
TFormProgress* FormProgress = nullptr;

namespace {

// While this is empty, ProgressTickCount falls back to monotonicTicks.
TTickSource tickSource;

std::uint32_t monotonicTicks()
{
    // The clock starts at the first call, so a single reading means nothing and only differences
    // count. The cast below keeps the low 32 bits, which wrap after about 49.7 days.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

// CustomizeWindowHint drops the default title bar buttons and only the title is added back, so
// these windows offer no close button.
constexpr Qt::WindowFlags fixedNoButtons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QFont formFont(const char* family)
{
    QFont font(MapFontFamily(QString::fromLatin1(family)));
    font.setPointSize(8);
    return font;
}

// The size is fitted to this text once; a longer text set later needs its own adjustSize(), as
// Timer1Timer does.
QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLabel* picture(QWidget* parent, const char* resource, const QRect& geometry)
{
    auto* l = new QLabel(parent);
    l->setGeometry(geometry);
    // The picture is decoded once per set of bytes: a progress window made
    // for each backup or open would decode it again each time.
    const QByteArray bytes = FindProgramResource(QStringLiteral("PNGGRAPHIC"), QString::fromLatin1(resource));
    // Size and hash are part of the key so that other bytes under the same resource name do not
    // bring back the earlier picture.
    const QString key = QStringLiteral("progress-form:%1:%2:%3")
                            .arg(QString::fromLatin1(resource))
                            .arg(bytes.size())
                            .arg(qHash(bytes));
    QPixmap pixmap;
    // Bytes that are missing or do not decode leave the pixmap null and are not cached, so the
    // label stays empty and the next window tries again.
    if (!QPixmapCache::find(key, &pixmap) && pixmap.loadFromData(bytes, "PNG"))
        QPixmapCache::insert(key, pixmap);
    l->setPixmap(pixmap);
    MarkProgramPictures(l, {{QStringLiteral("PNGGRAPHIC"), QString::fromLatin1(resource)}});
    return l;
}

QProgressBar* percentBar(QWidget* parent, const QRect& geometry)
{
    auto* bar = new QProgressBar(parent);
    bar->setGeometry(geometry);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

TvelmPanel* plainPanel(QWidget* parent, const QRect& geometry)
{
    auto* panel = new TvelmPanel(parent);
    panel->setGeometry(geometry);
    panel->BevelOuter = bvNone;
    return panel;
}

TvelmBevel* bevelLine(QWidget* parent, int y, int width)
{
    auto* bevel = new TvelmBevel(parent);
    bevel->SetShape(bsTopLine);
    bevel->setGeometry(0, y, width, 2);
    return bevel;
}

void setTextColor(QLabel* l, TColor color)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ToQColor(color));
    l->setPalette(pal);
}

} // namespace

void SetProgressTickSource(TTickSource source)
{
    tickSource = std::move(source);
}

std::uint32_t ProgressTickCount()
{
    return tickSource ? tickSource() : monotonicTicks();
}

QString ProgressDurationText(std::uint32_t startTicks, std::uint32_t nowTicks)
{
    // The subtraction is modulo 2^32: a start of 4294960000 and a reading of 3704 after the wrap
    // give 11000 ms, so 11 seconds. Hours are not folded into days: 90061 seconds read as 25 hrs 1
    // mins 1 seconds.
    const std::uint32_t seconds = (nowTicks - startTicks) / 1000;
    return QStringLiteral("%1 hrs %2 mins %3 seconds").arg(seconds / 3600).arg((seconds / 60) % 60).arg(seconds % 60);
}

TDBopenProgressForm::TDBopenProgressForm(QWidget* Owner) : TWinMagnetForm(Owner, fixedNoButtons)
{
    setWindowTitle(QStringLiteral("Zentavo Open Database"));
    setFixedSize(378, 141);
    setFont(formFont("Tahoma"));
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = plainPanel(this, QRect(0, 0, 378, 66));
    Panel1->SetColor(ThemePalette.GenHeaders);
    Image1 = picture(Panel1, "DBOPENPROGRESS", QRect(2, 3, 95, 60));
    Label1 = new QLabel(QStringLiteral("Please be patient while your database file is being opened. If it needs "
                                       "converting, this may take a while."),
                        Panel1);
    Label1->setGeometry(104, 1, 268, 63);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextColor(Label1, ThemePalette.WindowText);
    Bevel1 = bevelLine(this, 66, 378);
    velmPanel1 = plainPanel(this, QRect(0, 68, 378, 73));
    Label2 = label(velmPanel1, QStringLiteral("Opening....."), 21, 9);
    ProgressBar = percentBar(velmPanel1, QRect(20, 29, 337, 21));
    Label3 = label(velmPanel1, QStringLiteral("Database: None"), 20, 53);
    Timer1 = new QTimer(this);
    StartTime = ProgressTickCount();
    DBopenProgressForm = this;
}

TDBopenProgressForm::~TDBopenProgressForm()
{
    // A second window may have taken over the pointer in the meantime; clearing it without this
    // test would lose that window.
    if (DBopenProgressForm == this)
        DBopenProgressForm = nullptr;
}

void TDBopenProgressForm::reject() {}

// QDialog's own handler calls reject() and ignores the event while the window is still visible.
// With the empty reject() above, close() would then have no effect, so the event is accepted here
// without going through the base class.
void TDBopenProgressForm::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TDBopenProgressForm::showEvent(QShowEvent* event)
{
    // Counting restarts here so that time spent between construction and show is left out.
    StartTime = ProgressTickCount();
    Tick1 = Tick2 = 0;
    TWinMagnetForm::showEvent(event);
}

TDBProgressForm::TDBProgressForm(QWidget* Owner) : TWinMagnetForm(Owner, fixedNoButtons | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Zentavo Progress"));
    setFixedSize(378, 141);
    setFont(formFont("Tahoma"));
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = plainPanel(this, QRect(0, 0, 378, 45));
    Image1 = picture(Panel1, "DBPROGRESS", QRect(0, 0, 377, 45));
    Label1 = new QLabel(QStringLiteral("Please be patient while your database file data is being processed. This "
                                       "may take a few minutes."),
                        Panel1);
    Label1->setGeometry(77, 8, 289, 33);
    Label1->setWordWrap(true);
    setTextColor(Label1, RGBColor(0, 0, 0));
    Bevel1 = bevelLine(this, 45, 378);
    velmPanel1 = plainPanel(this, QRect(0, 47, 378, 94));
    Label2 = label(velmPanel1, QStringLiteral("Please wait....."), 21, 16);
    ProgressBar = percentBar(velmPanel1, QRect(20, 37, 337, 21));
    Label3 = label(velmPanel1, QStringLiteral("Duration:"), 20, 61);
    LabelDuration = label(velmPanel1, QStringLiteral("0 seconds"), 84, 61);
    // Keeps room for longer texts, since adjustSize() does not go below the minimum width.
    LabelDuration->setMinimumWidth(250);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    // The timeout arrives only while events are processed, so work on this thread must let the
    // event loop run for the duration to move.
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    StartTime = ProgressTickCount();
    DBProgressForm = this;
}

TDBProgressForm::~TDBProgressForm()
{
    if (DBProgressForm == this)
        DBProgressForm = nullptr;
}

void TDBProgressForm::reject() {}

// Bypasses QDialog's handler for the same reason as in the opening window: reject() does nothing
// here.
void TDBProgressForm::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TDBProgressForm::showEvent(QShowEvent* event)
{
    StartTime = ProgressTickCount();
    Tick1 = Tick2 = 0;
    TWinMagnetForm::showEvent(event);
}

void TDBProgressForm::Timer1Timer()
{
    LabelDuration->setText(ProgressDurationText(StartTime, ProgressTickCount()));
    LabelDuration->adjustSize();
}

TFormProgress::TFormProgress(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("Zentavo Backup Database Progress"));
    setFixedSize(479, 254);
    setFont(formFont("MS Shell Dlg 2"));
    setAttribute(Qt::WA_DeleteOnClose);
    Image1 = picture(this, "BACKUPPROGRESS", QRect(2, 2, 160, 250));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(172, 4, 302, 129);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("Zentavo is creating a backup of your database. This \n"
                                       "backup database is created as a new file and will not change \n"
                                       "or affect the data in your old file.\n"
                                       "\n"
                                       "This process may take a few minutes. Please wait......"));
    Label1 = new QLabel(this);
    Label1->setGeometry(180, 137, 282, 15);
    Label1->setAlignment(Qt::AlignCenter);
    Indicator = percentBar(this, QRect(181, 155, 282, 21));
    Label2 = label(this, QStringLiteral("Overall progress"), 180, 181);
    Indicator2 = percentBar(this, QRect(181, 199, 282, 21));
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setGeometry(278, 224, 89, 25);
    CancelBtn->setProperty("Tag", 0);
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    FormProgress = this;
}

TFormProgress::~TFormProgress()
{
    if (FormProgress == this)
        FormProgress = nullptr;
}

bool TFormProgress::event(QEvent* event)
{
    // Every activation drops the request, including the first after show(), so a cancel counts
    // only from the latest activation on.
    if (event->type() == QEvent::WindowActivate)
        CancelRequested = false;
    return TWinMagnetForm::event(event);
}

void TFormProgress::reject()
{
    CancelBtnClick();
}

void TFormProgress::CancelBtnClick()
{
    // A Tag other than 1 means the job still runs, so the window stays open and the click only
    // leaves a request for the job to read.
    if (CancelBtn->property("Tag").toInt() == 1) {
        close();
        return;
    }
    CancelRequested = true;
    // Pending events are handled at once, so the window can repaint while the job is busy. They
    // may run other handlers, even a close, which is why nothing follows this call.
    QCoreApplication::processEvents();
}

void TFormProgress::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        // Set before the wait, because its nested event loop handles further events; another close
        // event arriving there goes straight to accept() instead of starting a second wait.
        closing_ = true;
        Indicator2->setRange(0, 100);
        Indicator2->setValue(100);
        // The percentage is relative to the bar's range, so a step bar of 0 to 37 goes to 37 and
        // reads 100%.
        Indicator->setValue(Indicator->maximum());
        QEventLoop wait;
        // A coarse timer may fire up to 5 percent early, about 25 ms of 500, so a precise one is
        // used to keep the full delay. A CloseDelayMs of 0 ends the loop as soon as its events are
        // handled.
        QTimer::singleShot(CloseDelayMs, Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
    }
    event->accept();
}
