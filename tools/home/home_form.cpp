// The home window (see home_form.h).
#include "tools/home/home_form.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "data/front/mysql_client.h"
#include "data/front/velm_db.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/program_resources.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/keyring.h"
#include "platform/secrets/protector.h"
#include "platform/cardgrid/contact_grid.h"
#include "tools/home/home_customize.h"
#include "tools/home/home_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QStatusBar>
#include <QFile>
#include <QTimer>

namespace {

// Runs the home page: a welcome text while no database is open, a sign-in panel, or a grid of
// dashboard cards, next to a side panel and below a header that can be hidden. RefreshHomePage
// chooses the page from the state of the shared data module dm, and signing in, the Refresh
// command and a theme change lead back to it. The constructor creates the widgets, then the
// actions, then reads the stored settings, since each step uses what the one before has made.
// placeBody sets the positions by hand from FSideWidth, FShrunken and the header's visibility. The
// sign-in fields also serve as the store for remembered values until the window closes.
const QString kSection = QStringLiteral("Home");
// Passed both when the password is protected and when it is read back, so the two calls have to go
// on using the same text.
constexpr std::string_view kPasswordPurpose = "HomePassword";
// Used for the header's fixed height and again in placeBody as the top of everything below it.
constexpr int kHeaderHeight = 123;
constexpr int kSplitterWidth = 5;

// The link labels of the header.
QLabel* linkLabel(QWidget* Parent, const QString& Name, const QString& Text)
{
    // A plain QLabel has no click signal. The cursor and the underline give it the look of a link,
    // and eventFilter acts on the mouse release.
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    label->setCursor(Qt::PointingHandCursor);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

// Gives an empty Picture when the program has no such resource, so callers look at its data before
// counting on it.
Picture programPicture(const QString& Name)
{
    if (!ProgramResourceExists(QStringLiteral("PNGGRAPHIC"), Name))
        return {};
    return Picture{QStringLiteral("png"), LoadProgramResource(QStringLiteral("PNGGRAPHIC"), Name)};
}

// The user's side picture: only the one file chosen (directly or from the
// chosen folder), read as a picture; anything else gives the built-in one.
Picture sidePicture(const QString& Custom)
{
    // The function handed over picks an index from 0 to Count - 1, for the case where the setting
    // names a folder.
    const QString file = home::ChooseSidePictureFile(
        Custom, [](int Count) { return int(QRandomGenerator::global()->bounded(Count)); });
    if (!file.isEmpty()) {
        QFile in(file);
        // The size is checked before anything is read, so a file of 64 MB or more is not loaded
        // into memory. A missing file reports size 0 and then fails to open, which leads to the
        // built-in picture.
        if (in.size() < 64ll * 1024 * 1024 && in.open(QIODevice::ReadOnly)) {
            Picture picture;
            picture.data = in.readAll();
            // The format comes from the bytes and not from the file's extension, so a wrongly
            // named picture still shows.
            picture.format = sniffPictureFormat(picture.data);
            if (!picture.format.isEmpty() && isDecodableFormat(picture.format))
                return picture;
        }
    }
    return programPicture(QStringLiteral("HMART_intro_left1"));
}

// Read from the palette at each call, so a page built after a theme change gets the new colours.
home::THomeColors themeColors()
{
    home::THomeColors colors;
    colors.Text = ThemePalette.WindowText;
    colors.Link = ThemePalette.Hyperlink;
    colors.Headers = ThemePalette.GenHeaders;
    colors.Window = ThemePalette.Window;
    return colors;
}

void loadDocument(TvelmRichView* View, RichDocument Document)
{
    ApplyRichViewTheme(*View);
    // The document is replaced before format() is called, because the layout is computed from what
    // the view holds at that moment.
    View->document() = std::move(Document);
    View->format();
}

// isVisible() is also false while a parent is hidden, so a window that is not shown yet, or a page
// that is not the current one, does not get the focus.
bool canTakeFocus(const QWidget* Widget)
{
    return Widget->isVisible() && Widget->isEnabled() && Widget->focusPolicy() != Qt::NoFocus;
}

}  // namespace

// Returned by reference so that other code can install the source of quotations. Until that
// happens the function is empty and BuildIntroPage shows no quotation.
std::function<QString()>& THomeForm::RandomQuotation()
{
    static std::function<QString()> quotation;
    return quotation;
}

// A replaceable test of whether the system keyring can be used. buildSignInPanel calls it while
// the window is constructed, so a replacement has to be installed before that.
std::function<bool(QString&)>& THomeForm::KeyringAnswers()
{
    static std::function<bool(QString&)> answers = [](QString& Reason) {
        try {
            // The value read is dropped: the call is made to see whether it throws. Only an
            // unavailable keyring is turned into false; other exceptions pass through to the
            // caller.
            secrets::KeyringRead(secrets::kProtectorKeyName);
            return true;
        } catch (const secrets::TKeyringUnavailable&) {
            Reason = QString::fromUtf8(secrets::kNoKeyringMessage.data(), int(secrets::kNoKeyringMessage.size()));
            return false;
        }
    };
    return answers;
}

THomeForm::THomeForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("HomeForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Home"));

    // The event filter on this widget reports its resizes, and placeBody then positions the
    // children, which are in no layout.
    FBack = new QWidget(PanelBodyBack());
    FBack->setObjectName(QStringLiteral("PanelHomeBack"));
    FBack->installEventFilter(this);
    FBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        // The page fills the body: the base's closing stretch goes.
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, FBack, 1);
    }

    buildHeader();

    FSide = new TvelmRichView(FBack);
    FSide->setObjectName(QStringLiteral("rveHome"));
    SetControlAlign(FSide, alLeft);
    FSplitter = new TVelmSplitter(FBack);
    FSplitter->setObjectName(QStringLiteral("SplitterHomeLeft"));
    FSplitter->SetAlign(alLeft);
    FSplitter->MinSize = 50;
    FSplitter->ShrinkButton = false;
    // A side panel one pixel wide is the shrunken state, so that width is not remembered and the
    // panel can come back at its former size.
    FSplitter->OnMoved = [this] {
        if (FSide->width() > 1)
            FSideWidth = FSide->width();
        placeBody();
    };

    FContentPanel = new QWidget(FBack);
    FContentPanel->setObjectName(QStringLiteral("PanelContent"));
    // Holds the pages of which one shows at a time; showContent relies on this layout being a
    // QStackedLayout.
    auto* contentLayout = new QStackedLayout(FContentPanel);
    FIntro = new TvelmRichView(FContentPanel);
    FIntro->setObjectName(QStringLiteral("rveIntro"));
    contentLayout->addWidget(FIntro);
    // Creates FAccessPanel, so it has to run before the panel is added to the layout.
    buildSignInPanel();
    contentLayout->addWidget(FAccessPanel);

    for (TvelmRichView* view : {FSide, FIntro}) {
        view->onJump = [this](const QString& Target, const ItemHit&) { openLink(Target); };
        view->onItemHint = [this, view](const ItemHit& Hit) { return rveHomeItemHint(view, Hit); };
        // Without tracking, mouse moves arrive only while a button is down, and hints need plain
        // hovering.
        view->viewport()->setMouseTracking(true);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // FPopup does not exist yet at this point. The lambda reads the member when the menu is
        // asked for, and buildActions has set it by then.
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& At) { FPopup->popup(view->mapToGlobal(At)); });
    }
    // The settings tick FActShowLeftPanel, so the actions have to exist before LoadHomeSettings,
    // and placeBody comes last to use the widths that were read. The page itself is not filled
    // here: FirstShow posts that.
    buildActions();
    loadHeaderImage();
    showContent(FIntro);
    LoadHomeSettings();
    placeBody();
}

