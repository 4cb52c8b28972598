// The bookmark editor (see url_form.h).
#include "sections/vault/bookmarks/url_form.h"

#include "foundation/filesaving/file_saving.h"
#include "sections/vault/passwords/vault_secrets.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/launch/url_check.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "foundation/winutils/window_utils.h"
#include "base/dataset/streams.h"
#include "foundation/folders/folders.h"
#include "platform/secrets/protector.h"
#include "sections/finance/frame/item_editor_shared.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/vault/bookmarks/bookmark_editor_rules.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "sections/vault/bookmarks/bookmarks_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

namespace {

// Both loadSettings and saveSettings open this section; if the name differed between them, the
// stored window place and details state would not be found again.
const QString kSettingsSection = QStringLiteral("URLForm");
const QString kCommentsLayout = QStringLiteral("URLFormComments");
// Least height while the pages are shown. setLessDetails lifts it for the short form of the window
// and sets it again on the way back.
constexpr int kFullMinimumHeight = 487;

// The editors made by the function that RegisterBookmarkEditor registers. They delete themselves
// on closing, so the list holds QPointers, which turn null by themselves; whoever reads the list
// must skip the null ones.
QList<QPointer<TURLForm>>& madeEditors()
{
    static QList<QPointer<TURLForm>> editors;
    return editors;
}

// Tests from the outside in, so dm->Bookmarks may be used without further checks once this has
// returned True.
bool bookmarksTableOpen() { return dm && dm->Bookmarks && dm->Bookmarks->GetActive(); }

QToolButton* toolButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setText(Text);
    button->setToolTip(Hint);
    button->setAutoRaise(true);
    return button;
}

// The limit holds for setText as well as for typing, so text loaded from a record is cut to
// MaxLength characters too.
QLineEdit* lineEdit(QWidget* Parent, const char* Name, int MaxLength)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setMaxLength(MaxLength);
    return edit;
}

// Works on the row that is in Append or Edit and must run before Post. A short write throws, which
// makes SaveBookmark cancel the whole row. Empty Bytes skip the write and store the stream as it
// was created; SaveBookmark uses that for a bookmark without a picture.
void writeBlob(TVelmDBTable& Table, const char* Column, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    stream->Seek(0, TSeekOrigin::soBeginning);
    if (!Bytes.isEmpty() && stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
        throw std::runtime_error("The thumbnail could not be written.");
    Table.StoreBlobStream(Column, stream.get());
}

// The desktop area the user marks goes to the clipboard; False when
// nothing was put there.
// The desktop rectangle capture onto the clipboard; where no picture of the
// screen can be had (a session that gives none), the user is told.
bool CaptureDesktopPart()
{
    // A trial grab, thrown away at once: it tells a session without a screen picture from a user
    // who gives up marking, so that the message appears for the first alone.
    if (GrabDesktop().isNull()) {
        DynaMessOK(mkInformation, QStringLiteral("Capturing part of the screen is not available on this system."));
        return false;
    }
    return CaptureDesktopAreaToClipboard();
}

}  // namespace

// The order matters. The header, pages and buttons are built first, since the event filters reach
// just the child widgets that exist by then and loadSettings may already hide the pages.
// FLastFullClientHeight takes the present height before loadSettings can replace it with the
// stored one. The first rating, folder, flag and status are shown under FLoading, so they do not
// count as changes. The contents come afterwards, through LoadBookmark for a stored record, or
// through SetNewBookmark and InitNewBookmark.
TURLForm::TURLForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("URLForm"));
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // The editor frees itself once closed, so code that holds a pointer to it while events run
    // needs a QPointer, as CaptureDesktop does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Add/Edit Bookmark"));
    resize(640, 680);
    setMinimumHeight(kFullMinimumHeight);
    FCheck = std::make_unique<TUrlStatusCheck>();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(PanelHeader);

    auto* tabsPanel = new QWidget(this);
    tabsPanel->setObjectName(QStringLiteral("PanelRecordTabs"));
    tabsPanel->setFixedHeight(26);
    auto* tabsLayout = new QHBoxLayout(tabsPanel);
    tabsLayout->setContentsMargins(4, 4, 4, 0);
    RecordTabs = new TvelmTabset(tabsPanel);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&General Details"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Comments and Description"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    tabsLayout->addWidget(RecordTabs, 1);
    layout->addWidget(tabsPanel);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    tsGeneral = new QWidget(Pages);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsComments = new QWidget(Pages);
    tsComments->setObjectName(QStringLiteral("tsComments"));
    Pages->addWidget(tsGeneral);
    Pages->addWidget(tsComments);
    layout->addWidget(Pages, 1);
    buildGeneralPage();
    CommentsEditor = EmbedNoteEditor(tsComments, kCommentsLayout, [](TNoteEditForm& Editor) { SetUpCommentsEditor(Editor); });
    CommentsEditor->setObjectName(QStringLiteral("CommentsEditor"));
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        // Painting is off while the page changes, so the user does not see a half-changed window.
        setUpdatesEnabled(false);
        Pages->setCurrentIndex(NewTab == 1 ? 1 : 0);
        setUpdatesEnabled(true);
    };
    buildButtons();

    if (dm)
        dm->ApplyLookToForm(this);
    ShadeEditorHeader(PanelHeader);
    FLastFullClientHeight = height();
    // Entering a control of a page selects that page, and the full window.
    for (QWidget* child : tsGeneral->findChildren<QWidget*>())
        child->installEventFilter(this);
    if (CommentsEditor)
        for (QWidget* child : CommentsEditor->findChildren<QWidget*>())
            child->installEventFilter(this);
    loadSettings();
    FLoading = true;
    SetRating(-1);
    showFolder();
    showFlag();
    showStatus();
    FLoading = false;
    UpdateButtons();
    FModified = false;
}

TURLForm::~TURLForm() = default;

// ---- Building

