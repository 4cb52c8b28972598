// The summaries at the end of a mail check and of a send, as plain
// functions of their counts and texts: the status-bar text (when the check
// runs without its progress window), the alert the MiniBar's alert window
// shows and whether it shows, and the alert list's lines about stored
// messages. Every outside text (a subject, a sender, a server's error text)
// goes into the alert's markup with its markup characters as character
// references, so it shows as the text it is and carries no link.
#pragma once

#include <QString>

namespace mail {

inline constexpr int kReceiveAlertImage = 27;
inline constexpr int kSendAlertImage = 28;

// An alert to show: its image and markup.
struct TMailAlert {
    bool Show = false;
    int Image = 0;
    QString Text;
};

// The status-bar text of a check's end: "No new messages.", "There is 1 new
// message", ... with New stored messages and Errors failures.
QString ReceiveStatusText(int New, int Errors, const QString& LastError);

// The alert of a check's end. AlertList: the lines of AddAlertLine;
// MailSectionShown: the mail section is the one shown (no link to it then);
// DisplayState (AlertOnRecvDisplayState): 0 always, 1 on errors, 2 never,
// 3 from MsgCount (AlertOnRecvMsgCount) messages.
TMailAlert ReceiveAlert(int New, int Errors, const QString& LastError, const QString& AlertList,
                        bool MailSectionShown, int DisplayState, int MsgCount);

// The alert of a send's end; DisplayState (AlertOnSendDisplayState): 0
// always, 1 on errors, 2 and 3 never.
TMailAlert SendAlert(int Sent, int Errors, const QString& LastError, int DisplayState);

// Adds the line of a stored message to List while it holds fewer than four
// (Count counts them): " " and the subject's first 40 characters, after
// "From: " and the sender's first 50 characters for mail (From not empty).
void AddAlertLine(QString& List, int& Count, const QString& From, const QString& Subject);

}  // namespace mail
