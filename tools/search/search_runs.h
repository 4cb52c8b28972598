// The searches of the search window as plain code over the data front: a
// field search (its statement with the typed text bound), the three body
// searches (each body loaded through the rich-text layer and searched
// without regard to case), a query of the SQL tab, and the rule of which
// records the signed-in user may see in the results. The window runs them
// with its busy bar going; search_probe runs them from the command line.
#pragma once

#include "tools/search/search_rows.h"
#include "tools/search/search_tables.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class TVelmDB;

// Who looks: the rule the item chooser applies to the folders it shows. A
// record is listed when Everything holds (an administrator, or the
// section's view-all right), else when its folder or one of that folder's
// ancestors is among the allowed folders; records at a section's top
// folder are listed there only for the document sections (notes, journals,
// maps, planners), whose top folder every user of the section sees.
struct TSearchViewer {
    bool Everything = true;
    QList<int> AllowedFolders;
};

// The visibility test of a section's records for a viewer, read once per
// search (the records' folders and the folder tree). Null test: every
// record.
class TRecordVisibility {
public:
    // Tag: the section (body searches pass their own: 4 notes, 2 journal
    // pages, 7 mail). BodyRows: the ids are Folders ids of notes or pages
    // (the body searches), not the field table's.
    TRecordVisibility(TVelmDB& Database, int Tag, bool BodyRows, const TSearchViewer& Viewer);
    // Null when every record is visible.
    std::function<bool(int32_t Id)> Test() const;
    bool Visible(int32_t Id) const;

private:
    bool folderVisible(int FolderId) const;
    bool FAll = true;
    bool FTopVisible = false;
    QList<int> FAllowed;
    QHash<int, int> FRecordFolder;
    QHash<int, std::pair<int, int>> FFolders;  // id -> (parent, type)
};

// What a search reports: the result, the status bar text, and whether the
// engine or server refused the statement.
struct TSearchOutcome {
    TSearchResult Result;
    QString Status;
    bool Failed = false;
    QString Error;
    // The result belongs in the grid (a query ran).
    bool FillsGrid = false;
};

// Runs a statement that fills the grid (Pattern bound to ":SearchText"
// when not empty). A refusal gives Failed, the message in Error and the
// status "Error in SQL: " + the message; otherwise "Found: n matching
// records in s seconds" (or "... stopped" when KeepGoing ended it).
TSearchOutcome RunGridQuery(TVelmDB& Database, const QString& Sql, const QString* Pattern, const TKeepGoing& KeepGoing,
                            const std::function<bool(int32_t)>& Visible,
                            const std::function<bool(const QString&)>& LastColumn = {});
// A field search's statement (its checked form when it has one).

TSearchOutcome RunFieldSearch(TVelmDB& Database, const TFieldSearchStatement& Statement, const TKeepGoing& KeepGoing,
                              const std::function<bool(int32_t)>& Visible);

// Runs a statement that is no query: "Query has finished. (s seconds)" or
// "Error executing SQL: " + the message. The caller decides whether it may
// run at all (AdministratorOnlyMessage).
TSearchOutcome RunStatement(TVelmDB& Database, const QString& Sql);

// The SQL tab's run of Sql. Without MayChangeData only a text that
// CheckSqlText reads as one read-only query runs (on a server inside a
// read-only transaction); anything else gives "Error executing SQL: " +
// AdministratorOnlyMessage() and runs nothing. With it the text runs as
// written: opened for the grid when its last statement is a query, else
// executed ("Query has finished.").
TSearchOutcome RunSqlTabText(TVelmDB& Database, const QString& Sql, bool MayChangeData, const TKeepGoing& KeepGoing);

// The body search of a section tag (4 notes, 2 journal pages, 7 mail) for
// Text: the rows read, each body loaded and searched without regard to
// case; the found rows with their columns, sorted by column 1; status
// "Found: n matching records". Log hears a body whose search failed.
TSearchOutcome RunBodySearch(TVelmDB& Database, int Tag, const QString& Text, const TKeepGoing& KeepGoing,
                             const std::function<bool(int32_t)>& Visible,
                             const std::function<void(const QString&)>& Log = {});
// Whether a stored body holds Text (case ignored). Notes and journal
// bodies: the XML form, else the generic loader (native, RTF, text); mail
// bodies as plain text. Throws what the search throws.
bool BodyContains(const QByteArray& Body, bool MailBody, const QString& Text);

// The status of a stopped search.
QString StoppedStatus(int Found);
