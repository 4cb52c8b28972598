// Writing CSV lines as records (see csv_row_writer.h).
#include "app/csv/csv_row_writer.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/table.h"
#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/text_utils.h"
#include "base/dataset/field_type.h"
#include "base/dataset/fields.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

// The contact list a column fills. Not local to this file: the writer's
// column plan holds one.
enum class TCsvListKind { None, Telephone, Email, Url, Extra };

namespace {

// The key under which a protector is registered. The order ignores case, table first and then
// column, so that vault/PASSWORD finds the entry made for Vault/Password, in line with the
// comparison IsCsvSecretColumn makes.
struct TSecretKey {
    QString Table;
    QString Column;
    bool operator<(const TSecretKey& Other) const
    {
        const int table = Table.compare(Other.Table, Qt::CaseInsensitive);
        return table != 0 ? table < 0 : Column.compare(Other.Column, Qt::CaseInsensitive) < 0;
    }
};

// The one registry that registering, offering and writing share. It is built at the first call, so
// code that registers during static initialization finds it ready, and it is returned by reference
// so that changes last.
std::map<TSecretKey, TCsvSecretProtector>& protectors()
{
    static std::map<TSecretKey, TCsvSecretProtector> registered = [] {
        std::map<TSecretKey, TCsvSecretProtector> made;
        // A resource's password is its holder's sign-in password.
        made[{QStringLiteral("Resources"), QStringLiteral("Password")}] = [](Tdm& Module, const QString& Plain) {
            // An empty cell stays empty instead of becoming the hash of an empty password.
            return Plain.isEmpty() ? QString() : Module.HashUserPassword(Plain);
        };
        return made;
    }();
    return registered;
}

bool sameName(const QString& A, const char* B) { return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0; }


// Maps a contact field to the list it feeds. The primary column and its list column give the same
// kind, since writeContact fills both from the same values. Unlike sameName, the comparison here
// is case-sensitive.
TCsvListKind listKindOf(const QString& FieldName)
{
    if (FieldName == QLatin1String("PrimaryTelephoneNumber") || FieldName == QLatin1String("TelephoneNumbers"))
        return TCsvListKind::Telephone;
    if (FieldName == QLatin1String("PrimaryEmailAddress") || FieldName == QLatin1String("EmailAddresses"))
        return TCsvListKind::Email;
    if (FieldName == QLatin1String("PrimaryURL") || FieldName == QLatin1String("URLs"))
        return TCsvListKind::Url;
    if (FieldName == QLatin1String("ExtraFields"))
        return TCsvListKind::Extra;
    return TCsvListKind::None;
}

// Blob types count as text, so whoever gets true must still tell a memo from a plain text column
// before writing.
bool isTextType(TFieldType Type)
{
    return Type == ftString || Type == ftFixedChar || Type == ftWideString || IsBlobFieldType(Type);
}

// The whole text has to be a number within the range of an int: "12" gives 12, while "12 pcs",
// "1.5", an empty cell or an overflow gives 0.
int32_t toInteger(const QString& Text)
{
    bool ok = false;
    const int32_t value = Text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double toFloat(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    bool ok = false;
    // The user's locale goes first and the C locale is tried only when that fails. Where "."
    // groups the thousands, "1.234" is therefore 1234 and not 1.234.
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // "nan" and "inf" read as numbers, but no amount or date can be one.
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<TDateTime> readDateTime(const std::string& Text, const TFormatSettings& Settings)
{
    return TryStrToDateTime(std::string_view(Text), Settings);
}

} // namespace

std::optional<TDateTime> ReadCsvDateTime(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4}-\\d{1,2}-\\d{1,2})(?:[ T](\\d{1,2}:\\d{2}(?::\\d{2})?))?$"));
    // The ISO form is tried before the user's, with separators of its own, so it reads the same
    // under any regional setting. The pattern checks the shape only; whether such a day exists is
    // left to the parser, and a refusal there is final, with no second try in the user's form.
    if (const QRegularExpressionMatch match = iso.match(trimmed); match.hasMatch()) {
        TFormatSettings settings = DefaultFormatSettings();
        settings.dateSeparator = '-';
        settings.shortDateFormat = "yyyy-mm-dd";
        settings.timeSeparator = ':';
        // "2024-3-5T14:30" becomes "2024-3-5 14:30". Without a time the second capture is empty,
        // and trimming removes the space left at the end.
        return readDateTime((match.captured(1) + QLatin1Char(' ') + match.captured(2)).trimmed().toStdString(), settings);
    }
    const std::string utf8 = trimmed.toStdString();
    const TFormatSettings user = DefaultFormatSettings();
    if (std::optional<TDateTime> value = readDateTime(utf8, user))
        return value;
    // The time's parts written with the other of "." and ":".
    TFormatSettings other = user;
    other.timeSeparator = user.timeSeparator == '.' ? ':' : '.';
    // The time separator and the decimal separator must differ. With ":" and "." as the user's,
    // the second try takes "." for the time, so the decimal one moves to ",".
    if (other.timeSeparator == '.' && other.decimalSeparator == '.')
        other.decimalSeparator = ',';
    return readDateTime(utf8, other);
}