THomeForm::~THomeForm() = default;

void THomeForm::buildHeader()
{
    FHead = new QWidget(FBack);
    FHead->setObjectName(QStringLiteral("pbHomeHead"));
    FHead->setFixedHeight(kHeaderHeight);
    if (!FHeaderImage.isNull())
        MarkProgramPictures(FHead, {{QStringLiteral("PNGGRAPHIC"), QStringLiteral("HMART_TOP")}});
    // The filter takes over this widget's paint events, so the header needs no class of its own.
    FHead->installEventFilter(this);
    FHead->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FHead, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { FPopup->popup(FHead->mapToGlobal(At)); });

    FLabelDBName = new QLabel(FHead);
    FLabelDBName->setObjectName(QStringLiteral("LabelDBName"));
    FLabelDBName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont nameFont(MapFontFamily(QStringLiteral("Tahoma")));
    nameFont.setPixelSize(19);
    FLabelDBName->setFont(nameFont);
    FLabel9 = new QLabel(FHead);
    FLabel9->setObjectName(QStringLiteral("Label9"));
    FLabel9->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Stays hidden until RefreshHomePage has a signed-in text to put there.
    FLabel9->hide();
    FLabel1 = linkLabel(FHead, QStringLiteral("Label1"), QStringLiteral("Refresh"));
    FLabel1->setToolTip(QStringLiteral("Refresh Home Page"));
    FLabel8 = linkLabel(FHead, QStringLiteral("Label8"), QStringLiteral("Customize Home Page"));
    FLabel7 = linkLabel(FHead, QStringLiteral("Label7"), QStringLiteral("Change Settings"));
    for (QLabel* label : {FLabel1, FLabel8, FLabel7})
        label->installEventFilter(this);
}

