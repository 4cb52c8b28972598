// TPlannerEventForm: the "Add/Edit Planner Event" dialog. The planner
// window's add and edit commands preset it (description, first day, end day,
// type, category caption, comments), show it modally and read it after OK;
// the dialog itself reads and writes no row. Its fifteen event types come
// from the planner control it is given. OK checks the dates (a start, an end,
// the end not before the start) and makes a same-day event one day long.
// Closing with a changed description or date asks first. The placement is
// kept in section "PlannerEventForm".
#pragma once

#include "base/datetime/datetime.h"
#include "foundation/forms/win_magnet_form.h"

#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TNoteEditForm;
class TTaskDateBox;
class TYearPlanner;

class TPlannerEventForm : public TWinMagnetForm {
public:
    // Types: the planner control whose event types the type button offers
    // (null: none). Customize: the planner window's "Edit Planner Colors and
    // Types" (null: a disabled stand-in).
    explicit TPlannerEventForm(const TYearPlanner* Types, QAction* Customize = nullptr, QWidget* Owner = nullptr);
    ~TPlannerEventForm() override;

    // ---- The values the commands set and read.
    QString Description() const;
    void SetDescription(const QString& Text);
    TDateTime StartDay() const;
    TDateTime EndDay() const;
    void SetDays(TDateTime Start, TDateTime End);
    // The event type index 0 .. 14 (the type button's tag).
    int EventType() const { return FEventType; }
    void SetEventType(int Type);
    // The category caption as stored ("&" doubled; "None" when none was
    // chosen) and the chosen PlannerCategories id (-1 none).
    QString CategoryCaption() const { return FCategoryCaption; }
    int CategoryId() const { return FCategoryId; }
    void SetCategoryCaption(const QString& Caption);
    // Picks a category of the drop-down by its row, as a click does.
    void ChooseCategory(int Id, const QString& Caption);
    QString GetCommentsXml() const;
    void SetCommentsXml(const QString& Text);
    bool Changed() const { return FChanged; }

    // The type drop-down's and the category drop-down's entries, built as
    // they open.
    void BuildTypeMenu();
    void BuildCategoryMenu();

    // Runs the dialog: modal, or handed to the presenter while one is set
    // (tests and the scripted driver act on it there and close it). True
    // for OK.
    bool Run();
    using TPresenter = std::function<void(TPlannerEventForm& Form)>;
    static void SetPresenter(TPresenter Presenter);
    static bool HasPresenter();

    // OK's checks, then OK; the dialog stays open on a refused date.
    void TeButton1Click();
    // Cancel: the question for a changed record first.
    void TeButton2Click();

    QLineEdit* edDescription = nullptr;
    QWidget* PanelRichMemo = nullptr;
    TNoteEditForm* CommentsEditor = nullptr;
    TTaskDateBox *deStart = nullptr, *deEnd = nullptr;
    QToolButton *smiEventType = nullptr, *smiCategory = nullptr;
    QMenu *TypeMenu = nullptr, *CategoryMenu = nullptr;
    QPushButton *EditCategoriesButton = nullptr, *ButtonHelp = nullptr, *OKButton = nullptr, *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void edDescriptionChange();
    bool formCloseQuery();
    void showType();
    void loadPlacement();
    void savePlacement();

    const TYearPlanner* FTypes = nullptr;
    QAction* FCustomize = nullptr;
    int FEventType = 0;
    QString FCategoryCaption = QStringLiteral("None");
    int FCategoryId = -1;
    bool FChanged = false;
    bool FSetting = false;
    bool FAccepted = false;
};
