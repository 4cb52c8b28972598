// TVLMForm ("VLM"): the answer to a message of the support service. The
// mail window's reply opens it on a support feed item with the item's author
// code, subject and text; "&Send" posts the code, the subject and the text to
// the support service (mail_support.h) and closes only when the service took
// them; a failure keeps the window and its text. Editing the subject or the
// text marks the answer unsent, and closing it then asks. Freed on close;
// several may be open. Main thread only.
#pragma once

#include "foundation/forms/win_magnet_form.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TVLMForm : public TWinMagnetForm {
public:
    explicit TVLMForm(QWidget* Owner = nullptr);

    // Sends (TeButton2Click): the two checks, then the post. True when sent.
    bool TeButton2Click();
    void TeButton3Click() { close(); }
    bool Unsent() const { return FUnsent; }
    // The reply's preset: the answered item's author code, the subject and
    // the text; the answer counts as unchanged afterwards.
    void Preset(const QString& AuthorCode, const QString& Subject, const QString& Message);

    QLabel *Label7, *Label1;
    QLineEdit* edSubject;
    QPlainTextEdit* edMessage;
    QPushButton *TeButton2, *TeButton3;

    // The texts it shows.
    static QString NotSentText();

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    bool FUnsent = false;
};

// The reply command's opening on support item MessageId: caption "Zentavo -
// Reply to Message", the author code, the row's subject (RowSubject) and the
// text preset; shown without waiting. Null when the item cannot be read.
TVLMForm* OpenSupportReply(int MessageId, const QString& RowSubject);