void THomeForm::buildSignInPanel()
{
    FAccessPanel = new QWidget(FContentPanel);
    FAccessPanel->setObjectName(QStringLiteral("SectionAccessPanel"));
    FAccessPanel->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(FAccessPanel);
    outer->setContentsMargins(40, 30, 40, 30);
    FSapTitle = new QLabel(QStringLiteral("Sign In"), FAccessPanel);
    FSapTitle->setObjectName(QStringLiteral("sapLabel1"));
    QFont titleFont(MapFontFamily(QStringLiteral("Trebuchet MS")));
    titleFont.setPixelSize(24);
    FSapTitle->setFont(titleFont);
    FSapText = new QLabel(QStringLiteral("This database requires you to sign in with your user name and password that "
                                         "has been assigned to you."),
                          FAccessPanel);
    FSapText->setObjectName(QStringLiteral("sapLabel2"));
    FSapText->setWordWrap(true);
    auto* group = new QGroupBox(FAccessPanel);
    group->setObjectName(QStringLiteral("sapGroupBox"));
    group->setMaximumWidth(420);
    auto* grid = new QGridLayout(group);
    FSapUserLabel = new QLabel(QStringLiteral("User name"), group);
    FSapUserLabel->setObjectName(QStringLiteral("sapLabel3"));
    FUserName = new QLineEdit(group);
    FUserName->setObjectName(QStringLiteral("sapUserName"));
    FSapPasswordLabel = new QLabel(QStringLiteral("Password"), group);
    FSapPasswordLabel->setObjectName(QStringLiteral("sapLabel4"));
    FPassword = new QLineEdit(group);
    FPassword->setObjectName(QStringLiteral("sapPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    FRememberUser = new QCheckBox(QStringLiteral("Remember User name"), group);
    FRememberUser->setObjectName(QStringLiteral("cbRememberUsername"));
    FRememberPassword = new QCheckBox(QStringLiteral("Remember Password"), group);
    FRememberPassword->setObjectName(QStringLiteral("cbRememberPassword"));
    FOK = new QPushButton(QStringLiteral("&OK"), group);
    FOK->setObjectName(QStringLiteral("sapOK"));
    FSapUserLabel->setBuddy(FUserName);
    FSapPasswordLabel->setBuddy(FPassword);
    grid->addWidget(FSapUserLabel, 0, 0);
    grid->addWidget(FUserName, 0, 1);
    grid->addWidget(FSapPasswordLabel, 1, 0);
    grid->addWidget(FPassword, 1, 1);
    grid->addWidget(FRememberUser, 2, 1);
    grid->addWidget(FRememberPassword, 3, 1);
    grid->addWidget(FOK, 4, 1, Qt::AlignRight);
    outer->addWidget(FSapTitle);
    outer->addWidget(FSapText);
    outer->addWidget(group);
    outer->addStretch(1);
    // The button and the Enter key in either field, caught in eventFilter, lead to the same
    // sapOKClick.
    connect(FOK, &QPushButton::clicked, this, [this] { sapOKClick(); });
    FUserName->installEventFilter(this);
    FPassword->installEventFilter(this);

    QString reason;
    // Asked once for the window. The answer stays in FKeyringAnswers, where a failed save can
    // still turn it to false; without a keyring the box is off, disabled and explains itself in
    // its tooltip.
    FKeyringAnswers = KeyringAnswers()(reason);
    if (!FKeyringAnswers) {
        FRememberPassword->setChecked(false);
        FRememberPassword->setEnabled(false);
        FRememberPassword->setToolTip(reason);
    }
}

void THomeForm::buildActions()
{
    // Creates an action owned by the window and connects it to Run. Adding it to the window makes
    // its shortcut work without a menu being open, and the shortcut context limits it to the time
    // when the focus is in this form or one of its children, which also suits a form placed inside
    // another window.
    const auto make = [this](const QString& Name, const QString& Caption, const QKeySequence& Keys,
                             std::function<void()> Run) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(Name);
        if (!Keys.isEmpty()) {
            action->setShortcut(Keys);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(action, &QAction::triggered, this, std::move(Run));
        addAction(action);
        return action;
    };
    QAction* customize = make(QStringLiteral("TBXItem405"), QStringLiteral("Customize Home Page..."),
                              QKeySequence(Qt::CTRL | Qt::Key_T), [this] { openLink(QStringLiteral("ztsys://CustomizeHomePage")); });
    QAction* sideImage = make(QStringLiteral("TBXItem406"), QStringLiteral("Replace Home Page Side Image With..."),
                              QKeySequence(Qt::CTRL | Qt::Key_I), [this] { replaceSideImage(false); });
    QAction* backImage = make(QStringLiteral("actReplaceBackgroundImage"),
                              QStringLiteral("Replace Home Page Background Image With..."), {},
                              [this] { replaceSideImage(true); });
    QAction* refresh = make(QStringLiteral("actRefreshHome"), QStringLiteral("Refresh"), QKeySequence(Qt::Key_F5),
                            [this] { Label1Click(); });
    QAction* increase = make(QStringLiteral("actIncreaseSplitter"), QStringLiteral("Increase Vertical Splitter Width"),
                             QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right), [this] { IncreaseSplitterWidth(); });
    QAction* reduce = make(QStringLiteral("actReduceSplitter"), QStringLiteral("Reduce Vertical Splitter Width"),
                           QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left), [this] { ReduceSplitterWidth(); });
    // The action is assigned to the member before it can be triggered, so the lambda may read it.
    // Qt changes the tick of a checkable action before it sends triggered, so isChecked() is
    // already the state the user wants.
    FActShowHeader = make(QStringLiteral("actShowHomeHeader"), QStringLiteral("Show Home Page Header"), {},
                          [this] { SetHeaderShown(FActShowHeader->isChecked()); });
    FActShowHeader->setCheckable(true);
    FActShowHeader->setChecked(true);
    // The tick is the opposite of FShrunken: ticked means that the panel is open.
    FActShowLeftPanel = make(QStringLiteral("actShowLeftPanel"), QStringLiteral("Show Image and Quote of the Day Panel"),
                             {}, [this] { SetSidePanelShrunken(!FActShowLeftPanel->isChecked()); });
    FActShowLeftPanel->setCheckable(true);
    FActShowLeftPanel->setChecked(true);

    FActToggleRollup = make(QStringLiteral("actTogglePanelRollup"), QStringLiteral("Expand or Collapse Information Panel"),
                            {}, [this] { TogglePanelRollup(); });
    FActExpandAll = make(QStringLiteral("actExpandAll"), QStringLiteral("Expand All Information Panels"),
                         QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { CollapseAllPanels(false); });
    FActCollapseAll = make(QStringLiteral("actCollapseAll"), QStringLiteral("Collapse All Information Panels"),
                           QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { CollapseAllPanels(true); });
    // Preview and print share PrintHomePage and differ in its argument, 0 here and 1 for the print
    // command.
    FActPrintPreview = make(QStringLiteral("actPrintPreview"), QStringLiteral("Print Preview Home Page Summary..."),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [this] { PrintHomePage(0); });
    FActPrintHome = make(QStringLiteral("actPrintHome"), QStringLiteral("Print Home Page Summary..."),
                         QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintHomePage(1); });

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmHome"));
    // The dashboard test reads entries 0, 2 and 3 of this menu by position, with the separator as
    // entry 1, so inserting something near the top moves them.
    FPopup->addAction(FActToggleRollup);
    FPopup->addSeparator();
    FPopup->addAction(FActExpandAll);
    FPopup->addAction(FActCollapseAll);
    FPopup->addAction(increase);
    FPopup->addAction(reduce);
    FPopup->addSeparator();
    FPopup->addAction(refresh);
    FPopup->addSeparator();
    FPopup->addAction(FActPrintPreview);
    FPopup->addAction(FActPrintHome);
    FPopup->addSeparator();
    FPopup->addAction(FActShowHeader);
    FPopup->addAction(FActShowLeftPanel);
    FPopup->addSeparator();
    FPopup->addAction(sideImage);
    FPopup->addAction(backImage);
    FPopup->addSeparator();
    FPopup->addAction(customize);
    FPopup->addSeparator();
    // Has no slot of its own: choosing it just closes the menu.
    FPopup->addAction(QStringLiteral("Cancel"));
    connect(FPopup, &QMenu::aboutToShow, this, [sideImage, backImage, this] {
        const bool connected = dm && dm->Connected();
        sideImage->setVisible(connected);
        backImage->setVisible(connected);
        // The header can be hidden by other routes than this menu, so the tick is renewed at each
        // opening. isHidden() asks for the widget's own state and does not depend on whether the
        // window is showing.
        FActShowHeader->setChecked(!FHead->isHidden());
        FActShowLeftPanel->setChecked(!FShrunken);
        UpdateDashboardActions();
    });
    // When the main menu has no entry of that name, the commands stay reachable through the popup,
    // and expand and collapse through their shortcuts too.
    if (QMenu* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"))) {
        view->addSeparator();
        view->addActions({FActToggleRollup, FActExpandAll, FActCollapseAll});
        connect(view, &QMenu::aboutToShow, this, [this] { UpdateDashboardActions(); });
    }
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        // Finds the entry directly above Backup Database: with the backup at index 5, the print
        // commands go in before index 4. If there is no such entry, before stays null and
        // insertActions appends at the end.
        QAction* before = nullptr;
        const QList<QAction*> items = file->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->text().startsWith(QStringLiteral("Backup Database")) && i > 0)
                before = items[i - 1];
        file->insertActions(before, {FActPrintPreview, FActPrintHome});
        connect(file, &QMenu::aboutToShow, this, [this] { UpdateDashboardActions(); });
    }
    UpdateDashboardActions();
}

