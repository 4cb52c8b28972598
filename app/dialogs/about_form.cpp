// The about window; see about_form.h.
#include "app/dialogs/about_form.h"

#include "foundation/controls/program_resources.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Holds the one presenter the whole program shares; it starts empty, which PresentAbout takes as
// "use exec".
TAboutPresenter& aboutPresenter()
{
    static TAboutPresenter current;
    return current;
}

// The label is fixed to the requested size because a style may supply a smaller pixmap, and the
// text beside it should not shift. Parent supplies the style; once the label's row joins the group
// box's layout, Qt makes the label a child of that box.
QLabel* iconLabel(QWidget* Parent, QStyle::StandardPixmap Icon, int Size)
{
    auto* label = new QLabel(Parent);
    label->setPixmap(Parent->style()->standardIcon(Icon).pixmap(Size, Size));
    label->setFixedSize(Size, Size);
    return label;
}

}  // namespace

QString ZentavoVersionText() { return QStringLiteral("Zentavo 3.1 (1 February 2008)"); }

// The number is written here and again in ZentavoVersionText, so a new release has to change both.
QString ZentavoVersionNumber() { return QStringLiteral("3") + QLatin1Char('.') + QStringLiteral("1"); }

// Builds a fixed-size window: picture and version box side by side, a line, then the buttons. The
// widgets end up as children of the window, directly or through a panel, so Qt deletes them with
// it and the public pointers are valid only as long as the form is.
TAbout::TAbout(QWidget* Owner, std::function<void()> OpenWebSite)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Velm Zentavo - About"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setFixedSize(469, 312);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picturePanel = new QFrame(this);
    picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* pictureLayout = new QVBoxLayout(picturePanel);
    pictureLayout->setContentsMargins(1, 1, 1, 1);
    Image1 = new QLabel(picturePanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    QPixmap picture;
    // If the bytes can't be read as a PNG the pixmap stays null and the label blank; its fixed
    // size still keeps the layout.
    picture.loadFromData(FindProgramResource(QStringLiteral("PNGGRAPHIC"), QStringLiteral("ABOUTPICTURE")), "PNG");
    Image1->setPixmap(picture);
    Image1->setFixedSize(75, 259);
    pictureLayout->addWidget(Image1);
    top->addWidget(picturePanel, 0, Qt::AlignTop);

    auto* version = new QGroupBox(QStringLiteral(" Version "), this);
    version->setObjectName(QStringLiteral("GroupBox1"));
    auto* versionLayout = new QVBoxLayout(version);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(iconLabel(this, QStyle::SP_MessageBoxInformation, 32), 0, Qt::AlignTop);
    Label1 = new QLabel(version);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    versionRow->addWidget(Label1, 1);
    versionLayout->addLayout(versionRow);
    versionLayout->addStretch();
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(iconLabel(this, QStyle::SP_DirHomeIcon, 16));
    // The target "site" is only a placeholder that makes the text a link. QLabel does not open
    // links by itself unless told to, so a click just emits linkActivated, and the handler below
    // ignores the target.
    Label4 = new QLabel(QStringLiteral("<a href=\"site\" style=\"color: blue\">Velm Online</a>"), version);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    linkRow->addWidget(Label4, 1);
    versionLayout->addLayout(linkRow);
    top->addWidget(version, 1);
    layout->addLayout(top, 1);

    auto* bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(bevel);
    auto* buttons = new QHBoxLayout;
    MMButton1 = new QPushButton(QStringLiteral("&Velm Website"), this);
    MMButton1->setObjectName(QStringLiteral("MMButton1"));
    MMButton3 = new QPushButton(QStringLiteral("&Close"), this);
    MMButton3->setObjectName(QStringLiteral("MMButton3"));
    // Enter presses Close, so the web site opens only when its button or link is used on purpose.
    MMButton3->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(MMButton1);
    buttons->addWidget(MMButton3);
    layout->addLayout(buttons);

    // Tested once for both controls. Connecting an empty function would throw when the button is
    // clicked, so without one they are disabled and left unconnected.
    const bool site = bool(OpenWebSite);
    MMButton1->setEnabled(site);
    Label4->setEnabled(site);
    if (site) {
        // Each connection keeps its own copy of the function, so the caller's may go away while
        // the window is open; whatever it captures must still live.
        connect(MMButton1, &QPushButton::clicked, this, OpenWebSite);
        connect(Label4, &QLabel::linkActivated, this, [OpenWebSite](const QString&) { OpenWebSite(); });
    }
    // Close is both the default and the cancel button (Esc rejects).
    connect(MMButton3, &QPushButton::clicked, this, &QDialog::reject);
    // Centres on the area left free by task bars: with 1920 x 1080 available from 0, 0 the centre
    // 959, 539 less the window's own 234, 155 gives 725, 384. With no screen the position is left
    // to the system.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Returns the presenter it replaces so that a caller can put it back afterwards; passing an empty
// one restores exec.
TAboutPresenter SetAboutPresenter(TAboutPresenter Presenter)
{
    // A moved-from std::function has an unspecified state, so the new value must be assigned
    // before the presenter is used again.
    TAboutPresenter previous = std::move(aboutPresenter());
    aboutPresenter() = std::move(Presenter);
    return previous;
}

// The presenter's result stands in for that of exec, which is QDialog::Rejected, 0, when the
// window is left by Close or Esc.
int PresentAbout(TAbout& Form) { return aboutPresenter() ? aboutPresenter()(Form) : Form.exec(); }
