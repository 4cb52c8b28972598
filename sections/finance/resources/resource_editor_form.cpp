// The resource editor's frame, header, Details and Other pages, loading,
// saving and closing (see resource_editor_form.h).
#include "sections/finance/resources/resource_editor_form.h"

#include "app/datamodule/calendar_slice.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/dialogs/category_menu.h"
#include "app/dialogs/edit_category_list.h"
#include "app/folders/folder_types.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/editor_placement.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/utils/text_utils.h"
#include "platform/colorchoice/color_choice_button.h"
#include "foundation/folders/folders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/finance/resources/resource_calendar_update.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/resources_form.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/editor/task_date_box.h"
#include "sections/finance/frame/item_editor_shared.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

namespace {

// LoadPlacement and SavePlacement both pass this name, so the two must keep sharing it or a stored
// placement is not found when the next editor is built.
const QString kSettingsSection = QStringLiteral("ResourceItemDetails");
// Given to EmbedNoteEditor when the comments editor is made and to KeepCommentsLayout when the
// window closes. Both ends need the same name for a kept layout to come back.
const QString kCommentsLayout = QStringLiteral("ResourceItemComments");
const QString kUnsavedQuestion = QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?");

// Holds the editors made by the factory in RegisterResourceEditor, without owning them. A QPointer
// turns null when its editor is destroyed, and such entries stay until the factory next runs, so a
// reader must test each one.
QList<QPointer<TResourceItemEditor2Form>>& madeEditors()
{
    static QList<QPointer<TResourceItemEditor2Form>> editors;
    return editors;
}

// Both values are shared by all resource editors in the process. SaveResource sets them after the
// row is posted, so a refused or failed save leaves them alone; -1 means nothing has been saved
// yet.
int lastSavedId = -1;
int saveCount = 0;

// The order of the tests matters: each one guards the pointer or state the next one uses. Code
// that gets true may use dm->Resources without testing it again.
bool resourcesOpen() { return dm && dm->Connected() && dm->Resources && dm->Resources->GetActive(); }

// Qt reads a single ampersand in a button or menu text as a shortcut mark. Doubling it keeps a
// folder called "R&D" visible as such: "R&&D" is set and "R&D" is drawn. The parameter is taken by
// value because replace() changes the string in place.
QString menuText(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// An index outside the list, or a missing data module or image list, gives a null icon, so callers
// pass stored image indexes without checking them first. A null icon simply draws nothing.
QIcon smallIcon(int Index)
{
    if (!dm || !dm->ImageListSmall || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    return dm->ImageListSmall->Icon(Index);
}

// InstantPopup opens the menu on a press and the button has no action of its own, so the caller
// has to attach a menu. The callers here fill it from aboutToShow.
QToolButton* menuButton(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Caption);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QToolButton* smallButton(QWidget* Parent, const char* Name, const QString& Text, const QString& Hint)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(QLatin1String(Name));
    button->setText(Text);
    button->setToolTip(Hint);
    return button;
}

// The limit is looked up by column name, so Column must be the name of the table column the field
// is saved to. QLineEdit applies the limit to setText as well as to typing, so a text shown by
// ShowValues is held to it too.
QLineEdit* textField(QWidget* Parent, const char* Name, const char* Column)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QLatin1String(Name));
    edit->setMaxLength(ResourceTextLimit(Column));
    return edit;
}