// Places the header, the side panel, the splitter and the content from the current size. It has to
// be called after every change to FSideWidth, FShrunken or the header's visibility, as no layout
// does it.
void THomeForm::placeBody()
{
    const int width = FBack->width();
    const int height = FBack->height();
    int top = 0;
    if (!FHead->isHidden()) {
        FHead->setGeometry(0, 0, width, kHeaderHeight);
        top = kHeaderHeight;
        const int right = width - 12;
        FLabelDBName->setGeometry(right - 600, 12, 600, 30);
        FLabel9->setGeometry(right - 600, 44, 600, 20);
        int x = right;
        // Goes from right to left with 16 pixels between the links. At a width of 1100 the right
        // edge is 1088; a first label 80 wide starts at 1008, and the next one ends at 992.
        for (QLabel* label : {FLabel7, FLabel8, FLabel1}) {
            const int w = label->sizeHint().width();
            x -= w;
            label->setGeometry(x, kHeaderHeight - 28, w, 20);
            x -= 16;
        }
    }
    // Leaves 30 pixels for the splitter and the content: with FSideWidth 260 in a body 200 wide
    // the panel gets 170. FSideWidth itself is not changed, so the panel grows back with the
    // window.
    const int side = FShrunken ? 1 : std::min(FSideWidth, std::max(1, width - 30));
    FSide->setGeometry(0, top, side, height - top);
    FSplitter->setGeometry(side, top, kSplitterWidth, height - top);
    const int left = side + kSplitterWidth;
    // The width stops at 0 in a very narrow body. With the panel shrunken at 1100 pixels, the
    // content starts at 6 and is 1094 wide.
    FContentPanel->setGeometry(left, top, std::max(0, width - left), height - top);
}

bool THomeForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FBack && Event->type() == QEvent::Resize) {
        placeBody();
    } else if (Watched == FHead && Event->type() == QEvent::Paint) {
        QPainter painter(FHead);
        paintHeader(painter);
        // Returning true ends the event here, so the widget's own painting does not run after
        // ours.
        return true;
    } else if (Event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == FLabel1)
            Label1Click();
        else if (Watched == FLabel8)
            openLink(QStringLiteral("ztsys://CustomizeHomePage"));
        else if (Watched == FLabel7)
            openLink(QStringLiteral("ztsys://Settings"));
    } else if ((Watched == FUserName || Watched == FPassword) && Event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sapOKClick();
            return true;
        }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// Starts from the program resource each time, because the tint is multiplied into the pixels:
// tinting an already tinted picture again would darken it with every theme change.
void THomeForm::loadHeaderImage()
{
    FHeaderImage = QImage();
    try {
        LoadPngResourceToBitmap(&FHeaderImage, QStringLiteral("HMART_TOP"));
    } catch (const std::exception&) {
        FHeaderImage = QImage();  // the header is then only its colour
        MarkProgramPictures(FHead, {});
        return;
    }
    MarkProgramPictures(FHead, {{QStringLiteral("PNGGRAPHIC"), QStringLiteral("HMART_TOP")}});
    const TColor base = ThemePalette.BtnFace;
    // A reference to a system colour is no fixed colour of the theme, so the picture keeps its own
    // colours.
    if (IsSystemColorReference(base))
        return;
    const QColor tint = ToQColor(base);
    // The loop reads each line as QRgb values, which is right only for a 32-bit format.
    FHeaderImage = FHeaderImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < FHeaderImage.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(FHeaderImage.scanLine(y));
        for (int x = 0; x < FHeaderImage.width(); ++x) {
            const QRgb p = line[x];
            // Multiplies each channel by the tint: 200 with a tint of 128 gives 100, and 255 with
            // 255 gives 254. The transparency is kept.
            line[x] = qRgba(qRed(p) * tint.red() / 256, qGreen(p) * tint.green() / 256,
                            qBlue(p) * tint.blue() / 256, qAlpha(p));
        }
    }
}

void THomeForm::paintHeader(QPainter& Painter)
{
    const QRect box = FHead->rect();
    const QColor base = ToQColor(ThemePalette.BtnFace);
    // Fills with the button colour made lighter by 32 in each channel and capped at 255, so 240
    // becomes 255 and not an invalid value.
    Painter.fillRect(box, QColor(std::min(255, base.red() + 32), std::min(255, base.green() + 32),
                                 std::min(255, base.blue() + 32)));
    Painter.setPen(ToQColor(ThemePalette.BtnShadow));
    // drawRect with a one-pixel pen reaches one pixel beyond its rectangle, so the box is reduced
    // to keep the right and bottom lines inside.
    Painter.drawRect(box.adjusted(0, 0, -1, -1));
    if (FHeaderImage.isNull())
        return;
    const int w = FHeaderImage.width();
    const int h = FHeaderImage.height();
    // The right end of the picture stays at the right edge: its left part
    // stays put and the narrow strip between them stretches.
    const int rightX = box.width() - w + 415;
    Painter.drawImage(QPoint(0, 0), FHeaderImage, QRect(0, 0, std::min(400, w), h));
    if (w > 415) {
        Painter.drawImage(QRect(400, 0, std::max(0, rightX - 400), h), FHeaderImage, QRect(400, 0, 15, h));
        Painter.drawImage(QPoint(rightX, 0), FHeaderImage, QRect(415, 0, w - 415, h));
    }
}

// The widget has to be one of the pages already added to the stacked layout; setCurrentWidget does
// not add it.
void THomeForm::showContent(QWidget* Shown)
{
    auto* layout = static_cast<QStackedLayout*>(FContentPanel->layout());
    layout->setCurrentWidget(Shown);
}

void THomeForm::openLink(const QString& Target)
{
    // The page is the program's own: its links are followed without the
    // questions that links of documents get.
    if (dm)
        dm->OpenLink(Target, true, TLinkSource::Program);
}

QString THomeForm::rveHomeItemHint(TvelmRichView* View, const ItemHit& Hit) const
{
    if (!Hit)
        return {};
    const RichItem& item = Hit.item();
    const bool picture = item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture;
    const auto hint = item.extraText.find(home::kItemHintProperty);
    const QString own = hint == item.extraText.end() ? QString() : hint->second;
    // A picture hands over its own hint text in the last argument alone, other items in both
    // places, so that ItemHint can treat the two kinds differently.
    return home::ItemHint(View->jumpTarget(Hit), picture ? QString() : own, picture, own);
}

// Collects what the side page shows in a TSidePanel and rebuilds its document from that. It also
// works without a data module, and then gives the page of an unconnected program.
void THomeForm::BuildIntroPage()
{
    home::TSidePanel panel;
    panel.Connected = dm && dm->Connected();
    panel.IntroPicture = programPicture(QStringLiteral("HMART_intro_left1"));
    panel.NextQuoteIcon = programPicture(QStringLiteral("HMART_NEXTFRAZE"));
    panel.PhrasesIcon = programPicture(QStringLiteral("HMART_FRAZES"));
    if (dm) {
        const TDatabaseStateOptions& state = dm->DatabaseState;
        panel.ShowImage = state.ShowHomePageImage;
        panel.ImageAlign = state.CustomHomePageImageAlign;
        // The option alone is not enough: a source of quotations must be installed too, since
        // calling an empty std::function throws.
        panel.ShowQuote = state.ShowPhraseOnHomePage && bool(RandomQuotation());
        if (panel.ShowQuote)
            panel.Quote = RandomQuotation()();
        // Chosen anew on each call, so with a folder of pictures a refresh may show another one.
        if (panel.Connected && panel.ShowImage)
            panel.SidePicture = sidePicture(state.CustomHomePageImage);
        panel.RecentDatabases = dm->Options.mruDatabases.Items();
    }
    // The program's own pictures the side page shows, for whoever traces
    // what the window shows.
    QList<TProgramPictureName> shown;
    const auto mark = [&shown](const char* Name) { shown.append({QStringLiteral("PNGGRAPHIC"), QLatin1String(Name)}); };
    if (!panel.Connected)
        mark("HMART_intro_left1");
    else if (panel.ShowImage && !panel.IntroPicture.data.isEmpty() && panel.SidePicture.data == panel.IntroPicture.data)
        mark("HMART_intro_left1");
    if (panel.Connected && panel.ShowQuote && !panel.Quote.isEmpty()) {
        // These two icons are named together, and only when there is a quotation for them to stand
        // beside.
        mark("HMART_NEXTFRAZE");
        mark("HMART_FRAZES");
    }
    MarkProgramPictures(FSide, shown);
    loadDocument(FSide, home::BuildIntroDocument(panel, themeColors()));
}