void TURLForm::buildHeader()
{
    auto* grid = AddEditorHeader(this, PanelHeader, 6, 4);

    edURL = lineEdit(PanelHeader, "edURL", 250);
    btnClearURL = toolButton(PanelHeader, "btnClearURL", QStringLiteral("X"), QStringLiteral("Clears the URL edit box"));
    btnLaunch = toolButton(PanelHeader, "btnLaunch", QStringLiteral("Go"), QStringLiteral("Launch Bookmark in browser"));
    btnCheckStatus = toolButton(PanelHeader, "btnCheckStatus", QStringLiteral("Check"),
                                QStringLiteral("Check connection status of URL"));
    btnMetaDesc = toolButton(PanelHeader, "btnMetaDesc", QStringLiteral("&Meta Desc"),
                             QStringLiteral("Get Meta Description of this bookmark"));
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(edURL, 1);
    for (QToolButton* button : {btnClearURL, btnLaunch, btnCheckStatus, btnMetaDesc})
        urlRow->addWidget(button);
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("&URL"), edURL), 0, 0);
    grid->addLayout(urlRow, 0, 1);

    edTitle = lineEdit(PanelHeader, "edTitle", 250);
    btnDomain = toolButton(PanelHeader, "btnDomain", QStringLiteral("Domain"),
                           QStringLiteral("Replace title with the domain name"));
    btnCapitalize = toolButton(PanelHeader, "btnCapitalize", QStringLiteral("Capitalize"),
                               QStringLiteral("Proper Case Every Word of Title"));
    btnProper = toolButton(PanelHeader, "btnProper", QStringLiteral("Proper"), QStringLiteral("Proper case the title"));
    btnTidyUp = toolButton(PanelHeader, "btnTidyUp", QStringLiteral("Tidy Up"),
                           QStringLiteral("Trims and removes extra spaces"));
    btnClearTitle = toolButton(PanelHeader, "btnClearTitle", QStringLiteral("Clear"),
                               QStringLiteral("Blanks the Title field"));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(edTitle, 1);
    for (QToolButton* button : {btnDomain, btnCapitalize, btnProper, btnTidyUp, btnClearTitle})
        titleRow->addWidget(button);
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("&Title"), edTitle), 1, 0);
    grid->addLayout(titleRow, 1, 1);

    edFolder = new QLineEdit(PanelHeader);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setReadOnly(true);
    edFolder->installEventFilter(this);
    btnChooseFolder = toolButton(PanelHeader, "btnChooseFolder", QStringLiteral("..."), QStringLiteral("Choose folder"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(btnChooseFolder);
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("&Folder"), edFolder), 2, 0);
    grid->addLayout(folderRow, 2, 1);
    grid->setColumnStretch(1, 1);

    // Both boxes steer the header's buttons, so a change made by code, such as ClearUrl or
    // DomainTitle, also runs through here; userChanged ignores it while FLoading is set.
    for (QLineEdit* edit : {edURL, edTitle})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            userChanged();
            UpdateButtons();
        });
    connect(btnClearURL, &QToolButton::clicked, this, [this] { ClearUrl(); });
    connect(btnLaunch, &QToolButton::clicked, this, [this] { LaunchUrl(); });
    connect(btnCheckStatus, &QToolButton::clicked, this, [this] { CheckStatus(); });
    connect(btnMetaDesc, &QToolButton::clicked, this, [this] { GetMetaDescription(); });
    connect(btnDomain, &QToolButton::clicked, this, [this] { DomainTitle(); });
    connect(btnCapitalize, &QToolButton::clicked, this, [this] { CapitalizeTitle(); });
    connect(btnProper, &QToolButton::clicked, this, [this] { ProperTitle(); });
    connect(btnTidyUp, &QToolButton::clicked, this, [this] { TidyTitle(); });
    connect(btnClearTitle, &QToolButton::clicked, this, [this] { ClearTitle(); });
    connect(btnChooseFolder, &QToolButton::clicked, this, [this] { ChooseFolderClick(); });
}

