// The contact editor window (see contact_editor_form.h).
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/datamodule/contacts_slice.h"
#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "foundation/forms/dialog_keys.h"
#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/vst_edit.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "foundation/folders/folders.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/utils/locale_dates.h"
#include "platform/colorchoice/color_choice_button.h"
#include "sections/contacts/editor/contact_dates.h"
#include "sections/contacts/editor/contact_picture.h"
#include "sections/contacts/editor/contact_store.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The first three list pages are numbered 0 telephones, 1 mails, 2 URLs. This bound guards
// primaryEdit and the loops over the pages that have a primary edit and a fifth column, so a page
// with a primary must come before the custom fields page.
constexpr int kPrimaryPages = 3;  // telephones, e-mail and URLs have a primary edit
// Day zero of the TDateTime count, used here to mean "no date". The date edits take it as their
// minimum and show it as blank, and DateOf turns it into 0.
const QDate kNoDate(1899, 12, 30);

// The fixed texts of one list page. Name becomes the object name of the list view and, with
// "Toolbar" added, that of its toolbar; Caption is the bold heading and Line the explanation below
// it.
struct TListPageText {
    const char* Name;
    const char* Caption;
    const char* Line;
};
// Indexed by list page number, 0 to 3, in step with kListKinds, kLabelFiles and FLists. The record
// tab of a list page is its number plus 2, so the URLs, page 2, sit on tab 4. Reordering one of
// these tables means reordering the others.
constexpr TListPageText kListPageTexts[] = {
    {"vstTel", "Telephone Numbers",
     "Enter telephone numbers, mobiles, ISDN and any other communication numbers that are dialed."},
    {"vstMail", "Mail Addresses", "Enter the contact's Mail addresses."},
    {"vstURLs", "URLs and other networks",
     "Enter Web site URLs, FTP addresses and other web addresses that can be accessed via a browser."},
    {"vstExtra", "Custom Fields",
     "Other fields for information that cannot be placed anywhere else. You may add as many as you need."},
};
constexpr TContactListKind kListKinds[] = {TContactListKind::Telephones, TContactListKind::Mails,
                                           TContactListKind::URLs, TContactListKind::ExtraFields};
constexpr TContactListFile kLabelFiles[] = {clfPhoneLabels, clfEmailLabels, clfURLLabels, clfCustomFieldLabels};
constexpr const char* kAddressNames[] = {"Business", "Home", "Other"};

// The parent owns the edit. QLineEdit applies the maximum length to text set by code as well as to
// typed text, so MaxLength also bounds what fillControls can show and what RecordFromControls
// reads back.
QLineEdit* makeEdit(QWidget* Parent, const char* Name, int MaxLength)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setMaxLength(MaxLength);
    return edit;
}

QToolButton* makeButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint = {})
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Text);
    button->setToolTip(Hint);
    return button;
}

// Qt takes a single ampersand in a menu or button text as a shortcut marker. Doubling it keeps the
// character visible: "A & B" becomes "A && B" and is drawn as "A & B".
QString menuCaption(QString Text)
{
    Text.replace(u"&"_s, u"&&"_s);
    return Text;
}

// Gives an empty QVariant when there is no image list or the index lies outside it, so -1 can
// stand for "no image". Callers must test isValid before using the icon. The list models also get
// this function as their Images source.
QVariant smallImage(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// Plain text wins over URLs. Without text, local files become paths and other URLs their full
// text, joined by line breaks. An empty result means there is nothing to drop, and eventFilter
// then does not accept the drag.
QString droppedText(const QMimeData* Data)
{
    if (!Data)
        return {};
    if (Data->hasText())
        return Data->text();
    QStringList urls;
    for (const QUrl& url : Data->urls())
        urls << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return urls.join(u"\r\n"_s);
}

// The lists' cells: 20 pixels high with grid lines on their right and below.
class TContactListDelegate : public TVSTEditDelegate {
public:
    using TVSTEditDelegate::TVSTEditDelegate;
    // The lines are drawn after the base class has painted, otherwise the cell's own background
    // would cover them. Saving and restoring the painter keeps the grey pen from reaching the
    // cells painted next.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        TVSTEditDelegate::paint(Painter, Option, Index);
        Painter->save();
        Painter->setPen(QColor(208, 208, 208));
        Painter->drawLine(Option.rect.topRight(), Option.rect.bottomRight());
        Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
        Painter->restore();
    }
    // The width stays the base delegate's and the height is fixed, which agrees with the uniform
    // row heights set on the views in buildListPage.
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return {TVSTEditDelegate::sizeHint(Option, Index).width(), 20};
    }
};

} // namespace

// ---- Creation.

TContactEditorForm::TContactEditorForm(QWidget* Owner) : TWinMagnetForm(Owner, Qt::Window)
{
    setObjectName(u"ContactEditorForm"_s);
    // Remembers which database was open when the window was made. SaveContact refuses to write
    // when a different one is open by then, and HoldsRecord uses it to tell equal ids of two
    // databases apart.
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // Closing the window also destroys it. Qt defers that deletion to the event loop, so a method
    // that calls close() may still finish, but a caller must not keep a pointer to the form after
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(u"Add/Edit Contact"_s);
    QFont font(MapFontFamily(u"Verdana"_s));
    font.setPointSize(8);
    setFont(font);
    // Minimum and maximum width are equal, so the window can grow in height but not in width. That
    // is why the saved settings hold a height and no width.
    setMinimumSize(712, 499);
    setMaximumWidth(712);
    resize(712, 499);
    Lists.Load(dm ? dm->DefaultsFolder() : DataFilesFolder() + u"/Defaults"_s);
    // The order matters: settings, theme and handlers all use controls that buildControls creates.
    // The handlers are connected after the controls have got their starting values, so those
    // values do not mark the contact as modified. RefreshListCommands is called by hand because no
    // model has signalled a change yet.
    buildControls();
    loadEditorSettings();
    applyEditorTheme();
    connectHandlers();
    RefreshListCommands();
    showPicture();
}

// The base dialog's destructor hides the window, which moves the focus: by
// then this class is gone, so it must hear no more of it.
TContactEditorForm::~TContactEditorForm() { disconnect(FFocusConnection); }

