// The planner event dialog (see planner_event_form.h).
#include "sections/planner/planner_event_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/folders/folders.h"
#include "foundation/settings/velm_registry.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/planner/planner_data.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace {

// Edits one planner event in memory. A caller presets the dialog through its setters, calls Run
// and reads the getters back after a true result; no event row is written here. Edits to the
// description and the two date boxes set FChanged, which formCloseQuery checks before a cancel or
// a close goes through, while OK validates the dates and sets FAccepted, the flag Run returns. The
// type and category menus are refilled as they open. The placement is read at the end of the
// constructor and written on OK, Cancel and close.
const char kPlacementSection[] = "PlannerEventForm";

// Holds the one presenter shared by all dialogs. A function-local static exists from its first
// use, so SetPresenter can be called at any point without depending on start-up order.
TPlannerEventForm::TPresenter& presenter()
{
    static TPlannerEventForm::TPresenter value;
    return value;
}

QIcon swatch(TColor Color)
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(1, 2, 14, 12), ToQColor(Color));
    painter.setPen(Qt::gray);
    // A one-pixel outline covers one pixel more than the size given, so 13 by 11 drawn at (1, 2)
    // runs along the edge of the 14 by 12 fill.
    painter.drawRect(QRect(1, 2, 13, 11));
    return QIcon(picture);
}

}  // namespace

void TPlannerEventForm::SetPresenter(TPresenter Presenter)
{
    // An empty function, or nullptr as the tests pass, puts Run back on its modal path.
    presenter() = std::move(Presenter);
}

bool TPlannerEventForm::HasPresenter()
{
    return bool(presenter());
}