namespace {

// Text as one line of a list: each run of tabs and line breaks one space.
// The list's own tab and line ends mark its entries, so a value carrying
// them would add forged entries.
QString listLineText(const QString& Text)
{
    static const QRegularExpression breaks(QStringLiteral("[\t\r\n]+"));
    const auto isBreak = [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; };
    // Most values hold no break, and this check spares them the regular expression. One that does
    // has each run replaced as a whole: a, CR LF, tab, b becomes "a b".
    if (std::none_of(Text.begin(), Text.end(), isBreak))
        return Text;
    QString line = Text;
    line.replace(breaks, QStringLiteral(" "));
    return line;
}

} // namespace

void AppendListEntry(QString& List, QString* Primary, const QString& Label, const QString& Value)
{
    if (Value.isEmpty())
        return;
    const QString value = listLineText(Value);
    // The first value that is not empty becomes the primary one and still goes into the list. With
    // headers Home and Work and the values 555 and 556, Primary is 555 and List holds both lines.
    if (Primary && Primary->isEmpty())
        *Primary = value;
    List += listLineText(Label) + QLatin1Char('\t') + value + QStringLiteral("\r\n");
}

// An existing protector is replaced, the built-in one for Resources included. A writer copies its
// protectors when it is constructed, so a change made here reaches only writers constructed later.
void RegisterCsvSecretProtector(const QString& Table, const QString& Column, TCsvSecretProtector Protector)
{
    if (Protector)
        protectors()[{Table, Column}] = std::move(Protector);
    else
        protectors().erase({Table, Column});
}

// Tells by name alone, whether or not a protector exists. In the vault more than the passwords is
// secret: user names, the numbered fields, notes and comments too. A column missing from this list
// is written as plain text.
bool IsCsvSecretColumn(const QString& Table, const QString& Column)
{
    if (sameName(Table, "Vault")) {
        static const char* const kVault[] = {"UserName", "Password", "Password2", "Field01", "Field02", "Field03",
                                             "Field04",  "Field05",  "Field06",   "Notes",   "Comments"};
        for (const char* name : kVault)
            if (sameName(Column, name))
                return true;
        return false;
    }
    return (sameName(Table, "Bookmarks") || sameName(Table, "Resources")) && sameName(Column, "Password");
}

bool CsvColumnOffered(const QString& Table, const QString& Column)
{
    return !IsCsvSecretColumn(Table, Column) || protectors().count({Table, Column}) > 0;
}

// The type is checked first, so memos, numbers and dates give -1. A local table's length comes
// from the engine's own field; otherwise it is looked up in the schema by table and column name,
// and -1 is returned when either is not found there.
int TextColumnCapacity(const TVelmDBTable& Table, const std::string& Name)
{
    const TFieldType type = TFieldType(Table.GetFieldType(Name));
    if (type != ftString && type != ftFixedChar && type != ftWideString)
        return -1;
    if (const ruv::TRUVTable* engine = Table.Kind() == dbkLocal ? Table.EngineTable() : nullptr) {
        const TField* field = engine->FindField(Name);
        return field ? field->Size() : -1;
    }
    // A server's table has the schema's columns.
    if (const schema::TableDesc* table = schema::FindTable(Table.GetTableName()))
        for (const schema::FinalColumn& column : schema::FinalColumns(*table))
            if (QString::fromStdString(column.name).compare(QString::fromStdString(Name), Qt::CaseInsensitive) == 0)
                return column.type.IsText() ? column.type.size : -1;
    return -1;
}

