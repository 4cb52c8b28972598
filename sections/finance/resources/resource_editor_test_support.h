// The resource editor's test fixture: a data module with a resources
// folder, editors made as the data module makes them (kept after closing),
// a calendar that records what a save asks of it, the message dialogs
// answered in order, and ztsql to read the rows back.
#pragma once

#include "sections/finance/resources/resources_form_test_support.h"

#include "data/front/velm_db_query.h"
#include "sections/finance/resources/resource_calendar_update.h"
#include "sections/finance/resources/resource_editor_form.h"

#include <QLineEdit>
#include <QPointer>

#include <map>

// Runs resource editor windows in a test and lets it check what they asked, told the calendar and
// stored. SetUp makes a folder and points the data module at it; newEditor and editorOf then hand
// their form to track, which gives it a CalendarCalls writing to calendar_ and keeps it for
// TearDown to delete. A test declares a Said before the step that raises a dialog, since its
// presenter answers from Answers and collects the messages in Texts. ztsql, row and rowCount read
// the stored rows back.
struct Said {
    QStringList Texts;
    std::vector<int> Answers;  // in order; then "&Cancel Changes"/yes
    // Declared last so that it is destroyed before the two lists its lambda uses. The lambda holds
    // this, so a Said must stay where it was made.
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& Dialog) {
        Texts << Dialog.MessageLabel->text();
        // With Answers {5}, the first dialog gets 5 and the later ones mrYesSlot.
        if (Answers.empty())
            return int(mrYesSlot);
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }};
};

// A calendar that records what a save asks of it.
class CalendarCalls : public TResourceCalendarHost {
public:
    // Keeps a reference, so Log must outlive the editor that owns this object; TearDown deletes
    // the tracked editors while calendar_ still exists.
    explicit CalendarCalls(QStringList& Log) : FLog(Log) {}
    bool UpdateSchedulerResource(const QString& Id, const QString& Name, int) override
    {
        // Logged before the id is checked, so a refused call with an empty Id leaves its "lane"
        // line too.
        FLog << QStringLiteral("lane %1").arg(Name);
        return !Id.isEmpty();
    }
    void UpdateResourceData(const QString&, const TResourceValues&) override { FLog << QStringLiteral("data"); }
    bool CalendarWindowOpen() const override { return false; }
    void ApplyResourceWorkTimes() override {}
    void RelayoutScheduler() override {}
    void ShowSelectedItemDetails() override {}
    bool ManagesResourceStates() const override { return true; }
    void SaveSchedulerResourceStates() override { FLog << QStringLiteral("save states"); }
    void RestoreSchedulerResourceStates() override { FLog << QStringLiteral("restore states"); }
    bool BusyCursor() const override { return false; }
    // The value is dropped: BusyCursor answers false even after SetBusyCursor(true), and the
    // reload pair below works the same way.
    void SetBusyCursor(bool) override {}
    bool ReloadInProgress() const override { return false; }
    void SetReloadInProgress(bool) override {}
    void LoadSchedulerResources() override { FLog << QStringLiteral("resources"); }
    void LoadAppointmentsIntoScheduler() override {}
    void LoadTasksIntoScheduler() override {}
    void LoadBirthdaysIntoScheduler() override {}
    void LoadJournalsIntoScheduler() override {}
    void LoadExtraItemsIntoScheduler() override {}
    void MarkCalendarReloaded() override {}

private:
    QStringList& FLog;
};

class ResourceEditor : public ResourcesWindowTest {
protected:
    void SetUp() override
    {
        // Comes first because the lines below already use module_.
        ResourcesWindowTest::SetUp();
        // An id of 0 means there is no top folder yet; adding one just then avoids a second.
        int top = module_->GetFolderIdByType(TFolderType(kResourceTopFolderType));
        if (top == 0)
            top = module_->AddFolder(0, TFolderType(kResourceTopFolderType), QString(), 0, 0, kResourceTopFolderImage,
                                     QString::fromLatin1(kResourceTopFolderName));
        folder_ = module_->AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                     QStringLiteral("Stock"));
        module_->CurrentFolders[size_t(kResourcesSection)].Id = folder_;
    }
    void TearDown() override
    {
        // Clears the modified mark on the open editors before they are destroyed, so none is torn
        // down with changes pending.
        for (TResourceItemEditor2Form* editor : OpenResourceEditors())
            editor->SetModified(false);
        // A QPointer turns null when its form is already gone, and deleting null does nothing. The
        // forms go before the base class takes down what they work on.
        for (const QPointer<TResourceItemEditor2Form>& editor : editors_)
            delete editor.data();
        ResourcesWindowTest::TearDown();
    }
    TResourceItemEditor2Form* track(TResourceItemEditor2Form* Editor)
    {
        // Without this a closed form would delete itself, and a test could not look at it after a
        // save that closes it.
        Editor->setAttribute(Qt::WA_DeleteOnClose, false);
        Editor->CalendarHost = std::make_unique<CalendarCalls>(calendar_);
        editors_.push_back(Editor);
        return Editor;
    }
    TResourceItemEditor2Form* newEditor()
    {
        auto* editor = track(new TResourceItemEditor2Form);
        // The id is set before InitNewResource, and the form is filled before it is shown; the
        // pending events then run so that a test starts from a settled window.
        editor->SetRecordId(-1);
        editor->InitNewResource();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    TResourceItemEditor2Form* editorOf(int Id)
    {
        auto* editor = track(new TResourceItemEditor2Form);
        editor->SetRecordId(Id);
        editor->LoadResource();
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    std::string ztsql(const std::string& Sql)
    {
        // The data module disconnects while the separate program works on file_. It reconnects and
        // reopens its tables before the exit code is checked, so a failed statement still leaves
        // the fixture usable.
        module_->Zentv->SetConnected(false);
        const ProgramResult rows = RunProgram({ZT_ZTSQL, "-c", Sql, file_});
        module_->Zentv->SetConnected(true);
        EXPECT_TRUE(module_->OpenTables());
        EXPECT_EQ(rows.exitCode, 0) << rows.output;
        return rows.output;
    }
    // The columns of row Id as ztsql prints them.
    std::map<std::string, std::string> row(int Id, const std::vector<std::string>& Columns)
    {
        // Columns {"Caption", "URL"} and Id 7 give "SELECT Caption, URL FROM Resources WHERE id =
        // 7".
        std::string list;
        for (const std::string& column : Columns)
            list += (list.empty() ? "" : ", ") + column;
        const QStringList lines =
            QString::fromStdString(ztsql("SELECT " + list + " FROM Resources WHERE id = " + std::to_string(Id)))
                .split(QLatin1Char('\n'));
        std::map<std::string, std::string> values;
        // The first line is taken as the headings and the second as the row; with fewer lines the
        // map stays empty.
        if (lines.size() < 2)
            return values;
        const QStringList cells = lines[1].split(QLatin1Char('\t'));
        // Stops at the shorter of the two lists, so a column without a cell is absent from the
        // map.
        for (size_t n = 0; n < Columns.size() && qsizetype(n) < cells.size(); ++n)
            values[Columns[n]] = cells[qsizetype(n)].toStdString();
        return values;
    }
    int rowCount()
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM Resources");
        query.Open();
        return query.GetAsInteger("n");
    }
    static void type(QLineEdit* Edit, const QString& Text)
    {
        Edit->setText(Text);
        // QLineEdit::setText does not emit textEdited, so it is emitted here to reach the handlers
        // that react to typing.
        emit Edit->textEdited(Text);
    }

    int folder_ = 0;
    QStringList calendar_;
    std::vector<QPointer<TResourceItemEditor2Form>> editors_;
};