void THomeForm::BuildWelcomePage()
{
    home::TWelcomeLinks links;
    // Without a data module both addresses stay empty and the page is built all the same.
    if (dm) {
        links.FeedbackAddress = dm->Options.HomeFeedbackAddress;
        links.ForumPage = dm->Options.HomeForumPage;
    }
    loadDocument(FIntro, home::BuildWelcomeDocument(links, themeColors()));
}

// Brings the whole window in line with the data module: the signed-in text, the page, the database
// caption, the side page and the focus. It may be called at any time, also without dm.
void THomeForm::RefreshHomePage()
{
    const bool connected = dm && dm->Connected();
    const bool signedIn = dm && dm->SignedIn();
    const QString since = home::SignedInSinceText(signedIn, dm ? dm->SignInTime : 0);
    FLabel9->setText(since);
    FLabel9->setVisible(!since.isEmpty());
    switch (home::DecideHomeContent(connected, signedIn)) {
    case home::THomeContent::Welcome:
        BuildWelcomePage();
        BuildIntroPage();
        showContent(FIntro);
        FLabelDBName->clear();
        // Leaves early because the code after the switch uses dm->Zentv, and on this page there
        // may be no data module at all. The other two pages depend on an open database.
        return;
    case home::THomeContent::SignIn:
        MakeDashboardGrid();
        // Cards of the user before must not remain behind the sign-in panel, so the grid and the
        // FCards list are emptied together.
        FGrid->ClearCells();
        FCards.clear();
        showContent(FAccessPanel);
        break;
    case home::THomeContent::Dashboard:
        MakeDashboardGrid();
        showContent(FGrid);
        RebuildDashboard();
        break;
    }
    const TVelmDB& db = *dm->Zentv;
    const bool server = db.Kind() == dbkMySQL;
    // Stays null for a local file, and the caption then gets an empty host and port 0.
    const TMySQLClient* client = server ? db.MySQLClient() : nullptr;
    FLabelDBName->setText(home::DatabaseCaption(dm->DatabaseFileName(), server, QString::fromStdString(db.DatabaseName()),
                                                client ? QString::fromStdString(client->Host) : QString(),
                                                client ? client->Port : 0));
    BuildIntroPage();
    // The focus goes where the user will work next: to the cards when signed in, otherwise to the
    // user name. canTakeFocus skips this while the window is not on the screen.
    if (signedIn) {
        if (FGrid && canTakeFocus(FGrid))
            FGrid->setFocus();
    } else if (canTakeFocus(FUserName)) {
        FUserName->setFocus();
    }
}

void THomeForm::Label1Click()
{
    // The grid comes into being once a refresh has found an open database. Before that, Refresh
    // renews the side page alone, for instance with another quotation.
    if (FGrid)
        RefreshHomePage();
    else
        BuildIntroPage();
}

void THomeForm::ShowSignInPanel()
{
    // Does nothing without a database or when someone is signed in already, so callers need not
    // check first.
    if (!(dm && dm->Connected()) || dm->SignedIn())
        return;
    showContent(FAccessPanel);
    if (canTakeFocus(FUserName))
        FUserName->setFocus();
}

void THomeForm::HideSignInPanel()
{
    // Changes the page only if the sign-in panel is the current one, so a call at another time
    // does not disturb what is shown. The welcome page is the way out when there is no grid or no
    // connection.
    if (FContentPanel->layout() && static_cast<QStackedLayout*>(FContentPanel->layout())->currentWidget() == FAccessPanel)
        showContent(dm && dm->Connected() && FGrid ? static_cast<QWidget*>(FGrid) : FIntro);
}

QWidget* THomeForm::SignInUserName() const
{
    // Null means that the sign-in panel is not the current page; callers have to test for it.
    return static_cast<QStackedLayout*>(FContentPanel->layout())->currentWidget() == FAccessPanel ? FUserName
                                                                                                 : nullptr;
}