void SetTextColumn(TVelmDBTable& Table, const std::string& Name, const QString& Text)
{
    if (IsBlobFieldType(TFieldType(Table.GetFieldType(Name)))) {
        Table.SetWideMemo(Name, Text);
        return;
    }
    const int capacity = TextColumnCapacity(Table, Name);
    // Only a capacity of 0 or more cuts, as -1 stands for no known limit. With a capacity of 5,
    // "Zürich" is stored as "Züric".
    Table.SetAsWideString(Name, capacity >= 0 && Text.size() > capacity ? Text.left(capacity) : Text);
}

// The writer asks this once and then ignores every line for a table not named here. A table added
// to the list also needs its defaults in writeRecord.
bool IsCsvImportTable(const QString& Table)
{
    for (const char* name : {"Contacts", "TaskEvents", "DayViewEvents", "Bookmarks", "Vault", "Resources", "FinanceTrans"})
        if (sameName(Table, name))
            return true;
    return false;
}

// One mapped column with all that can be looked up beforehand, so that a row costs no search for
// type, length or protector. The constructor fills it and writeValue and writeContact only read
// it.
struct TCsvRowWriter::TColumnPlan {
    int Column = 0;
    QString Header;
    QString FieldName;
    std::string Name;
    TVelmDBColumn Field{std::string()};
    TFieldType Type = ftUnknown;
    // False when the table has no such column; Type and Capacity then keep their initial values
    // and writeValue does nothing. A column that feeds a contact list does not depend on it.
    bool Exists = false;
    TCsvListKind List = TCsvListKind::None;
    bool Secret = false;
    // Empty for an ordinary column, and writeValue decides by that. A secret column without a
    // protector gets no plan at all.
    TCsvSecretProtector Protector;
    int Capacity = -1;  // characters a text column holds, -1 no limit known
};

// A text or memo column written as SetTextColumn writes it, its kind and
// length read once.
struct TCsvRowWriter::TTextColumn {
    TTextColumn(const TVelmDBTable& Table, const char* Name)
        : Field(Name), Memo(IsBlobFieldType(TFieldType(Table.GetFieldType(Name)))),
          Capacity(Memo ? -1 : TextColumnCapacity(Table, Name))
    {
    }
    TVelmDBColumn Field;
    // Memo has to stay declared before Capacity: members are initialized in the order of their
    // declaration, and Capacity's initializer reads Memo.
    bool Memo;
    int Capacity;
};

// The columns writeContact fills on each row, whether or not the user mapped anything to them.
struct TCsvRowWriter::TContactColumns {
    explicit TContactColumns(const TVelmDBTable& Table)
        : FileAs(Table, "FileAs"), FullName(Table, "FullName"),
          PrimaryTelephoneNumber(Table, "PrimaryTelephoneNumber"), TelephoneNumbers(Table, "TelephoneNumbers"),
          PrimaryEmailAddress(Table, "PrimaryEmailAddress"), EmailAddresses(Table, "EmailAddresses"),
          PrimaryURL(Table, "PrimaryURL"), URLs(Table, "URLs"), ExtraFields(Table, "ExtraFields")
    {
    }
    TVelmDBColumn Folder{"Folder"};
    TVelmDBColumn CreationTime{"CreationTime"};
    TVelmDBColumn EntryID{"EntryID"};
    TTextColumn FileAs, FullName, PrimaryTelephoneNumber, TelephoneNumbers, PrimaryEmailAddress, EmailAddresses,
        PrimaryURL, URLs, ExtraFields;
};

// Turns each target into a plan, in the order given; that order also decides which value of a
// contact list comes first. Type and length are asked only for columns the table has.
TCsvRowWriter::TCsvRowWriter(Tdm& Module, TVelmDBTable& Table, int FolderId, const QString& ResourceId,
                             std::vector<TCsvTarget> Targets)
    : FModule(Module), FTable(Table), FTableName(QString::fromStdString(Table.GetTableName())),
      FFolderId(FolderId), FResourceId(ResourceId)
{
    const bool contacts = sameName(FTableName, "Contacts");
    for (const TCsvTarget& target : Targets) {
        TColumnPlan plan;
        plan.Column = target.Column;
        plan.Header = target.Header;
        plan.FieldName = target.FieldName;
        plan.Name = target.FieldName.toStdString();
        // Only contacts have lists. In another table a column with one of these names is written
        // like the rest.
        plan.List = contacts ? listKindOf(target.FieldName) : TCsvListKind::None;
        plan.Field = TVelmDBColumn(plan.Name);
        plan.Exists = Table.FieldExists(plan.Name);
        if (plan.Exists) {
            plan.Type = TFieldType(Table.GetFieldType(plan.Name));
            plan.Capacity = TextColumnCapacity(Table, plan.Name);
        }
        plan.Secret = IsCsvSecretColumn(FTableName, target.FieldName);
        if (plan.Secret) {
            const auto found = protectors().find({FTableName, target.FieldName});
            if (found == protectors().end())
                continue;  // never written in the clear
            plan.Protector = found->second;
        }
        FPlans.push_back(std::move(plan));
    }
    FKnownTable = IsCsvImportTable(FTableName);
    if (contacts)
        FContact = std::make_unique<TContactColumns>(Table);
}

