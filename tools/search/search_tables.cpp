// The search window's fixed tables and statement rules (see search_tables.h).
#include "tools/search/search_tables.h"

#include "data/schema/schema.h"
#include "base/dataset/field_type.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The rows must stay in tag order, because SearchSectionOf uses the tag as the index: a row moved
// or inserted would answer for another section. The column lists are split at a comma plus one
// blank, so that separator must be kept exactly.
constexpr std::array<TSearchSection, kSearchSectionCount> kSections = {{
    {0, "Calendar", "DayViewEvents", "StartDate, EndDate, ReminderDate, Subject, Notes, CreatedOn, ResourceID, id",
     "DayViewEvents", nullptr, nullptr, 1, 0, 802, 1},
    {1, "Contacts", "Contacts",
     "FileAs, FullName, JobTitle, CompanyName, PrimaryTelephoneNumber, PrimaryEmailAddress, PrimaryURL, "
     "BusinessAddressStreet, BusinessAddressCity, BusinessAddressState, BusinessAddressPostalCode, "
     "BusinessAddressCountry, id",
     "Contacts", nullptr, "Folder", 2, 92, 602, 2},
    {2, "Journal", "DiaryProperties", "Name, DiaryDate, id", "Folders", kContentOfJournal, "DiaryId", 5, 0, 102, 5},
    {3, "Zurezuvid", "MindMapRecs", "TitleText, MindMapId, id", "MindMapRecs", nullptr, "MindMapId", 8, 0, 403, 6},
    {4, "Vuzezu", "Folders", "Name, CreationDate, id", "Folders", kContentOfDocument, "ParentId", 4, 0, 202, 4},
    {5, "Planner", "PlannerRecs", "Description, Notes, StartDate, EndDate, EventCategory, id", "PlannerRecs", nullptr,
     "PlannerId", 6, 0, 503, 7},
    {6, "Tasks", "TaskEvents", "StartDate, EndDate, DueDate, ReminderDate, Subject, Notes, CreatedOn, ResourceID, id",
     "TaskEvents", nullptr, "FolderId", 3, 93, 302, 3},
    {7, "Mailer", "EmailList", "SentFrom, SentTo, Subject, CC, BCC, EmailSentDate, EmailSize, id", "EmailList",
     kContentOfMail, "FolderId", 9, 99, 1400, 9},
    {8, "Zire", "Bookmarks", "Title, URL, SubmitDate, LastVisit, LastCheck, ExpiryDate, Email, id", "Bookmarks",
     nullptr, "FolderId", 7, 97, 1102, 10},
    {9, "Resources", "Resources", "Caption, ShortDesc, URL, Email, id", "Resources", nullptr, "FolderId", 12, 90, 1502,
     13},
}};

// Decides which columns SearchFieldList offers; a column of any type not named here is left out,
// since the search compares text with LIKE.
bool isTextType(uint8_t Type)
{
    return Type == ftString || Type == ftFixedChar || Type == ftWideString || Type == ftMemo || Type == ftFmtMemo;
}

// The shown columns of a section, each prefixed by its table for the
// joined statements.
QString qualifiedColumns(const TSearchSection& Section)
{
    // Turns "SentFrom, SentTo" into "EmailList.SentFrom, EmailList.SentTo". The mail join needs
    // this because EmailList and EmailBody both have an id column, and a bare id would be
    // ambiguous.
    QStringList columns;
    for (const QString& column : QString::fromLatin1(Section.Columns).split(QStringLiteral(", ")))
        columns << QString::fromLatin1(Section.Table) + QLatin1Char('.') + column;
    return columns.join(QStringLiteral(", "));
}

// The condition on Column: as typed, or lower case on both sides.
QString likeCondition(const QString& Column, bool AsTyped)
{
    // Column goes into the SQL as it stands, so it must be a real column name; only the pattern is
    // a parameter. The placeholder's spelling is also what StatementWithLiteral looks for.
    if (AsTyped)
        return Column + QStringLiteral(" LIKE :SearchText");
    return QStringLiteral("LOWER(") + Column + QStringLiteral(") LIKE LOWER(:SearchText)");
}