// Builds the window from top to bottom: name panel, record tabs, stacked pages, button row. The
// tabs and the stacked pages are separate widgets tied together only by index, so both must be
// filled in the same order.
void TContactEditorForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(buildNamePanel());

    RecordTabs = new TvelmTabset(this);
    RecordTabs->setObjectName(u"RecordTabs"_s);
    // The captions of the last four tabs are placeholders: RefreshListCommands, which the
    // constructor calls, replaces them with captions that can carry a row count.
    for (const char* caption : {"&General", "&Details and Comments", "&Telephone Numbers", "&Mail Addresses",
                                "&URLs", "Cust&om Fields"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    RecordTabs->SetTabStyle(tsSingleSlant);
    RecordTabs->setFixedHeight(24);
    layout->addWidget(RecordTabs);

    RecordPages = new QStackedWidget(this);
    RecordPages->setObjectName(u"RecordPages"_s);
    Pages[0] = buildGeneralPage();
    Pages[1] = buildDetailsPage();
    // List pages 0 to 3 become record pages 2 to 5, after General and Details. The same offset of
    // 2 comes back in RefreshListCommands and in the label history methods.
    for (int page = 0; page < 4; ++page)
        Pages[size_t(page) + 2] = buildListPage(page);
    const char* pageNames[] = {"tsGeneral", "tsDetails", "tsTelephones", "tsMails", "tsURLs", "tsExtraFields"};
    for (size_t i = 0; i < Pages.size(); ++i) {
        Pages[i]->setObjectName(QLatin1String(pageNames[i]));
        RecordPages->addWidget(Pages[i]);
    }
    layout->addWidget(RecordPages, 1);
    // Must follow the list pages, because it installs a delegate on the view of each of them and a
    // handler on each model.
    buildListEditors();

    // Never shown: it holds the assembled full name. nameChanged writes it from the five name
    // edits, fillControls from the record, and RecordFromControls and the check in actSaveExecute
    // read it.
    edtFullname = makeEdit(this, "edtFullname", 160);
    edtFullname->hide();
    memAddress = new QPlainTextEdit(this);
    memAddress->setObjectName(u"memAddress"_s);
    memAddress->hide();

    auto* bottom = new QHBoxLayout;
    btnHelp = new QPushButton(u"&Help"_s, this);
    btnHelp->setObjectName(u"btnHelp"_s);
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    // The save command itself. btnSave merely triggers this action, so what happens before a save
    // belongs in actSaveExecute and not in a handler of the button.
    actSave = new QAction(u"&Save"_s, this);
    actSave->setObjectName(u"actSave"_s);
    actSave->setToolTip(u"Save Changes"_s);
    btnSave = new QPushButton(u"&Save"_s, this);
    btnSave->setObjectName(u"btnSave"_s);
    btnSave->setToolTip(actSave->toolTip());
    btnCancel = new QPushButton(u"&Cancel"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    SetSaveButton(btnSave);
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    // Tab reads the General page as its columns read: the name row, the
    // left column down, then the right one.
    SetTabChain({TeSEdit8, smiTitle, TeSEdit1, TeSEdit2, TeSEdit3, TeSEdit9, smiSuffix, btnSmartPaste});
    SetTabChain({edtMail, jzButton1, edtWebAddress, jzButton2, edtTitle, edtCompany, smFileAs, edtNetworkId,
                 eb_ItemFolder, ColorPicker, tbiFlagMarker, SpTBXItem1, btnAddImage, btnPasteImage, btnCapture,
                 btnRemoveImage, edtPhone1, TeButton7});
}

// Lays the name parts out as a grid with the labels in row 0 and the edits in row 1. The small
// arrow buttons share a row layout without spacing with their edit, so that each pair looks like
// one control.
QWidget* TContactEditorForm::buildNamePanel()
{
    pb = new QWidget(this);
    pb->setObjectName(u"pb"_s);
    // A plain QWidget does not paint its palette's window colour by itself. Without this the
    // colour that applyEditorTheme gives the panel would not show.
    pb->setAutoFillBackground(true);
    auto* grid = new QGridLayout(pb);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    TeSEdit8 = makeEdit(pb, "TeSEdit8", 40);
    TeSEdit1 = makeEdit(pb, "TeSEdit1", 40);
    TeSEdit2 = makeEdit(pb, "TeSEdit2", 40);
    TeSEdit3 = makeEdit(pb, "TeSEdit3", 40);
    TeSEdit9 = makeEdit(pb, "TeSEdit9", 20);
    smiTitle = makeButton(pb, "smiTitle", u"\u25be"_s, u"Choose a title"_s);
    smiSuffix = makeButton(pb, "smiSuffix", u"\u25be"_s, u"Choose a suffix"_s);
    actSmartPasteFullName = new QAction(u"Smart Paste"_s, this);
    actSmartPasteFullName->setObjectName(u"actSmartPasteFullName"_s);
    actSmartPasteFullName->setToolTip(u"Smart Paste Full Name"_s);
    btnSmartPaste = makeButton(pb, "btnSmartPaste", u"Smart Paste"_s);
    btnSmartPaste->setDefaultAction(actSmartPasteFullName);
    // Has to come after setDefaultAction, which copies the action's own tooltip to the button and
    // would overwrite this longer one.
    btnSmartPaste->setToolTip(u"Smart Paste Full Name (if content is in clipboard)"_s);
    // One entry per grid column, left to right. A null Button means the column has no choice menu.
    // The stretch factors share out the width, so a name column gets 3 parts where title and
    // suffix get 2.
    const struct {
        const char* Caption;
        QWidget* Edit;
        QWidget* Button;
        int Stretch;
    } columns[] = {
        {"Title", TeSEdit8, smiTitle, 2},        {"First name", TeSEdit1, nullptr, 3},
        {"Middle name", TeSEdit2, nullptr, 3},   {"&Last Name", TeSEdit3, nullptr, 3},
        {"Suffix", TeSEdit9, smiSuffix, 2},
    };
    int column = 0;
    for (const auto& c : columns) {
        auto* label = new QLabel(QString::fromLatin1(c.Caption), pb);
        // A buddy takes the focus when the label's shortcut is pressed. Among these captions only
        // "&Last Name" has one, so Alt+L goes to TeSEdit3.
        label->setBuddy(c.Edit);
        grid->addWidget(label, 0, column);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(c.Edit);
        if (c.Button)
            row->addWidget(c.Button);
        grid->addLayout(row, 1, column);
        grid->setColumnStretch(column, c.Stretch);
        ++column;
    }
    grid->addWidget(btnSmartPaste, 1, column);
    return pb;
}

// Two columns: the addresses with the primary mail and URL below them on the left, the record
// information, the markers with the image, and the primary telephone on the right. The page is
// created without a parent and gets one when buildControls adds it to RecordPages.
QWidget* TContactEditorForm::buildGeneralPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(4);

    // Left: the addresses.
    auto* addresses = new QWidget(page);
    auto* addressLayout = new QVBoxLayout(addresses);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(0);
    AddressTabs = new TvelmTabset(addresses);
    AddressTabs->setObjectName(u"AddressTabs"_s);
    for (const char* caption : {"&Business Address", "&Home", "&Other"})
        AddressTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    AddressTabs->SetTabStyle(tsSingleSlant);
    AddressTabs->setFixedHeight(22);
    addressLayout->addWidget(AddressTabs);
    AddressPages = new QStackedWidget(addresses);
    // The page index is at once the tab index, the index in AddressPages and the index in Address:
    // 0 business, 1 home, 2 other. focusChanged and the OnChange handler of the tabs rely on this.
    for (int i = 0; i < 3; ++i)
        AddressPages->addWidget(buildAddressPage(i));
    addressLayout->addWidget(AddressPages);
    grid->addWidget(addresses, 0, 0, 2, 1);

    auto* mailGroup = new QGroupBox(u" Primary Email Address "_s, page);
    auto* mailRow = new QHBoxLayout(mailGroup);
    edtMail = makeEdit(mailGroup, "edtMail", 100);
    jzButton1 = makeButton(mailGroup, "jzButton1", u"\u2709"_s, u"Compose a message to this address"_s);
    mailRow->addWidget(edtMail);
    mailRow->addWidget(jzButton1);
    grid->addWidget(mailGroup, 2, 0);

    // Right: record information, markers, image.
    auto* info = new QGroupBox(u" Record Information "_s, page);
    auto* form = new QGridLayout(info);
    form->setVerticalSpacing(2);
    edtTitle = makeEdit(info, "edtTitle", 40);
    edtCompany = makeEdit(info, "edtCompany", 40);
    smFileAs = makeButton(info, "smFileAs", QString(), u"Choose how this contact is filed"_s);
    smFileAs->setPopupMode(QToolButton::InstantPopup);
    smFileAs->setToolButtonStyle(Qt::ToolButtonTextOnly);
    smFileAs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Left empty here. smFileAsPopup fills it each time it is about to show, because its captions
    // depend on the name as it is typed at that moment.
    FileAsMenu = new QMenu(smFileAs);
    FileAsMenu->setObjectName(u"FileAsMenu"_s);
    smFileAs->setMenu(FileAsMenu);
    edtNetworkId = makeEdit(info, "edtNetworkId", 40);
    eb_ItemFolder = new QPushButton(u"Choose a folder"_s, info);
    eb_ItemFolder->setObjectName(u"eb_ItemFolder"_s);
    const std::pair<const char*, QWidget*> rows[] = {{"Job / Position", edtTitle}, {"Company", edtCompany},
                                                     {"File as", smFileAs},        {"Network Address", edtNetworkId},
                                                     {"Folder", eb_ItemFolder}};
    int row = 0;
    for (const auto& [caption, control] : rows) {
        form->addWidget(new QLabel(QString::fromLatin1(caption), info), row, 0);
        form->addWidget(control, row, 1);
        ++row;
    }
    grid->addWidget(info, 0, 1);

    auto* lower = new QHBoxLayout;
    auto* markers = new QGroupBox(u" Markers and Visuals "_s, page);
    auto* markerForm = new QGridLayout(markers);
    markerForm->setVerticalSpacing(2);
    ColorPicker = new TColorChoiceButton(markers);
    ColorPicker->setObjectName(u"ColorPicker"_s);
    ColorPicker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tbiFlagMarker = makeButton(markers, "tbiFlagMarker", u"Not Flagged"_s, u"Flag Marker"_s);
    tbiFlagMarker->setPopupMode(QToolButton::InstantPopup);
    tbiFlagMarker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbiFlagMarker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Filled on aboutToShow by tbiFlagMarkerPopup, like the File As menu, so no entries are added
    // here.
    FlagMarkerMenu = new QMenu(tbiFlagMarker);
    FlagMarkerMenu->setObjectName(u"FlagMarkerMenu"_s);
    tbiFlagMarker->setMenu(FlagMarkerMenu);
    SpTBXItem1 = makeButton(markers, "SpTBXItem1", u"\u2026"_s, u"Edit Flag Markers"_s);
    markerForm->addWidget(new QLabel(u"Card Color:"_s, markers), 0, 0);
    markerForm->addWidget(ColorPicker, 0, 1, 1, 2);
    markerForm->addWidget(new QLabel(u"Flag Marker:"_s, markers), 1, 0);
    markerForm->addWidget(tbiFlagMarker, 1, 1);
    markerForm->addWidget(SpTBXItem1, 1, 2);
    markerForm->setColumnStretch(1, 1);
    markerForm->setRowStretch(2, 1);
    lower->addWidget(markers, 1);
    auto* image = new QGroupBox(u" Image "_s, page);
    auto* imageLayout = new QHBoxLayout(image);
    imageLayout->setContentsMargins(4, 2, 4, 2);
    Panel1 = new QWidget(image);
    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setAutoFillBackground(true);
    // Four pixels more than the picture in both directions, because Image2 sits at 2, 2 inside the
    // panel. That leaves a frame of two pixels in the panel's own colour on each side.
    Panel1->setFixedSize(kContactPictureWidth + 4, kContactPictureHeight + 4);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(u"Image2"_s);
    Image2->setGeometry(2, 2, kContactPictureWidth, kContactPictureHeight);
    Image2->setAlignment(Qt::AlignCenter);
    Image3 = new QLabel(image);
    Image3->setObjectName(u"Image3"_s);
    Image3->setPixmap(QPixmap::fromImage(ContactPicturePlaceholder()));
    Image3->hide();
    imageLayout->addWidget(Panel1, 0, Qt::AlignCenter);
    actAddImage = new QAction(u"Add..."_s, this);
    actAddImage->setObjectName(u"actAddImage"_s);
    actAddImage->setToolTip(u"Replace the image with a new one"_s);
    actPasteImage = new QAction(u"Paste"_s, this);
    actPasteImage->setObjectName(u"actPasteImage"_s);
    actPasteImage->setToolTip(u"Paste image from clipboard"_s);
    actCapture = new QAction(u"Capture..."_s, this);
    actCapture->setObjectName(u"actCapture"_s);
    actCapture->setToolTip(u"Capture part of screen as a new image"_s);
    actRemoveImage = new QAction(u"Remove"_s, this);
    actRemoveImage->setObjectName(u"actRemoveImage"_s);
    actRemoveImage->setToolTip(u"Remove Image"_s);
    auto* imageButtons = new QVBoxLayout;
    imageButtons->setSpacing(0);
    // The tuples hold the address of each member pointer, so the loop can both create the button
    // and store it in the form. The button takes text, tooltip and enabled state from its action;
    // enable or disable the action, not the button.
    for (auto [button, action, name] : {std::tuple{&btnAddImage, actAddImage, "btnAddImage"},
                                        std::tuple{&btnPasteImage, actPasteImage, "btnPasteImage"},
                                        std::tuple{&btnCapture, actCapture, "btnCapture"},
                                        std::tuple{&btnRemoveImage, actRemoveImage, "btnRemoveImage"}}) {
        *button = new QToolButton(image);
        (*button)->setObjectName(QLatin1String(name));
        (*button)->setDefaultAction(action);
        (*button)->setToolButtonStyle(Qt::ToolButtonTextOnly);
        (*button)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        imageButtons->addWidget(*button);
    }
    imageLayout->addLayout(imageButtons);
    lower->addWidget(image);
    grid->addLayout(lower, 1, 1);

    auto* urlGroup = new QGroupBox(u" Primary URL "_s, page);
    auto* urlRow = new QHBoxLayout(urlGroup);
    edtWebAddress = makeEdit(urlGroup, "edtWebAddress", 120);
    jzButton2 = makeButton(urlGroup, "jzButton2", u"\u21aa"_s, u"Open this address"_s);
    urlRow->addWidget(edtWebAddress);
    urlRow->addWidget(jzButton2);
    grid->addWidget(urlGroup, 3, 0);
    auto* phoneGroup = new QGroupBox(u" Primary Telephone Number "_s, page);
    auto* phoneRow = new QHBoxLayout(phoneGroup);
    edtPhone1 = makeEdit(phoneGroup, "edtPhone1", 60);
    TeButton7 = makeButton(phoneGroup, "TeButton7", u"\u260e"_s, u"Dial this number"_s);
    phoneRow->addWidget(edtPhone1);
    phoneRow->addWidget(TeButton7);
    // Spans rows 2 and 3 beside the mail and URL groups, and is aligned to the top so that it
    // keeps its natural height instead of stretching over both rows.
    grid->addWidget(phoneGroup, 2, 1, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// Builds one address page and fills Address[Page], so Page must be 0 to 2. Object names are put
// together from the page's name: page 0 gives "edBusinessAddressCity" for the city and
// "slBusinessAddressCountry" for the country button.
QWidget* TContactEditorForm::buildAddressPage(int Page)
{
    auto* page = new QWidget;
    const QString prefix = u"ed"_s + QLatin1String(kAddressNames[Page]) + u"Address"_s;
    page->setObjectName(prefix + u"Page"_s);
    auto* form = new QGridLayout(page);
    form->setContentsMargins(4, 4, 4, 4);
    form->setVerticalSpacing(2);
    TAddressControls& a = Address[size_t(Page)];
    a.Street = new QPlainTextEdit(page);
    a.Street->setObjectName(prefix + u"Street"_s);
    // Without this the Tab key would type a tab character into the street instead of moving on to
    // the city.
    a.Street->setTabChangesFocus(true);
    a.Street->setFixedHeight(46);
    a.City = makeEdit(page, "", 40);
    a.City->setObjectName(prefix + u"City"_s);
    a.State = makeEdit(page, "", 40);
    a.State->setObjectName(prefix + u"State"_s);
    a.PostalCode = makeEdit(page, "", 40);
    a.PostalCode->setObjectName(prefix + u"PostalCode"_s);
    a.Country = makeEdit(page, "", 40);
    a.Country->setObjectName(prefix + u"Country"_s);
    a.CountryButton = new QToolButton(page);
    a.CountryButton->setObjectName(u"sl"_s + QLatin1String(kAddressNames[Page]) + u"AddressCountry"_s);
    a.CountryButton->setText(u"\u25be"_s);
    form->addWidget(new QLabel(u"Street"_s, page), 0, 0, Qt::AlignTop);
    form->addWidget(a.Street, 0, 1, 1, 2);
    form->addWidget(new QLabel(u"City"_s, page), 1, 0);
    form->addWidget(a.City, 1, 1, 1, 2);
    form->addWidget(new QLabel(u"State/Area"_s, page), 2, 0);
    form->addWidget(a.State, 2, 1, 1, 2);
    form->addWidget(new QLabel(u"Post Code"_s, page), 3, 0);
    form->addWidget(a.PostalCode, 3, 1, 1, 2);
    form->addWidget(new QLabel(u"Country"_s, page), 4, 0);
    form->addWidget(a.Country, 4, 1);
    form->addWidget(a.CountryButton, 4, 2);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(u"Copy Full Address"_s, page);
    auto* paste = new QPushButton(u"Paste Address"_s, page);
    const char* copyNames[] = {"bBusinessAddressCopy", "TeButton12", "TeButton14"};
    const char* pasteNames[] = {"bBusinessAddressPaste", "TeButton13", "TeButton15"};
    copy->setObjectName(QLatin1String(copyNames[Page]));
    paste->setObjectName(QLatin1String(pasteNames[Page]));
    // Page is captured by value, since the handler runs long after this function has returned. The
    // captured number tells the shared methods which of the three addresses to use.
    connect(copy, &QPushButton::clicked, this, [this, Page] { CopyFullAddress(Page); });
    connect(paste, &QPushButton::clicked, this, [this, Page] { PasteAddress(Page); });
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(paste);
    form->addLayout(buttons, 5, 0, 1, 3);
    return page;
}

// The four left fields and three right fields share a grid, with labels in columns 0 and 2. The
// dates take rows 4 and 5 below them, and their result labels use the right-hand columns of those
// rows.
QWidget* TContactEditorForm::buildDetailsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    edtDept = makeEdit(page, "edtDept", 40);
    edtOffice = makeEdit(page, "edtOffice", 40);
    edtProfession = makeEdit(page, "edtProfession", 40);
    edtManager = makeEdit(page, "edtManager", 80);
    edtAssistant = makeEdit(page, "edtAssistant", 80);
    edtNickname = makeEdit(page, "edtNickname", 40);
    edtSpouse = makeEdit(page, "edtSpouse", 40);
    const std::pair<const char*, QWidget*> left[] = {{"Department", edtDept},
                                                     {"Office Location", edtOffice},
                                                     {"Profession", edtProfession},
                                                     {"Manager's name", edtManager}};
    const std::pair<const char*, QWidget*> right[] = {
        {"Assistant's name", edtAssistant}, {"Nickname", edtNickname}, {"Spouse's name", edtSpouse}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(left[i].first), page), i, 0);
        grid->addWidget(left[i].second, i, 1);
    }
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(right[i].first), page), i, 2);
        grid->addWidget(right[i].second, i, 3);
    }
    // Makes a date edit that can be blank. QDateEdit has no empty state, but it shows the special
    // value text while the date equals the minimum. Minimum and date are both kNoDate and the text
    // is a single space, so an unset date looks empty.
    auto makeDate = [page](const char* Name) {
        auto* edit = new QDateEdit(page);
        edit->setObjectName(QLatin1String(Name));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(kNoDate);
        edit->setSpecialValueText(u" "_s);
        edit->setDate(kNoDate);
        edit->setDisplayFormat(ShortDateFieldFormat());
        return edit;
    };
    edtBirthday = makeDate("edtBirthday");
    edtAnniversary = makeDate("edtAnniversary");
    // The labels start hidden, as no date is known yet. RefreshDateLabels shows or hides them
    // together with their texts.
    auto makeLabel = [page](const char* Name) {
        auto* label = new QLabel(page);
        label->setObjectName(QLatin1String(Name));
        label->hide();
        return label;
    };
    BirthdayDaysDue = makeLabel("BirthdayDaysDue");
    BirthdayAge = makeLabel("BirthdayAge");
    AnniversaryDaysDue = makeLabel("AnniversaryDaysDue");
    AnniversaryAge = makeLabel("AnniversaryAge");
    grid->addWidget(new QLabel(u"Birth date"_s, page), 4, 0);
    grid->addWidget(edtBirthday, 4, 1);
    grid->addWidget(BirthdayDaysDue, 4, 2);
    grid->addWidget(BirthdayAge, 4, 3);
    grid->addWidget(new QLabel(u"Anniversary"_s, page), 5, 0);
    grid->addWidget(edtAnniversary, 5, 1);
    grid->addWidget(AnniversaryDaysDue, 5, 2);
    grid->addWidget(AnniversaryAge, 5, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(u"Comments"_s, page));
    PanelRichEditor = new QWidget(page);
    PanelRichEditor->setObjectName(u"PanelRichEditor"_s);
    PanelRichEditor->setMinimumHeight(120);
    layout->addWidget(PanelRichEditor, 1);
    // formCloseQuery passes the same layout name to SaveLayout when the window closes, so change
    // the name in both places or in neither.
    CommentsEditor = EmbedNoteEditor(PanelRichEditor, u"ContactEditorComments"_s, SetUpCommentsEditor);
    CommentsEditor->setObjectName(u"CommentsEditor"_s);
    return page;
}