// A transaction still open here means that lines were written and Finish was never reached, so
// they are rolled back. An exception leaving a destructor would end the program, which is why it
// is swallowed.
TCsvRowWriter::~TCsvRowWriter()
{
    if (FInTransaction) {
        try {
            FModule.RollbackTransaction();
        } catch (const std::exception&) {
            // Nothing can be told from a destructor; Finish reports failures.
        }
    }
}

void TCsvRowWriter::writeText(const TTextColumn& Column, const QString& Text)
{
    if (Column.Memo)
        FTable.SetWideMemo(Column.Field, Text);
    else
        FTable.SetAsWideString(Column.Field,
                               Column.Capacity >= 0 && Text.size() > Column.Capacity ? Text.left(Column.Capacity) : Text);
}

// Converts Value by the type of the column and writes it into the record being filled, so Append
// must have been called. Empty text is written as well: it becomes 0, no date or an empty string
// and replaces a default set before. Contacts leaves out the float columns.
void TCsvRowWriter::writeValue(const TColumnPlan& Plan, const QString& Value, bool Contacts)
{
    if (!Plan.Exists)
        return;
    if (isTextType(Plan.Type)) {
        if (!Plan.Protector) {
            // As SetTextColumn: a memo whole, a text cut to its length.
            if (IsBlobFieldType(Plan.Type))
                FTable.SetWideMemo(Plan.Field, Value);
            else
                FTable.SetAsWideString(Plan.Field, Plan.Capacity >= 0 && Value.size() > Plan.Capacity
                                                       ? Value.left(Plan.Capacity)
                                                       : Value);
            return;
        }
        // A stored secret is never cut: a shortened one would not open.
        const QString stored = Plan.Protector(FModule, Value);
        if (IsBlobFieldType(Plan.Type))
            FTable.SetWideMemo(Plan.Field, stored);
        else
            FTable.SetAsWideString(Plan.Field, stored);
        return;
    }
    switch (Plan.Type) {
    case ftInteger: FTable.SetAsInteger(Plan.Field, toInteger(Value)); break;
    case ftFloat:
        if (!Contacts)
            FTable.SetAsFloat(Plan.Field, toFloat(Value));
        break;
    // An empty cell is no date and counts as read. Text that cannot be read adds the row to
    // FUnreadDateRows, but once only: with two bad dates in row 3 the second finds 3 at the back
    // already. Rows come in ascending order, so comparing with the last entry is enough.
    case ftDateTime:
        if (Value.trimmed().isEmpty()) {
            FTable.SetAsDateTime(Plan.Field, 0);
        } else if (const std::optional<TDateTime> date = ReadCsvDateTime(Value)) {
            FTable.SetAsDateTime(Plan.Field, *date);
        } else if (FUnreadDateRows.empty() || FUnreadDateRows.back() != FRow) {
            // Left as the table's default (no date) and reported, never a
            // made-up day.
            FUnreadDateRows.push_back(FRow);
        }
        break;
    default: break;  // logical, currency, small and large integers, dates or times alone
    }
}

void TCsvRowWriter::post()
{
    // Cleared first, so that a failure without a message of its own does not report the text of an
    // earlier one.
    FModule.Zentv->LastError.clear();
    if (!FTable.Post())
        throw std::runtime_error(FModule.Zentv->LastError.empty() ? "The record could not be written."
                                                                  : FModule.Zentv->LastError);
    // Counted only once Post has succeeded, because Finish adds this number to the folder's count.
    ++FCount;
    if (FModule.Options.IndexBuildMode == 1)
        FModule.UpdateFullTextIndex(FTableName, int(FTable.GetLastAutoIncValue("id")), false);
}

