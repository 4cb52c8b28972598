// What the MiniBar does with the arguments of a start: handed over by a later
// start of the program, or the first start's own. The arguments come from
// outside the process and are only ever classified here: database files and
// note documents to open, links to pass to the link dispatcher, and mail
// addresses to compose to. Nothing here runs or opens anything.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

enum class TRemoteActionKind {
    OpenDatabase,  // ".zt2" / ".zt3" file
    OpenNote,      // ".ztn" note document, opened as "ztnote://" + file
    OpenLink,      // the argument after "-go"
    Compose,       // the rest after "-compose": address and optional "?subject="
};

struct TRemoteAction {
    TRemoteActionKind kind;
    QString text;     // file, link, or the mail address
    QString subject;  // Compose only
    bool operator==(const TRemoteAction& other) const = default;
};

std::vector<TRemoteAction> ClassifyRemoteParams(const QStringList& arguments);