// Builds one list page and fills the toolbar, actions, model and view of FLists[Page]; the
// delegate follows in buildListEditors. Column 2 holds the label and column 3 the value. The first
// three pages also have column 4, where a click launches the row's value.
QWidget* TContactEditorForm::buildListPage(int Page)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const TListPageText& text = kListPageTexts[Page];
    auto* caption = new QLabel(QString::fromLatin1(text.Caption), page);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    layout->addWidget(new QLabel(QString::fromLatin1(text.Line), page));

    TListPage& list = FLists[size_t(Page)];
    list.Toolbar = new QToolBar(page);
    list.Toolbar->setObjectName(QLatin1String(text.Name) + u"Toolbar"_s);
    list.Toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const bool primary = Page < kPrimaryPages;
    const bool mail = Page == 1;
    // Creates a toolbar action, stores it through the reference in the page's TListPage and
    // connects it. The lambda may capture locals by reference because it is used only inside this
    // function; the Run handlers outlive it and therefore capture Page by value.
    auto add = [&](QAction*& Action, const QString& Caption, const std::function<void()>& Run) {
        Action = list.Toolbar->addAction(Caption);
        connect(Action, &QAction::triggered, this, Run);
    };
    // The custom fields page gets neither Launch nor Make Primary. Code that walks over a page's
    // actions must therefore allow for those two being null, as RefreshListCommands does.
    if (primary) {
        const char* launch[] = {"Launch Dialer", "Launch Mail", "Launch Browser"};
        add(list.Launch, QString::fromLatin1(launch[Page]), [this, Page] {
            // The current cell is looked up when the command runs, so the launch goes to the row
            // that is current then. Without a current row nothing happens.
            const QModelIndex current = ListView(Page)->currentIndex();
            if (current.isValid())
                ListLaunch(Page, current.row());
        });
    }
    add(list.Add, mail ? u"Add Mail"_s : u"Add"_s, [this, Page] { ListAdd(Page); });
    add(list.Edit, mail ? u"Edit Mail"_s : u"Edit"_s, [this, Page] { ListEdit(Page); });
    add(list.Delete, mail ? u"Delete Mail"_s : u"Delete"_s, [this, Page] { ListDelete(Page); });
    add(list.MoveUp, u"Move Up"_s, [this, Page] { ListMove(Page, true); });
    add(list.MoveDown, u"Move Down"_s, [this, Page] { ListMove(Page, false); });
    if (primary)
        add(list.MakePrimary, u"Make Primary"_s, [this, Page] { ListMakePrimary(Page); });
    layout->addWidget(list.Toolbar);

    list.Model = new TContactListModel(kListKinds[Page], this);
    list.Model->Images = smallImage;
    list.View = new QTreeView(page);
    list.View->setObjectName(QLatin1String(text.Name));
    list.View->setModel(list.Model);
    list.View->setRootIsDecorated(false);
    list.View->setUniformRowHeights(true);
    list.View->setAllColumnsShowFocus(false);
    list.View->setSelectionBehavior(QAbstractItemView::SelectRows);
    list.View->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not open an editor by itself. Editing starts from ListAdd and ListEdit, which
    // first end an edit that is still open.
    list.View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, Qt sends mouse moves only while a button is held. eventFilter needs the
    // moves in between to show the pointing hand over column 4.
    list.View->setMouseTracking(true);
    // With this policy the view's context menu consists of the actions added to the view, so the
    // order of the addAction calls below is the order in the menu.
    list.View->setContextMenuPolicy(Qt::ActionsContextMenu);
    QHeaderView* header = list.View->header();
    header->setFixedHeight(19);
    header->setStretchLastSection(false);
    // Dragging a header changes only the visual order. Model indexes keep their logical column
    // numbers, so the tests for columns 2, 3 and 4 elsewhere still hold after the user has moved a
    // column.
    header->setSectionsMovable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->resizeSection(0, 45);
    header->resizeSection(1, 25);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(2, 150);
    header->resizeSection(3, primary ? 440 : 490);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    if (primary)
        header->resizeSection(4, 25);
    // The same action objects serve the toolbar and the context menu, so RefreshListCommands
    // enables or disables both at once.
    for (QAction* action : list.Toolbar->actions())
        list.View->addAction(action);
    auto* separator = new QAction(list.View);
    separator->setSeparator(true);
    list.View->addAction(separator);
    // The clipboard entries use the shared actions where dm supplies them. Otherwise a disabled
    // entry with the same caption takes the place, so the menu keeps its shape either way.
    for (const auto& [name, caption] : {std::pair{"actGenCut", "Cut"}, {"actGenCopy", "Copy"}, {"actGenPaste", "Paste"}}) {
        QAction* shared = dm ? dm->Action(QLatin1String(name)) : nullptr;
        if (shared) {
            list.View->addAction(shared);
        } else {
            auto* standIn = new QAction(QString::fromLatin1(caption), list.View);
            standIn->setEnabled(false);
            list.View->addAction(standIn);
        }
    }
    list.View->addAction(new QAction(u"Cancel"_s, list.View));
    layout->addWidget(list.View, 1);
    return page;
}