void TCsvRowWriter::commitBatch()
{
    if (!FInTransaction)
        return;
    // Cleared before the commit, so that after a failed one the destructor does not attempt a
    // rollback as well. When no line was written there is no transaction and the function has
    // already returned.
    FInTransaction = false;
    if (!FModule.CommitTransaction())
        throw std::runtime_error(FModule.Zentv->LastError.empty() ? "The records could not be written."
                                                                  : FModule.Zentv->LastError);
}

// Fills a record of any table but Contacts in three steps: the table's defaults, the mapped values
// over them, then corrections that need both. The order matters, as a default set after the mapped
// values would erase them.
void TCsvRowWriter::writeRecord(const std::vector<QString>& Values)
{
    const TDateTime now = Now();
    FTable.Append();
    FTable.SetAsInteger("FolderId", FFolderId);
    if (sameName(FTableName, "TaskEvents")) {
        FTable.SetAsFloat("PercentComplete", 0);
        FTable.SetAsWideString("Status", QStringLiteral("Not Started"));
        FTable.SetAsFloat("BackColor", double(int32_t(clWindow)));
        FTable.SetAsInteger("FontColor", int32_t(SystemColorReference(COLOR_WINDOWTEXT)));
        FTable.SetAsWideString("FontStyle", QString());
        FTable.SetAsInteger("FontSize", 8);
        FTable.SetAsWideString("Priority", QStringLiteral("Normal"));
        FTable.SetAsWideString("EventTypeName", QStringLiteral("Normal"));
        FTable.SetAsBoolean("Done", false);
        FTable.SetAsWideString("CreatedBy", QString());
        FTable.SetAsWideString("OwnedBy", QString());
        FTable.SetAsInteger("GenericType", 0);
        FTable.SetAsInteger("GenericCategory", 0);
        FTable.SetAsDateTime("CompletedDate", 0);
        FTable.SetAsDateTime("StartDate", 0);
        FTable.SetAsDateTime("DueDate", 0);
        FTable.SetAsDateTime("CreatedOn", now);
    } else if (sameName(FTableName, "FinanceTrans")) {
        FTable.SetAsDateTime("CreationDate", now);
        FTable.SetAsInteger("TransType", 0);
    } else if (sameName(FTableName, "Vault")) {
        FTable.SetAsDateTime("CreationDate", now);
        FTable.SetAsInteger("ItemType", 0);
    } else if (sameName(FTableName, "Bookmarks") || sameName(FTableName, "Resources")) {
        FTable.SetAsDateTime("CreationDate", now);
    } else if (sameName(FTableName, "DayViewEvents")) {
        FTable.SetAsDateTime("CreatedOn", now);
        FTable.SetAsWideString("ResourceID", FResourceId);
        // Replaces the folder set above for all tables: an event belongs to its resource, not to a
        // folder.
        FTable.SetAsInteger("FolderId", 0);
        FTable.SetAsInteger("EventKind", 0);
        FTable.SetAsWideString("Subject", QString());
        FTable.SetWideMemo("Notes", QString());
        FTable.SetAsInteger("GenericType", 0);
        FTable.SetAsInteger("GenericCategory", 0);
        FTable.SetAsDateTime("StartDate", 0);
        FTable.SetAsDateTime("EndDate", 0);
        FTable.SetAsWideString("Location", QString());
        FTable.SetAsInteger("RecurrenceIdNum", -1);
        FTable.SetAsInteger("EventType", 0);
        FTable.SetAsInteger("Options", 2);
        FTable.SetAsInteger("State", 0);
        FTable.SetAsInteger("ParentID", -2);
    }
    // A line too short for a plan's column leaves the default in place. An empty cell does not:
    // mapped to Status, it replaces "Not Started" with empty text.
    for (const TColumnPlan& plan : FPlans)
        if (plan.Column < int(Values.size()))
            writeValue(plan, Values[size_t(plan.Column)], false);
    if (sameName(FTableName, "DayViewEvents")) {
        // A row without an end (or ending before it starts) lasts the
        // calendar's default half hour, never until 30 December 1899.
        const TDateTime start = FTable.GetAsDateTime("StartDate");
        // Dates count in days, so 1.0 / 48 is 30 minutes: a start of 45000.5, noon, with no end
        // gets an end half an hour later. A start of 1 or less is taken as no date, and the end is
        // then left alone.
        if (start > 1 && FTable.GetAsDateTime("EndDate") <= start)
            FTable.SetAsDateTime("EndDate", start + 1.0 / 48);
    }
    post();
}

