// What the MiniBar does with the arguments of a start: handed over by a later
// start of the program, or the first start's own. The arguments come from
// outside the process and are only ever classified here: database files and
// note documents to open, links to pass to the link dispatcher, and mail
// addresses to compose to. Nothing here runs or opens anything.
//
// Each argument arrives whole (the hand-over keeps the list), so a database
// path with blanks stays one argument.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

enum class TRemoteActionKind {
    OpenDatabase,  // ".zt2" / ".zt3" file
    OpenNote,      // ".ztn" note document, opened as "ztnote://" + file
    OpenLink,      // the argument after "-go": an item link or a web address
    Refused,       // the argument after "-go" that a command line may not open
    Compose,       // the rest after "-compose": address and optional "?subject="
};

struct TRemoteAction {
    TRemoteActionKind kind;
    QString text;     // file, link, or the mail address
    QString subject;  // Compose only
    bool operator==(const TRemoteAction& other) const = default;
};

std::vector<TRemoteAction> ClassifyRemoteParams(const QStringList& arguments);

// Whether a "-go" link of another program may be followed: the program's
// item links, section and help links, mail addresses and web addresses
// (IsWebAddress). Command links ("ztsys://", "zt://"),
// note files, file paths and anything else are not.
bool CommandLineMayOpenLink(const QString& link);

// Whether Text begins as a web address: "http://", "https://", "ftp://" or
// "www." (any case).
bool IsWebAddress(const QString& Text);