// One label combo and one value edit serve all four lists, through a single TVSTEditor. Their
// contents therefore belong to the cell being edited at the moment, and the combo has to be
// refilled each time it opens.
void TContactEditorForm::buildListEditors()
{
    // A parent for the shared editors while they are not in use. It is one pixel in size and lies
    // outside the window's visible area, so nothing of it can be seen.
    FEditorHome = new QWidget(this);
    FEditorHome->setObjectName(u"ListEditorsHome"_s);
    FEditorHome->setFixedSize(1, 1);
    FEditorHome->move(-10, -10);
    LabelCombo = new TMFComboEdit(FEditorHome);
    LabelCombo->setObjectName(u"LabelCombo"_s);
    LabelCombo->setEditable(true);
    // Keeps the combo from adding typed text to its own items. labelEditEnded decides what enters
    // the label list, and the combo is filled from that list when it is next opened.
    LabelCombo->setInsertPolicy(QComboBox::NoInsert);
    LabelCombo->lineEdit()->setMaxLength(60);
    LabelCombo->hide();
    ValueEdit = new TMFEdit(FEditorHome);
    ValueEdit->setObjectName(u"ValueEdit"_s);
    ValueEdit->setMaxLength(128);
    ValueEdit->hide();
    FCellEditors = new TVSTEditor(this);
    FCellEditors->SetEditor(ValueEdit);
    FCellEditors->SetComboEditor(LabelCombo);

    // The label combo's own menu.
    LabelCombo->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Replaces the line edit's standard menu so that the two history commands can stand beside the
    // clipboard ones. The menu lives on the stack: exec returns once it is closed, and the menu
    // and its actions go with it.
    connect(LabelCombo->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        QLineEdit* line = LabelCombo->lineEdit();
        QMenu menu(this);
        const bool selected = line->hasSelectedText();
        menu.addAction(u"Cut"_s, line, &QLineEdit::cut)->setEnabled(selected);
        menu.addAction(u"Copy"_s, line, &QLineEdit::copy)->setEnabled(selected);
        menu.addAction(u"Paste"_s, line, &QLineEdit::paste)->setEnabled(!QApplication::clipboard()->text().isEmpty());
        menu.addAction(u"Delete"_s, line, &QLineEdit::del)->setEnabled(selected);
        menu.addSeparator();
        menu.addAction(u"Remove Item From History"_s, this, &TContactEditorForm::RemoveLabelFromHistory)
            ->setEnabled(!line->text().isEmpty());
        menu.addAction(u"Clear All Items From History"_s, this, &TContactEditorForm::ClearLabelHistory)
            ->setEnabled(LabelCombo->count() > 0);
        menu.addSeparator();
        menu.addAction(u"Cancel"_s);
        menu.exec(line->mapToGlobal(At));
    });

    for (int page = 0; page < 4; ++page) {
        TListPage& list = FLists[size_t(page)];
        list.Delegate = new TContactListDelegate(list.View);
        list.View->setItemDelegate(list.Delegate);
        // Called when a cell is to be edited. The label column gets the combo, loaded with this
        // page's choices since another page may have used it last, and the value column gets the
        // plain edit. Null for the other columns means they cannot be edited.
        list.Delegate->OnCreateEditor = [this, page](const QModelIndex& Index) -> std::shared_ptr<TVSTEditorLink> {
            if (Index.column() == 2) {
                LabelCombo->clear();
                LabelCombo->addItems(LabelChoices(page));
                return FCellEditors->CreateComboEditLink(Index.data(Qt::EditRole).toString());
            }
            if (Index.column() == 3)
                return FCellEditors->CreateEditLink(Index.data(Qt::EditRole).toString());
            return nullptr;
        };
        // Passes a finished edit on by column: labels may extend the choices, values may have to
        // change the primary edit as well. Both handlers mark the contact as modified.
        list.Model->OnNewText = [this, page](int Row, int Column, const QString& Old, const QString& New) {
            if (Column == 2)
                labelEditEnded(page, Row, Old, New);
            else
                valueEditEnded(page, Row, Old, New);
        };
    }
}

// Connects everything at once, after the controls exist. Edits are grouped by what depends on
// them: names feed the full name and the window title, plain fields the derived texts, and the
// three primary edits stay in step with their lists.
void TContactEditorForm::connectHandlers()
{
    for (QLineEdit* edit : {TeSEdit8, TeSEdit1, TeSEdit2, TeSEdit3, TeSEdit9})
        connect(edit, &QLineEdit::textChanged, this, &TContactEditorForm::nameChanged);
    for (QLineEdit* edit : {edtDept, edtOffice, edtProfession, edtManager, edtAssistant, edtNickname, edtSpouse,
                            edtTitle, edtCompany, edtNetworkId})
        connect(edit, &QLineEdit::textChanged, this, &TContactEditorForm::plainChanged);
    for (TAddressControls& a : Address) {
        connect(a.Street, &QPlainTextEdit::textChanged, this, &TContactEditorForm::plainChanged);
        for (QLineEdit* edit : {a.City, a.State, a.PostalCode, a.Country})
            connect(edit, &QLineEdit::textChanged, this, &TContactEditorForm::plainChanged);
    }
    for (QDateEdit* edit : {edtBirthday, edtAnniversary})
        connect(edit, &QDateEdit::dateChanged, this, &TContactEditorForm::dateChanged);
    // The number passed is the list page, not the record tab: 0 telephones, 1 mails, 2 URLs. It
    // selects the edit, the remembered last value and the model together.
    connect(edtPhone1, &QLineEdit::textChanged, this, [this] { primaryChanged(0); });
    connect(edtMail, &QLineEdit::textChanged, this, [this] { primaryChanged(1); });
    connect(edtWebAddress, &QLineEdit::textChanged, this, [this] { primaryChanged(2); });

    // Shows the page of the new tab and moves the focus to that page's first control. When
    // focusChanged is what switched the tab, FSelectingTab is set and the focus stays where the
    // user put it. The array follows the tab order.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        RecordPages->setCurrentIndex(std::clamp(NewTab, 0, 5));
        if (FSelectingTab)
            return;
        QWidget* first[] = {edtTitle, edtDept, FLists[0].View, FLists[1].View, FLists[2].View, FLists[3].View};
        if (NewTab >= 0 && NewTab < 6 && first[NewTab]->isVisible())
            first[NewTab]->setFocus();
    };
    AddressTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        AddressPages->setCurrentIndex(std::clamp(NewTab, 0, 2));
        if (FSelectingTab)
            return;
        if (NewTab >= 0 && NewTab < 3 && Address[size_t(NewTab)].Street->isVisible())
            Address[size_t(NewTab)].Street->setFocus();
    };
    // The signal comes from the application object, which outlives this window. The connection is
    // kept so that the destructor can cut it before the base class goes on dismantling the window.
    FFocusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { focusChanged(Now); });

    connect(actSave, &QAction::triggered, this, &TContactEditorForm::actSaveExecute);
    connect(btnSave, &QPushButton::clicked, actSave, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QPushButton::clicked, this, [] {
        if (dm && dm->HelpOutlet)
            dm->HelpOutlet(QLatin1String(kContactEditorHelpTopic));
    });
    connect(actSmartPasteFullName, &QAction::triggered, this, &TContactEditorForm::actSmartPasteFullNameExecute);
    connect(actAddImage, &QAction::triggered, this, &TContactEditorForm::actAddImageExecute);
    connect(actPasteImage, &QAction::triggered, this, &TContactEditorForm::actPasteImageExecute);
    connect(actCapture, &QAction::triggered, this, &TContactEditorForm::actCaptureExecute);
    connect(actRemoveImage, &QAction::triggered, this, &TContactEditorForm::actRemoveImageExecute);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TContactEditorForm::refreshClipboardCommands);
    // The signal reports later changes only, so the commands' first state has to be set by hand.
    refreshClipboardCommands();
    connect(FlagMarkerMenu, &QMenu::aboutToShow, this, &TContactEditorForm::tbiFlagMarkerPopup);
    connect(SpTBXItem1, &QToolButton::clicked, this, &TContactEditorForm::SpTBXItem1Click);
    // The dialog works on a copy, so a cancelled choice returns false with Color untouched. Color
    // is assigned only after the dialog has reported success.
    ColorPicker->ChooseMore = [this](TColor& Color) {
        int32_t value = int32_t(Color);
        if (!dm || !dm->ExecuteColorDialog(value, this))
            return false;
        Color = TColor(uint32_t(value));
        return true;
    };
    ColorPicker->OnChanged = [this] {
        if (ColorPicker->IsAutomatic())
            ColorPickerDefaultSelect();
        else
            ColorPickerChange();
    };
    connect(jzButton1, &QToolButton::clicked, this, [this] {
        if (dm && !edtMail->text().isEmpty())
            dm->OpenLink(edtMail->text(), true);
    });
    connect(jzButton2, &QToolButton::clicked, this, [this] {
        if (dm && !edtWebAddress->text().isEmpty())
            dm->OpenLink(edtWebAddress->text(), true);
    });
    connect(TeButton7, &QToolButton::clicked, this, [this] {
        if (dm && dm->DialOutlet && !edtPhone1->text().isEmpty())
            dm->DialOutlet(edtPhone1->text());
    });
    connect(FileAsMenu, &QMenu::aboutToShow, this, &TContactEditorForm::smFileAsPopup);
    TitleMenu = new QMenu(this);
    TitleMenu->setObjectName(u"TitleMenu"_s);
    SuffixMenu = new QMenu(this);
    SuffixMenu->setObjectName(u"SuffixMenu"_s);
    connect(smiTitle, &QToolButton::clicked, this, [this] {
        smiTitlePopup();
        popupMenuBelow(TitleMenu, TeSEdit8);
    });
    connect(smiSuffix, &QToolButton::clicked, this, [this] {
        smiSuffixPopup();
        popupMenuBelow(SuffixMenu, TeSEdit9);
    });
    connect(eb_ItemFolder, &QPushButton::clicked, this, [this] {
        if (!dm)
            return;
        // A negative result means that no folder was chosen, and the present one stays. The change
        // is marked here and not in SetChosenFolder, because InitNewContact uses that method too
        // and a preset folder is no user change.
        const int chosen = dm->ChooseFolder(600, -1, 601);
        if (chosen >= 0) {
            SetChosenFolder(chosen);
            setModified();
        }
    });

    // One popup list serves the three country fields. showCountryList stores the page in
    // FCountryPage, and a click writes the text into that page's edit. As a Qt popup, the list
    // also closes when the user clicks outside it.
    CountryList = new QListWidget(this);
    CountryList->setObjectName(u"CountryList"_s);
    CountryList->setWindowFlags(Qt::Popup);
    CountryList->addItems(CountryNames());
    connect(CountryList, &QListWidget::itemClicked, this, [this](QListWidgetItem* Item) {
        Address[size_t(FCountryPage)].Country->setText(Item->text());
        CountryList->hide();
    });
    for (int page = 0; page < 3; ++page)
        connect(Address[size_t(page)].CountryButton, &QToolButton::clicked, this, [this, page] { showCountryList(page); });

    // These edits open their choice list on the Down key, which eventFilter handles. The country
    // edits and the title and suffix edits are listed because they are the ones with such a list.
    for (QWidget* edit : {static_cast<QWidget*>(TeSEdit8), static_cast<QWidget*>(TeSEdit9),
                          static_cast<QWidget*>(Address[0].Country), static_cast<QWidget*>(Address[1].Country),
                          static_cast<QWidget*>(Address[2].Country)})
        edit->installEventFilter(this);

    // Dropped text: the lists, the edits and the memos.
    QList<QWidget*> targets{edtDept,  edtOffice,  edtProfession, edtManager, edtAssistant, edtNickname, edtSpouse,
                            edtPhone1, edtMail,   edtTitle,      edtCompany, TeSEdit8,     TeSEdit1,    TeSEdit2,
                            TeSEdit3, TeSEdit9};
    for (TAddressControls& a : Address)
        targets << a.Street << a.City << a.State << a.PostalCode << a.Country;
    // Some targets, such as TeSEdit8 and the country edits, already have this filter from the loop
    // above. Qt does not install the same filter twice on one object but moves it to the front, so
    // their events still arrive once.
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    for (int page = 0; page < 4; ++page) {
        TListPage& list = FLists[size_t(page)];
        list.View->setAcceptDrops(true);
        // Qt delivers mouse and drop events of an item view to its viewport, but key events to the
        // view itself. Both therefore accept drops and both get the filter.
        list.View->viewport()->setAcceptDrops(true);
        list.View->viewport()->installEventFilter(this);
        list.View->installEventFilter(this);
        connect(list.View, &QTreeView::doubleClicked, this, [this, page] { ListEdit(page); });
        connect(list.View->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TContactEditorForm::RefreshListCommands);
        connect(list.View->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, page](const QModelIndex& Current) {
                    // Only the label and the value take the focus.
                    if (!Current.isValid() || Current.column() == 2 || Current.column() == 3)
                        return;
                    // Columns 0 and 1 lead to the label, column 4 to the value. The nested call
                    // raises currentChanged again, but then with column 2 or 3, so it ends at the
                    // check above. NoUpdate leaves the selected rows alone.
                    const int column = Current.column() < 2 ? 2 : 3;
                    ListView(page)->selectionModel()->setCurrentIndex(Current.siblingAtColumn(column),
                                                                      QItemSelectionModel::NoUpdate);
                });
        // The counts in the tab captions and the enabled state of the move commands depend on the
        // number of rows, so every kind of row change refreshes them, whichever method caused it.
        connect(list.Model, &QAbstractItemModel::rowsInserted, this, &TContactEditorForm::RefreshListCommands);
        connect(list.Model, &QAbstractItemModel::rowsRemoved, this, &TContactEditorForm::RefreshListCommands);
        connect(list.Model, &QAbstractItemModel::modelReset, this, &TContactEditorForm::RefreshListCommands);
    }
}

