// The texts of the mail window's sender-list commands ("Add Sender To
// Whitelist" and the three others) and of "Check Folder For Spam"; the
// commands themselves are mails_form_rules.cpp.
#pragma once

#include <QString>

// What a list command did: Added true for the add commands. Count senders
// changed; Address the sender's address when Count is 1. Empty when none.
QString SenderListConfirmation(bool Whitelist, bool Added, int Count, const QString& Address);

// The report of "Check Folder For Spam" for Count selected rows.
QString SpamCheckReport(int Count);