TPlannerEventForm::TPlannerEventForm(const TYearPlanner* Types, QAction* Customize, QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint), FTypes(Types),
      FCustomize(Customize)
{
    setObjectName(QStringLiteral("TPlannerEventForm"));
    setWindowTitle(QStringLiteral("Add/Edit Planner Event"));
    setModal(true);
    resize(455, 426);
    setMinimumSize(455, 352);
    auto* layout = new QVBoxLayout(this);

    auto* details = new QGroupBox(QStringLiteral(" Event Details "), this);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->addWidget(new QLabel(QStringLiteral("Description:"), details));
    edDescription = new QLineEdit(details);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    // QLineEdit cuts text set by code to this length too, so a longer stored description is shown,
    // and saved again after OK, with its first 160 characters.
    edDescription->setMaxLength(160);
    detailsLayout->addWidget(edDescription);
    detailsLayout->addWidget(new QLabel(QStringLiteral("Comments:"), details));
    PanelRichMemo = new QWidget(details);
    PanelRichMemo->setObjectName(QStringLiteral("PanelRichMemo"));
    PanelRichMemo->setMinimumHeight(120);
    detailsLayout->addWidget(PanelRichMemo, 1);
    layout->addWidget(details, 1);

    auto* days = new QGroupBox(QStringLiteral(" Event Start and Duration "), this);
    auto* daysLayout = new QHBoxLayout(days);
    daysLayout->addWidget(new QLabel(QStringLiteral("Starts From"), days));
    deStart = new TTaskDateBox(days, QStringLiteral("deStart"), true);
    daysLayout->addWidget(deStart, 1);
    daysLayout->addWidget(new QLabel(QStringLiteral("Until"), days));
    deEnd = new TTaskDateBox(days, QStringLiteral("deEnd"), true);
    daysLayout->addWidget(deEnd, 1);
    layout->addWidget(days);

    auto* kind = new QGroupBox(QStringLiteral(" Category and Type "), this);
    auto* kindLayout = new QGridLayout(kind);
    kindLayout->addWidget(new QLabel(QStringLiteral("Type"), kind), 0, 0);
    smiEventType = new QToolButton(kind);
    smiEventType->setObjectName(QStringLiteral("smiEventType"));
    smiEventType->setText(QStringLiteral("Choose Type"));
    smiEventType->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    smiEventType->setPopupMode(QToolButton::InstantPopup);
    smiEventType->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TypeMenu = new QMenu(smiEventType);
    smiEventType->setMenu(TypeMenu);
    // Filled on opening, so the entries show the type names and colours the planner control has at
    // that moment and tick the current FEventType.
    connect(TypeMenu, &QMenu::aboutToShow, this, [this] { BuildTypeMenu(); });
    kindLayout->addWidget(smiEventType, 0, 1);
    kindLayout->addWidget(new QLabel(QStringLiteral("Category"), kind), 1, 0);
    smiCategory = new QToolButton(kind);
    smiCategory->setObjectName(QStringLiteral("smiCategory"));
    smiCategory->setText(FCategoryCaption);
    smiCategory->setPopupMode(QToolButton::InstantPopup);
    smiCategory->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    CategoryMenu = new QMenu(smiCategory);
    smiCategory->setMenu(CategoryMenu);
    connect(CategoryMenu, &QMenu::aboutToShow, this, [this] { BuildCategoryMenu(); });
    kindLayout->addWidget(smiCategory, 1, 1);
    EditCategoriesButton = new QPushButton(QStringLiteral("Edit Categories"), kind);
    EditCategoriesButton->setObjectName(QStringLiteral("EditCategoriesButton"));
    // Looked up once, here; the click handler keeps this pointer, and the button is disabled when
    // the data module or the action is absent.
    QAction* categories = dm ? dm->Action(QStringLiteral("actPlannerEventCategories")) : nullptr;
    EditCategoriesButton->setEnabled(categories != nullptr);
    connect(EditCategoriesButton, &QPushButton::clicked, this, [categories] {
        if (categories)
            categories->trigger();
    });
    kindLayout->addWidget(EditCategoriesButton, 1, 2);
    kindLayout->setColumnStretch(1, 1);
    layout->addWidget(kind);

    auto* buttons = new QHBoxLayout;
    ButtonHelp = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(ButtonHelp);
    buttons->addStretch(1);
    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Managing Events")); });
    connect(OKButton, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { TeButton2Click(); });
    // The description and both date boxes report to the same handler. The type, category and
    // comments are not connected to it, so changing those alone raises no question on Cancel.
    connect(edDescription, &QLineEdit::textChanged, this, [this] { edDescriptionChange(); });
    deStart->OnChange = [this] { edDescriptionChange(); };
    deEnd->OnChange = [this] { edDescriptionChange(); };

    // The comments editor: the note editor without its side panels, ruler
    // and table and insert toolbars, its toolbars fixed.
    CommentsEditor = EmbedNoteEditor(PanelRichMemo, QString(), SetUpCommentsEditor);
    CommentsEditor->setObjectName(QStringLiteral("CommentsEditor"));
    if (dm)
        dm->ApplyLookToForm(this);
    // Must follow the resize and setMinimumSize calls above: it starts from the current geometry
    // and clamps the stored size to the minimum.
    loadPlacement();
}

TPlannerEventForm::~TPlannerEventForm() = default;

QString TPlannerEventForm::Description() const
{
    return edDescription->text();
}

// Setting a different text marks the dialog as changed, since FSetting is not raised here.
// showEvent clears that mark, so presets belong before the dialog is shown.
void TPlannerEventForm::SetDescription(const QString& Text)
{
    edDescription->setText(Text);
}

TDateTime TPlannerEventForm::StartDay() const
{
    return deStart->Value();
}

TDateTime TPlannerEventForm::EndDay() const
{
    return deEnd->Value();
}

void TPlannerEventForm::SetDays(TDateTime Start, TDateTime End)
{
    // While FSetting is true edDescriptionChange ignores reports from the date boxes, so dates set
    // by code do not count as the user's edit.
    FSetting = true;
    deStart->SetValue(Start);
    deEnd->SetValue(End);
    FSetting = false;
}

void TPlannerEventForm::SetEventType(int Type)
{
    // The index is stored as given; showType tests its range before using it to reach into the
    // type array.
    FEventType = Type;
    showType();
}

void TPlannerEventForm::showType()
{
    // Without a planner control, or with an index outside 0 to kPlannerTypeCount - 1, the button
    // keeps the caption and icon it already has.
    if (!FTypes || FEventType < 0 || FEventType >= kPlannerTypeCount)
        return;
    const TYearPlannerEventType& type = FTypes->EventTypes[size_t(FEventType)];
    smiEventType->setText(type.Name);
    smiEventType->setIcon(swatch(type.BackColor));
}