// ---- Loading and saving.

bool TContactEditorForm::LoadContact()
{
    // A negative id marks a contact that has no row yet, so there is nothing to load.
    // InitNewContact prepares the window in that case.
    if (ContactId < 0)
        return false;
    TContactRecord record;
    // The record cannot be shown, so the window closes itself. The modified flag is cleared first
    // so that formCloseQuery does not ask about it on the way out. Since close() leads to
    // deletion, callers must look at the result before using the form again.
    if (!dm || !LoadContactRecord(*dm, ContactId, record)) {
        FModified = false;
        close();
        return false;
    }
    // Setting a control's text raises the same signals as typing. While Loading is true the change
    // handlers return early, so filling the window neither rebuilds the stored full name nor
    // rewrites the lists nor marks the contact as modified.
    Loading = true;
    fillControls(record);
    Loading = false;
    FModified = false;
    FDatabaseIdentity = dm->OpenDatabaseIdentity();
    return true;
}

// Copies a record into the controls and expects the caller to have set Loading. Because the
// handlers then skip their work, the derived parts, such as date labels, tab images, primary
// buttons and list commands, are refreshed here explicitly. RecordFromControls is its counterpart:
// a field added to one belongs in the other.
void TContactEditorForm::fillControls(const TContactRecord& Record)
{
    FolderId = Record.Folder;
    QString folderName;
    if (dm)
        dm->GetFolderName(FolderId, folderName);
    eb_ItemFolder->setText(folderName.isEmpty() ? u"Choose a folder"_s : folderName);
    TeSEdit8->setText(Record.Title);
    TeSEdit1->setText(Record.FirstName);
    TeSEdit3->setText(Record.LastName);
    TeSEdit2->setText(Record.MiddleName);
    TeSEdit9->setText(Record.Suffix);
    edtFullname->setText(Record.FullName);
    edtCompany->setText(Record.CompanyName);
    edtNetworkId->setText(Record.ComputerNetworkName);
    SetDate(edtAnniversary, Record.Anniversary);
    SetDate(edtBirthday, Record.Birthday);
    RefreshDateLabels();
    for (size_t page = 0; page < 3; ++page) {
        const TContactAddress& from = Record.Addresses[page];
        TAddressControls& to = Address[page];
        to.Street->setPlainText(from.Street);
        to.City->setText(from.City);
        to.State->setText(from.State);
        to.PostalCode->setText(from.PostalCode);
        to.Country->setText(from.Country);
    }
    RefreshAddressTabImages();
    edtTitle->setText(Record.JobTitle);
    edtDept->setText(Record.Department);
    edtOffice->setText(Record.OfficeLocation);
    edtProfession->setText(Record.Profession);
    edtNickname->setText(Record.NickName);
    edtSpouse->setText(Record.Spouse);
    edtManager->setText(Record.ManagerName);
    edtAssistant->setText(Record.AssistantName);
    // File As: a stored text that no format gives stays as it is until the
    // user picks a format.
    const int match = MatchFileAsFormat(Record.FileAs, PersonName(), FileAsFormats());
    // If no format matches, the index falls back to 0 so that it stays usable, and the flag below
    // protects the stored text. An empty stored text does not set the flag, so in that case format
    // 0 supplies a text from the name.
    FileAsIndex = std::max(0, match);
    FKeepStoredFileAs = match < 0 && !Record.FileAs.isEmpty();
    setFileAsText(Record.FileAs);
    // Runs after setFileAsText on purpose: it returns at once when the stored text is to be kept,
    // and otherwise replaces that text with the freshly formatted one.
    RefreshFileAsCaption();
    // The remembered values must equal what the edits are about to show. primaryChanged passes
    // them to SyncPrimary as the old text, so a stale value would make the first edit of a primary
    // look for the wrong row.
    LastPrimaryEmail = Record.PrimaryEmailAddress;
    LastPrimaryURL = Record.PrimaryURL;
    LastPrimaryPhone = Record.PrimaryTelephoneNumber;
    edtMail->setText(Record.PrimaryEmailAddress);
    edtWebAddress->setText(Record.PrimaryURL);
    edtPhone1->setText(Record.PrimaryTelephoneNumber);
    FLists[1].Model->SetRows(Record.EmailAddresses);
    FLists[2].Model->SetRows(Record.URLs);
    FLists[0].Model->SetRows(Record.TelephoneNumbers);
    FLists[3].Model->SetRows(Record.ExtraFields);
    for (int page = 0; page < kPrimaryPages; ++page)
        FLists[size_t(page)].Model->SetPrimaryText(primaryEdit(page)->text());
    updatePrimaryButtons();
    RefreshListCommands();
    CardColor = Record.CardColor;
    ColorPicker->SetColor(TColor(uint32_t(CardColor)));
    FlagMarkerId = Record.FlagMarkerId;
    showFlagMarker();
    // Whatever an earlier load left is dropped first. From here on HasImage tells whether there is
    // an image, and FStoredImage is filled only for bytes that could not be decoded, so a null
    // FPicture alone does not mean that there is no image.
    FPicture = QImage();
    FStoredImage.clear();
    HasImage = !Record.ContactImage.isEmpty();
    if (HasImage) {
        FPicture = ContactImageFromBytes(Record.ContactImage);
        // Bytes no reader decodes stay stored as they are until the user
        // replaces or removes them.
        FStoredImage = FPicture.isNull() ? Record.ContactImage : QByteArray();
    }
    showPicture();
    if (!Record.Body.isEmpty())
        CommentsEditor->LoadFromXMLStringClean(Record.Body.toStdString());
}

// Only stores the request. SaveContact hands it to SaveContactRecord along with the contact and
// then clears LinkRequested, so a later save from the same window does not ask for the link again.
void TContactEditorForm::SetLinkRequest(const TItemLinkRequest& Request)
{
    LinkRequested = Request.LinkKind;
    LinkFromIdType = Request.FromIdType;
    LinkFromId = Request.FromId;
    LinkToIdType = Request.NewKind;
}

// Prepares the window for a contact without a row: the folder used last, if there is one, and the
// first File As format. The flags are reset at the end so that an untouched window can close
// without a question.
void TContactEditorForm::InitNewContact()
{
    if (dm && dm->DatabaseState.LastContactFolderId > 0)
        SetChosenFolder(dm->DatabaseState.LastContactFolderId);
    FileAsIndex = 0;
    FKeepStoredFileAs = false;
    FModified = false;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
}

