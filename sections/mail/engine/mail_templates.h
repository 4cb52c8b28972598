// The text templates of new messages and of the header lines above a quoted
// reply or forward. Each template has a user copy in "Data Files/Defaults"
// (the user may edit it; the program never writes it) and a default copy in
// the program's "System/" folder, which is copied to the user copy when that
// is missing. Without either, the plain templates have built-in texts and the
// rich ones stand back for the filled plain text.
//
// Placeholders are names between "|~" and "~|", found in any letter case and
// replaced wherever they occur; names not listed stay as written. In a rich
// document each text item is filled on its own, table cells included, so a
// placeholder whose letters carry two formats is not found.
#pragma once

#include <QDateTime>
#include <QString>

class RichDocument;

namespace mail {

enum class TTemplateKind { NewMail, ReplyHeader, ForwardHeader };

// The values a filling uses. Header: a reply or forward header (the mail and
// address placeholders are filled); otherwise a new message, where they are
// emptied and "|~MailSender~|" stays.
struct TTemplateValues {
    bool Header = false;
    QDateTime Now;       // the time of the filling; invalid: the clock's now
    QDateTime MailDate;  // the message's date; invalid: empty texts
    QString From, To, Subject;  // the window's fields
};

// The folder of the user copies: the data folder's "Data Files/Defaults".
QString TemplateUserFolder();
// The file names of a kind: the user copy and the default copy in System/.
QString PlainTemplateUserName(TTemplateKind Kind);
QString RichTemplateUserName(TTemplateKind Kind);
QString PlainTemplateDefaultName(TTemplateKind Kind);
QString RichTemplateDefaultName(TTemplateKind Kind);
// The built-in plain text of a kind (CR LF line ends, placeholders unfilled).
QString BuiltInTemplateText(TTemplateKind Kind);

// The program's clock (base/datetime Now(), a test clock while one is
// set) as a local date and time.
QDateTime MailClockNow();

// The user's long time and long date forms.
QString LongTimeText(const QDateTime& When);
QString LongDateText(const QDateTime& When);

// Every placeholder of Text replaced by its value.
QString FillTemplatePlaceholders(const QString& Text, const TTemplateValues& Values);
// The same for each text item of the document and of its table cells.
void FillTemplatePlaceholders(RichDocument& Document, const TTemplateValues& Values);

// The plain template of a kind, filled, with CR LF appended: the user copy
// (copied from the default copy first when missing), else the built-in text.
QString PlainTemplateText(TTemplateKind Kind, const TTemplateValues& Values);
// The path of the rich template's user copy (copied from the default copy
// first when missing); empty when neither exists.
QString RichTemplateFile(TTemplateKind Kind);

}  // namespace mail