// Fills a contact. List values are only collected in the loop, since several columns may feed one
// list, and are written once after it; other values are written at once, and the names are
// remembered for FileAs and FullName.
void TCsvRowWriter::writeContact(const std::vector<QString>& Values)
{
    const TContactColumns& columns = *FContact;
    FTable.Append();
    FTable.SetAsInteger(columns.Folder, FFolderId);
    FTable.SetAsDateTime(columns.CreationTime, Now());
    FTable.SetAsWideString(columns.EntryID, NewGuidString());
    QString primaryTelephone, telephones, primaryEmail, emails, primaryUrl, urls, extraFields;
    QString lastName, firstName, companyName;
    for (const TColumnPlan& plan : FPlans) {
        if (plan.Column >= int(Values.size()))
            continue;
        const QString& value = Values[size_t(plan.Column)];
        switch (plan.List) {
        case TCsvListKind::Telephone: AppendListEntry(telephones, &primaryTelephone, plan.Header, value); continue;
        case TCsvListKind::Email: AppendListEntry(emails, &primaryEmail, plan.Header, value); continue;
        case TCsvListKind::Url: AppendListEntry(urls, &primaryUrl, plan.Header, value); continue;
        case TCsvListKind::Extra: AppendListEntry(extraFields, nullptr, plan.Header, value); continue;
        case TCsvListKind::None: break;
        }
        writeValue(plan, value, true);
        if (!plan.Exists || !isTextType(plan.Type))
            continue;
        // The names are cut as writeValue cuts them, so FileAs and FullName are built from what
        // the record really holds.
        QString stored = value;
        if (plan.Capacity >= 0)
            stored.truncate(plan.Capacity);
        if (plan.FieldName == QLatin1String("LastName"))
            lastName = stored;
        else if (plan.FieldName == QLatin1String("FirstName"))
            firstName = stored;
        else if (plan.FieldName == QLatin1String("CompanyName"))
            companyName = stored;
    }
    // Smith and Ann give "Smith Ann" here and "Ann Smith" in FullName. The outer trim removes the
    // space when one of them is missing. The company stands in for FileAs only, so a contact
    // without a person's name has an empty FullName.
    QString fileAs = (lastName.trimmed() + QLatin1Char(' ') + firstName).trimmed();
    if (fileAs.isEmpty())
        fileAs = companyName.trimmed();
    const QString fullName = (firstName.trimmed() + QLatin1Char(' ') + lastName).trimmed();
    // Written after the loop, so these replace a mapped FileAs or FullName. The lists are written
    // even when they are empty.
    writeText(columns.FileAs, fileAs);
    writeText(columns.FullName, fullName);
    writeText(columns.PrimaryTelephoneNumber, primaryTelephone);
    writeText(columns.TelephoneNumbers, telephones);
    writeText(columns.PrimaryEmailAddress, primaryEmail);
    writeText(columns.EmailAddresses, emails);
    writeText(columns.PrimaryURL, primaryUrl);
    writeText(columns.URLs, urls);
    writeText(columns.ExtraFields, extraFields);
    post();
}

void TCsvRowWriter::WriteLine(const std::vector<QString>& Values)
{
    if (!FKnownTable)
        return;
    // Counted before anything can fail, so a row keeps its number in the file even when an earlier
    // one was refused.
    ++FRow;
    // The transaction starts with the first line, not in the constructor, so an import without
    // data rows opens none. The flag is set after the start: if starting throws, there is nothing
    // to commit or roll back.
    if (!FInTransaction) {
        FModule.StartTransaction();
        FInTransaction = true;
    }
    try {
        if (FContact)
            writeContact(Values);
        else
            writeRecord(Values);
    } catch (...) {
        try {
            // Drops the record begun by Append, so that the next line starts with a fresh one. The
            // transaction stays open and keeps the records posted before.
            FTable.Cancel();
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        // The inner handler has ended by now, so this passes on the first exception and not one
        // thrown by Cancel.
        throw;
    }
}

void TCsvRowWriter::Finish()
{
    if (FFinished)
        return;
    // Set before the commit, so a second call does nothing even when the first one threw.
    FFinished = true;
    // Must come before the bookkeeping: if the commit throws, neither the folder's count nor the
    // full-text mark is touched for records that were not stored.
    commitBatch();
    if (FCount > 0) {
        FModule.MarkFullTextChange(FTableName, Now());
        FModule.AddToFolderItemCount(FFolderId, FCount);
    }
}