// An id is meaningful only inside its own database, so the id and the remembered identity must
// both match.
bool TContactEditorForm::HoldsRecord(int Id) const
{
    return ContactId == Id && dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

// Sets the folder and the button's text without marking the contact as modified. A folder whose
// name comes back empty shows the prompt text, though its id is still kept.
void TContactEditorForm::SetChosenFolder(int Id)
{
    FolderId = Id;
    QString name;
    if (dm)
        dm->GetFolderName(Id, name);
    eb_ItemFolder->setText(name.isEmpty() ? u"Choose a folder"_s : name);
}

// Gathers the record to be saved from the controls and from the state kept beside them:
// FileAsText, the flag marker, the card colour and the picture. The id is ContactId, which is
// negative for a new contact.
TContactRecord TContactEditorForm::RecordFromControls()
{
    TContactRecord r;
    r.Id = ContactId;
    r.Folder = FolderId;
    r.FileAs = FileAsText;
    r.FullName = edtFullname->text();
    r.Title = TeSEdit8->text();
    r.FirstName = TeSEdit1->text();
    r.MiddleName = TeSEdit2->text();
    r.LastName = TeSEdit3->text();
    r.Suffix = TeSEdit9->text();
    r.JobTitle = edtTitle->text();
    r.CompanyName = edtCompany->text();
    r.ComputerNetworkName = edtNetworkId->text();
    r.Department = edtDept->text();
    r.OfficeLocation = edtOffice->text();
    r.Profession = edtProfession->text();
    r.NickName = edtNickname->text();
    r.Spouse = edtSpouse->text();
    r.ManagerName = edtManager->text();
    r.AssistantName = edtAssistant->text();
    r.Birthday = DateOf(edtBirthday);
    r.Anniversary = DateOf(edtAnniversary);
    for (size_t page = 0; page < 3; ++page)
        r.Addresses[page] = {Address[page].Street->toPlainText(), Address[page].City->text(),
                             Address[page].State->text(), Address[page].PostalCode->text(),
                             Address[page].Country->text()};
    r.PrimaryEmailAddress = edtMail->text();
    r.PrimaryURL = edtWebAddress->text();
    r.PrimaryTelephoneNumber = edtPhone1->text();
    r.TelephoneNumbers = FLists[0].Model->Rows();
    r.EmailAddresses = FLists[1].Model->Rows();
    r.URLs = FLists[2].Model->Rows();
    r.ExtraFields = FLists[3].Model->Rows();
    CommentsEditor->SaveToXMLString(r.Body);
    r.FlagMarkerId = FlagMarkerId;
    r.CardColor = CardColor;
    // Bytes that could not be decoded at load time go back exactly as they came; otherwise the
    // picture is encoded anew. With HasImage false the field stays empty.
    if (HasImage)
        r.ContactImage = FStoredImage.isEmpty() ? ContactImageBytes(FPicture) : FStoredImage;
    return r;
}

// The comments editor keeps a modified flag of its own. SaveEnabled looks at both, so clearing one
// alone would still make the window ask before it closes.
void TContactEditorForm::discardChanges()
{
    FModified = false;
    if (CommentsEditor)
        CommentsEditor->setIsModified(false);
}

bool TContactEditorForm::SaveEnabled() const { return FModified || (CommentsEditor && CommentsEditor->IsModified()); }

void TContactEditorForm::actSaveExecute()
{
    // Either text is enough, so a contact with no person name can still be saved when File As
    // yields something. The two are joined and trimmed together, which makes blanks alone count as
    // missing.
    if (TrimBlanks(edtFullname->text() + FileAsText).isEmpty()) {
        DynaMessOK(mkError, u"Please enter a name for this contact."_s);
        return;
    }
    SaveContact();
}

// Writes the contact and returns true only when that has succeeded. The order is: check the
// connection and the database, make sure there is a folder, collect the record, write it, then
// bring the window and the other views up to date. On a false return the changes stay in the
// window and are still marked as unsaved.
bool TContactEditorForm::SaveContact()
{
    if (!dm || !dm->Connected())
        return false;
    // Its id and folder belong to the database it came from.
    if (FDatabaseIdentity != dm->OpenDatabaseIdentity()) {
        DynaMessOK(mkError, u"Unable to save this contact because the database it came from has been closed."_s);
        return false;
    }
    // Folder ids below 1 mean that none is set, so the user is asked before anything is collected
    // or written.
    if (FolderId < 1) {
        const int chosen = dm->ChooseFolder(600, -1, 601);
        // Nothing written: the window keeps asking before it closes.
        if (chosen < 0)
            return false;
        SetChosenFolder(chosen);
    }
    TContactRecord record = RecordFromControls();
    const TContactLinkRequest link{LinkRequested, LinkFromIdType, LinkFromId, LinkToIdType};
    QString error;
    bool closeAfter = true;
    switch (SaveContactRecord(*dm, record, link, error)) {
    case TContactSaveResult::NotConnected: return false;
    case TContactSaveResult::Failed: DynaMessOK(mkError, error); return false;
    case TContactSaveResult::RowGone:
        DynaMessOK(mkError, u"Unable to save this record because it no longer exists in the database."_s);
        if (DynaMessCustom2(mkConfirmation, u"Do you want to save this contact as a new contact?"_s, {},
                            u"&Save as New Contact"_s, u"&Cancel"_s)
            != mrYesSlot)
            return false;
        // Id -1 turns the record into a new contact for the second attempt. ContactId itself is
        // not touched until that attempt has succeeded, so a failure leaves the window as it was.
        record.Id = -1;
        if (SaveContactRecord(*dm, record, {}, error) != TContactSaveResult::Saved) {
            if (!error.isEmpty())
                DynaMessOK(mkError, error);
            return false;
        }
        // The user sees the contact saved anew and closes the window.
        closeAfter = false;
        break;
    case TContactSaveResult::Saved: break;
    }
    // The id is read back from the record, so that a window which stays open after "Save as New
    // Contact" is tied to the new row and its next save updates that row.
    ContactId = record.Id;
    LinkRequested = 0;
    // Both modified flags must be cleared before close() below. Otherwise formCloseQuery would ask
    // whether to drop changes that have just been saved.
    FModified = false;
    CommentsEditor->setIsModified(false);
    if (TContactsSlice* slice = dm->ContactsSlice())
        slice->ContactSaved(ContactId);
    if (dm->Options.OverlayBirthdaysOnCalendar)
        dm->LoadBirthdaysIntoScheduler();
    // A title or suffix typed by hand joins the choices for next time. The search ignores case, so
    // "dr." is not added when "Dr." is already there.
    if (IndexOfWithoutCase(PrefixList(), TeSEdit8->text()) < 0)
        PrefixList() << TeSEdit8->text();
    if (IndexOfWithoutCase(SuffixList(), TeSEdit9->text()) < 0)
        SuffixList() << TeSEdit9->text();
    if (closeAfter)
        close();
    return true;
}

// ---- Derived texts.

TvelmPersonName TContactEditorForm::PersonName() const
{
    // The order is fixed by TvelmPersonName: title, first, middle and last name, suffix, company,
    // nickname. Company and nickname belong to it because File As formats receive them too, which
    // is why editing those two fields also refreshes the File As caption.
    return {TeSEdit8->text(),   TeSEdit1->text(),   TeSEdit2->text(),   TeSEdit3->text(),
            TeSEdit9->text(),   edtCompany->text(), edtNickname->text()};
}

// FileAsText keeps the real text, which is what gets saved. The button gets a version with doubled
// ampersands, so the value must not be read back from the button.
void TContactEditorForm::setFileAsText(const QString& Text)
{
    FileAsText = Text;
    smFileAs->setText(menuCaption(Text));
}

// Rebuilds the File As text from the names as they are now, using the chosen format. A stored text
// that no format matched is left alone while FKeepStoredFileAs is set, and an index past the end
// of the formats leaves the text unchanged.
void TContactEditorForm::RefreshFileAsCaption()
{
    if (FKeepStoredFileAs)
        return;
    if (FileAsIndex < 0)
        FileAsIndex = 0;
    if (FileAsIndex < FileAsFormats().size())
        setFileAsText(FormatFileAs(PersonName(), FileAsFormats()[FileAsIndex]));
}

// Rebuilds the menu on each opening from the current names and prints the entry of the active
// format in bold. The entries carry their format's index, so the choice does not depend on an
// entry's position in the menu.
void TContactEditorForm::smFileAsPopup()
{
    FileAsMenu->clear();
    for (const TFileAsMenuItem& item : FileAsMenuItems(PersonName(), FileAsFormats())) {
        QAction* action = FileAsMenu->addAction(item.Caption);
        action->setToolTip(item.Hint);
        action->setData(item.Index);
        if (item.Index == FileAsIndex) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            FileAsMenu->setDefaultAction(action);
        }
        // Copied because item refers to an element of a temporary list that is gone by the time
        // the user clicks.
        const int index = item.Index;
        connect(action, &QAction::triggered, this, [this, index] { ChooseFileAs(index); });
    }
    FileAsMenu->setToolTipsVisible(true);
    FileAsMenu->addSeparator();
    FileAsMenu->addAction(u"Cancel"_s);
}

void TContactEditorForm::ChooseFileAs(int Index)
{
    if (Index < 0 || Index >= FileAsFormats().size())
        return;
    FileAsIndex = Index;
    // Picking a format is what ends the protection of a stored text. From now on changes to the
    // name reformat File As.
    FKeepStoredFileAs = false;
    setFileAsText(FormatFileAs(PersonName(), FileAsFormats()[Index]));
    setModified();
}

namespace {

// Shared by the title and suffix menus. The entry that equals the edit's text exactly, case
// included, is shown in bold. Choosing an entry sets the text, which also raises textChanged and
// so updates the full name through nameChanged.
void fillChoiceMenu(QMenu* Menu, const QStringList& Entries, QLineEdit* Edit, const std::function<void()>& Changed)
{
    Menu->clear();
    for (const QString& entry : Entries) {
        // The lists can hold an empty entry, since SaveContact adds the title and suffix as they
        // stand. It would make a blank menu line, so it is passed over.
        if (entry.isEmpty())
            continue;
        QAction* action = Menu->addAction(menuCaption(entry));
        action->setToolTip(entry);
        if (entry == Edit->text()) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            Menu->setDefaultAction(action);
        }
        // With Edit as the connection's context, Qt drops the connection when the edit is
        // destroyed. The entry is captured by value because the handler runs after the loop.
        QObject::connect(action, &QAction::triggered, Edit, [Edit, entry, Changed] {
            Edit->setText(entry);
            Changed();
        });
    }
    Menu->addSeparator();
    Menu->addAction(u"Cancel"_s);
}

} // namespace

void TContactEditorForm::smiTitlePopup() { fillChoiceMenu(TitleMenu, PrefixList(), TeSEdit8, [this] { setModified(); }); }

void TContactEditorForm::smiSuffixPopup()
{
    fillChoiceMenu(SuffixMenu, SuffixList(), TeSEdit9, [this] { setModified(); });
}

void TContactEditorForm::popupMenuBelow(QMenu* Menu, QWidget* Edit)
{
    // popup returns at once and does not wait for a choice, so the menu has to outlive this call.
    // TitleMenu and SuffixMenu do, as they are members owned by the form.
    Menu->popup(Edit->mapToGlobal(QPoint(0, 20)));
}

void TContactEditorForm::showCountryList(int Page)
{
    // Must be set before the list can be clicked: the shared click handler uses it to find the
    // country edit to fill.
    FCountryPage = Page;
    QLineEdit* edit = Address[size_t(Page)].Country;
    // For an empty list sizeHintForRow gives -1, so the lower bound of 14 also covers that case.
    // The height is twenty rows plus 4 pixels; with 14 pixels a row that is 20 * 14 + 4 = 284.
    const int rowHeight = std::max(14, CountryList->sizeHintForRow(0));
    CountryList->resize(std::max(220, edit->width()), rowHeight * 20 + 4);
    CountryList->move(edit->mapToGlobal(QPoint(0, 20)));
    CountryList->setCurrentRow(0);
    CountryList->show();
    CountryList->setFocus();
}

// Works out both pairs of labels from the two date edits. Today is read once so that both use the
// same day. An unset date arrives as 0, and whether a pair is shown is decided by Visible in its
// result.
void TContactEditorForm::RefreshDateLabels()
{
    const TDateTime today = Today();
    const std::array<std::pair<TContactDateLabels, std::array<QLabel*, 2>>, 2> labels = {{
        {BirthdayLabels(DateOf(edtBirthday), today), {BirthdayDaysDue, BirthdayAge}},
        {AnniversaryLabels(DateOf(edtAnniversary), today), {AnniversaryDaysDue, AnniversaryAge}},
    }};
    for (const auto& [values, controls] : labels) {
        controls[0]->setText(values.DaysDue);
        controls[1]->setText(values.Age);
        controls[0]->setVisible(values.Visible);
        controls[1]->setVisible(values.Visible);
    }
}

void TContactEditorForm::RefreshAddressTabImages()
{
    for (int page = 0; page < 3; ++page) {
        const TAddressControls& a = Address[size_t(page)];
        // The five parts are joined so that one test covers them all. An address made up only of
        // blanks counts as empty and its tab gets no image.
        const QString joined = a.Street->toPlainText() + a.City->text() + a.State->text() + a.PostalCode->text()
            + a.Country->text();
        AddressTabs->TabItems()->Items(page)->SetImageIndex(TrimBlanks(joined).isEmpty() ? -1 : 180);
    }
}

// Brings the list commands and the tab captions in line with the selection and the row counts of
// all four lists. It changes no data, so handlers can call it as often as they like.
void TContactEditorForm::RefreshListCommands()
{
    for (int page = 0; page < 4; ++page) {
        TListPage& list = FLists[size_t(page)];
        const QModelIndex current = list.View->currentIndex();
        // A view can keep a current cell after its selection has been cleared. The commands need
        // both, so a row that is not highlighted cannot be edited or deleted by way of the
        // buttons.
        const bool hasCurrent = current.isValid() && list.View->selectionModel()->hasSelection();
        const int row = current.isValid() ? current.row() : -1;
        // Launch and MakePrimary do not exist on the custom fields page, hence the null check.
        for (QAction* action : {list.Launch, list.Edit, list.Delete, list.MakePrimary})
            if (action)
                action->setEnabled(hasCurrent);
        list.MoveUp->setEnabled(hasCurrent && row > 0);
        // The last row cannot move down: with three rows, row 2 gives 2 + 1 < 3, which is false,
        // while row 1 gives 2 < 3.
        list.MoveDown->setEnabled(hasCurrent && row + 1 < list.Model->rowCount());
    }
    const char* captions[] = {"&Telephone Numbers", "E&mail Addresses", "&URLs", "Cust&om Fields"};
    for (int page = 0; page < 4; ++page) {
        const int count = FLists[size_t(page)].Model->rowCount();
        // The count appears only when there are rows: two URLs give "&URLs (2)", none give
        // "&URLs". The captions start at tab 2, after General and Details.
        QString caption = QString::fromLatin1(captions[page]);
        if (count > 0)
            caption += u" (%1)"_s.arg(count);
        RecordTabs->TabItems()->Items(page + 2)->SetCaption(caption);
    }
}