void TURLForm::buildGeneralPage()
{
    auto* grid = new QGridLayout(tsGeneral);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Puts a caption and its control on the next grid row and counts the row on; Beside shares the
    // control's cell at its right. Rows follow the order of the calls, so moving a call moves the
    // control.
    const auto add = [&](const QString& Caption, QWidget* Control, QWidget* Beside = nullptr) {
        auto* caption = new QLabel(Caption, tsGeneral);
        caption->setBuddy(Control);
        grid->addWidget(caption, row, 0);
        if (Beside) {
            auto* line = new QHBoxLayout;
            line->addWidget(Control, 1);
            line->addWidget(Beside);
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(Control, row, 1);
        }
        ++row;
    };
    deSubmitDate = new TTaskDateBox(tsGeneral, QStringLiteral("deSubmitDate"), false);
    deLastVisit = new TTaskDateBox(tsGeneral, QStringLiteral("deLastVisit"), false);
    deLastCheck = new TTaskDateBox(tsGeneral, QStringLiteral("deLastCheck"), false);
    deExpiryDate = new TTaskDateBox(tsGeneral, QStringLiteral("deExpiryDate"), false);
    add(QStringLiteral("Date added"), deSubmitDate);
    add(QStringLiteral("Last visited"), deLastVisit);
    add(QStringLiteral("Last Check"), deLastCheck);
    add(QStringLiteral("Expires On"), deExpiryDate);
    for (TTaskDateBox* box : {deSubmitDate, deLastVisit, deLastCheck, deExpiryDate})
        box->OnChange = [this] { userChanged(); };

    edMail = lineEdit(tsGeneral, "edMail", 128);
    btnMailLaunch = toolButton(tsGeneral, "btnMailLaunch", QStringLiteral("@"), QStringLiteral("Write a mail"));
    add(QStringLiteral("Mail"), edMail, btnMailLaunch);
    edKeywords = lineEdit(tsGeneral, "edKeywords", 64);
    add(QStringLiteral("Keywords"), edKeywords);
    seVisits = new QSpinBox(tsGeneral);
    seVisits->setObjectName(QStringLiteral("seVisits"));
    seVisits->setRange(0, 65000);
    smiStatus = new QToolButton(tsGeneral);
    smiStatus->setObjectName(QStringLiteral("smiStatus"));
    smiStatus->setPopupMode(QToolButton::InstantPopup);
    smiStatus->setToolButtonStyle(Qt::ToolButtonTextOnly);
    StatusMenu = new QMenu(smiStatus);
    smiStatus->setMenu(StatusMenu);
    connect(StatusMenu, &QMenu::aboutToShow, this, [this] { fillStatusMenu(); });
    auto* visitsRow = new QWidget(tsGeneral);
    auto* visitsLayout = new QHBoxLayout(visitsRow);
    visitsLayout->setContentsMargins(0, 0, 0, 0);
    visitsLayout->addWidget(seVisits);
    visitsLayout->addSpacing(12);
    visitsLayout->addWidget(new QLabel(QStringLiteral("Status"), visitsRow));
    visitsLayout->addWidget(smiStatus, 1);
    add(QStringLiteral("Num of Visits"), visitsRow);

    edUsername = lineEdit(tsGeneral, "edUsername", 64);
    add(QStringLiteral("Username"), edUsername);
    edPassword = lineEdit(tsGeneral, "edPassword", 64);
    edPassword->setEchoMode(QLineEdit::Password);
    btnShowPassword = toolButton(tsGeneral, "btnShowPassword", QStringLiteral("Show"),
                                 QStringLiteral("Shows the password while held down"));
    connect(btnShowPassword, &QToolButton::pressed, this, [this] { edPassword->setEchoMode(QLineEdit::Normal); });
    connect(btnShowPassword, &QToolButton::released, this, [this] { edPassword->setEchoMode(QLineEdit::Password); });
    add(QStringLiteral("Password"), edPassword, btnShowPassword);
    edReference = lineEdit(tsGeneral, "edReference", 64);
    add(QStringLiteral("Reference"), edReference);
    // textEdited comes from the user's typing and not from setText, so filling the box in
    // LoadBookmark does not count as a typed password. SaveBookmark needs the difference to decide
    // whether an unreadable stored password may be replaced.
    connect(edPassword, &QLineEdit::textEdited, this, [this] { FPasswordTyped = true; });
    for (QLineEdit* edit : {edMail, edKeywords, edUsername, edPassword, edReference})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            userChanged();
            UpdateButtons();
        });
    connect(seVisits, &QSpinBox::valueChanged, this, [this] { userChanged(); });
    connect(btnMailLaunch, &QToolButton::clicked, this, [this] {
        if (dm && !edMail->text().isEmpty())
            dm->OpenLink(edMail->text(), true);
    });

    // Rating.
    auto* ratingRow = new QWidget(tsGeneral);
    auto* ratingLayout = new QHBoxLayout(ratingRow);
    ratingLayout->setContentsMargins(0, 0, 0, 0);
    rbUnrated = new QRadioButton(QStringLiteral("Unrated"), ratingRow);
    rbUnrated->setObjectName(QStringLiteral("rbUnrated"));
    rbRated = new QRadioButton(QStringLiteral("Rated as"), ratingRow);
    rbRated->setObjectName(QStringLiteral("rbRated"));
    seRating = new QSpinBox(ratingRow);
    seRating->setObjectName(QStringLiteral("seRating"));
    seRating->setRange(0, 100);
    seRating->setSuffix(QStringLiteral(" %"));
    btnRatingPercent = new QToolButton(ratingRow);
    btnRatingPercent->setObjectName(QStringLiteral("btnRatingPercent"));
    btnRatingPercent->setText(QStringLiteral("%"));
    btnRatingPercent->setPopupMode(QToolButton::InstantPopup);
    auto* percents = new QMenu(btnRatingPercent);
    for (int value = 100; value >= 0; value -= 10) {
        if (value == 0 || value >= 10)
            connect(percents->addAction(QStringLiteral("%1 %").arg(value)), &QAction::triggered, this, [this, value] {
                // SetRating works under FLoading and so marks no change itself; the user's choice
                // has to be reported here.
                SetRating(value);
                userChanged();
            });
    }
    btnRatingPercent->setMenu(percents);
    gaRating = new QSlider(Qt::Horizontal, ratingRow);
    gaRating->setObjectName(QStringLiteral("gaRating"));
    // The slider has one place more than the box: -1 stands for unrated, 0 to 100 are ratings.
    gaRating->setRange(-1, 100);
    ratingLayout->addWidget(rbUnrated);
    ratingLayout->addWidget(rbRated);
    ratingLayout->addWidget(seRating);
    ratingLayout->addWidget(btnRatingPercent);
    ratingLayout->addWidget(gaRating, 1);
    add(QStringLiteral("Rating"), ratingRow);
    // Runs for both ways the radio pair changes, since choosing Rated switches this button off.
    // That is why userChanged stands outside the condition here and is missing from the handler of
    // rbRated.
    connect(rbUnrated, &QRadioButton::toggled, this, [this](bool On) {
        seRating->setEnabled(!On);
        if (On && !FLoading) {
            FLoading = true;
            gaRating->setValue(-1);
            FLoading = false;
            paintGauge();
        }
        userChanged();
    });
    connect(rbRated, &QRadioButton::toggled, this, [this](bool On) {
        seRating->setEnabled(On);
        if (On && !FLoading) {
            FLoading = true;
            // The box keeps its number while the bookmark is unrated, so choosing Rated again
            // brings the slider back to, say, 40.
            gaRating->setValue(seRating->value());
            FLoading = false;
            paintGauge();
        }
    });
    connect(seRating, &QSpinBox::valueChanged, this, [this](int Value) {
        if (FLoading)
            return;
        FLoading = true;
        gaRating->setValue(Value);
        FLoading = false;
        paintGauge();
        userChanged();
    });
    // Moving the slider sets the radio buttons and the box, whose own handlers would set the
    // slider again; FLoading stops that. For 70, rbRated is checked and the box gets 70 with the
    // flag set, their handlers leave the slider alone, then the flag falls, the gauge is painted
    // and the change is counted. userChanged must come after the flag is cleared, or it would do
    // nothing.
    connect(gaRating, &QSlider::valueChanged, this, [this](int Value) {
        if (FLoading)
            return;
        FLoading = true;
        if (Value < 0) {
            rbUnrated->setChecked(true);
        } else {
            rbRated->setChecked(true);
            seRating->setValue(Value);
        }
        seRating->setEnabled(Value >= 0);
        FLoading = false;
        paintGauge();
        userChanged();
    });

    // Flag marker.
    TBXSubmenuItem31 = new QToolButton(tsGeneral);
    TBXSubmenuItem31->setObjectName(QStringLiteral("TBXSubmenuItem31"));
    TBXSubmenuItem31->setPopupMode(QToolButton::InstantPopup);
    TBXSubmenuItem31->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBXSubmenuItem31->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FlagMenu = new QMenu(TBXSubmenuItem31);
    TBXSubmenuItem31->setMenu(FlagMenu);
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] { fillFlagMenu(); });
    btnEditFlagMarkers = new QPushButton(QStringLiteral("..."), tsGeneral);
    btnEditFlagMarkers->setObjectName(QStringLiteral("btnEditFlagMarkers"));
    btnEditFlagMarkers->setToolTip(QStringLiteral("Edit Flag Markers"));
    btnEditFlagMarkers->setFixedWidth(28);
    connect(btnEditFlagMarkers, &QPushButton::clicked, this, [this] {
        if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() || !dm->actLaunchFlagMarkers)
            return;
        dm->actLaunchFlagMarkers->trigger();
        // The action may have changed the marker's name or look while FFlagId stayed the same, so
        // the button is drawn again.
        showFlag();
    });
    add(QStringLiteral("Flag Marker:"), TBXSubmenuItem31, btnEditFlagMarkers);

    // Thumbnail.
    auto* thumbnail = new QGroupBox(QStringLiteral(" Thumbnail "), tsGeneral);
    thumbnail->setObjectName(QStringLiteral("gbThumbnail"));
    auto* thumbLayout = new QHBoxLayout(thumbnail);
    imgThumbnail = new QLabel(thumbnail);
    imgThumbnail->setObjectName(QStringLiteral("imgThumbnail"));
    imgThumbnail->setFixedSize(kThumbnailSide + 4, kThumbnailSide + 4);
    imgThumbnail->setAlignment(Qt::AlignCenter);
    imgThumbnail->setFrameShape(QFrame::StyledPanel);
    thumbLayout->addWidget(imgThumbnail);
    auto* thumbTools = new QVBoxLayout;
    btnRemoveImage = toolButton(thumbnail, "btnRemoveImage", QStringLiteral("Remove"), QStringLiteral("Removes image"));
    btnReplaceImage = toolButton(thumbnail, "btnReplaceImage", QStringLiteral("Replace..."), QStringLiteral("Replace image"));
    btnSaveImage = toolButton(thumbnail, "btnSaveImage", QStringLiteral("Save..."), QStringLiteral("Save image"));
    btnPasteImage = toolButton(thumbnail, "btnPasteImage", QStringLiteral("Paste"), QStringLiteral("Paste from clipboard"));
    btnCaptureImage = toolButton(thumbnail, "btnCaptureImage", QStringLiteral("Capture..."),
                                 QStringLiteral("Capture Part of Desktop"));
    for (QToolButton* button : {btnRemoveImage, btnReplaceImage, btnSaveImage, btnPasteImage, btnCaptureImage})
        thumbTools->addWidget(button);
    thumbTools->addStretch(1);
    thumbLayout->addLayout(thumbTools);
    thumbLayout->addStretch(1);
    grid->addWidget(thumbnail, row++, 0, 1, 2);
    connect(btnRemoveImage, &QToolButton::clicked, this, [this] { RemoveImage(); });
    connect(btnReplaceImage, &QToolButton::clicked, this, [this] { ReplaceImage(); });
    connect(btnSaveImage, &QToolButton::clicked, this, [this] { SaveImage(); });
    connect(btnPasteImage, &QToolButton::clicked, this, [this] { PasteImage(); });
    connect(btnCaptureImage, &QToolButton::clicked, this, [this] { CaptureDesktop(); });
    grid->setColumnStretch(1, 1);
    // row now names the empty row below the thumbnail; giving it the stretch keeps the rows above
    // together at the top.
    grid->setRowStretch(row, 1);
}