// Changes the caption only. FCategoryId stays as it was, so an event preset this way still reports
// id -1 until ChooseCategory runs.
void TPlannerEventForm::SetCategoryCaption(const QString& Caption)
{
    FCategoryCaption = Caption;
    smiCategory->setText(Caption);
}

// Id and caption are set together so that the bold menu entry and the button agree. FChanged is
// left alone.
void TPlannerEventForm::ChooseCategory(int Id, const QString& Caption)
{
    FCategoryId = Id;
    SetCategoryCaption(Caption);
}

QString TPlannerEventForm::GetCommentsXml() const
{
    if (!CommentsEditor)
        return {};
    QString text;
    CommentsEditor->SaveToXMLString(text);
    return text;
}

void TPlannerEventForm::SetCommentsXml(const QString& Text)
{
    // Empty text is skipped, which leaves the editor's content as it is; this call cannot be used
    // to clear the comments.
    if (CommentsEditor && !Text.isEmpty())
        CommentsEditor->LoadFromXMLString(Text.toStdString());
}

void TPlannerEventForm::BuildTypeMenu()
{
    // QMenu deletes the entries it owns when cleared. FCustomize belongs to its creator, so it
    // survives and can be added again each time.
    TypeMenu->clear();
    if (!FTypes)
        return;
    if (FCustomize) {
        TypeMenu->addAction(FCustomize);
    } else {
        QAction* standIn = TypeMenu->addAction(QStringLiteral("Edit Planner Colors and Types"));
        standIn->setEnabled(false);
    }
    TypeMenu->addSeparator();
    for (int n = 0; n < kPlannerTypeCount; ++n) {
        const TYearPlannerEventType& type = FTypes->EventTypes[size_t(n)];
        QAction* entry = TypeMenu->addAction(swatch(type.BackColor), type.Name);
        entry->setCheckable(true);
        entry->setChecked(n == FEventType);
        entry->setData(n);
        // The index is captured by value, so each entry keeps its own number after the loop has
        // moved on.
        connect(entry, &QAction::triggered, this, [this, n] { SetEventType(n); });
    }
    TypeMenu->addSeparator();
    // Has no handler: choosing it just closes the menu.
    TypeMenu->addAction(QStringLiteral("Cancel"));
}

void TPlannerEventForm::BuildCategoryMenu()
{
    CategoryMenu->clear();
    if (QAction* editor = dm ? dm->Action(QStringLiteral("actPlannerEventCategories")) : nullptr)
        CategoryMenu->addAction(editor);
    CategoryMenu->addSeparator();
    if (dm && dm->Connected()) {
        try {
            // The categories are read again at each opening, so edits made in the category editor
            // show up. If the read throws, the error is shown and the menu still gets its last
            // entries.
            for (const TPlannerCategory& category : ReadPlannerCategories(*dm->Zentv)) {
                // The leading :: is needed because the member function CategoryCaption hides the
                // free one. The result has its ampersand doubled: "R&D" becomes "R&&D", for the
                // menu and for storage alike.
                const QString caption = ::CategoryCaption(category.Name);
                QAction* entry = CategoryMenu->addAction(caption);
                entry->setData(category.Id);
                if (category.Id == FCategoryId) {
                    QFont bold = entry->font();
                    bold.setBold(true);
                    entry->setFont(bold);
                }
                connect(entry, &QAction::triggered, this,
                        [this, id = category.Id, caption] { ChooseCategory(id, caption); });
            }
        } catch (const std::exception& error) {
            DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        }
    }
    CategoryMenu->addSeparator();
    CategoryMenu->addAction(QStringLiteral("Cancel"));
}

void TPlannerEventForm::edDescriptionChange()
{
    if (!FSetting)
        FChanged = true;
}

void TPlannerEventForm::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // Called here as well so that the starting type, 0, appears on the button even when no caller
    // has set one.
    showType();
    // Everything set before this point counts as the starting state. Showing the dialog again
    // after a hide also starts it unchanged.
    FChanged = false;
}

