// The two-bar progress window (TFormProgress) as the database copy and the
// conversion report to it: the step on the detail line, the table's
// percentage on the first bar, the tables done on the second, and the
// window's Cancel (or its closing) as the request to stop.
#pragma once

#include "app/database/old_database_conversion.h"
#include "foundation/dialogs/progress_forms.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

class TConversionWindow : public TConversionProgress {
public:
    explicit TConversionWindow(TFormProgress& form) : form_(&form) {}
    void Step(const QString& Text) override
    {
        if (form_)
            form_->Label1->setText(Text);
    }
    void TablePercent(int Percent) override
    {
        if (form_)
            form_->Indicator->setValue(Percent);
    }
    void TablesDone(int Done, int Total) override
    {
        if (!form_)
            return;
        form_->Indicator2->setMaximum(std::max(1, Total));
        form_->Indicator2->setValue(Done);
    }
    bool CancelRequested() override
    {
        QCoreApplication::processEvents();
        // A window closed by the user asks to stop too.
        return !form_ || form_->CancelRequested;
    }

private:
    QPointer<TFormProgress> form_;
};

// The end of a copy or conversion: both bars full, Report in the memo, the
// status line "Complete" or "Completed, but with errors", "Created: " and
// the new file on the detail line, and Cancel turned into "&Close".
inline void ShowCopyReport(TFormProgress& Form, const QString& Report, bool WithErrors, const QString& Created)
{
    Form.Indicator->setValue(Form.Indicator->maximum());
    Form.Indicator2->setValue(Form.Indicator2->maximum());
    Form.Memo1->setPlainText(Report);
    Form.Label2->setText(WithErrors ? QStringLiteral("Completed, but with errors") : QStringLiteral("Complete"));
    Form.Label1->setText(QStringLiteral("Created: ") + Created);
    Form.CancelBtn->setText(QStringLiteral("&Close"));
    Form.CancelBtn->setProperty("Tag", 1);
}
