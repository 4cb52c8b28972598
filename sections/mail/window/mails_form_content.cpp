// What the mail window tells the data module's rich-text menu: the focused
// message a reply from content answers (see mails_form.h).
#include "sections/mail/window/mails_form.h"

#include "sections/mail/window/mail_rows.h"

bool TMailsForm::FocusedMailHeader(QString& Subject, QString& SentFrom) const
{
    const mail::TMailNodeData* row = focusedRow();
    if (!row)
        return false;
    Subject = row->Subject;
    SentFrom = row->SentFrom;
    return true;
}