void TURLForm::buildButtons()
{
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("ButtonRow"));
    buttons->setContentsMargins(8, 6, 8, 0);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    velmButton1 = new QPushButton(QStringLiteral("Show Less &Details..."), this);
    velmButton1->setObjectName(QStringLiteral("velmButton1"));
    btnSave = new QPushButton(QStringLiteral("&Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    SetSaveButton(btnSave);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnHelp);
    buttons->addWidget(velmButton1);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Managing URLs")); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveBookmark(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(velmButton1, &QPushButton::clicked, this, [this] { ToggleDetails(); });
    // layout() is the QVBoxLayout made in the constructor, so the cast holds. This must run after
    // Pages was added, or the buttons would stand above the pages.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

// ---- Changes and states

void TURLForm::userChanged()
{
    // Controls filled by code send the same signals as controls the user changes. While FLoading
    // is set they are not counted.
    if (!FLoading)
        FModified = true;
}

// Two places remember changes: FModified for the form's own controls, and the comments editor for
// its text.
bool TURLForm::Modified() const { return FModified || (CommentsEditor && CommentsEditor->IsModified()); }

// False clears both places; True marks the form alone, so whoever changes the comments by code has
// to mark the editor itself, as GetMetaDescription does.
void TURLForm::SetModified(bool Value)
{
    FModified = Value;
    if (!Value && CommentsEditor)
        CommentsEditor->setIsModified(false);
}

// Remembers the record that the new bookmark is to be linked with. Nothing is written here: the
// bookmark has no id yet, so SaveBookmark adds the link after the row is posted. A LinkKind of 0
// means no link, and a NewKind of 0 or less falls back to kBookmarkLinkType.
void TURLForm::SetLinkRequest(const TItemLinkRequest& Request)
{
    FHasPendingLink = Request.LinkKind;
    FLinkFromIdType = Request.FromIdType;
    FLinkFromId = Request.FromId;
    FLinkToIdType = Request.NewKind > 0 ? Request.NewKind : kBookmarkLinkType;
}

// The states are worked out from the texts alone, so it can be called again at any time. The clear
// button goes off when the box already holds kEmptyBookmarkUrl, since ClearUrl would put the same
// text there.
void TURLForm::UpdateButtons()
{
    const QString url = edURL->text();
    const bool address = UrlHoldsAddress(url);
    const bool title = !edTitle->text().isEmpty();
    btnClearURL->setEnabled(url != QLatin1String(kEmptyBookmarkUrl));
    btnLaunch->setEnabled(address);
    btnDomain->setEnabled(address);
    btnMetaDesc->setEnabled(address);
    btnCheckStatus->setEnabled(address);
    for (QToolButton* button : {btnCapitalize, btnProper, btnTidyUp, btnClearTitle})
        button->setEnabled(title);
    btnMailLaunch->setEnabled(!edMail->text().isEmpty());
}

// An id of 0 or less means no folder chosen yet and leaves the box empty. SaveBookmark goes by
// FFolderId, not by this text.
void TURLForm::showFolder()
{
    QString name;
    if (dm && FFolderId > 0)
        dm->GetFolderName(FFolderId, name);
    edFolder->setText(name);
    edFolder->setProperty("Tag", FFolderId);
}

void TURLForm::showFlag()
{
    ShowFlagOnButton(*TBXSubmenuItem31, FFlagId);
}

void TURLForm::showStatus()
{
    smiStatus->setText(HttpStatusText(FStatus));
    smiStatus->setProperty("Tag", FStatus);
}

void TURLForm::fillFlagMenu()
{
    FillFlagMarkerMenu(FlagMenu, true, FFlagId, [this](int Id) { ChooseFlag(Id); }, QStringLiteral("Not Flagged"));
}

void TURLForm::fillStatusMenu()
{
    // The menu is built anew on each opening; without clear() the items would pile up.
    StatusMenu->clear();
    for (int value : kBookmarkStatusValues) {
        QAction* item = StatusMenu->addAction(BookmarkStatusMenuText(value));
        item->setCheckable(true);
        item->setChecked(value == FStatus);
        connect(item, &QAction::triggered, this, [this, value] { ChooseStatus(value); });
    }
    StatusMenu->addSeparator();
    StatusMenu->addAction(QStringLiteral("Cancel"), StatusMenu, &QMenu::close);
}

// A flag or a status chosen from its menu is not a change worth asking
// about when the editor closes.
void TURLForm::ChooseFlag(int FlagId)
{
    // Negative ids become 0, the value for no flag, as in LoadBookmark and SaveBookmark.
    FFlagId = std::max(0, FlagId);
    showFlag();
}

void TURLForm::ChooseStatus(int Status)
{
    FStatus = Status;
    showStatus();
}

int TURLForm::Rating() const { return rbUnrated->isChecked() ? -1 : seRating->value(); }

// Sets the radio pair, the box and the slider together without counting a change. The old FLoading
// value is put back at the end, so a call from within a load does not end the load's own
// protection early. Anything below 0 is unrated; 130 becomes 100.
void TURLForm::SetRating(int Rating)
{
    const bool loading = FLoading;
    FLoading = true;
    if (Rating < 0) {
        rbUnrated->setChecked(true);
        seRating->setEnabled(false);
    } else {
        rbRated->setChecked(true);
        seRating->setEnabled(true);
        seRating->setValue(std::min(Rating, 100));
    }
    gaRating->setValue(Rating < 0 ? -1 : std::min(Rating, 100));
    FLoading = loading;
    paintGauge();
}

// The colour follows the slider's value, so the slider must be set before this is called. Below 0
// the default list colour is taken, otherwise the colour of the band the rating falls in. Without
// dm there are no options to read and the look stays.
void TURLForm::paintGauge()
{
    if (!dm)
        return;
    const int rating = gaRating->value();
    const QColor colour = ToQColor(rating < 0 ? dm->Options.ListRatingTextColorDef : RatingBandColor(dm->Options, rating));
    gaRating->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }"
                                           "QSlider::groove:horizontal { height: 8px; background: palette(base); "
                                           "border: 1px solid palette(mid); }"
                                           "QSlider::handle:horizontal { width: 8px; background: palette(button); "
                                           "border: 1px solid palette(dark); margin: -3px 0; }")
                                .arg(colour.name()));
}

// ---- Loading