void TPlannerEventForm::TeButton1Click()
{
    const TDateTime start = StartDay(), end = EndDay();
    // A box without a date gives 0, so any value up to 1 is taken as missing. Each refusal returns
    // before FAccepted is set, which keeps the dialog open.
    if (start <= 1) {
        DynaMessOK(mkError, QStringLiteral("Please enter a start date for this event."));
        deStart->setFocus();
        return;
    }
    if (end <= 1) {
        DynaMessOK(mkError, QStringLiteral("Please enter an ending date for this event."));
        deEnd->setFocus();
        return;
    }
    // Whole days are compared, so an end earlier on the same day is not refused. Start 100.5 with
    // end 100.25 passes, as both floor to 100.
    if (std::floor(end) < std::floor(start)) {
        DynaMessOK(mkError, QStringLiteral("The End date must be greater than the Start date."));
        deStart->setFocus();
        return;
    }
    // Anything shorter than a day is stretched to start + 1: 100 to 100 becomes 100 to 101, and
    // 100.5 to 100.25 becomes 100.5 to 101.5. Callers read the corrected end through EndDay.
    if (end - start < 1)
        SetDays(start, start + 1);
    // Both flags are set before done, so a close event that follows passes without the question.
    FChanged = false;
    FAccepted = true;
    savePlacement();
    done(QDialog::Accepted);
    hide();
}

void TPlannerEventForm::TeButton2Click()
{
    if (!formCloseQuery())
        return;
    savePlacement();
    done(QDialog::Rejected);
    hide();
}

bool TPlannerEventForm::formCloseQuery()
{
    if (!FChanged)
        return true;
    // Any answer but the first button keeps the dialog open and FChanged set, so the next attempt
    // asks again.
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?"),
                        QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel")) != mrYesSlot)
        return false;
    // Once the user has agreed to lose the changes, a close event after this one must not ask a
    // second time.
    FChanged = false;
    return true;
}

// QDialog calls this for Escape, which therefore gets the same question as the Cancel button.
// TeButton2Click ends through done and not reject, so the two do not call each other in a loop.
void TPlannerEventForm::reject()
{
    TeButton2Click();
}

void TPlannerEventForm::closeEvent(QCloseEvent* Event)
{
    // The window's close button arrives here. An accepted dialog is let through at once; otherwise
    // ignoring the event keeps the window open.
    if (FAccepted || formCloseQuery()) {
        savePlacement();
        Event->accept();
    } else {
        Event->ignore();
    }
}

bool TPlannerEventForm::Run()
{
    // Reset so that the same dialog can run twice without returning the first run's answer.
    FAccepted = false;
    if (presenter()) {
        show();
        // The presenter runs to its end inside this call. If it leaves the dialog open, the dialog
        // is hidden and the result is false, since only TeButton1Click sets FAccepted.
        presenter()(*this);
        if (isVisible())
            hide();
        return FAccepted;
    }
    exec();
    return FAccepted;
}

void TPlannerEventForm::loadPlacement()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kPlacementSection), false))
            return;
        // A maximized window takes no stored position or size, so it keeps the constructor's
        // geometry as its normal one.
        if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
            setWindowState(windowState() | Qt::WindowMaximized);
            return;
        }
        // Each missing value keeps the current one, so a partly filled section still works. Width
        // and height are raised to the minimum: a stored width of 300 becomes 455.
        QRect place = geometry();
        if (registry.ValueExists(QStringLiteral("Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
        if (registry.ValueExists(QStringLiteral("Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
        if (registry.ValueExists(QStringLiteral("Width")))
            place.setWidth(std::max(minimumWidth(), registry.ReadInteger(QStringLiteral("Width"))));
        if (registry.ValueExists(QStringLiteral("Height")))
            place.setHeight(std::max(minimumHeight(), registry.ReadInteger(QStringLiteral("Height"))));
        setGeometry(place);
    } catch (const std::exception& error) {
        qWarning("The planner event dialog's placement could not be read: %s", error.what());
    }
}

// A failure is only logged, so the dialog closes whether or not its placement could be stored.
void TPlannerEventForm::savePlacement()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(QLatin1String(kPlacementSection), true))
            return;
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        // The position and size of a maximized window are not written, which leaves the last
        // normal placement in the section.
        if (!isMaximized()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        registry.UpdateFile();
    } catch (const std::exception& error) {
        qWarning("The planner event dialog's placement was not saved: %s", error.what());
    }
}