// ---- Change handlers.

void TContactEditorForm::nameChanged()
{
    // During loading the stored full name must survive, even where it differs from what the five
    // parts would give. That is why nothing is assembled here until the user edits a part.
    if (Loading)
        return;
    edtFullname->setText(AssembleFullName(TeSEdit8->text(), TeSEdit1->text(), TeSEdit2->text(), TeSEdit3->text(),
                                          TeSEdit9->text()));
    setWindowTitle(ContactDetailsCaption(edtFullname->text()));
    RefreshFileAsCaption();
    setModified();
}

// Serves fields of several kinds, so it refreshes whatever one of them may influence: company and
// nickname the File As text, address parts the tab images. Going through all of it saves finding
// out which field sent the signal.
void TContactEditorForm::plainChanged()
{
    if (Loading)
        return;
    RefreshDateLabels();
    RefreshFileAsCaption();
    RefreshAddressTabImages();
    setModified();
}

void TContactEditorForm::dateChanged()
{
    if (Loading)
        return;
    RefreshDateLabels();
    setModified();
}

// Maps a list page to its primary edit and returns null for the custom fields page, so callers
// that may get page 3 must check the page before using the result.
QLineEdit* TContactEditorForm::primaryEdit(int Page) const
{
    QLineEdit* edits[] = {edtPhone1, edtMail, edtWebAddress};
    return Page >= 0 && Page < kPrimaryPages ? edits[Page] : nullptr;
}

// Returns a reference so that callers can also assign the new value. Page numbers other than 0 and
// 1 lead to the URL, so call it only for pages below kPrimaryPages.
QString& TContactEditorForm::lastPrimary(int Page)
{
    return Page == 0 ? LastPrimaryPhone : Page == 1 ? LastPrimaryEmail : LastPrimaryURL;
}

void TContactEditorForm::updatePrimaryButtons()
{
    jzButton1->setEnabled(!edtMail->text().isEmpty());
    jzButton2->setEnabled(!edtWebAddress->text().isEmpty());
    TeButton7->setEnabled(!edtPhone1->text().isEmpty());
}

// Carries an edit of a primary field over to its list. SyncPrimary gets the old and the new text,
// for example "123" and "1234" after one more digit has been typed. lastPrimary is updated only
// afterwards, as the model would otherwise be given the same text twice.
void TContactEditorForm::primaryChanged(int Page)
{
    // Stands before the Loading check so that the buttons follow the text even when code sets it.
    updatePrimaryButtons();
    if (Loading)
        return;
    QLineEdit* edit = primaryEdit(Page);
    if (Page == 1) {
        // Pasted lines leave one address.
        const qsizetype end = edit->text().indexOf(QRegularExpression(u"[\r\n]"_s));
        if (end >= 0) {
            // setText would call this method again from within. With Loading set the nested call
            // stops after the buttons, and the shortened text is then synchronised once, below.
            // "one\r\ntwo" has its first break at 3 and leaves "one".
            Loading = true;
            edit->setText(TrimBlanks(edit->text().left(end)));
            Loading = false;
        }
    }
    TContactListModel* model = FLists[size_t(Page)].Model;
    model->SyncPrimary(lastPrimary(Page), edit->text());
    lastPrimary(Page) = edit->text();
    model->SetPrimaryText(edit->text());
    RefreshListCommands();
    setModified();
}

// Brings the tab to the front whose page holds the newly focused control, so the focus does not
// end up on a hidden page. Focus that goes to another window or to nothing is ignored, which also
// keeps popups from changing tabs.
void TContactEditorForm::focusChanged(QWidget* Now)
{
    if (!Now || Now->window() != this)
        return;
    // While this is set, the OnChange handlers of both tab sets switch pages but do not move the
    // focus to a page's first control. Without it the control the user has just reached would lose
    // the focus again.
    FSelectingTab = true;
    for (int page = 0; page < 6; ++page)
        if (Pages[size_t(page)]->isAncestorOf(Now) && RecordTabs->TabIndex() != page)
            RecordTabs->SetTabIndex(page);
    for (int page = 0; page < 3; ++page)
        if (AddressPages->widget(page)->isAncestorOf(Now) && AddressTabs->TabIndex() != page)
            AddressTabs->SetTabIndex(page);
    FSelectingTab = false;
}

// ---- The lists.

QStringList& TContactEditorForm::LabelChoices(int Page) { return Lists[kLabelFiles[Page]]; }