bool TURLForm::HoldsRecord(int Id) const
{
    // The id alone is not enough: another database can have a bookmark with the same number, so
    // the identity taken when the record was loaded must still match.
    return FBookmarkId == Id && dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

// Fills the controls from the row that FBookmarkId names; a negative id means a new bookmark and
// returns at once. The filling runs under FLoading, and SetModified(false) at the end also covers
// the comments editor, which keeps its own flag. If the table is closed or the row is gone, the
// editor closes itself.
void TURLForm::LoadBookmark()
{
    if (FBookmarkId < 0)
        return;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    if (bookmarksTableOpen()) {
        try {
            // Comes before Locate: whatever row this leaves current, the fields below are read
            // from the row that Locate finds.
            MigrateBookmarkPasswords(*dm);
        } catch (const std::exception&) {
            // The values stay as they are stored; the editor reads them as before.
        }
    }
    if (!bookmarksTableOpen() || !dm->Bookmarks->Locate("id", TVariant::FromInteger(FBookmarkId))) {
        // The flags are cleared first, so that FormCloseQuery has no changes to ask about. The
        // close waits for the event loop, so whoever called this is done with the editor by then.
        SetModified(false);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    TVelmDBTable& table = *dm->Bookmarks;
    FLoading = true;
    FFolderId = table.GetAsInteger("FolderId");
    showFolder();
    edTitle->setText(table.GetAsWideString("Title"));
    edURL->setText(table.GetAsWideString("URL"));
    const auto date = [&](TTaskDateBox* Box, const char* Column) {
        const double value = table.GetAsDateTime(Column);
        // Dates are day counts, and values up to 1.0 count as none: 0.5, a time without a day,
        // becomes 0. SaveBookmark applies the same limit when writing.
        Box->SetValue(value > 1.0 ? value : 0);
    };
    date(deSubmitDate, "SubmitDate");
    date(deLastVisit, "LastVisit");
    date(deLastCheck, "LastCheck");
    date(deExpiryDate, "ExpiryDate");
    SetRating(table.GetAsInteger("flag2"));
    FLoading = true;
    seVisits->setValue(table.GetAsInteger("flag3"));
    edMail->setText(table.GetAsWideString("Email"));
    // The column names differ from the boxes: ContactName holds the keywords, Username2 the
    // reference, flag2 the rating and flag3 the visits. SaveBookmark must write the same pairs.
    edKeywords->setText(table.GetAsWideString("ContactName"));
    edUsername->setText(table.GetAsWideString("Username"));
    edReference->setText(table.GetAsWideString("Username2"));
    {
        QString stored = table.GetAsWideString("Password");
        // Reports through FPasswordUnreadable whether the stored value could be opened. The
        // warning and SaveBookmark go by that flag, since an empty box alone could also mean that
        // there is no password.
        QString plain = DecipherBookmarkPassword(*dm->Zentv, stored, &FPasswordUnreadable);
        edPassword->setText(plain);
        // Both local copies are wiped as soon as the box has the text, so the password is not left
        // behind in them.
        vault::WipeText(plain);
        vault::WipeText(stored);
        // Reset for this record: typing or a warning that belonged to a record loaded earlier must
        // not carry over to it.
        FPasswordTyped = false;
        FPasswordWarned = false;
    }
    FStatus = table.GetAsInteger("Status");
    showStatus();
    FFlagId = std::max(0, table.GetAsInteger("flag1"));
    showFlag();
    const QString comments = table.GetWideMemo("Comments");
    if (CommentsEditor) {
        CommentsEditor->LoadFromXMLStringClean(std::string());
        if (!comments.isEmpty()) {
            // Memos that start with one of the two XML markers take the Clean loader; others, such
            // as the plain text "See page 4", take the second one.
            if (comments.startsWith(QLatin1String("<?xml")) || comments.startsWith(QLatin1String("<rvxml")))
                CommentsEditor->LoadFromXMLStringClean(comments.toStdString());
            else
                CommentsEditor->LoadFromXMLString(comments.toStdString());
        }
    }
    const QByteArray thumbnail = ItemBlobBytes(table, "ThumbImage");
    FThumbnail.clear();
    imgThumbnail->clear();
    if (IsJpegBytes(thumbnail)) {
        QImage picture;
        if (picture.loadFromData(thumbnail, "JPEG")) {
            FThumbnail = thumbnail;
            showThumbnail(picture);
        }
    }
    FLoading = false;
    UpdateButtons();
    SetModified(false);
}

// Prefills under FLoading, so the form does not count it as a change. Visited gives the bookmark
// its first visit: the present time and a count of 1. The folder is left to InitNewBookmark.
void TURLForm::SetNewBookmark(const QString& URL, const QString& Title, bool Visited)
{
    FLoading = true;
    edURL->setText(URL);
    edTitle->setText(Title);
    deSubmitDate->SetValue(Now());
    if (Visited) {
        deLastVisit->SetValue(Now());
        seVisits->setValue(1);
    }
    FLoading = false;
    UpdateButtons();
}

// Completes a new bookmark: it notes the database that SaveBookmark will compare with, takes the
// current folder and puts kEmptyBookmarkUrl into an empty URL box; a URL from SetNewBookmark
// stays. It ends with SetModified(false), so the prefilled values are no changes to ask about.
void TURLForm::InitNewBookmark()
{
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    if (dm && dm->CurrentBookmarkFolderId > 0) {
        FFolderId = dm->CurrentBookmarkFolderId;
        showFolder();
    }
    if (edURL->text().isEmpty()) {
        FLoading = true;
        edURL->setText(QString::fromLatin1(kEmptyBookmarkUrl));
        FLoading = false;
    }
    const QString capture = CaptureFileName();
    if (QFileInfo::exists(capture)) {
        QImage picture;
        if (picture.load(capture))
            SetThumbnailFrom(picture);
        // Removed even when the picture could not be read, so that the next new bookmark does not
        // pick up the same capture.
        QFile::remove(capture);
    }
    UpdateButtons();
    SetModified(false);
}

// ---- Showing and closing

void TURLForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    SetModified(false);
    FLoading = false;
    // The stored index comes from the settings and may be any number, so it is held to 0 or 1
    // before use: 7 becomes 1.
    RecordTabs->SetTabIndex(std::clamp(FStoredRecordTab, 0, 1));
    Pages->setCurrentIndex(RecordTabs->TabIndex() == 1 ? 1 : 0);
    raise();
    activateWindow();
    if (edURL->text().isEmpty())
        edURL->setFocus(Qt::OtherFocusReason);
    else
        edTitle->setFocus(Qt::OtherFocusReason);
    if (!FPasswordWarned) {
        // Set before the message is shown, so a later show does not repeat it; LoadBookmark clears
        // it for the next record. The message waits for the event loop, so the window can appear
        // first.
        FPasswordWarned = true;
        const QString warning = UnreadablePasswordWarning();
        if (!warning.isEmpty())
            QTimer::singleShot(0, this, [warning] { DynaMessOK(mkWarning, warning); });
    }
}

QString TURLForm::UnreadablePasswordWarning() const
{
    if (!FPasswordUnreadable)
        return QString();
    return QStringLiteral("The password of this bookmark cannot be read on this computer (it was stored under "
                          "another key, or is damaged). Unlock the vault with its password to read it here.\r\n\r\n"
                          "Its box is empty. The stored password is kept as it is unless you type a new one.");
}

// closeEvent asks this, so the close at the end of SaveBookmark passes through here too. A refusal
// returns before anything is stopped or stored. After consent the status check is cancelled,
// because its callback uses this editor's controls.
bool TURLForm::FormCloseQuery()
{
    if (!MayDropEditorChanges(
            Modified(), QStringLiteral("This URL hasn't been saved. Do you want to cancel your changes to this item.")))
        return false;
    FCheck->Cancel();
    KeepCommentsLayout(CommentsEditor, kCommentsLayout, "bookmark editor");
    SetModified(false);
    saveSettings();
    return true;
}

void TURLForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

bool TURLForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && Watched == edFolder) {
        // The chooser opens after the mouse release has been handled, not from inside the filter.
        QTimer::singleShot(0, this, [this] { ChooseFolderClick(); });
    } else if (Event->type() == QEvent::FocusIn && Watched != edFolder) {
        // Focus may go to a control whose page is not in front, so its tab is selected and the
        // short form of the window is opened up again. isAncestorOf tells which page the control
        // belongs to.
        auto* widget = qobject_cast<QWidget*>(Watched);
        const bool comments = widget && CommentsEditor && CommentsEditor->isAncestorOf(widget);
        const bool general = widget && tsGeneral->isAncestorOf(widget);
        if (comments || general) {
            if (RecordTabs->TabIndex() != (comments ? 1 : 0))
                RecordTabs->SetTabIndex(comments ? 1 : 0);
            if (FLessDetails)
                setLessDetails(false);
        }
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

void TURLForm::SelectRecordTab(int Index) { RecordTabs->SetTabIndex(Index); }

void TURLForm::ToggleDetails() { setLessDetails(!FLessDetails); }

// Asking for the short form twice returns at once, since a second pass would take the short height
// for FLastFullClientHeight. The way back has no such trap and runs even when nothing is hidden.
void TURLForm::setLessDetails(bool Less)
{
    if (Less == FLessDetails && Less)
        return;
    FLessDetails = Less;
    if (Less) {
        FLastFullClientHeight = height();
        findChild<QWidget*>(QStringLiteral("PanelRecordTabs"))->hide();
        Pages->hide();
        setMinimumHeight(0);
        const int fixed = PanelHeader->sizeHint().height() + btnSave->sizeHint().height() + 16;
        // setFixedHeight sets the least and the greatest height alike; the other branch has to
        // reset both before its resize can take effect.
        setFixedHeight(fixed);
        velmButton1->setText(QStringLiteral("Show More &Details..."));
        velmButton1->setProperty("Tag", 1);
    } else {
        findChild<QWidget*>(QStringLiteral("PanelRecordTabs"))->show();
        Pages->show();
        setMinimumHeight(kFullMinimumHeight);
        setMaximumHeight(QWIDGETSIZE_MAX);
        // A remembered height below the minimum is raised: 300 still gives 487.
        resize(width(), std::max(kFullMinimumHeight, FLastFullClientHeight));
        velmButton1->setText(QStringLiteral("Show Less &Details..."));
        velmButton1->setProperty("Tag", 0);
    }
    edTitle->setFocus(Qt::OtherFocusReason);
}

// Each value is taken if it is stored, so a missing one leaves what the constructor set. Width and
// height are raised to at least 400 and 200. A failure is logged, and the editor opens with what
// was read so far.
void TURLForm::loadSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kSettingsSection, false))
            return;
        QRect place = geometry();
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("MainWindow.Top")));
        if (registry.ValueExists(QStringLiteral("MainWindow.Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("MainWindow.Left")));
        if (registry.ValueExists(QStringLiteral("MainWindow.Width")))
            place.setWidth(std::max(400, registry.ReadInteger(QStringLiteral("MainWindow.Width"))));
        if (registry.ValueExists(QStringLiteral("MainWindow.Height")))
            place.setHeight(std::max(200, registry.ReadInteger(QStringLiteral("MainWindow.Height"))));
        // Without a stored position the window opens over its opener.
        if (registry.ValueExists(QStringLiteral("MainWindow.Top")) || registry.ValueExists(QStringLiteral("MainWindow.Left")))
            setGeometry(place);
        else
            resize(place.size());
        if (registry.ValueExists(QStringLiteral("LastFullClientHeight")))
            FLastFullClientHeight = registry.ReadInteger(QStringLiteral("LastFullClientHeight"));
        if (registry.ValueExists(QStringLiteral("RecordTabs.index")))
            FStoredRecordTab = registry.ReadInteger(QStringLiteral("RecordTabs.index"));
        if (registry.ValueExists(QStringLiteral("velmButton1.tag")) &&
            registry.ReadInteger(QStringLiteral("velmButton1.tag")) == 1) {
            // setLessDetails(true) overwrites FLastFullClientHeight with the height of the moment,
            // so the stored one is kept aside and put back. Otherwise Show More Details could open
            // the window at another height than the user left.
            const int full = FLastFullClientHeight;
            setLessDetails(true);
            FLastFullClientHeight = full;
        }
    } catch (const std::exception& failure) {
        qWarning("The bookmark editor's settings were not read: %s", failure.what());
    }
}

void TURLForm::saveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kSettingsSection, true))
            return;
        if (isMaximized()) {
            registry.WriteBool(QStringLiteral("MainWindow.Maximized"), true);
        } else {
            registry.WriteInteger(QStringLiteral("MainWindow.Top"), y());
            registry.WriteInteger(QStringLiteral("MainWindow.Left"), x());
            registry.WriteInteger(QStringLiteral("MainWindow.Width"), width());
            // In the short form height() is the small fixed height, so the remembered full height
            // is stored instead: a window that was 680 high before it was shortened is written as
            // 680.
            registry.WriteInteger(QStringLiteral("MainWindow.Height"), FLessDetails ? FLastFullClientHeight : height());
        }
        registry.WriteInteger(QStringLiteral("velmButton1.tag"), FLessDetails ? 1 : 0);
        registry.WriteInteger(QStringLiteral("LastFullClientHeight"), FLessDetails ? FLastFullClientHeight : height());
        registry.WriteInteger(QStringLiteral("RecordTabs.index"), FStoredRecordTab);
        registry.UpdateFile();
    } catch (const std::exception& failure) {
        qWarning("The bookmark editor's settings were not saved: %s", failure.what());
    }
}