// Skips blanks and comments ("--" to the line end, "/* ... */") from At.
qsizetype skipBlanks(const QString& Text, qsizetype At)
{
    // Goes round until neither a blank nor a comment is next, so mixed runs are skipped in one
    // call. A comment that is never closed runs to the end of the text, and the result is then
    // Text.size().
    while (At < Text.size()) {
        if (Text[At].isSpace()) {
            ++At;
        } else if (Text.mid(At, 2) == QLatin1String("--")) {
            const qsizetype end = Text.indexOf(QLatin1Char('\n'), At);
            At = end < 0 ? Text.size() : end + 1;
        } else if (Text.mid(At, 2) == QLatin1String("/*")) {
            const qsizetype end = Text.indexOf(QLatin1String("*/"), At + 2);
            At = end < 0 ? Text.size() : end + 2;
        } else {
            break;
        }
    }
    return At;
}

// The statement without comments and quoted texts (each literal becomes
// an empty one), so words inside them are never read as keywords.
QString withoutLiterals(const QString& Text)
{
    QString result;
    for (qsizetype i = 0; i < Text.size();) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype end = i + 1;
            while (end < Text.size()) {
                if (Text[end] == c) {
                    // A doubled quote is a quote inside the literal, not its end: 'it''s' is
                    // skipped as one literal.
                    if (end + 1 < Text.size() && Text[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            result += c;
            result += c;
            // For a literal that is never closed, end is Text.size(), so i lands one past the size
            // and the loop stops.
            i = end + 1;
        } else if (Text.mid(i, 2) == QLatin1String("--") || Text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype next = skipBlanks(Text, i);
            result += QLatin1Char(' ');
            i = next == i ? i + 1 : next;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

} // namespace

const std::array<TSearchSection, kSearchSectionCount>& SearchSections() { return kSections; }

const TSearchSection* SearchSectionOf(int Tag)
{
    // Both ends are checked before the cast to size_t, which would turn a negative tag into a huge
    // index. Callers get null for an unknown tag and must test for it.
    if (Tag < 0 || Tag >= kSearchSectionCount)
        return nullptr;
    return &kSections[size_t(Tag)];
}

bool IsBodySearchField(int Tag, const QString& Field)
{
    // The entry counts only together with its own section's tag. FieldSearchStatement relies on
    // this to build no checked form for body fields, whose entry is a caption and not a column.
    return (Tag == 4 && Field == QLatin1String(kContentOfDocument)) ||
           (Tag == 2 && Field == QLatin1String(kContentOfJournal)) ||
           (Tag == 7 && Field == QLatin1String(kContentOfMail));
}

bool IsProtectedColumn(const char* Table, const QString& Column)
{
    const QString table = QString::fromLatin1(Table);
    // Protection goes by table and column together, ignoring case in both. SearchFieldList drops
    // the columns named here, so they are not offered as search fields.
    if (table.compare(QLatin1String("Bookmarks"), Qt::CaseInsensitive) == 0)
        return Column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
    if (table.compare(QLatin1String("Resources"), Qt::CaseInsensitive) == 0)
        for (const char* name : {"Password", "ItemSettings", "FolderSettings"})
            if (Column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList SearchFieldList(int Tag, const TColumnTypeReader& TypeOf)
{
    QStringList fields;
    const TSearchSection* section = SearchSectionOf(Tag);
    const schema::TableDesc* table = section ? schema::FindTable(section->FieldsFrom) : nullptr;
    // An unknown tag, a table the schema does not have or a missing type reader all give an empty
    // list.
    if (!table || !TypeOf)
        return fields;
    for (const schema::FinalColumn& column : schema::FinalColumns(*table)) {
        const QString name = QString::fromStdString(column.name);
        if (name.compare(QLatin1String("fldrfontname"), Qt::CaseInsensitive) == 0 ||
            IsProtectedColumn(section->FieldsFrom, name) || !isTextType(TypeOf(section->FieldsFrom, name)))
            continue;
        // DescriptionText is listed under its caption, and SearchFieldColumn turns the caption
        // back into the column. The two must change together, or the statement would name a column
        // that does not exist.
        fields << (name == QLatin1String("DescriptionText") ? QString::fromLatin1(kContentOfNoteBlock) : name);
    }
    // Added before the sort, so the body entry takes its alphabetical place among the columns.
    if (section->ContentEntry)
        fields << QString::fromLatin1(section->ContentEntry);
    std::sort(fields.begin(), fields.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return fields;
}

QString SearchFieldColumn(const QString& Field)
{
    return Field == QLatin1String(kContentOfNoteBlock) ? QStringLiteral("DescriptionText") : Field;
}

QString MatchPattern(const QString& Text, TMatchMode Mode)
{
    switch (Mode) {
    case TMatchMode::StartsWith: return Text + QLatin1Char('%');
    case TMatchMode::EndsWith: return QLatin1Char('%') + Text;
    case TMatchMode::Contains: break;
    }
    // Contains leaves the switch and ends here: "abc" gives "%abc%", while StartsWith gives
    // "abc%". Wildcards the user typed stay in the pattern as they are; the checked statement
    // deals with them.
    return QLatin1Char('%') + Text + QLatin1Char('%');
}

std::array<QString, 3> MatchCaptions(const QString& Field, const QString& Text, bool CaseSensitive)
{
    const QString field = Field.isEmpty() ? QStringLiteral("Field") : Field;
    QString text = CaseSensitive ? Text : Text.toLower();
    // An empty text reads Any Text without quotes. Otherwise the text is quoted and cut to 15
    // characters plus dots; a text of exactly 15 characters gets the dots too.
    if (text.isEmpty())
        text = QStringLiteral("Any Text");
    else
        text = QLatin1Char('"') + (text.size() >= 15 ? text.left(15) + QStringLiteral("...") : text) +
               QLatin1Char('"');
    return {field + QStringLiteral(" Contains ") + text, field + QStringLiteral(" Starts With ") + text,
            field + QStringLiteral(" Ends With ") + text};
}

TFieldSearchStatement FieldSearchStatement(int Tag, const QString& Field, const QString& Text, TMatchMode Mode,
                                           bool CaseSensitive)
{
    TFieldSearchStatement statement;
    const TSearchSection* section = SearchSectionOf(Tag);
    // Returns the statement as constructed, without SQL. Callers should look at Valid before
    // running it.
    if (!section || Field.isEmpty())
        return statement;
    statement.Pattern = MatchPattern(Text, Mode);
    statement.Valid = true;
    statement.Text = Text;
    statement.Mode = Mode;
    // The notes' names compare as typed whatever the box says.
    statement.CaseSensitive = CaseSensitive || Tag == 4;
    const QString table = QString::fromLatin1(section->Table);
    // The bodies are stored bytes, which the engine does not lower-case:
    // their statements compare them as typed.
    if (Tag == 7 && Field == QLatin1String(kContentOfMail)) {
        statement.Sql = QStringLiteral("SELECT ") + qualifiedColumns(*section) +
                        QStringLiteral(" FROM EmailList JOIN EmailBody ON EmailList.BodyId = EmailBody.id WHERE ") +
                        likeCondition(QStringLiteral("EmailBody.Body"), true);
    } else if (Tag == 4 && Field == QLatin1String(kContentOfDocument)) {
        statement.Sql = QStringLiteral("SELECT ") + qualifiedColumns(*section) +
                        QStringLiteral(" FROM Folders JOIN NoteProperties ON Folders.id = NoteProperties.NoteId "
                                       "WHERE Folders.FolderType = 202 AND ") +
                        likeCondition(QStringLiteral("NoteProperties.DocumentBody"), true);
    } else if (Tag == 4) {
        // The body entry has to be tested before this branch, since its caption would otherwise be
        // put into the SQL as a column name.
        statement.Sql = QStringLiteral("SELECT ") + QString::fromLatin1(section->Columns) +
                        QStringLiteral(" FROM Folders WHERE FolderType = 202 AND ") + likeCondition(Field, true);
    } else if (Tag == 2 && Field == QLatin1String(kContentOfJournal)) {
        // The journal body is in the same table as the shown columns, so no join or table prefix
        // is needed.
        statement.Sql = QStringLiteral("SELECT ") + QString::fromLatin1(section->Columns) + QStringLiteral(" FROM ") +
                        table + QStringLiteral(" WHERE ") + likeCondition(QStringLiteral("DocumentBody"), true);
    } else {
        statement.Sql = QStringLiteral("SELECT ") + QString::fromLatin1(section->Columns) + QStringLiteral(" FROM ") +
                        table + QStringLiteral(" WHERE ") + likeCondition(SearchFieldColumn(Field), CaseSensitive);
    }
    // LIKE reads a typed % or _ as a wildcard: Contains with "50%" gives "%50%%", which also finds
    // "500". The checked form returns the searched value as well, so that MatchesLiterally can
    // sort out such rows.
    if ((Text.contains(QLatin1Char('%')) || Text.contains(QLatin1Char('_'))) && !IsBodySearchField(Tag, Field)) {
        // The first " FROM " ends the column list, and the extra column goes in just before it:
        // "SELECT Name, id FROM T" becomes "SELECT Name, id, Name AS SearchedValue FROM T".
        const qsizetype from = statement.Sql.indexOf(QStringLiteral(" FROM "));
        statement.CheckedSql = statement.Sql.left(from) + QStringLiteral(", ") + SearchFieldColumn(Field) +
                               QStringLiteral(" AS SearchedValue") + statement.Sql.mid(from);
    }
    return statement;
}

bool MatchesLiterally(const TFieldSearchStatement& Statement, const QString& Value)
{
    // Compares with the typed text instead of the pattern, so % and _ are plain characters:
    // StartsWith "50%" accepts "50% off" and refuses "500". The sensitivity comes from the
    // statement, which is always case sensitive for tag 4.
    const Qt::CaseSensitivity sensitivity = Statement.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (Statement.Mode) {
    case TMatchMode::StartsWith: return Value.startsWith(Statement.Text, sensitivity);
    case TMatchMode::EndsWith: return Value.endsWith(Statement.Text, sensitivity);
    case TMatchMode::Contains: break;
    }
    return Value.contains(Statement.Text, sensitivity);
}

QString SqlStringLiteral(const QString& Value, bool ForMySQL)
{
    QString text = Value;
    // MySQL by default reads a backslash in a literal as an escape, so a text ending in one would
    // swallow the closing quote unless it is doubled.
    if (ForMySQL)
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString StatementWithLiteral(const TFieldSearchStatement& Statement, bool ForMySQL)
{
    QString sql = Statement.Sql;
    // The placeholder stands without quotes in the SQL, because SqlStringLiteral brings its own.
    sql.replace(QStringLiteral(":SearchText"), SqlStringLiteral(Statement.Pattern, ForMySQL));
    return sql;
}

bool IsQueryStatement(const QString& Statement)
{
    qsizetype at = 0;
    for (;;) {
        at = skipBlanks(Statement, at);
        if (at < Statement.size() && Statement[at] == QLatin1Char('('))
            ++at;
        else
            break;
    }
    // Six characters for the word and one to see where it ends: "select*" and a bare "select"
    // pass, "selected" and "select_x" do not.
    const QString rest = Statement.mid(at, 7);
    return rest.left(6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 &&
           (rest.size() == 6 || !(rest[6].isLetterOrNumber() || rest[6] == QLatin1Char('_')));
}

QString SingleTableOfQuery(const QString& Statement)
{
    if (!IsQueryStatement(Statement))
        return {};
    // Literals and comments go first, so a quoted 'join' or a commented select does not count
    // below.
    const QString text = withoutLiterals(Statement);
    static const QRegularExpression select(QStringLiteral("\\bselect\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression joined(QStringLiteral("\\b(join|union|intersect|except)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A second select means a subquery or a combined query, so no single table can be named.
    if (text.count(select) != 1 || text.contains(joined))
        return {};
    // Group 1 is the table, plain, in backquotes or in square brackets; group 2 is a comma after
    // the table or its alias, as in "from Tasks t, Contacts". A name in double quotes was emptied
    // by withoutLiterals, so it does not match and the result is empty.
    static const QRegularExpression from(
        QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*|`[^`]+`|\\[[^\\]]+\\])\\s*(?:(?:as\\s+)?[A-Za-z_][A-Za-z0-9_]*)?"
                       "\\s*(,)?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(text);
    if (!match.hasMatch() || !match.captured(2).isEmpty())
        return {};
    QString table = match.captured(1);
    if (table.startsWith(QLatin1Char('`')) || table.startsWith(QLatin1Char('[')))
        table = table.mid(1, table.size() - 2);
    return table;
}

QString AdministratorOnlyMessage()
{
    return QStringLiteral("Only an administrator may run statements that change the database.");
}