void THomeForm::sapOKClick()
{
    // The panel is only offered while a database is open.
    if (FUserName->text().isEmpty() || !dm || !dm->Connected())
        return;
    if (dm->SignIn(FUserName->text(), FPassword->text())) {
        // saveHomeSettings takes the remembered values from these fields when the window closes,
        // so a field is emptied only if its box is not ticked.
        if (!FRememberUser->isChecked())
            FUserName->clear();
        if (!FRememberPassword->isChecked())
            FPassword->clear();
        HideSignInPanel();
        dm->UserSignedIn = true;
        // Set before RefreshHomePage, which builds the signed-in text from this time.
        dm->SignInTime = Now();
        dm->LastSignInTime = dm->SignInTime;
        RefreshHomePage();
        pbSectionHeader()->update();
        // The repaint hook is optional, and an empty function must not be called.
        if (dm->MiniBarRepaint)
            dm->MiniBarRepaint();
        dm->HideSignInPanel();
        dm->UpdateGoToActions();
        return;
    }
    // After a refusal the typed texts stay in the fields, so a small mistake can be corrected
    // without typing all of it again.
    dm->UserSignedIn = false;
    DynaMessOK(mkError, QStringLiteral("The user name or password you have entered is not recognized. Either try "
                                       "again or consult the administrator."));
    showContent(FAccessPanel);
    if (canTakeFocus(FUserName))
        FUserName->setFocus();
}

// Works from the remembered width and not from the one on screen. Used while the panel is
// shrunken, it therefore changes nothing visible until the panel is opened again.
void THomeForm::IncreaseSplitterWidth() { SetSidePanelWidth(home::IncreasedSideWidth(FSideWidth, FBack->width())); }

void THomeForm::ReduceSplitterWidth() { SetSidePanelWidth(home::ReducedSideWidth(FSideWidth)); }

void THomeForm::SetSidePanelWidth(int Width)
{
    FSideWidth = Width;
    placeBody();
}

void THomeForm::SetSidePanelShrunken(bool Shrunken)
{
    FShrunken = Shrunken;
    // setChecked does not send triggered, so this does not lead back into the method; it keeps the
    // tick right when the call came from elsewhere.
    FActShowLeftPanel->setChecked(!Shrunken);
    placeBody();
}

void THomeForm::SetHeaderShown(bool Shown)
{
    // The visibility changes first, because placeBody asks the header whether it is hidden to find
    // the top of the page.
    FHead->setVisible(Shown);
    FActShowHeader->setChecked(Shown);
    placeBody();
}

void THomeForm::replaceSideImage(bool Background)
{
    if (!dm)
        return;
    // A file that cannot be shown is said, and the picture before it stays.
    const QString file = home::ChoosePictureFile(
        dm->Options.LastOpenPicturePath,
        Background ? QStringLiteral("data background image") : QStringLiteral("side logo image"), false);
    // An empty name means that no picture was chosen, and the settings stay as they were.
    if (file.isEmpty())
        return;
    // A chosen picture is shown, also where none was shown before.
    if (Background) {
        dm->DatabaseState.CustomHomePageImage2 = file;
        dm->DatabaseState.ShowHomePageImage2 = true;
        // The option is switched on for the load and then takes the load's result, so a picture
        // that cannot be loaded leaves the background off.
        dm->DatabaseState.ShowHomePageImage2 = loadBackPicture();
    } else {
        dm->DatabaseState.CustomHomePageImage = file;
        dm->DatabaseState.ShowHomePageImage = true;
    }
    BuildIntroPage();
    if (Background && FGrid)
        FGrid->Refresh();
}

// Colours the parts that do not follow the palette by themselves, then rebuilds the pages, since
// their documents carry the colours they were built with.
void THomeForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    QPalette window = FAccessPanel->palette();
    window.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
    window.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    FAccessPanel->setPalette(window);
    for (QLineEdit* edit : {FUserName, FPassword})
        edit->setPalette(window);
    for (QLabel* label : {FSapTitle, FSapText, FSapUserLabel, FSapPasswordLabel}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(ThemePalette.DkShadow3D));
        label->setPalette(p);
    }
    for (QLabel* label : {FLabel1, FLabel8, FLabel7}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(ThemePalette.Hyperlink));
        label->setPalette(p);
    }
    QPalette splitter = FSplitter->palette();
    splitter.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
    FSplitter->setPalette(splitter);
    loadHeaderImage();
    FHead->update();
    if (FGrid) {
        // The grid gets its new colours before the refresh fills it again.
        ApplyGridColors();
        RefreshHomePage();
    }
    BuildIntroPage();
}

void THomeForm::FirstShow()
{
    // Posted, as the window's rebuild message is, so the window is laid out.
    QTimer::singleShot(0, this, [this] { RefreshHomePage(); });
}

void THomeForm::closeEvent(QCloseEvent* event)
{
    TBaseSubForm::closeEvent(event);
    // The base class may refuse the close, so the settings are saved only once the event is still
    // accepted after it.
    if (event->isAccepted())
        SaveHomeSettings();
}

void THomeForm::updateRememberPasswordBox()
{
    // Undoes a tick that the settings may have set: without a keyring the password cannot be
    // remembered.
    if (!FKeyringAnswers) {
        FRememberPassword->setChecked(false);
        FRememberPassword->setEnabled(false);
    }
}

// The constructor calls this, so an exception must stop here or the window could not be created at
// all.
void THomeForm::LoadHomeSettings()
{
    try {
        loadHomeSettings();
    } catch (const std::exception& e) {
        // The start-up has told the user about the settings file already:
        // the window keeps its first-start state.
        qWarning("The home window's settings could not be read: %s", e.what());
    }
}

void THomeForm::SaveHomeSettings()
{
    try {
        saveHomeSettings();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The home window's settings were not saved: %s", e.what());
    }
}