// ---- The header's tools

void TURLForm::ClearUrl() { edURL->setText(QString::fromLatin1(kEmptyBookmarkUrl)); }

void TURLForm::LaunchUrl()
{
    if (dm && UrlHoldsAddress(edURL->text()))
        dm->OpenLink(edURL->text(), true);
}

void TURLForm::DomainTitle()
{
    if (UrlHoldsAddress(edURL->text()))
        edTitle->setText(BookmarkDomainTitle(edURL->text(), edTitle->text()));
}

// setText sends textChanged when the text really differs, so a title that is already in the wanted
// form does not mark the bookmark as changed.
void TURLForm::CapitalizeTitle() { edTitle->setText(BookmarkCapitalizeTitle(edTitle->text())); }
void TURLForm::ProperTitle() { edTitle->setText(BookmarkProperTitle(edTitle->text())); }
void TURLForm::TidyTitle() { edTitle->setText(BookmarkTidyTitle(edTitle->text())); }
void TURLForm::ClearTitle() { edTitle->clear(); }

void TURLForm::ChooseFolderClick()
{
    if (!dm)
        return;
    const int chosen = dm->ChooseFolder(TFolderType(kBookmarkTopFolderType), -1, TFolderType(kBookmarkFolderType));
    // A negative answer means no folder was chosen; the present one stays.
    if (chosen < 0)
        return;
    FFolderId = chosen;
    showFolder();
    FModified = true;
}

// Replaces the comments with the page's description. The fetch is waited for, hence the wait
// cursor, which is taken off before a message can appear. A failed fetch returns without touching
// the comments or the tab.
void TURLForm::GetMetaDescription()
{
    if (!UrlHoldsAddress(edURL->text()))
        return;
    QString description;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool fetched = GetPageDescription(edURL->text(), description);
    QApplication::restoreOverrideCursor();
    if (!fetched)
        return;
    if (description.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("The description obtained was empty so the comments are left as they are."));
        return;
    }
    if (CommentsEditor) {
        CommentsEditor->LoadFromXMLString(description.toStdString());
        // Marked by hand, because Modified() asks the editor for its own flag; without it, closing
        // could drop the fetched description without a question.
        CommentsEditor->setIsModified(true);
    }
    RecordTabs->SetTabIndex(1);
    if (CommentsEditor)
        CommentsEditor->setFocus(Qt::OtherFocusReason);
}