// The program's calendar: the data module's loaders and resource records,
// the calendar slice's store and reload state, and the calendar window.
class TProgramCalendarHost : public TResourceCalendarHost {
public:
    // Changes the lane in the scheduler's own storage, found by the resource's ResourceID text and
    // not by its row id. False tells the caller that there was no storage or no lane for this
    // resource, and nothing was changed.
    bool UpdateSchedulerResource(const QString& ResourceID, const QString& Name, int DayColor) override
    {
        TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
        if (!storage)
            return false;
        const int index = storage->Resources().IndexOf(ResourceID);
        if (index < 0)
            return false;
        storage->Resources().Item(index).Name = Name;
        storage->Resources().Item(index).Color = DayColor;
        return true;
    }
    // Brings the data module's cached record in line with the saved row: caption, colours, image
    // and working week. A resource without a cached record is passed over, since there is nothing
    // to go stale.
    void UpdateResourceData(const QString& ResourceID, const TResourceValues& Saved) override
    {
        Tdm::TdvResData* data = dm ? dm->FindResourceData(ResourceID) : nullptr;
        if (!data)
            return;
        data->Caption = Saved.Caption;
        data->TitleColor = Saved.TitleColor;
        data->Color = Saved.DayColor;
        data->ImageIndex = Saved.ImageIndex;
        data->IsWorkDay = Saved.Week.WorkDay;
        data->DayBegins = Saved.Week.Begins;
        data->DayEnds = Saved.Week.Ends;
    }
    bool CalendarWindowOpen() const override { return calendar() != nullptr; }
    void ApplyResourceWorkTimes() override
    {
        if (TCalendarForm* window = calendar())
            window->ApplyResourceWorkTimes();
    }
    void RelayoutScheduler() override
    {
        if (TCalendarForm* window = calendar())
            window->cxScheduler1->Relayout();
    }
    // A negative FResourceId is taken as no resource shown, so the details are redrawn only when
    // the calendar window is showing one.
    void ShowSelectedItemDetails() override
    {
        if (TCalendarForm* window = calendar(); window && window->FResourceId >= 0)
            window->ShowResourceDetails(window->FResourceId);
    }
    bool ManagesResourceStates() const override
    {
        return dm && (dm->CurrentUser.IsAdministrator || dm->CurrentUser.IsManager);
    }
    // This call and the loaders below use dm without testing it, so the host may only be driven
    // while the data module exists. afterSave meets that, because it runs after a row has been
    // posted through dm.
    void SaveSchedulerResourceStates() override { dm->SaveSchedulerResourceStates(QStringLiteral("Resources")); }
    void RestoreSchedulerResourceStates() override { dm->RestoreSchedulerResourceStates(QStringLiteral("Resources")); }
    bool BusyCursor() const override { return FBusy; }
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. FBusy lets a
    // repeated request through just once: true, true, false pushes one wait cursor and pops one,
    // where without the test the wait cursor would stay behind.
    void SetBusyCursor(bool Busy) override
    {
        if (Busy == FBusy)
            return;
        FBusy = Busy;
        if (Busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // The flag lives in the calendar's data and not in this host, so hosts of different editors
    // see the same reload. Without calendar data it reads as false and setting it does nothing.
    bool ReloadInProgress() const override
    {
        const TCalendarData* data = CalendarData();
        return data && data->CalendarRefreshing;
    }
    void SetReloadInProgress(bool Reloading) override
    {
        if (TCalendarData* data = CalendarData())
            data->CalendarRefreshing = Reloading;
    }
    void LoadSchedulerResources() override { dm->LoadSchedulerResources(); }
    void LoadAppointmentsIntoScheduler() override { dm->LoadAppointmentsIntoScheduler(); }
    void LoadTasksIntoScheduler() override { dm->LoadTasksIntoScheduler(); }
    void LoadBirthdaysIntoScheduler() override { dm->LoadBirthdaysIntoScheduler(); }
    void LoadJournalsIntoScheduler() override { dm->LoadJournalsIntoScheduler(); }
    void LoadExtraItemsIntoScheduler() override { dm->LoadExtraItemsIntoScheduler(); }
    void MarkCalendarReloaded() override
    {
        if (TCalendarData* data = CalendarData())
            data->LastCalendarRefresh = Now();
    }

private:
    // The window is looked up afresh on each call, so the host keeps no pointer that could outlive
    // it. The cast also gives null when there is no window or when the section's window is of
    // another type.
    static TCalendarForm* calendar() { return dm ? dynamic_cast<TCalendarForm*>(dm->SectionWindow(1)) : nullptr; }
    // Whether this host has an override cursor on the stack at the moment. It is kept per host, so
    // one editor's host cannot pop a cursor that another one pushed.
    bool FBusy = false;
};

}  // namespace

// Builds the header, side panel and pages first, then the comments editor and the buttons, and
// only then wires the change tracking and shows blank values. A factory-made editor is therefore
// complete but empty; LoadResource or InitNewResource gives it a record. Controls added later must
// be created before wireChanges, which finds them by searching the children.
TResourceItemEditor2Form::TResourceItemEditor2Form(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Window), CalendarHost(std::make_unique<TProgramCalendarHost>())
{
    setObjectName(QStringLiteral("ResourceItemEditor2Form"));
    // Remembers which database the editor belongs to. LoadResource and InitNewResource take it
    // again, and SaveResource refuses to write when another database is open by then, because row
    // and folder ids mean nothing outside their own database.
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    // A close that is accepted also destroys the editor. Anything that holds on to one needs a
    // guarded pointer, as madeEditors has.
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own on the taskbar, with a minimise box but none to
    // maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Add/Edit Resource"));
    setMinimumSize(740, 544);
    resize(740, 544);

    // 1.-3. The three lists.
    const QString defaults = dm ? dm->DefaultsFolder() : QString();
    MeasureUnits = MeasureUnitsList(defaults);
    TaxRateLines = TaxRatesList(defaults);
    Departments = DepartmentsList(defaults);
    // These two starting colours are there while the pages are being built. The ShowValues call at
    // the end of the constructor replaces both with those of a default TResourceValues.
    FDayColor = 0xCBD3C9;
    FTitleColor = int32_t(clBtnFace);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(PanelHeader);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 0);
    buildSide();
    auto* side = new QVBoxLayout;
    side->addWidget(vstNav, 1);
    side->addWidget(ImageGroup);
    body->addLayout(side);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The page builders return a page without a parent; setWidget hands its ownership to the
    // scroll area. The scroll area, not the page itself, is what goes into the stack, so a page
    // taller than the window can be scrolled.
    const auto scrolled = [this](QWidget* Page) {
        auto* scroll = new QScrollArea(Pages);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(Page);
        return scroll;
    };
    // The comments page joins the stack as an empty holder so that it gets its place in the page
    // order. Its editor is embedded further down, once the stack is complete.
    auto* comments = new QWidget(Pages);
    comments->setObjectName(QStringLiteral("PageComments"));
    Pages->addWidget(scrolled(buildDetailsPage()));  // 0
    Pages->addWidget(comments);                      // 1
    Pages->addWidget(scrolled(buildCalendarPage())); // 2
    Pages->addWidget(scrolled(buildOtherPage()));    // 3
    Pages->addWidget(scrolled(buildPricesPage()));   // 4
    Pages->addWidget(scrolled(buildLevelsPage()));   // 5
    Pages->addWidget(scrolled(buildLocationsPage()));// 6
    Pages->addWidget(buildPermissionsPage());        // 7 .. 9
    body->addWidget(Pages, 1);
    layout->addLayout(body, 1);
    CommentsEditor = EmbedNoteEditor(comments, kCommentsLayout, [](TNoteEditForm& Editor) { SetUpCommentsEditor(Editor); });
    CommentsEditor->setObjectName(QStringLiteral("CommentsEditor"));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 0);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    TeButton1 = new QPushButton(QStringLiteral("&Save"), this);
    TeButton1->setObjectName(QStringLiteral("TeButton1"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetSaveButton(TeButton1);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(TeButton1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Managing Resource Records")); });
    connect(TeButton1, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    // Cancel asks nothing itself. close() leads to closeEvent, where FormCloseQuery puts the
    // question, so the button and the window's close box behave alike.
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });

    // 6. The header in the theme's colour.
    ShadeEditorHeader(PanelHeader);
    // Has to come after the last control is created: wireChanges searches the existing children,
    // so a control made later would change without marking the editor.
    wireChanges();
    // 7. The placement.
    LoadPlacement();
    // Filling the controls fires their change signals. FLoading makes markChanged ignore them, so
    // a freshly built editor does not count as changed.
    FLoading = true;
    ShowValues(TResourceValues());
    FLoading = false;
    FModified = false;
}

// Defined here and not in the header, so that CalendarHost's unique_ptr is destroyed where the
// host type is complete.
TResourceItemEditor2Form::~TResourceItemEditor2Form() = default;

// ---- Building

void TResourceItemEditor2Form::buildHeader()
{
    auto* grid = AddEditorHeader(this, PanelHeader, 6, 4);
    edName = textField(PanelHeader, "edName", "Caption");
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Na&me"), edName), 0, 0);
    grid->addWidget(edName, 0, 1, 1, 4);

    eb_ItemFolder = new QToolButton(PanelHeader);
    eb_ItemFolder->setObjectName(QStringLiteral("eb_ItemFolder"));
    eb_ItemFolder->setText(QStringLiteral("Choose a folder"));
    eb_ItemFolder->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    eb_ItemFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(eb_ItemFolder, &QToolButton::clicked, this, [this] { ChooseFolderClick(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Folder"), eb_ItemFolder), 1, 0);
    grid->addWidget(eb_ItemFolder, 1, 1, 1, 2);

    TBXSubmenuItem31 = menuButton(PanelHeader, "TBXSubmenuItem31", QStringLiteral("Not Flagged"));
    FlagMenu = new QMenu(TBXSubmenuItem31);
    TBXSubmenuItem31->setMenu(FlagMenu);
    // The menu is filled each time it opens, so it shows the flag markers as they are at that
    // moment and FFlagId as it stands then, not as both were when the header was built.
    connect(FlagMenu, &QMenu::aboutToShow, this, [this] {
        FillFlagMarkerMenu(FlagMenu, true, FFlagId, [this](int Id) { ChooseFlag(Id); }, QStringLiteral("Not Flagged"));
    });
    SpTBXItem1 = smallButton(PanelHeader, "SpTBXItem1", QStringLiteral("..."), QStringLiteral("Edit Flag Markers"));
    connect(SpTBXItem1, &QToolButton::clicked, this, [this] { EditFlagMarkers(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Flag"), TBXSubmenuItem31), 1, 3);
    auto* flagRow = new QHBoxLayout;
    flagRow->addWidget(TBXSubmenuItem31, 1);
    flagRow->addWidget(SpTBXItem1);
    grid->addLayout(flagRow, 1, 4);

    cbType = menuButton(PanelHeader, "cbType", QStringLiteral("Choose Type"));
    TypeMenu = new QMenu(cbType);
    cbType->setMenu(TypeMenu);
    connect(TypeMenu, &QMenu::aboutToShow, this, [this] { fillTypeMenu(false); });
    SpTBXItem2 = smallButton(PanelHeader, "SpTBXItem2", QStringLiteral("..."), QStringLiteral("Edit Types"));
    connect(SpTBXItem2, &QToolButton::clicked, this, [this] { EditTypesClick(false); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Type"), cbType), 2, 0);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(SpTBXItem2);
    grid->addLayout(typeRow, 2, 1, 1, 2);

    cbClass = menuButton(PanelHeader, "cbClass", QStringLiteral("Choose Category"));
    CategoryMenu = new QMenu(cbClass);
    cbClass->setMenu(CategoryMenu);
    connect(CategoryMenu, &QMenu::aboutToShow, this, [this] { fillTypeMenu(true); });
    SpTBXItem3 = smallButton(PanelHeader, "SpTBXItem3", QStringLiteral("..."), QStringLiteral("Edit Task Category Classes"));
    connect(SpTBXItem3, &QToolButton::clicked, this, [this] { EditTypesClick(true); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Category"), cbClass), 2, 3);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(cbClass, 1);
    categoryRow->addWidget(SpTBXItem3);
    grid->addLayout(categoryRow, 2, 4);

    edSerialNum = textField(PanelHeader, "edSerialNum", "SerialNum");
    velmButton6 = smallButton(PanelHeader, "velmButton6", QStringLiteral("#"), QStringLiteral("Generate a New Reference Number"));
    connect(velmButton6, &QToolButton::clicked, this, [this] { GenerateReference(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Reference"), edSerialNum), 3, 0);
    auto* referenceRow = new QHBoxLayout;
    referenceRow->addWidget(edSerialNum, 1);
    referenceRow->addWidget(velmButton6);
    grid->addLayout(referenceRow, 3, 1, 1, 2);

    smiResourceKind = menuButton(PanelHeader, "smiResourceKind", QStringLiteral("Person/User"));
    KindMenu = new QMenu(smiResourceKind);
    smiResourceKind->setMenu(KindMenu);
    connect(KindMenu, &QMenu::aboutToShow, this, [this] { fillKindMenu(); });
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("Kind"), smiResourceKind), 3, 3);
    grid->addWidget(smiResourceKind, 3, 4);

    cpColor = new TColorChoiceButton(PanelHeader);
    cpColor->setObjectName(QStringLiteral("cpColor"));
    cpColor->ChooseMore = ColorDialogChooser(this);
    // wireChanges looks for line edits, spin boxes, check boxes, radio buttons and date boxes. The
    // colour button is none of these, so it reports its changes through its own callback.
    cpColor->OnChanged = [this] { markChanged(); };
    grid->addWidget(BuddyLabel(PanelHeader, QStringLiteral("List Color"), cpColor), 4, 0);
    grid->addWidget(cpColor, 4, 1);

    // The kind's picture, one of three shown.
    auto* pictures = new QHBoxLayout;
    // All three pictures are created side by side; ApplyResourceKind then shows the one that fits
    // the kind and hides the others, so the visible one takes the place.
    const auto picture = [this, pictures](const char* Name, int Image) {
        auto* shown = new QLabel(PanelHeader);
        shown->setObjectName(QLatin1String(Name));
        shown->setPixmap(smallIcon(Image).pixmap(32, 32));
        shown->setFixedSize(36, 36);
        pictures->addWidget(shown);
        return shown;
    };
    ImagePeople = picture("ImagePeople", 543);
    ImageProduct = picture("ImageProduct", 544);
    ImageService = picture("ImageService", 542);
    grid->addLayout(pictures, 0, 5, 2, 1, Qt::AlignTop | Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
}

void TResourceItemEditor2Form::buildSide()
{
    vstNav = new QTreeWidget(this);
    vstNav->setObjectName(QStringLiteral("vstNav"));
    vstNav->setHeaderHidden(true);
    vstNav->setColumnCount(1);
    vstNav->setFixedWidth(160);
    vstNav->setRootIsDecorated(true);
    // The signal passes a null item when the list loses its current one, hence the test. The
    // item's user role holds the page number that FillPageList stored there, so the order of the
    // list and the order of the stack may differ.
    connect(vstNav, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Item) {
        if (Item)
            SelectPage(Item->data(0, Qt::UserRole).toInt());
    });

    ImageGroup = new QGroupBox(QStringLiteral(" Image "), this);
    ImageGroup->setObjectName(QStringLiteral("ImageGroup"));
    ImageGroup->setFixedWidth(160);
    auto* layout = new QVBoxLayout(ImageGroup);
    layout->setContentsMargins(4, 4, 4, 4);
    ImageView = new QLabel(ImageGroup);
    ImageView->setObjectName(QStringLiteral("ImageView"));
    ImageView->setFixedSize(kThumbnailSide + 4, kThumbnailSide + 4);
    ImageView->setAlignment(Qt::AlignCenter);
    ImageView->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(ImageView, 0, Qt::AlignHCenter);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(1);
    // The buttons show only an icon, so the caption never appears as text. It is set as the
    // accessible name as well, which lets a screen reader announce the button.
    const auto tool = [this, tools](const char* Name, const QString& Caption, const QString& Hint, int Image) {
        QToolButton* button = smallButton(ImageGroup, Name, Caption, Hint);
        button->setIcon(smallIcon(Image));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAccessibleName(Caption);
        tools->addWidget(button);
        return button;
    };
    MMButton8 = tool("MMButton8", QStringLiteral("Removes image"), QStringLiteral("Removes image"), 26);
    MMButton9 = tool("MMButton9", QStringLiteral("Replace image"), QStringLiteral("Add/Replace image"), 1);
    MMButton12 = tool("MMButton12", QStringLiteral("Save image"), QStringLiteral("Save image"), 3);
    MMButton10 = tool("MMButton10", QStringLiteral("Paste from clipboard"), QStringLiteral("Paste from clipboard"), 9);
    SpTBXItem11 = tool("SpTBXItem11", QStringLiteral("Capture Part of Desktop"), QStringLiteral("Capture Part of Desktop"), 77);
    layout->addLayout(tools);
    connect(MMButton8, &QToolButton::clicked, this, [this] { RemovePictureClick(); });
    connect(MMButton9, &QToolButton::clicked, this, [this] { ReplacePictureClick(); });
    connect(MMButton12, &QToolButton::clicked, this, [this] { SavePictureClick(); });
    connect(MMButton10, &QToolButton::clicked, this, [this] { PasteFromClipboardClick(); });
    connect(SpTBXItem11, &QToolButton::clicked, this, [this] { CaptureDesktopClick(); });
}

// Returns the page without a parent; the constructor wraps it in a scroll area that takes it over.
// The Dimensions and Status groups are members because ApplyResourceKind shows or hides them by
// the resource's kind.
QWidget* TResourceItemEditor2Form::buildDetailsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageDetails"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 4, 8, 4);

    auto* information = new QGroupBox(QStringLiteral(" Information "), page);
    auto* form = new QFormLayout(information);
    edDesc = textField(information, "edDesc", "ShortDesc");
    edContactName = textField(information, "edContactName", "ContactName");
    edOtherref1 = textField(information, "edOtherref1", "Otherref1");
    edMail = textField(information, "edMail", "Email");
    edURL = textField(information, "edURL", "URL");
    btnLaunchMail = smallButton(information, "btnLaunchMail", QStringLiteral("Mail"), QStringLiteral("Compose New Message"));
    btnLaunchURL = smallButton(information, "btnLaunchURL", QStringLiteral("Go"), QStringLiteral("Launch URL in browser"));
    connect(btnLaunchMail, &QToolButton::clicked, this, [this] {
        if (dm && !edMail->text().trimmed().isEmpty())
            dm->OpenLink(edMail->text().trimmed(), true);
    });
    connect(btnLaunchURL, &QToolButton::clicked, this, [this] {
        if (dm && !edURL->text().trimmed().isEmpty())
            dm->OpenLink(edURL->text().trimmed(), true);
    });
    // textChanged, unlike the textEdited used in wireChanges, also fires when the program sets the
    // text, so the link buttons follow a record being loaded as well as typing.
    connect(edMail, &QLineEdit::textChanged, this, [this] { refreshLinkButtons(); });
    connect(edURL, &QLineEdit::textChanged, this, [this] { refreshLinkButtons(); });
    const auto withButton = [](QWidget* Edit, QWidget* Button) {
        auto* row = new QHBoxLayout;
        row->addWidget(Edit, 1);
        row->addWidget(Button);
        return row;
    };
    form->addRow(QStringLiteral("Short description"), edDesc);
    form->addRow(QStringLiteral("Contact name"), edContactName);
    form->addRow(QStringLiteral("Location"), edOtherref1);
    form->addRow(QStringLiteral("EMail address"), withButton(edMail, btnLaunchMail));
    form->addRow(QStringLiteral("URL"), withButton(edURL, btnLaunchURL));
    layout->addWidget(information);

    auto* datesGroup = new QGroupBox(QStringLiteral(" Dates "), page);
    auto* dates = new QGridLayout(datesGroup);
    edLastVisit = new TTaskDateBox(datesGroup, QStringLiteral("edLastVisit"), false);
    edLastCheck = new TTaskDateBox(datesGroup, QStringLiteral("edLastCheck"), false);
    edStartDate = new TTaskDateBox(datesGroup, QStringLiteral("edStartDate"), false);
    edExpiresOn = new TTaskDateBox(datesGroup, QStringLiteral("edExpiresOn"), false);
    edCustomDate1 = new TTaskDateBox(datesGroup, QStringLiteral("edCustomDate1"), false);
    edExpiryReason = textField(datesGroup, "edExpiryReason", "ExpiryReason");
    // This label is a member, unlike its neighbours, because ApplyResourceKind hides it together
    // with edLastVisit. Hiding only the box would leave a caption without a field.
    lblLastVisit = new QLabel(QStringLiteral("Last Visit"), datesGroup);
    dates->addWidget(lblLastVisit, 0, 0);
    dates->addWidget(edLastVisit, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral("Last Check"), datesGroup), 0, 2);
    dates->addWidget(edLastCheck, 0, 3);
    dates->addWidget(new QLabel(QStringLiteral("Start Date"), datesGroup), 1, 0);
    dates->addWidget(edStartDate, 1, 1);
    dates->addWidget(new QLabel(QStringLiteral("End Date"), datesGroup), 1, 2);
    dates->addWidget(edExpiresOn, 1, 3);
    dates->addWidget(new QLabel(QStringLiteral("Custom Date"), datesGroup), 2, 0);
    dates->addWidget(edCustomDate1, 2, 1);
    dates->addWidget(new QLabel(QStringLiteral("End Reason"), datesGroup), 2, 2);
    dates->addWidget(edExpiryReason, 2, 3);
    layout->addWidget(datesGroup);

    DimensionsGroup = new QGroupBox(QStringLiteral(" Dimensions/Particulars "), page);
    DimensionsGroup->setObjectName(QStringLiteral("DimensionsGroup"));
    auto* dimensions = new QGridLayout(DimensionsGroup);
    // The five arrays run in parallel: index n ties a measure to its unit field, unit column, menu
    // and label. CollectValues and ShowValues use the same n for Measures and MeasureUnits, so a
    // reordering here would move values to other columns. Index 3, for example, is Size/Weight,
    // whose unit is held to the limit of ProdSizeDesc.
    const char* measureNames[4] = {"edLength", "edWidth", "edHeight", "edWeight"};
    const char* unitNames[4] = {"edLengthDesc", "edWidthDesc", "edHeightDesc", "edWeightDesc"};
    const char* unitColumns[4] = {"ProdLengthDesc", "ProdWidthDesc", "ProdHeightDesc", "ProdSizeDesc"};
    const char* menuNames[4] = {"smiLength", "smiWidth", "smiHeight", "smiWeight"};
    const char* labels[4] = {"Length", "Width", "Height", "Size/Weight"};
    for (int n = 0; n < 4; ++n) {
        auto* measure = new QDoubleSpinBox(DimensionsGroup);
        measure->setObjectName(QLatin1String(measureNames[n]));
        // The box holds a value to this range and to three decimals when it is set, so
        // CollectValues reads back the rounded number: 1.2346 is shown, and saved again, as 1.235.
        measure->setRange(-1e12, 1e12);
        measure->setDecimals(3);
        measure->setButtonSymbols(QAbstractSpinBox::NoButtons);
        edMeasures[size_t(n)] = measure;
        edMeasureUnits[size_t(n)] = textField(DimensionsGroup, unitNames[n], unitColumns[n]);
        QToolButton* units = smallButton(DimensionsGroup, menuNames[n], QStringLiteral("..."), QStringLiteral("Units"));
        units->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(units);
        units->setMenu(menu);
        // n is captured by value because the handler runs long after the loop has ended; each menu
        // keeps the number of its own row.
        connect(menu, &QMenu::aboutToShow, this, [this, n] { fillUnitMenu(n); });
        smiMeasures[size_t(n)] = units;
        dimensions->addWidget(new QLabel(QLatin1String(labels[n]), DimensionsGroup), n, 0);
        dimensions->addWidget(measure, n, 1);
        dimensions->addWidget(edMeasureUnits[size_t(n)], n, 2);
        dimensions->addWidget(units, n, 3);
    }
    layout->addWidget(DimensionsGroup);

    StatusGroup = new QGroupBox(QStringLiteral(" Product/Service Status "), page);
    StatusGroup->setObjectName(QStringLiteral("StatusGroup"));
    auto* status = new QHBoxLayout(StatusGroup);
    const char* statusTexts[3] = {"Item is for sale", "Promotional Item", "Item is inactive"};
    // The index is the stored ProductStatus: 0, 1 or 2. Radio buttons with the same parent exclude
    // each other, so checking one in ShowValues clears the others.
    for (int n = 0; n < 3; ++n) {
        rbStatus[size_t(n)] = new QRadioButton(QLatin1String(statusTexts[n]), StatusGroup);
        rbStatus[size_t(n)]->setObjectName(QStringLiteral("rbStatus%1").arg(n));
        status->addWidget(rbStatus[size_t(n)]);
    }
    layout->addWidget(StatusGroup);
    layout->addStretch(1);
    return page;
}

QWidget* TResourceItemEditor2Form::buildOtherPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageOther"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral(" Other "), page);
    auto* form = new QFormLayout(group);
    // The control and the column both count from 1 and the array from 0: n = 0 makes
    // edCustomtext1, limited like Customtext1. The names are kept in local byte arrays so that the
    // pointers passed on stay valid during the call.
    for (int n = 0; n < 5; ++n) {
        const QByteArray name = "edCustomtext" + QByteArray::number(n + 1);
        const QByteArray column = "Customtext" + QByteArray::number(n + 1);
        edCustomtexts[size_t(n)] = textField(group, name.constData(), column.constData());
        form->addRow(QStringLiteral("Custom Text %1").arg(n + 1), edCustomtexts[size_t(n)]);
    }
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

// Every control the user changes marks the editor changed (the folder, the
// flag, the colours, the working time and "Shown in Calendar" too, so no
// change is dropped without the question).
void TResourceItemEditor2Form::wireChanges()
{
    // textEdited fires for the user's typing but not for setText. Code that fills a field on the
    // user's behalf must therefore call markChanged itself, as GenerateReference does.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // A spin box has a line edit inside it, and the search finds that too. It is skipped here
        // because the spin box reports its value through the loop below.
        if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
            continue;
        connect(edit, &QLineEdit::textEdited, this, [this] { markChanged(); });
    }
    // The three types share the base class but not a change signal, so each is wired by its own.
    // These signals also fire when the program sets a value; the FLoading test in markChanged
    // keeps a load from counting as an edit.
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>()) {
        if (auto* number = qobject_cast<QDoubleSpinBox*>(box))
            connect(number, &QDoubleSpinBox::valueChanged, this, [this] { markChanged(); });
        else if (auto* whole = qobject_cast<QSpinBox*>(box))
            connect(whole, &QSpinBox::valueChanged, this, [this] { markChanged(); });
        else if (auto* time = qobject_cast<QDateTimeEdit*>(box))
            connect(time, &QDateTimeEdit::dateTimeChanged, this, [this] { markChanged(); });
    }
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, [this] { markChanged(); });
    // One choice toggles two buttons, the old one off and the new one on, so the handler runs
    // twice. That does no harm, since markChanged just sets a flag.
    for (QRadioButton* choice : findChildren<QRadioButton*>())
        connect(choice, &QRadioButton::toggled, this, [this] { markChanged(); });
    // The date box is no QObject class of its own: found by its C++ type.
    for (QWidget* child : findChildren<QWidget*>())
        if (auto* date = dynamic_cast<TTaskDateBox*>(child))
            date->OnChange = [this] { markChanged(); };
}

// Code that fills controls must hold FLoading true while it does so, or the record looks edited as
// soon as it opens. The flag only goes up here; SetModified(false) takes it down again.
void TResourceItemEditor2Form::markChanged()
{
    if (!FLoading)
        FModified = true;
}

// The embedded comments editor keeps a modified flag of its own, so both have to be asked. Testing
// FModified alone would let a change in the comments be dropped without the question.
bool TResourceItemEditor2Form::Modified() const
{
    return FModified || (CommentsEditor && CommentsEditor->IsModified());
}

// False clears the comments editor's flag too, since Modified reads both. True raises just the
// form's own flag, which is enough for Modified to answer true.
void TResourceItemEditor2Form::SetModified(bool Value)
{
    FModified = Value;
    if (!Value && CommentsEditor)
        CommentsEditor->setIsModified(false);
}

// ---- The header

void TResourceItemEditor2Form::showFolder()
{
    // The button falls back to the prompt when there is no folder or its name cannot be found.
    // Only the text changes: FFolderId keeps its value, and SaveResource goes by that number.
    QString name;
    if (dm && FFolderId > 0)
        dm->GetFolderName(FFolderId, name);
    eb_ItemFolder->setText(FFolderId > 0 && !name.isEmpty() ? menuText(name) : QStringLiteral("Choose a folder"));
}

void TResourceItemEditor2Form::ChooseFolderClick()
{
    if (!dm)
        return;
    // A negative answer means that no folder was chosen, and the present one stays. Any other
    // answer marks the editor changed, even when it is the same folder again.
    const int folder = dm->ChooseFolder(TFolderType(kResourceTopFolderType), -1, TFolderType(kResourceFolderType));
    if (folder < 0)
        return;
    FFolderId = folder;
    showFolder();
    markChanged();
}

void TResourceItemEditor2Form::showFlag()
{
    ShowFlagOnButton(*TBXSubmenuItem31, FFlagId);
}

// Negative ids are brought to 0, which stands for no flag. Only a real change marks the editor:
// with FFlagId 0, choosing -1 gives 0 again and leaves the editor unmodified.
void TResourceItemEditor2Form::ChooseFlag(int FlagId)
{
    const int flag = std::max(0, FlagId);
    const bool changed = flag != FFlagId;
    FFlagId = flag;
    showFlag();
    if (changed)
        markChanged();
}

void TResourceItemEditor2Form::EditFlagMarkers()
{
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() || !dm->actLaunchFlagMarkers)
        return;
    // The button is redrawn after the action has run, because the marker it shows may look
    // different then. The resource's own flag id is untouched, so the editor is not marked
    // changed.
    dm->actLaunchFlagMarkers->trigger();
    showFlag();
}

// Looks up both names by id and falls back to the prompts when an id is 0 or its name is not
// found. The ids are left as they are, so a save writes them back even while a prompt is shown.
void TResourceItemEditor2Form::showTypeCaptions()
{
    const auto caption = [](TVelmDBTable* Table, int Id, const QString& None) {
        QString name;
        if (dm && Id > 0)
            dm->GetTypeName(Table, Id, name, true);
        return Id > 0 && !name.isEmpty() ? name : None;
    };
    cbType->setText(caption(dm ? dm->ResourceTypes.get() : nullptr, FTypeId, QStringLiteral("Choose Type")));
    cbClass->setText(caption(dm ? dm->ResourceCategories.get() : nullptr, FCategoryId, QStringLiteral("Choose Category")));
}

// One routine serves both menus; Categories picks the table, the captions, the current id and the
// chooser. It runs each time a menu opens, so entries edited meanwhile appear. The callbacks copy
// Categories because they outlive this call, and without a connection the menu is filled with a
// null database.
void TResourceItemEditor2Form::fillTypeMenu(bool Categories)
{
    TCategoryMenu list;
    list.Table = Categories ? "ResourceCategories" : "ResourceTypes";
    list.EditIcon = smallIcon(138);
    list.EditCaption = Categories ? QStringLiteral("Manage Resource Categories") : QStringLiteral("Manage Resource Types");
    list.Edit = [this, Categories] { EditTypesClick(Categories); };
    list.CurrentId = Categories ? FCategoryId : FTypeId;
    list.Choose = [this, Categories](int Id) { Categories ? ChooseCategory(Id) : ChooseType(Id); };
    FillCategoryMenu(Categories ? *CategoryMenu : *TypeMenu, dm && dm->Connected() ? dm->Zentv.get() : nullptr, list);
}

// Negative ids become 0, the value for no type. Unlike ChooseFlag, this marks the editor changed
// even when the same type is picked again, and ChooseCategory does the same.
void TResourceItemEditor2Form::ChooseType(int TypeId)
{
    FTypeId = std::max(0, TypeId);
    showTypeCaptions();
    markChanged();
}

void TResourceItemEditor2Form::ChooseCategory(int CategoryId)
{
    FCategoryId = std::max(0, CategoryId);
    showTypeCaptions();
    markChanged();
}

void TResourceItemEditor2Form::EditTypesClick(bool Categories)
{
    if (!dm)
        return;
    const bool saved = Categories
                           ? EditCategoryList(dm->ResourceCategories.get(), QStringLiteral("Resource Categories"), true, false)
                           : EditCategoryList(dm->ResourceTypes.get(), QStringLiteral("Resource Types"), true, false);
    // Editing the list changes names and not this resource's ids, so the captions are read again
    // but the editor is not marked changed. When nothing was saved, the captions still hold.
    if (saved)
        showTypeCaptions();
}

void TResourceItemEditor2Form::fillKindMenu()
{
    // clear() deletes the actions that belong to the menu, and their connections go with them.
    // Without it each opening would add the kinds once more.
    KindMenu->clear();
    for (const TResourceKind& kind : ResourceKinds()) {
        QAction* item = KindMenu->addAction(smallIcon(kind.ImageIndex), QString::fromLatin1(kind.Caption));
        // Copied to a plain int so that the handler holds the number itself and does not depend on
        // the list entry the loop refers to.
        const int value = kind.ItemType;
        connect(item, &QAction::triggered, this, [this, value] { ChooseKind(value); });
    }
}

// ApplyResourceKind reads FItemType, so the kind is stored first. The page list is rebuilt on the
// way, which takes the user back to the Details page when the list has one.
void TResourceItemEditor2Form::ChooseKind(int ItemType)
{
    FItemType = ItemType;
    ApplyResourceKind();
    markChanged();
}

// setText does not count as the user's editing, so the change has to be marked by hand. The former
// reference is replaced without a question.
void TResourceItemEditor2Form::GenerateReference()
{
    edSerialNum->setText(NewReferenceNumber(Now()));
    markChanged();
}

// Fits the header, the Details page and the page list to FItemType. ShowValues merely stores the
// kind, so whoever changes it must call this afterwards, as LoadResource, InitNewResource and
// ChooseKind do. An unknown kind leaves the captions, pictures and groups as they were, but the
// page list is still rebuilt.
void TResourceItemEditor2Form::ApplyResourceKind()
{
    const TResourceKindLook look = ResourceKindLook(FItemType);
    if (look.Known) {
        smiResourceKind->setText(look.Caption);
        smiResourceKind->setIcon(smallIcon(look.ImageIndex));
        ImagePeople->setVisible(look.Picture == TKindPicture::People);
        ImageProduct->setVisible(look.Picture == TKindPicture::Product);
        ImageService->setVisible(look.Picture == TKindPicture::Service);
        StatusGroup->setVisible(look.StatusShown);
        DimensionsGroup->setVisible(look.DimensionsShown);
        lblLastVisit->setVisible(look.LastVisitShown);
        edLastVisit->setVisible(look.LastVisitShown);
    }
    FillPageList();
}

void TResourceItemEditor2Form::FillPageList()
{
    const bool administrator = dm && dm->CurrentUser.IsAdministrator;
    // Clearing and refilling the tree changes its current item, which would switch pages halfway
    // through the rebuild. With the signals blocked nothing follows the tree by itself, which is
    // why SelectPage is called outright below.
    QSignalBlocker quiet(vstNav);
    vstNav->clear();
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* details = nullptr;
    for (const TResourcePageEntry& entry : ResourcePageList(FItemType, administrator)) {
        // A level 0 entry becomes a top item and the parent of the deeper ones after it. Levels 0,
        // 1, 1, 0 thus give two top items, the first with two children. A deeper entry that comes
        // before any parent is put at the top, so it is not lost.
        QTreeWidgetItem* item = entry.Level == 0 || !parent ? new QTreeWidgetItem(vstNav) : new QTreeWidgetItem(parent);
        item->setText(0, entry.Caption);
        item->setData(0, Qt::UserRole, entry.Page);
        if (entry.Level == 0)
            parent = item;
        if (entry.Page == rpDetails && !details)
            details = item;
    }
    vstNav->expandAll();
    // Each rebuild ends on Details, because the page shown before may not exist for the new kind.
    // If the list has no Details entry, the stack stays on the page it was showing.
    if (details) {
        vstNav->setCurrentItem(details);
        SelectPage(rpDetails);
    }
}

// The iterator walks each parent before its children, so the numbers come in the order the list
// shows them.
QList<int> TResourceItemEditor2Form::PageListPages() const
{
    QList<int> pages;
    for (QTreeWidgetItemIterator it(vstNav); *it; ++it)
        pages << (*it)->data(0, Qt::UserRole).toInt();
    return pages;
}

// Switches the stack and brings the page list in step. It is reached both from the list and from
// code; a number out of range, or a permissions page for someone who is not an administrator,
// changes nothing.
void TResourceItemEditor2Form::SelectPage(int Page)
{
    if (Page < 0 || Page >= kResourcePageCount)
        return;
    // The permissions pages show only to an administrator.
    if (Page >= rpActions && !(dm && dm->CurrentUser.IsAdministrator))
        return;
    // The pages from rpActions on share one place in the stack and differ by their tab: rpActions
    // + 1 shows the stack at rpActions with tab 1. Without the min() the number would run past the
    // last page in the stack.
    Pages->setCurrentIndex(std::min(Page, int(rpActions)));
    if (Page >= rpActions)
        SetPermissionsTab(Page - rpActions);
    // The page list follows a page chosen from elsewhere (the driver, a test).
    QTreeWidgetItem* current = vstNav->currentItem();
    // When the user clicked in the list, its current item already has this page and the work is
    // done. The loop below serves calls that come from code.
    if (current && current->data(0, Qt::UserRole).toInt() == Page)
        return;
    for (QTreeWidgetItemIterator it(vstNav); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == Page) {
            // Setting the current item would otherwise send the signal that calls SelectPage
            // again.
            QSignalBlocker quiet(vstNav);
            vstNav->setCurrentItem(*it);
            break;
        }
}

// Gives the place in the stack, not the page that was asked for: while any of the permissions tabs
// is open it returns rpActions.
int TResourceItemEditor2Form::CurrentPage() const { return Pages->currentIndex(); }

void TResourceItemEditor2Form::refreshLinkButtons()
{
    btnLaunchMail->setEnabled(!edMail->text().trimmed().isEmpty());
    btnLaunchURL->setEnabled(!edURL->text().trimmed().isEmpty());
}

// ---- Comments

void TResourceItemEditor2Form::SetComments(const QString& Text)
{
    // The editor is given an empty document first, and an empty Text stops there, so the comments
    // of the record shown before do not stay. Loading is no edit by the user, so the modified flag
    // is cleared at the end.
    if (!CommentsEditor)
        return;
    CommentsEditor->LoadFromXMLStringClean(std::string());
    if (!Text.isEmpty()) {
        // The start of the text picks the loader. The test is exact: a text that begins with a
        // blank before "<?xml" goes to LoadFromXMLString.
        if (Text.startsWith(QLatin1String("<?xml")) || Text.startsWith(QLatin1String("<rvxml")))
            CommentsEditor->LoadFromXMLStringClean(Text.toStdString());
        else
            CommentsEditor->LoadFromXMLString(Text.toStdString());
    }
    CommentsEditor->setIsModified(false);
}

QString TResourceItemEditor2Form::GetComments() const
{
    QString text;
    if (CommentsEditor)
        CommentsEditor->SaveToXMLString(text);
    return text;
}

// ---- Values and controls

TResourceValues TResourceItemEditor2Form::CollectValues() const
{
    // The counterpart of ShowValues: a field has to be handled in both. Missing here, it would be
    // saved as its default, because the values start out blank and are written as a whole; missing
    // there, the control would keep what it showed before. SaveResource overrides FolderId and
    // ResourceID afterwards.
    TResourceValues v;
    v.FolderId = FFolderId;
    v.ResourceID = ResourceIDText;
    v.Caption = edName->text();
    v.ShortDesc = edDesc->text();
    v.SerialNum = edSerialNum->text();
    v.URL = edURL->text();
    v.Email = edMail->text();
    v.ContactName = edContactName->text();
    v.Otherref1 = edOtherref1->text();
    v.LastVisit = edLastVisit->Value();
    v.StartDate = edStartDate->Value();
    v.LastCheck = edLastCheck->Value();
    v.ExpiryDate = edExpiresOn->Value();
    v.CustomDate1 = edCustomDate1->Value();
    for (int n = 0; n < 5; ++n)
        v.CustomTexts[size_t(n)] = edCustomtexts[size_t(n)]->text();
    v.Week = Week();
    v.TitleColor = FTitleColor;
    v.DayColor = FDayColor;
    v.Visible = cbShowInCalendar->isChecked();
    v.ImageIndex = FImageIndex;
    v.ItemType = FItemType;
    v.ExpiryReason = edExpiryReason->text();
    // Anything but button 1 or 2 counts as 0, which also covers the case that no button is
    // checked.
    v.ProductStatus = rbStatus[1]->isChecked() ? 1 : rbStatus[2]->isChecked() ? 2 : 0;
    for (int n = 0; n < 4; ++n) {
        v.Measures[size_t(n)] = edMeasures[size_t(n)]->value();
        v.MeasureUnits[size_t(n)] = edMeasureUnits[size_t(n)]->text();
    }
    for (int n = 0; n < 5; ++n)
        v.Stock[size_t(n)] = edStock[size_t(n)]->value();
    v.LastStockTake = edLastStockTake->Value();
    for (int row = 0; row < 4; ++row)
        v.Departments[size_t(row)] = smiLocations[size_t(row)]->text();
    v.Costs = Costs();
    v.GenericType = FTypeId;
    v.GenericCategory = FCategoryId;
    v.ListColor = int32_t(cpColor->Color());
    v.FlagId = FFlagId;
    v.Notes = GetComments();
    // Holds the bytes of the JPEG, not the decoded image. SaveResource decides by the pair: no
    // FPicture empties the column, an FPicture with an empty FJpeg keeps what is stored, and both
    // together replace it.
    v.Thumbnail = FJpeg;
    return v;
}

void TResourceItemEditor2Form::ShowValues(const TResourceValues& v)
{
    // The constructor and LoadResource call this with FLoading already true and have more to do
    // afterwards. Putting back the former value, not plain false, keeps their later steps from
    // marking the editor changed.
    const bool loading = FLoading;
    FLoading = true;
    FFolderId = v.FolderId;
    showFolder();
    ResourceIDText = v.ResourceID;
    edName->setText(v.Caption);
    edDesc->setText(v.ShortDesc);
    edSerialNum->setText(v.SerialNum);
    edURL->setText(v.URL);
    edMail->setText(v.Email);
    edContactName->setText(v.ContactName);
    edOtherref1->setText(v.Otherref1);
    edLastVisit->SetValue(v.LastVisit);
    edStartDate->SetValue(v.StartDate);
    edLastCheck->SetValue(v.LastCheck);
    edExpiresOn->SetValue(v.ExpiryDate);
    edCustomDate1->SetValue(v.CustomDate1);
    for (int n = 0; n < 5; ++n)
        edCustomtexts[size_t(n)]->setText(v.CustomTexts[size_t(n)]);
    ShowWeek(v.Week);
    FTitleColor = v.TitleColor;
    FDayColor = v.DayColor;
    showColorPanel(clrColor, FTitleColor);
    showColorPanel(dyColor, FDayColor);
    cbShowInCalendar->setChecked(v.Visible);
    ChooseIcon(v.ImageIndex);
    // Only stored here; the captions, pictures and page list follow when the caller runs
    // ApplyResourceKind.
    FItemType = v.ItemType;
    edExpiryReason->setText(v.ExpiryReason);
    // The clamp keeps the index inside the three buttons whatever the column holds: -1 checks the
    // first and 7 the last. That button's number is what the next save writes.
    rbStatus[size_t(std::clamp(v.ProductStatus, 0, 2))]->setChecked(true);
    for (int n = 0; n < 4; ++n) {
        edMeasures[size_t(n)]->setValue(v.Measures[size_t(n)]);
        edMeasureUnits[size_t(n)]->setText(v.MeasureUnits[size_t(n)]);
    }
    for (int n = 0; n < 5; ++n)
        edStock[size_t(n)]->setValue(v.Stock[size_t(n)]);
    edLastStockTake->SetValue(v.LastStockTake);
    for (int row = 0; row < 4; ++row)
        smiLocations[size_t(row)]->setText(v.Departments[size_t(row)]);
    ShowCosts(v.Costs);
    cbTaxCode->setText(TaxCodeCaption(v.Costs.TaxRate, TaxRateLines));
    // A negative id from the row is treated as none, as ChooseType and ChooseCategory do, so
    // showTypeCaptions shows its prompt.
    FTypeId = std::max(0, v.GenericType);
    FCategoryId = std::max(0, v.GenericCategory);
    showTypeCaptions();
    // The column is a signed number and the colour is not. Going through uint32_t keeps the bit
    // pattern, so -1 becomes 0xFFFFFFFF, and the cast in CollectValues turns it back into -1.
    cpColor->SetColor(TColor(uint32_t(v.ListColor)));
    FFlagId = std::max(0, v.FlagId);
    showFlag();
    SetComments(v.Notes);
    // Emptied before the new picture is looked at, so a record without one does not show, or save,
    // the picture of the record before it.
    FPicture = QImage();
    FJpeg.clear();
    // Anything but a JPEG in ThumbImage shows as no picture, and the next
    // save empties the column.
    if (IsJpegImage(v.Thumbnail)) {
        QImage picture;
        // Both members are set only when the bytes also decode. A damaged JPEG thus leaves both
        // empty and is handled like a record without a picture.
        if (picture.loadFromData(v.Thumbnail, "JPEG")) {
            FPicture = picture;
            FJpeg = v.Thumbnail;
        }
    }
    showPicture();
    // textChanged stays silent when the new text equals the old one, for instance blank over
    // blank, so the buttons are set once more here.
    refreshLinkButtons();
    FLoading = loading;
}

// ---- Loading

void TResourceItemEditor2Form::LoadResource()
{
    // Needs ResourceId set beforehand; a negative one stands for a new record, for which
    // InitNewResource is the way in. The row is found, copied into values and then shown, so the
    // controls never read the table themselves.
    if (ResourceId < 0)
        return;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    if (!resourcesOpen() || !dm->Resources->Locate("id", TVariant::FromInteger(ResourceId))) {
        SetModified(false);
        // The close waits until control is back in the event loop, because the editor is destroyed
        // by it and the caller may still be using the pointer. The modified flag is cleared first
        // so that no question appears, and passing this as context drops the call if the editor is
        // gone by then.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    TResourceValues values;
    ReadResourceRow(*dm->Resources, values);
    // 5. The sign-in columns, for an administrator only.
    const bool signIn = administratorEditing();
    // The sign-in columns are read here as well, while the table still stands on the row found by
    // Locate. The steps below work from the two copies, so they do not depend on the table staying
    // there.
    TResourceSignInValues signInValues;
    if (signIn)
        ReadResourceSignIn(*dm->Resources, signInValues);
    FLoading = true;
    ShowValues(values);
    // Comes after ShowValues, which sets the FItemType that this reads, and inside the FLoading
    // bracket, so that showing and hiding parts does not mark the editor.
    ApplyResourceKind();
    if (signIn)
        loadSignIn(signInValues);
    FLoading = false;
    SetModified(false);
}

// Relies on the blank values that the constructor has shown and adds what a new record starts
// with: the current folder, the person kind and, for an administrator, the sign-in defaults.
// ResourceId stays negative, which is how SaveResource knows to append.
void TResourceItemEditor2Form::InitNewResource()
{
    FLoading = true;
    FDatabaseIdentity = dm ? dm->OpenDatabaseIdentity() : QString();
    const int folder = dm ? dm->CurrentFolders[size_t(kResourcesSection)].Id : 0;
    // Without a current folder FFolderId stays as it was, and SaveResource asks for a folder when
    // it is below 1.
    if (folder > 0) {
        FFolderId = folder;
        showFolder();
    }
    FItemType = kResourcePerson;
    ApplyResourceKind();
    if (administratorEditing())
        newSignIn();
    FLoading = false;
    SetModified(false);
}

bool TResourceItemEditor2Form::HoldsRecord(int Id) const
{
    // The id alone is not enough, because another database can have a row with the same number.
    // Both the id and the database have to match before an open editor may stand for that record.
    return ResourceId == Id && dm && FDatabaseIdentity == dm->OpenDatabaseIdentity();
}

// ---- Saving

void TResourceItemEditor2Form::TeButton1Click()
{
    // A name made of blanks is refused like an empty one. The trimmed text is put back into the
    // field before the save, since CollectValues takes the caption from there.
    const QString name = TrimBlanks(edName->text());
    if (name.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("You must enter a descriptive name."));
        edName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (name != edName->text())
        edName->setText(name);
    // A refusal (no right, a failed write) keeps the window open as it is;
    // a cancelled folder chooser closes it through the close question.
    if (!SaveResource() && FSaveRefused)
        return;
    // After a successful save the modified flags are clear and the window closes without a
    // question. After a save that failed without FSaveRefused, unsaved changes still bring up the
    // question, and the user can stay.
    close();
}

// Checks first, then writes the row, then updates what depends on it. False comes in two sorts:
// with FSaveRefused set the user has seen a message and the window should stay; without it there
// was no open database, the folder chooser was cancelled or the row is gone.
bool TResourceItemEditor2Form::SaveResource()
{
    FSaveRefused = false;
    // 1. A connected database.
    if (!resourcesOpen())
        return false;
    // Its id and folder belong to the database it came from.
    if (FDatabaseIdentity != dm->OpenDatabaseIdentity()) {
        DynaMessOK(mkError, QStringLiteral("Unable to save this resource because the database it came from has been closed."));
        FSaveRefused = true;
        return false;
    }
    // Fixed at the start because ResourceId gets the new row's id further down, while the index
    // update and afterSave still need to know that the row was new.
    const bool isNew = ResourceId < 0;
    if (!dm->HasPermission(isNew ? kAddResources : kEditResources)) {
        DynaMessOK(mkError, isNew ? QStringLiteral("You do not have the permission to add resources.")
                                  : QStringLiteral("You do not have the permission to change resources."));
        FSaveRefused = true;
        return false;
    }
    // The sign-in choice and the last administrator.
    if (!checkSignInBeforeSave()) {
        FSaveRefused = true;
        return false;
    }
    // 2. The folder.
    int folder = FFolderId;
    if (folder < 1) {
        folder = dm->ChooseFolder(TFolderType(kResourceTopFolderType), -1, TFolderType(kResourceFolderType));
        if (folder < 0)
            return false;
        // Kept in the editor as well as in the local value, so a write that fails later does not
        // make the user choose the folder again on the next try.
        FFolderId = folder;
        showFolder();
    }
    TResourceValues values = CollectValues();
    values.FolderId = folder;
    TVelmDBTable& table = *dm->Resources;
    // 3. Append, or the row again.
    bool oldVisible = false;
    if (isNew) {
        table.Append();
        // The identifier is made at the moment of saving and reaches ResourceIDText only after the
        // post. A failed attempt therefore leaves no identifier behind, and the next one makes
        // another.
        values.ResourceID = NewGuidString();
        table.SetAsWideString("ResourceID", values.ResourceID);
        table.SetAsDateTime("CreationDate", Now());
    } else {
        // The table is shared and may have moved to another row since the record was loaded, so
        // the row is located again before it is edited. It may also have been deleted meanwhile;
        // then the editor drops its changes and closes.
        if (!table.Locate("id", TVariant::FromInteger(ResourceId))) {
            DynaMessOK(mkError, QStringLiteral("Unable to save this record because it no longer exists in the database."));
            SetModified(false);
            QTimer::singleShot(0, this, [this] { close(); });
            return false;
        }
        values.ResourceID = table.GetAsWideString("ResourceID");
        // Has to be read before WriteResourceRow puts the new value in. For a new row it stays
        // false, so a new resource that is shown in the calendar counts as a change of visibility
        // in afterSave.
        oldVisible = table.GetAsBoolean("Visible");
        table.Edit();
    }
    // 4. - 6. Every column, the times, the post.
    const TThumbnailWrite thumbnail = FPicture.isNull() ? TThumbnailWrite::Empty
                                      : FJpeg.isEmpty()  ? TThumbnailWrite::Keep
                                                         : TThumbnailWrite::Replace;
    const bool signIn = administratorEditing();
    QString storedPassword;
    // A post that returns false is turned into an exception, so it takes the same way out as a
    // throwing write. storedPassword is declared outside because it is needed again once the post
    // has succeeded.
    try {
        WriteResourceRow(table, values, thumbnail);
        if (signIn)
            storedPassword = writeSignInColumns(table, isNew);
        if (!table.Post())
            throw std::runtime_error(dm->Zentv->LastError);
    } catch (const std::exception& failure) {
        // Takes the table out of its append or edit state, so the next attempt starts clean. For a
        // new record ResourceId is still negative, and that attempt appends again.
        table.Cancel();
        const QString reason = QString::fromUtf8(failure.what());
        DynaMessOK(mkError, QStringLiteral("The resource was not saved.") +
                                (reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason));
        FSaveRefused = true;
        return false;
    }
    // From here on the row is stored. Steps that change other state are kept below the post, so a
    // failed write leaves the index, the sign-in values and the links untouched.
    dm->MarkFullTextChange(QStringLiteral("Resources"), Now());
    // 7. The database-wide sign-in values.
    if (signIn)
        writeSignInValues(storedPassword);
    // 8. A new row's id and its pending link.
    if (isNew) {
        // From now on the editor stands for an existing row: a second save locates it and does not
        // append another. The link, the index update and the last saved id below all depend on
        // this number.
        ResourceId = int(table.GetLastAutoIncValue("id"));
        ResourceIDText = values.ResourceID;
        dm->DatabaseState.CurrentResID = ResourceId;
        if (LinkRequest.LinkKind != 0 && ResourceId > 0) {
            dm->AddLinkRecord(LinkRequest.FromIdType, LinkRequest.FromId, ResourceId, kResourceLinkType);
            dm->RefreshAllRelatedLinks();
            // Cleared once the link is made, so the request cannot be carried out a second time.
            LinkRequest = {};
        }
    }
    // Needs the id set above, which for a new row does not exist before the post. The last
    // argument tells the index whether the row was there already.
    if (dm->Options.IndexBuildMode == 1)
        dm->UpdateFullTextIndex(QStringLiteral("Resources"), ResourceId, !isNew);
    lastSavedId = ResourceId;
    ++saveCount;
    afterSave(isNew, oldVisible, values);
    return true;
}

void TResourceItemEditor2Form::afterSave(bool IsNew, bool OldVisible, const TResourceValues& Saved)
{
    // 9. The signed-in user's own record (keeping its resource id) and the
    // calendar's lane.
    if (!IsNew && dm->SignedIn() && dm->CurrentUser.Id == ResourceId && ResourceId > 0) {
        dm->CurrentUser.Caption = Saved.Caption;
        dm->CurrentUser.EmailAddress = Saved.Email;
        dm->CurrentUser.ImageIndex = Saved.ImageIndex;
        // LoadResource fills the sign-in controls only when administratorEditing() holds. For
        // other users these fields were not loaded from the row, so the mail group and user name
        // in memory are left alone.
        if (dm->CurrentUser.IsAdministrator) {
            dm->CurrentUser.EmailGroup = FMailGroup;
            dm->CurrentUser.UserName = edUsername->text();
        }
        // Refreshed after the user's details have been changed, so that the action can pick up the
        // new ones.
        if (dm->actSignOut)
            dm->actSignOutUpdate();
    }
    // An existing row whose visibility is unchanged needs just its own lane updated. A change from
    // hidden to shown or back, or a new resource that is shown, goes to the full reload at the end
    // instead; a new hidden one needs neither.
    if (!IsNew && OldVisible == Saved.Visible && CalendarHost)
        UpdateCalendarLane(*CalendarHost, Saved);
    // 10. The resources window shows the saved resource.
    SetModified(false);
    if (auto* window = dynamic_cast<TResourcesForm*>(dm->SectionWindow(kResourcesSection))) {
        // The list is reloaded before the row is looked up, because a new or moved resource gets
        // its place only then. A negative row means the reloaded list does not hold it, and the
        // selection is left alone.
        window->ReloadItemList();
        const int row = window->Model()->RowOfId(ResourceId);
        if (row >= 0)
            window->FocusAndSelectRow(row);
    }
    // 11. The calendar again when "Shown in Calendar" changed.
    if (OldVisible != Saved.Visible && CalendarHost)
        ReloadCalendarAfterVisibilityChange(*CalendarHost);
}

// ---- Showing, closing, placement

void TResourceItemEditor2Form::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    FLoading = true;
    // The week is read from the controls, its "all the same" state is worked out from the values,
    // and the result is shown again. FLoading is on meanwhile, so this round trip through the
    // controls does not mark the editor.
    TWorkingWeek week = Week();
    SetAllSameFromValues(week);
    ShowWeek(week);
    UpdateAllSameHint();
    if (dm)
        dm->ApplyLookToForm(this);
    FLoading = false;
    SetModified(false);
}

// The question comes first: if the user stays, neither layout nor placement is stored. Otherwise
// both are kept, even when the record's changes are dropped. Clearing the flags means that a
// further close request asks nothing.
bool TResourceItemEditor2Form::FormCloseQuery()
{
    if (!MayDropEditorChanges(Modified(), kUnsavedQuestion))
        return false;
    KeepCommentsLayout(CommentsEditor, kCommentsLayout, "resource editor");
    SetModified(false);
    SavePlacement();
    return true;
}

void TResourceItemEditor2Form::closeEvent(QCloseEvent* Event)
{
    // Save, Cancel and the window's close box all end here. Ignoring the event keeps the window
    // open, while an accepted one destroys the editor, so nothing may use it after the event loop
    // has run on.
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    TWinMagnetForm::closeEvent(Event);
}

void TResourceItemEditor2Form::LoadPlacement() { LoadEditorPlacement(*this, kSettingsSection); }

void TResourceItemEditor2Form::SavePlacement() { SaveEditorPlacement(*this, kSettingsSection); }

// ---- Registration

QList<TResourceItemEditor2Form*> OpenResourceEditors()
{
    // The result holds plain pointers to the editors still alive at this moment. Each is good only
    // until its window closes, so the list should be used at once and not stored.
    QList<TResourceItemEditor2Form*> editors;
    for (const QPointer<TResourceItemEditor2Form>& editor : madeEditors())
        if (editor)
            editors << editor.data();
    return editors;
}

int LastSavedResourceId() { return lastSavedId; }
// Counts successful saves, which tells two saves of the same record apart where the last id alone
// would look unchanged.
int ResourceSaveCount() { return saveCount; }

// Registers a factory under the class name. The editor it makes has no owner and is freed by its
// own close, and it comes back blank, so the caller still has to load a record or start a new one.
void RegisterResourceEditor()
{
    RegisterItemEditor(QStringLiteral("TResourceItemEditor2Form"), [] {
        auto* editor = new TResourceItemEditor2Form;
        // Entries of editors already destroyed have turned null and are dropped here, so the list
        // does not grow with each editor opened.
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
