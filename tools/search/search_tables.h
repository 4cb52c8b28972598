// The fixed tables and statement rules of the search window's field search
// and SQL tab, as plain code: the ten sections with their tables and shown
// columns, the field list of a section (built from the data front's column
// types), the match captions, the field-search statement (the typed text
// always a bound parameter), the text form "Insert Simple Search as SQL"
// puts into the editor, and what the SQL tab makes of a typed statement.
// The window (all_search_form.h) and search_probe call these.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

struct TSearchSection {
    int Tag;
    const char* Caption;
    const char* Table;        // the table searched
    const char* Columns;      // the columns shown, in order
    const char* FieldsFrom;   // the table whose text columns are offered
    const char* ContentEntry; // the body entry added to the field list, or null
    const char* FolderColumn; // the column naming the record's folder (null: none)
    int Permission;           // the section's access right
    int ViewAllPermission;    // the right that shows the records of every folder (0: none)
    int LinkKind;             // the record kind "Go to Record" builds its link for
    int SectionCode;          // the section window that shows the records
};

inline constexpr int kSearchSectionCount = 10;
inline constexpr int kNoSearchSection = -1;
inline constexpr int kNoSectionImage = 99;

// The sections in menu order (tag 0 .. 9).
const std::array<TSearchSection, kSearchSectionCount>& SearchSections();
// The section of Tag, or null (tag -1 and anything outside 0 .. 9).
const TSearchSection* SearchSectionOf(int Tag);

// The three content entries that run as body searches instead of a
// statement (Vuzezu, Journal, Mailer), and the note blocks' entry, which is
// DescriptionText under another name.
inline constexpr const char* kContentOfDocument = "Content of Document";
inline constexpr const char* kContentOfJournal = "Content of Journal";
inline constexpr const char* kContentOfMail = "Content of Mail Message";
inline constexpr const char* kContentOfNoteBlock = "Content of Note Block";
bool IsBodySearchField(int Tag, const QString& Field);

// The data front's type code of a column of a table (0 when it has none).
using TColumnTypeReader = std::function<uint8_t(const char* Table, const QString& Column)>;
// The field list of a section: the columns of its field table whose type is
// text, without "fldrfontname" and the stored secrets (the passwords and
// the users' permission and folder blocks), DescriptionText shown as
// "Content of Note Block", the section's content entry added; sorted
// alphabetically without regard to case. Empty for an unknown tag.
QStringList SearchFieldList(int Tag, const TColumnTypeReader& TypeOf);
// The column a field-list entry searches ("Content of Note Block" is
// DescriptionText); the entry itself for every other one.
QString SearchFieldColumn(const QString& Field);
// Columns that hold stored secrets and are never offered.
bool IsProtectedColumn(const char* Table, const QString& Column);

// The three ways the text is matched.
enum class TMatchMode { Contains = 0, StartsWith = 1, EndsWith = 2 };
// The LIKE pattern of Text: "%" before and after, after, or before.
QString MatchPattern(const QString& Text, TMatchMode Mode);
// The three radio captions: Field + " Contains " + Text and so on, Field
// "Field" when empty, Text in double quotes (its first 15 characters and
// "..." from 15 on; lower case without CaseSensitive), "Any Text" when empty.
std::array<QString, 3> MatchCaptions(const QString& Field, const QString& Text, bool CaseSensitive);

// A field-search statement: the SQL with the pattern as the parameter
// ":SearchText", and the pattern to bind.
struct TFieldSearchStatement {
    QString Sql;
    QString Pattern;
    bool Valid = false;  // false: no section or field chosen
    // LIKE takes "%" and "_" in the text as wildcards and the engine has no
    // escape for them. When the text holds one, CheckedSql is the statement
    // with the searched column added as a last column, and the window keeps
    // only the rows whose value matches the text literally (MatchesLiterally).
    QString CheckedSql;
    QString Text;
    TMatchMode Mode = TMatchMode::Contains;
    bool CaseSensitive = true;
};
// Whether Value matches the statement's text literally by its mode and
// case rule.
bool MatchesLiterally(const TFieldSearchStatement& Statement, const QString& Value);
// The statement of a section, field entry, text and mode. Without
// CaseSensitive the column's lower-case value is compared with the
// lower-cased pattern (the engine's lower-casing on both sides); Vuzezu
// compares as typed whatever the box says.
TFieldSearchStatement FieldSearchStatement(int Tag, const QString& Field, const QString& Text, TMatchMode Mode,
                                           bool CaseSensitive);
// Value as an SQL string literal: in single quotes, each single quote
// doubled; for a MySQL server each backslash doubled too, so the server
// reads the same text.
QString SqlStringLiteral(const QString& Value, bool ForMySQL);
// The statement with its parameter written as that literal (the text
// "Insert Simple Search as SQL" gives the editor).
QString StatementWithLiteral(const TFieldSearchStatement& Statement, bool ForMySQL);

// ---- The SQL tab's statements.
// Whether a statement begins as a query: its first keyword (after blanks,
// comments and opening parentheses) is SELECT. Only a first look (for the
// grid's record links); what the SQL tab may run is sql_text_rule.h's.
bool IsQueryStatement(const QString& Statement);
// The one table a query reads when it reads exactly one (no join, no
// second table in FROM, no sub-query); empty otherwise.
QString SingleTableOfQuery(const QString& Statement);
// The refusal a user without the administration right gets for a
// statement that is not a query.
QString AdministratorOnlyMessage();