bool TURLForm::CheckRunning() const { return FCheck->Running(); }

void TURLForm::CheckStatus()
{
    QString address;
    switch (BookmarkCheckAddress(edURL->text(), address)) {
    case TCheckAddress::Blank:
        DynaMessOK(mkError, QStringLiteral("First enter the URL address."));
        edURL->setFocus(Qt::OtherFocusReason);
        return;
    case TCheckAddress::NotWeb:
        DynaMessOK(mkError, QStringLiteral("Only http Internet URLs can be checked."));
        return;
    case TCheckAddress::Ready:
        break;
    }
    // Taken before the check starts, so Last Check shows when the attempt was made and not when
    // the answer came.
    const TDateTime attempt = Now();
    btnCheckStatus->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The answer may come after CheckStatus has returned, so attempt is captured by value.
    // ChooseStatus does not count as a change by itself, hence the call to userChanged.
    // UpdateButtons turns the check button on again if the URL box still holds an address.
    FCheck->Start(address, [this, attempt](int Status) {
        QApplication::restoreOverrideCursor();
        ChooseStatus(Status);
        deLastCheck->SetValue(attempt);
        userChanged();
        UpdateButtons();
    });
}

// ---- Thumbnail

void TURLForm::showThumbnail(const QImage& Picture) { imgThumbnail->setPixmap(QPixmap::fromImage(Picture)); }

// SaveBookmark goes by the label and not by FThumbnail: RemoveImage clears the label alone, and
// that is enough for an empty picture to be stored.
bool TURLForm::ThumbnailShown() const { return !imgThumbnail->pixmap().isNull(); }

// Fits the picture, turns it into JPEG bytes and replaces FThumbnail and the label after both have
// worked, so a failure at either step leaves the old thumbnail. It does not set FModified:
// InitNewBookmark uses it for a prefill, and the callers that act for the user mark the change
// themselves. Without dm the quality is 35.
bool TURLForm::SetThumbnailFrom(const QImage& Picture)
{
    const std::optional<QImage> fitted = FitBookmarkThumbnail(Picture);
    if (!fitted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray bytes = BookmarkThumbnailJpeg(*fitted, dm ? dm->Options.JpgThumbnailCapQuality : 35);
    QApplication::restoreOverrideCursor();
    if (bytes.isEmpty())
        return false;
    FThumbnail = bytes;
    showThumbnail(*fitted);
    return true;
}

bool TURLForm::LoadThumbnailFile(const QString& FileName)
{
    QImageReader reader(FileName);
    // The size is known before the picture is read: a huge one is not loaded.
    const QSize size = reader.size();
    // Some formats give no size in advance; then the picture is read and SetThumbnailFrom decides.
    // A side of exactly the limit still passes.
    if (size.isValid() && (size.width() > kThumbnailSourceLimit || size.height() > kThumbnailSourceLimit))
        return false;
    const QImage picture = reader.read();
    return !picture.isNull() && SetThumbnailFrom(picture);
}

void TURLForm::RemoveImage()
{
    imgThumbnail->clear();
    FModified = true;
}

void TURLForm::ReplaceImage()
{
    if (!dm)
        return;
    // The dialog belongs to dm and is not this editor's own, so its settings are made anew before
    // each use. InitialDir alone is kept from the last use, and the program's Data folder serves
    // when it is empty.
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Open An Image");
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = ProgramFolder() + QStringLiteral("/Data");
    dialog.Filter = QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif;*.tif;*.tiff;*.webp;*.ico;*.xpm;*.ppm|All files|*");
    dialog.FilterIndex = 1;
    dialog.DefaultExt = QStringLiteral("jpg");
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    dialog.FileName.clear();
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    if (LoadThumbnailFile(dialog.FileName))
        FModified = true;
}

void TURLForm::SaveImage()
{
    if (!dm || FThumbnail.isEmpty())
        return;
    TFileDialog& dialog = dm->sd;
    dialog.Title = QStringLiteral("Save image");
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = ProgramFolder() + QStringLiteral("/Data");
    dialog.DefaultExt = QStringLiteral("jpg");
    dialog.Filter = QStringLiteral("JPEG Image files (*.jpg)|*.jpg");
    dialog.FilterIndex = 1;
    dialog.OverwritePrompt = true;
    dialog.FileName.clear();
    if (!dialog.Execute())
        return;
    // The bytes go out as they are kept, without being encoded again, so the file loses no quality
    // against the thumbnail.
    if (!saveFileAtomically(dialog.FileName, FThumbnail))
        DynaMessOK(mkError, QStringLiteral("The picture could not be written to \"%1\".").arg(dialog.FileName));
}

void TURLForm::PasteImage()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    if (SetThumbnailFrom(qvariant_cast<QImage>(data->imageData())))
        FModified = true;
}

void TURLForm::CaptureDesktop()
{
    const QString question =
        QStringLiteral("Click on the \"Capture\" button below, to mark and take a section of your screen into your "
                       "editor. \r\n\r\nA small cross will appear. Click and drag the mouse over the area of your screen "
                       "you want to capture.");
    if (DynaMessCustom2(mkConfirmation, question, QString(), QStringLiteral("&Capture"), QStringLiteral("&Cancel")) !=
        mrYesSlot)
        return;
    // The program's windows step aside while the user marks the area (the
    // window manager may refuse); those minimised here come back after.
    QList<QWidget*> minimised;
    for (QWidget* window : {ApplicationMainForm(), static_cast<QWidget*>(this)})
        if (window && window->isVisible() && !window->isMinimized()) {
            window->showMinimized();
            minimised << window;
        }
    // The editor can be deleted while the user marks the area, if events go on running meanwhile.
    // Nothing of it may be touched afterwards before guard has been asked.
    QPointer<TURLForm> guard(this);
    const bool captured = CaptureDesktopPart();
    // The windows come back whether or not something was captured. The test on guard keeps the
    // loop from using the pointer of an editor that is gone.
    for (QWidget* window : minimised)
        if (window == ApplicationMainForm() || guard) {
            window->showNormal();
            window->raise();
        }
    if (!guard || !captured)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // A picture of 1 x 1 pixel is dropped; 1 x 20 is still taken.
    if ((picture.width() > 1 || picture.height() > 1) && SetThumbnailFrom(picture))
        FModified = true;
}

// ---- Saving