void THomeForm::loadHomeSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    // On a first start the section does not exist, and everything keeps the state the constructor
    // gave it.
    if (!registry.OpenKey(kSection, false) || !registry.KeyExists(kSection))
        return;
    // Placed inside another window the form has no position of its own, so state and geometry are
    // applied only when it is a window itself.
    const bool bordered = isWindow();
    if (bordered && registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized")))
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (bordered && registry.ValueExists(QStringLiteral("Width")))
        setGeometry(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")),
                    registry.ReadInteger(QStringLiteral("Width")), registry.ReadInteger(QStringLiteral("Height")));
    // A value missing from the file leaves the widget as it was built, so it is not hidden by
    // accident.
    const auto visible = [&registry](const QString& Name, QWidget* Widget) {
        if (Widget && registry.ValueExists(Name))
            Widget->setVisible(registry.ReadBool(Name));
    };
    visible(QStringLiteral("PanelSectionHeader.visible"), static_cast<QWidget*>(PanelSectionHeader()));
    visible(QStringLiteral("StatusBar.visible"), static_cast<QWidget*>(tbStatusBar()));
    visible(QStringLiteral("pbHomeHead.visible"), FHead);
    if (registry.ValueExists(QStringLiteral("HomeLeft.width")))
        FSideWidth = std::max(1, registry.ReadInteger(QStringLiteral("HomeLeft.width")));
    FShrunken = registry.ReadBool(QStringLiteral("SplitterHomeLeft.shrunken"));
    FActShowLeftPanel->setChecked(!FShrunken);

    FRememberUser->setChecked(registry.ReadBool(QStringLiteral("RememberUsername")));
    FRememberPassword->setChecked(registry.ReadBool(QStringLiteral("RememberPassword")));
    // Has to come before the password is read: without a keyring it clears the tick, and the
    // condition further down then leaves the stored password alone.
    updateRememberPasswordBox();
    if (FRememberUser->isChecked() && dm) {
        QString name;
        // A name that cannot be decrypted is passed over and the field stays empty.
        if (dm->DecryptUserPassword(registry.ReadString(QStringLiteral("UserName")), name))
            FUserName->setText(name);
    }
    const QString stored = registry.ReadString(QStringLiteral("Password"));
    if (FRememberPassword->isChecked() && !stored.isEmpty()) {
        const std::string bytes = stored.toStdString();
        // Tells the two stored forms apart: protected text goes through the keyring's protector,
        // anything else through the data module's own decryption.
        if (secrets::IsProtectedSecret(bytes)) {
            try {
                const ruv::TSecretText plain = secrets::UnprotectSecret(bytes, kPasswordPurpose);
                FPassword->setText(QString::fromUtf8(plain.view().data(), int(plain.size())));
            } catch (const secrets::TSecretUnreadable&) {
                // Copied from another user or the key gone: typed again.
                FPassword->clear();
            }
        } else if (dm) {
            // The form of earlier runs; the next save protects it.
            QString password;
            if (dm->DecryptUserPassword(stored, password))
                FPassword->setText(password);
        }
    }
}

void THomeForm::saveHomeSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kSection, true))
        return;
    if (isWindow()) {
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        // A maximised or minimised window has no useful position to keep, so the file retains the
        // last normal one for the next start.
        if (windowState() == Qt::WindowNoState) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
    }
    // isHidden() gives each bar's own setting. isVisible() would say false for a bar that is
    // switched on as soon as the window around it is not showing.
    registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"),
                       !static_cast<QWidget*>(PanelSectionHeader())->isHidden());
    registry.WriteBool(QStringLiteral("StatusBar.visible"), !static_cast<QWidget*>(tbStatusBar())->isHidden());
    registry.WriteBool(QStringLiteral("SplitterHomeLeft.shrunken"), FShrunken);
    // While the panel is shrunken the width in the file is left as it is.
    if (!FShrunken)
        registry.WriteInteger(QStringLiteral("HomeLeft.width"), FSideWidth);
    registry.WriteBool(QStringLiteral("pbHomeHead.visible"), !FHead->isHidden());
    registry.WriteBool(QStringLiteral("RememberUsername"), FRememberUser->isChecked());
    registry.WriteBool(QStringLiteral("RememberPassword"), FRememberPassword->isChecked());

    QString userName;
    // If the encryption fails, the name is emptied. The empty text is still written below, so a
    // name remembered earlier does not outlive the tick.
    if (FRememberUser->isChecked() && dm && !dm->EncryptUserPassword(FUserName->text(), userName))
        userName.clear();
    registry.WriteString(QStringLiteral("UserName"), userName);

    std::string password;
    if (FRememberPassword->isChecked() && !FPassword->text().isEmpty()) {
        try {
            password = secrets::ProtectSecret(ruv::TSecretText(FPassword->text().toStdString()), kPasswordPurpose);
        } catch (const secrets::TSecretNotStored& e) {
            // The keyring has failed after all: password stays empty, and the box is switched off
            // with the reason in its tooltip.
            FKeyringAnswers = false;
            FRememberPassword->setToolTip(QString::fromUtf8(e.what()));
            updateRememberPasswordBox();
        }
    }
    // Written in any case, so that clearing the tick or the field also removes a password stored
    // before.
    registry.WriteString(QStringLiteral("Password"), QString::fromStdString(password));
    registry.UpdateFile();
}

void RegisterHomeWindow()
{
    // Registers the factory for section 0, which ignores the number it is given. The form is made
    // without an owner, so whoever calls the factory has to take charge of it.
    RegisterSectionWindow(0, [](int) { return new THomeForm(); });
}