// Finishes an open cell edit on this page and closes its editor; without one it does nothing. The
// editor widget is fetched before EndEdit, so closeEditor can name it without going back to the
// link. NoHint keeps the view from opening the next cell.
void TContactEditorForm::endListEdit(int Page)
{
    TListPage& list = FLists[size_t(Page)];
    if (TVSTEditorLink* link = list.Delegate->CurrentLink()) {
        QWidget* editor = link->EditorWidget();
        link->EndEdit();
        emit list.Delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Adds a row and opens its value for typing straight away. The open edit is ended first, so its
// text is taken over before the rows change and the shared editor is free for the new cell.
void TContactEditorForm::ListAdd(int Page)
{
    endListEdit(Page);
    TListPage& list = FLists[size_t(Page)];
    const int row = list.Model->AddRow();
    const QModelIndex value = list.Model->index(row, 3);
    list.View->selectionModel()->setCurrentIndex(value, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list.View->scrollTo(value);
    list.View->setFocus();
    list.View->edit(value);
    RefreshListCommands();
    setModified();
}

void TContactEditorForm::ListEdit(int Page)
{
    TListPage& list = FLists[size_t(Page)];
    const QModelIndex current = list.View->currentIndex();
    if (!current.isValid())
        return;
    endListEdit(Page);
    // Opens the value when the value column is current, and the label in the other cases.
    list.View->edit(current.siblingAtColumn(current.column() == 3 ? 3 : 2));
}

void TContactEditorForm::ListDelete(int Page)
{
    TListPage& list = FLists[size_t(Page)];
    if (!list.View->currentIndex().isValid())
        return;
    if (list.Delegate->CurrentLink()) {
        // While a cell is being edited, deleting is refused on every page but the URLs, where the
        // edit is ended first and the deletion goes on.
        if (Page != 2)
            return;
        endListEdit(Page);
    }
    if (DynaMessYesNo(mkWarning, u"Are you sure you want to delete the selected item?"_s) != mrYesSlot)
        return;
    std::vector<int> selected;
    for (const QModelIndex& index : list.View->selectionModel()->selectedRows())
        selected.push_back(index.row());
    // If no full row counts as selected, the current row is deleted instead. The check at the top
    // has made sure that there is one.
    if (selected.empty())
        selected.push_back(list.View->currentIndex().row());
    // The order is needed below: front() has to be the lowest row, and binary_search gives correct
    // answers only on sorted values.
    std::sort(selected.begin(), selected.end());
    // The row to focus afterwards: the first unselected one after the first
    // selected, else the last unselected one before it.
    int focus = -1;
    for (int row = selected.front() + 1; row < list.Model->rowCount() && focus < 0; ++row)
        if (!std::binary_search(selected.begin(), selected.end(), row))
            focus = row;
    if (focus < 0)
        for (int row = selected.front() - 1; row >= 0 && focus < 0; --row)
            if (!std::binary_search(selected.begin(), selected.end(), row))
                focus = row;
    // The removal shifts the rows that follow, so the focus row has to be counted anew. With five
    // rows and 1 and 3 selected, the focus falls on row 2. One removed row, 1, lies before it, so
    // afterwards it is found at 2 - 1 = 1.
    const int removedBefore =
        focus < 0 ? 0 : int(std::count_if(selected.begin(), selected.end(), [focus](int row) { return row < focus; }));
    list.Model->RemoveRowsAt(selected);
    // focus is still -1 when every row was selected. The list is then empty and there is nothing
    // to make current.
    if (focus >= 0)
        list.View->selectionModel()->setCurrentIndex(list.Model->index(focus - removedBefore, 2),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    RefreshListCommands();
    setModified();
}

void TContactEditorForm::ListMove(int Page, bool Up)
{
    TListPage& list = FLists[size_t(Page)];
    const QModelIndex current = list.View->currentIndex();
    if (current.isValid()) {
        // MoveRow returns the row's index after the move, and the selection follows it there, so
        // that pressing the command again moves the same row further. The column is raised to at
        // least 2, where the first editable cell is.
        const int row = list.Model->MoveRow(current.row(), Up);
        list.View->selectionModel()->setCurrentIndex(list.Model->index(row, std::max(2, current.column())),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    setModified();
    RefreshListCommands();
}

void TContactEditorForm::ListMakePrimary(int Page)
{
    TListPage& list = FLists[size_t(Page)];
    const QModelIndex current = list.View->currentIndex();
    if (Page >= kPrimaryPages || !current.isValid())
        return;
    const QString value = list.Model->Row(current.row()).Value;
    // Loading keeps primaryChanged from treating the new text as an edit of the old primary, which
    // would have it synchronised into the list. Since that handler is bypassed, the last value,
    // the model's primary text and the modified flag are set by hand here.
    Loading = true;
    primaryEdit(Page)->setText(value);
    lastPrimary(Page) = value;
    Loading = false;
    list.Model->SetPrimaryText(value);
    updatePrimaryButtons();
    setModified();
    RefreshListCommands();
}

// Telephones go to the dial outlet if there is one, mails and URLs are opened as links. The custom
// fields page falls through without doing anything. The row is checked against the model, so a
// stale row number is harmless.
void TContactEditorForm::ListLaunch(int Page, int Row)
{
    if (!dm || Row < 0 || Row >= FLists[size_t(Page)].Model->rowCount())
        return;
    const QString value = FLists[size_t(Page)].Model->Row(Row).Value;
    if (Page == 0) {
        if (dm->DialOutlet)
            dm->DialOutlet(value);
    } else if (Page == 1 || (Page == 2 && !value.isEmpty())) {
        dm->OpenLink(value, true);
    }
}

void TContactEditorForm::labelEditEnded(int Page, int, const QString&, const QString& New)
{
    // A new label goes to the front of the choices, and one that differs only in case is not added
    // again. LabelChoices returns a reference into Lists, so the addition is written out by
    // saveEditorSettings when the window closes.
    if (!New.isEmpty() && IndexOfWithoutCase(LabelChoices(Page), New) < 0)
        LabelChoices(Page).prepend(New);
    setModified();
}

void TContactEditorForm::valueEditEnded(int Page, int, const QString& Old, const QString& New)
{
    // A row whose old text equals the primary is taken to be the primary's row, so its new text
    // goes to the primary edit too: with primary "123", changing that row to "124" changes both.
    // If the primary and the old text are both empty they match as well, so the value typed
    // becomes the primary.
    if (Page < kPrimaryPages && primaryEdit(Page)->text() == Old) {
        // As in ListMakePrimary, Loading stops primaryChanged from syncing back into the list
        // whose edit is just ending, and lastPrimary is updated by hand.
        Loading = true;
        primaryEdit(Page)->setText(New);
        lastPrimary(Page) = New;
        Loading = false;
        FLists[size_t(Page)].Model->SetPrimaryText(New);
        updatePrimaryButtons();
    }
    setModified();
}

void TContactEditorForm::RemoveLabelFromHistory()
{
    if (DynaMessCustom2(mkConfirmation, u"Are you sure you want to remove this item from the combobox list?"_s, {},
                        u"OK"_s, u"Cancel"_s)
        != mrYesSlot)
        return;
    const QString text = TrimBlanks(LabelCombo->currentText());
    if (text.isEmpty())
        return;
    // Only an entry of the same case goes.
    const int at = LabelCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0)
        return;
    LabelCombo->removeItem(at);
    // The label combo is shared and does not know its page, so the page comes from the record tab:
    // tabs 2 to 5 are lists 0 to 3. The clamp keeps the index valid if a different tab is showing.
    const int page = std::clamp(RecordTab() - 2, 0, 3);
    QStringList entries;
    for (int i = 0; i < LabelCombo->count(); ++i)
        entries << LabelCombo->itemText(i);
    // The combo only shows a copy of the choices. Without writing its remaining items back, the
    // removed label would return when the combo is next filled.
    LabelChoices(page) = entries;
}

void TContactEditorForm::ClearLabelHistory()
{
    if (DynaMessCustom2(mkConfirmation, u"Are you sure you want to clear all the items in this combobox list?"_s,
                        {}, u"OK"_s, u"Cancel"_s)
        != mrYesSlot)
        return;
    LabelCombo->clear();
    LabelChoices(std::clamp(RecordTab() - 2, 0, 3)).clear();
}

// Takes dropped text according to the kind of target: a list gets new rows, a line edit has its
// whole text replaced, a memo receives the text at its cursor. False means that nothing was taken,
// in which case eventFilter does not accept the drop.
bool TContactEditorForm::DropText(QWidget* Target, const QString& Text)
{
    if (Text.isEmpty() || !Target)
        return false;
    for (int page = 0; page < 4; ++page) {
        TListPage& list = FLists[size_t(page)];
        if (Target == list.View || Target == list.View->viewport()) {
            // An open edit is finished before the model changes, so that its text reaches the row
            // it belongs to.
            endListEdit(page);
            list.Model->AddDroppedText(Text);
            RefreshListCommands();
            setModified();
            return true;
        }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(Target)) {
        if (edit->isReadOnly())
            return false;
        edit->setText(Text);
        setModified();
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(Target)) {
        if (memo->isReadOnly())
            return false;
        memo->insertPlainText(Text);
        setModified();
        return true;
    }
    return false;
}

void TContactEditorForm::SelectRecordTab(int Index) { RecordTabs->SetTabIndex(Index); }

void TContactEditorForm::SelectAddressTab(int Index) { AddressTabs->SetTabIndex(Index); }

int TContactEditorForm::RecordTab() const { return RecordTabs->TabIndex(); }

int TContactEditorForm::AddressTab() const { return AddressTabs->TabIndex(); }

// Turns the edit's date into whole days since kNoDate. 1 January 1900 lies two days after 30
// December 1899 and gives 2; a blank edit gives 0, which stands for no date.
TDateTime TContactEditorForm::DateOf(const QDateEdit* Edit)
{
    const QDate date = Edit->date();
    return date <= kNoDate ? 0 : TDateTime(kNoDate.daysTo(date));
}

void TContactEditorForm::SetDate(QDateEdit* Edit, TDateTime Value)
{
    // Values up to 1 count as no date and show as blank. The cast drops the time of day, so 2.75
    // gives day 2, 1 January 1900.
    Edit->setDate(Value > 1 ? kNoDate.addDays(qint64(Value)) : kNoDate);
}

// ---- Window events.

void TContactEditorForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // What follows is set-up for the first show. Later show events, such as those after restoring
    // a minimised window, must not jump back to the first tab or clear the modified flag.
    if (FShown)
        return;
    FShown = true;
    for (TvelmTabset* tabs : {RecordTabs, AddressTabs})
        ApplyRecordTabColors(*tabs);
    for (const TListPage& list : FLists) {
        QPalette palette = list.View->palette();
        palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
        list.View->setPalette(palette);
    }
    if (dm)
        dm->ApplyLookToForm(this);
    SelectRecordTab(0);
    // Comes last, so that nothing the set-up above may have triggered makes the window look
    // edited.
    FModified = false;
}

// Cancel, the title bar and the close() after a save all arrive here, so formCloseQuery is the one
// place that can keep the window open.
void TContactEditorForm::closeEvent(QCloseEvent* Event)
{
    if (!formCloseQuery()) {
        Event->ignore();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

bool TContactEditorForm::formCloseQuery()
{
    // The first button, "Cancel Changes", is the one that lets the window go. A different answer
    // returns false, and the window stays with its changes intact.
    if (SaveEnabled()
        && DynaMessCustom2(mkWarning, u"This contact hasn't been saved. Are you sure you want to cancel changes?"_s,
                           {}, u"&Cancel Changes"_s, u"Do &Not Cancel"_s)
               != mrYesSlot)
        return false;
    // A layout that cannot be stored is only logged. Letting the exception out would stop the
    // window from closing.
    try {
        CommentsEditor->SaveLayout(u"ContactEditorComments"_s);
    } catch (const std::exception& failure) {
        qWarning("The contact editor's comments layout was not saved: %s", failure.what());
    }
    FModified = false;
    CommentsEditor->setIsModified(false);
    saveEditorSettings();
    return true;
}

// Handles the drops, keys and mouse events of the controls it was installed on. Returning true
// ends an event's processing here; what is not handled goes on to the base class or, after a false
// return, to the control itself.
bool TContactEditorForm::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* widget = qobject_cast<QWidget*>(Watched);
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // One cast serves both event types, since QDragEnterEvent derives from QDragMoveEvent.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (!droppedText(drag->mimeData()).isEmpty()) {
            // The memo's cursor follows the pointer during the drag. DropText inserts at the
            // cursor, so the text lands where the user lets go.
            if (auto* memo = qobject_cast<QPlainTextEdit*>(widget))
                memo->setTextCursor(memo->cursorForPosition(drag->position().toPoint()));
            drag->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        QWidget* target = widget;
        for (const TListPage& list : FLists)
            if (widget == list.View->viewport())
                target = list.View;
        if (DropText(target, droppedText(drop->mimeData()))) {
            drop->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Only the plain Down key opens a choice list. Combinations with a modifier go on to the
        // control.
        if (key->key() != Qt::Key_Down || key->modifiers() != Qt::NoModifier)
            break;
        if (Watched == TeSEdit8) {
            smiTitlePopup();
            popupMenuBelow(TitleMenu, TeSEdit8);
            return true;
        }
        if (Watched == TeSEdit9) {
            smiSuffixPopup();
            popupMenuBelow(SuffixMenu, TeSEdit9);
            return true;
        }
        for (int page = 0; page < 3; ++page)
            if (Watched == Address[size_t(page)].Country) {
                showCountryList(page);
                return true;
            }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(Event);
        // The press of this key has opened the title menu, so its release is swallowed here as
        // well and does not reach the edit.
        if (Watched == TeSEdit8 && key->key() == Qt::Key_Down)
            return true;
        // While a cell is being edited, Delete belongs to the text in the editor and must not
        // remove the row, hence the check for an open link.
        for (int page = 0; page < 4; ++page)
            if (Watched == FLists[size_t(page)].View && key->key() == Qt::Key_Delete
                && !FLists[size_t(page)].Delegate->CurrentLink()) {
                ListDelete(page);
                return true;
            }
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // Only the first three lists have column 4. A cell there acts as a button if its row has a
        // value: the pointer becomes a hand over it, and releasing the left button launches the
        // value.
        for (int page = 0; page < kPrimaryPages; ++page) {
            TListPage& list = FLists[size_t(page)];
            if (Watched != list.View->viewport())
                continue;
            auto* mouse = static_cast<QMouseEvent*>(Event);
            const QModelIndex at = list.View->indexAt(mouse->position().toPoint());
            const bool go = at.isValid() && at.column() == 4 && !list.Model->Row(at.row()).Value.isEmpty();
            if (Event->type() == QEvent::MouseMove) {
                if (mouse->buttons() == Qt::NoButton)
                    list.View->viewport()->setCursor(go ? Qt::PointingHandCursor : Qt::ArrowCursor);
            } else if (go && mouse->button() == Qt::LeftButton) {
                // The open edit is finished first. ListLaunch reads the value from the model
                // again, so text typed just before the click is the text that gets launched.
                endListEdit(page);
                ListLaunch(page, at.row());
            }
        }
        break;
    }
    default: break;
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// ---- Settings and theme.

void TContactEditorForm::loadEditorSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(u"ContactEditor"_s, false) || !registry.KeyExists(u"ContactEditor"_s))
            return;
        // A maximised window needs no other values, so the stored place is not read at all.
        if (registry.ValueExists(u"Maximized"_s) && registry.ReadBool(u"Maximized"_s)) {
            setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
        QRect place = geometry();
        if (registry.ValueExists(u"Top"_s))
            place.moveTop(registry.ReadInteger(u"Top"_s));
        if (registry.ValueExists(u"Left"_s))
            place.moveLeft(registry.ReadInteger(u"Left"_s));
        // A stored height below the minimum is raised to it, so 300 becomes 499. Moving top and
        // left beforehand keeps the size, and setHeight then moves only the bottom edge.
        if (registry.ValueExists(u"Height"_s))
            place.setHeight(std::max(minimumHeight(), registry.ReadInteger(u"Height"_s)));
        setGeometry(place);
    } catch (const std::exception& failure) {
        qWarning("The contact editor's settings were not read: %s", failure.what());
    }
}

void TContactEditorForm::saveEditorSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        // The place is stored only for a window in its normal state. Maximised or minimised
        // coordinates would otherwise replace the last ordinary ones.
        if (registry.OpenKey(u"ContactEditor"_s, true) && windowState() == Qt::WindowNoState) {
            registry.WriteInteger(u"Top"_s, y());
            registry.WriteInteger(u"Left"_s, x());
            registry.WriteInteger(u"Height"_s, height());
        }
    } catch (const std::exception& failure) {
        qWarning("The contact editor's settings were not saved: %s", failure.what());
    }
    // The choice lists are saved whatever the window's state and even if the place could not be
    // written. A failure is reported to the user but does not stop the closing, as formCloseQuery
    // does not look at it.
    QString error;
    if (!Lists.Save(dm ? dm->DefaultsFolder() : DataFilesFolder() + u"/Defaults"_s, error))
        DynaMessOK(mkError, u"The contact editor's lists could not be saved. "_s + error);
}

// Colours the picture panel and the name panel and gives the buttons their icons. Each palette is
// copied, changed in one colour and set again, which leaves its other colours as they were. The
// tab and list colours follow in showEvent.
void TContactEditorForm::applyEditorTheme()
{
    QPalette imagePalette = Panel1->palette();
    imagePalette.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
    Panel1->setPalette(imagePalette);
    QPalette namePalette = pb->palette();
    namePalette.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.BtnFace, -8)));
    pb->setPalette(namePalette);
    if (dm && dm->ImageListSmall) {
        AddressTabs->SetImages(dm->ImageListSmall);
        for (const auto& [button, image] :
             {std::pair{jzButton1, 12}, std::pair{jzButton2, 29}, std::pair{TeButton7, 11}}) {
            const QVariant icon = smallImage(image);
            // Without a valid icon the button keeps the text symbol it was created with, so it is
            // recognisable either way.
            if (icon.isValid())
                button->setIcon(icon.value<QIcon>());
        }
    }
}