bool TURLForm::SaveBookmark()
{
    // The checks come before the row is touched, and each one that fails returns False. True is
    // returned after the row has been posted and close() has been called.
    if (UrlIsBlank(edURL->text())) {
        DynaMessOK(mkError, QStringLiteral("Please enter the URL address."));
        edURL->setFocus(Qt::OtherFocusReason);
        return false;
    }
    TVelmDB* db = dm && dm->Connected() ? dm->Zentv.get() : nullptr;
    if (!db || !bookmarksTableOpen()) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this record because the database has been closed."));
        // With the database gone there is nothing to save to, so the changes are given up without
        // a further question and the editor closes.
        SetModified(false);
        QTimer::singleShot(0, this, [this] { close(); });
        return false;
    }
    // Its id and folder belong to the database it came from.
    if (FDatabaseIdentity != dm->OpenDatabaseIdentity()) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this bookmark because the database it came from has been closed."));
        return false;
    }
    if (!dm->HasPermission(FBookmarkId < 0 ? kAddBookmarks : kEditBookmarks)) {
        DynaMessOK(mkError, FBookmarkId < 0 ? QStringLiteral("You do not have the permission to add bookmarks.")
                                            : QStringLiteral("You do not have the permission to change bookmarks."));
        return false;
    }
    if (FFolderId < 1) {
        const int chosen = dm->ChooseFolder(TFolderType(kBookmarkTopFolderType), -1, TFolderType(kBookmarkFolderType));
        if (chosen < 0)
            return false;
        // Kept at once, so that a save which fails further on does not ask for the folder again.
        FFolderId = chosen;
        showFolder();
    }
    // The protected password is made before the row is touched, so a
    // failure writes nothing.
    // A stored password that does not open here is kept unless a new one
    // was typed.
    const bool keepStored = FPasswordUnreadable && !FPasswordTyped;
    QString password;
    if (!keepStored) {
        try {
            password = EncipherBookmarkPassword(*dm->Zentv, edPassword->text());
        } catch (const vault::TVaultSecretNotStored& failure) {
            DynaMessOK(mkError, QString::fromUtf8(failure.what()));
            return false;
        }
    }
    TVelmDBTable& table = *dm->Bookmarks;
    // The table is shared, so its current row may have moved since LoadBookmark; without Locate,
    // Edit would change whichever row is current.
    if (FBookmarkId >= 0 && !table.Locate("id", TVariant::FromInteger(FBookmarkId))) {
        if (DynaMessCustom2(mkWarning,
                            QStringLiteral("Unable to save this record because it no longer exists in the database. "
                                           "Would you like to save it as a new record?"),
                            QString(), QStringLiteral("&Save as New"), QStringLiteral("&Cancel")) != mrYesSlot)
            return false;
        // The check above asked for the permission to edit; saving as new is an addition and needs
        // its own.
        if (!dm->HasPermission(kAddBookmarks)) {
            DynaMessOK(mkError, QStringLiteral("You do not have the permission to add bookmarks."));
            return false;
        }
        FBookmarkId = -1;
    }
    // Worked out after the offer above, which may have turned an edited bookmark into a new one.
    const bool isNew = FBookmarkId < 0;
    // One moment serves for the creation date, the modification time and the full-text mark, so
    // the three agree.
    const TDateTime now = Now();
    const auto dateOf = [](TTaskDateBox* Box) { return Box->Value() > 1.0 ? Box->Value() : 0.0; };
    try {
        if (isNew) {
            table.Append();
            table.SetAsWideString("EntryID", NewGuidString());
            table.SetAsDateTime("CreationDate", now);
        } else {
            table.Edit();
        }
        table.SetAsInteger("FolderId", FFolderId);
        table.SetAsWideString("Title", edTitle->text());
        table.SetAsWideString("URL", edURL->text());
        table.SetAsDateTime("SubmitDate", dateOf(deSubmitDate));
        table.SetAsDateTime("LastVisit", dateOf(deLastVisit));
        table.SetAsDateTime("LastCheck", dateOf(deLastCheck));
        table.SetAsDateTime("ExpiryDate", dateOf(deExpiryDate));
        table.SetAsInteger("flag2", Rating());
        table.SetAsInteger("flag3", seVisits->value());
        table.SetAsInteger("flag1", FFlagId >= 1 ? FFlagId : 0);
        table.SetAsWideString("Email", edMail->text());
        table.SetAsWideString("ContactName", edKeywords->text());
        table.SetAsWideString("Username", edUsername->text());
        table.SetAsWideString("Username2", edReference->text());
        // Leaving the column out of an Edit keeps its stored value; writing the empty box would
        // wipe a password that merely cannot be read here.
        if (!keepStored)
            table.SetAsWideString("Password", password);
        table.SetAsInteger("Status", FStatus);
        table.SetAsInteger("Imageformat", 0);
        // An edited bookmark keeps whatever flag4 and flag5 hold; the editor has no control for
        // them.
        if (isNew) {
            table.SetAsInteger("flag4", 0);
            table.SetAsInteger("flag5", 0);
        }
        QString comments;
        if (CommentsEditor)
            CommentsEditor->SaveToXMLString(comments);
        table.SetWideMemo("Comments", comments);
        // Three cases: with no picture shown an empty one is stored, a picture with its bytes
        // stores them, and a picture shown without bytes leaves the column alone.
        if (!ThumbnailShown())
            writeBlob(table, "ThumbImage", QByteArray());
        else if (!FThumbnail.isEmpty())
            writeBlob(table, "ThumbImage", FThumbnail);
        table.SetAsDateTime("LastModificationTime", now);
        table.SetAsDateTime("LastIndexTime", 0);
        // Turned into an exception, so a refused row takes the same way out as the other failures:
        // Cancel and one message.
        if (!table.Post())
            throw std::runtime_error(db->LastError);
    } catch (const std::exception& failure) {
        // Ends the Append or Edit, so that the shared table is not left on a half-filled row. The
        // editor stays open with its changes still marked, so the user can try again.
        table.Cancel();
        const QString reason = QString::fromUtf8(failure.what());
        DynaMessOK(mkError, QStringLiteral("The bookmark was not saved.") +
                                (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        return false;
    }
    dm->MarkFullTextChange(QStringLiteral("Bookmarks"), now);
    // Must come before close() below, or FormCloseQuery would ask about changes that are already
    // saved.
    SetModified(false);
    if (isNew) {
        // The number is known after Post, as the table gives it. The link record and the index
        // below need it, so this comes first.
        FBookmarkId = int(table.GetLastAutoIncValue("id"));
        dm->LastAddedBookmarkId = FBookmarkId;
        if (FHasPendingLink != 0 && FBookmarkId > 0) {
            if (dm->AddLinkRecord(FLinkFromIdType, FLinkFromId, FBookmarkId, FLinkToIdType))
                dm->RefreshAllRelatedLinks();
            // Cleared whether or not the link was added, so the request is used once.
            FHasPendingLink = 0;
        }
        // In mode 1 the index is brought up to date at once; the last argument is false for a new
        // bookmark and true for a changed one.
        if (dm->Options.IndexBuildMode == 1)
            dm->UpdateFullTextIndex(QStringLiteral("Bookmarks"), FBookmarkId, false);
    } else if (dm->Options.IndexBuildMode == 1) {
        dm->UpdateFullTextIndex(QStringLiteral("Bookmarks"), FBookmarkId, true);
    }
    // Null when the section has no window or one of another type; then there is no list to
    // refresh. The bookmark is located after the reload, since a new one is not in the list before
    // it.
    if (auto* window = dynamic_cast<TBookmarksForm*>(dm->SectionWindow(kBookmarksSection))) {
        window->SetCurrentItemId(FBookmarkId);
        window->ReloadItemList();
        dm->LocateBookmarkNode(window->List, FBookmarkId);
    }
    // With WA_DeleteOnClose the form is deleted later through the event loop, not inside close(),
    // so returning from here is still valid.
    close();
    return true;
}

// ---- Registration

QList<TURLForm*> OpenBookmarkEditors()
{
    // The result holds raw pointers for immediate use. An editor deletes itself when closed, so
    // the list must not be kept while events run.
    QList<TURLForm*> editors;
    for (const QPointer<TURLForm>& editor : madeEditors())
        if (editor)
            editors << editor.data();
    return editors;
}

// Registers a function that makes the editors on demand. Entries of closed editors are dropped
// with each new one, so the list does not grow. The editor is made without an owner and lives
// until it is closed.
void RegisterBookmarkEditor()
{
    RegisterItemEditor(QStringLiteral("TURLForm"), [] {
        auto* editor = new TURLForm;
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
