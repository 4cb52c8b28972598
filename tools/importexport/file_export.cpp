#include "tools/importexport/file_export.h"

#include "data/front/velm_db_query.h"
#include "platform/mime/mbox.h"
#include "tools/importexport/record_scope.h"
#include "tools/importexport/wizard_rules.h"

#include <QDateTime>
#include <QIODevice>
#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <stdexcept>

namespace {

constexpr qsizetype kFlushBytes = 1 << 16;

void writeAll(QIODevice& Out, const QByteArray& Bytes)
{
    if (!Bytes.isEmpty() && Out.write(Bytes) != Bytes.size())
        throw std::runtime_error(Out.errorString().toStdString());
}

// The query of a kind's rows: the folder (or resource) bound for the Folder
// mode, every row otherwise.
void openRows(TVelmDBQuery& Query, const TExportKind& Kind, const TExportRange& Range, const char* Columns)
{
    std::string sql = std::string("SELECT ") + Columns + " FROM " + Kind.Table;
    if (Range.Mode == TExportRange::TMode::Folder)
        sql += std::string(" WHERE ") + Kind.FolderColumn + " = :Folder";
    Query.GetSQL()->SetText(sql);
    if (Range.Mode == TExportRange::TMode::Folder) {
        if (Kind.ItemType == 802)
            Query.ParamByName("Folder").SetAsWideString(Range.ResourceID.toStdU16String());
        else
            Query.ParamByName("Folder").SetAsInteger(Range.FolderId);
    }
    Query.Open();
}

// Whether the current row of Query belongs to the range.
class TRowFilter {
public:
    TRowFilter(const TExportKind& Kind, const TExportRange& Range, const TRecordScope& Scope)
        : FKind(Kind), FRange(Range), FScope(Scope)
    {
        for (int id : Range.Ids)
            FIds.insert(id);
    }
    bool Passes(const TVelmDBQuery& Query) const
    {
        switch (FRange.Mode) {
        case TExportRange::TMode::Folder: return true;
        case TExportRange::TMode::Ids: return FIds.contains(Query.GetAsInteger("id"));
        case TExportRange::TMode::All: break;
        }
        if (FScope.Everything())
            return true;
        if (FKind.ItemType == 802)
            return FScope.ResourceVisible(Query.GetAsWideString("ResourceID"));
        return FScope.FolderVisible(Query.GetAsInteger(FKind.FolderColumn));
    }

private:
    const TExportKind& FKind;
    const TExportRange& FRange;
    const TRecordScope& FScope;
    QSet<int> FIds;
};

qint64 unixSecondsOf(double Date)
{
    if (Date <= 0)
        return 0;
    const qint64 msecs = std::llround(Date * 86400000.0);
    const QDateTime local(QDate(1899, 12, 30).startOfDay().addMSecs(msecs));
    return local.toSecsSinceEpoch();
}

} // namespace

void AppendCsvQuoted(QByteArray& Out, const QString& Value)
{
    Out += '"';
    const QByteArray bytes = Value.toUtf8();
    qsizetype from = 0;
    for (qsizetype quote = bytes.indexOf('"'); quote >= 0; quote = bytes.indexOf('"', from)) {
        Out.append(bytes.constData() + from, quote + 1 - from);
        Out += '"';
        from = quote + 1;
    }
    Out.append(bytes.constData() + from, bytes.size() - from);
    Out += '"';
}

QByteArray CsvQuoted(const QString& Value)
{
    QByteArray bytes;
    AppendCsvQuoted(bytes, Value);
    return bytes;
}

bool IsWithheldColumn(const char* Table, const QString& Column)
{
    if (qstrcmp(Table, "Resources") != 0)
        return false;
    return Column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           Column.compare(QLatin1String("ItemSettings"), Qt::CaseInsensitive) == 0 ||
           Column.compare(QLatin1String("FolderSettings"), Qt::CaseInsensitive) == 0;
}

int ExportTableToCsv(TVelmDB& Database, const TExportKind& Kind, const TExportRange& Range,
                     const TRecordScope& Scope, QIODevice& Out, const TExportProgress& Progress)
{
    TVelmDBQuery query(&Database);
    // Every row is read once, in order: a copy of the table first would
    // double the work.
    query.SetReadInPlace(true);
    openRows(query, Kind, Range, "*");
    const int maximum = int(query.GetRecordCount());
    if (Progress)
        Progress(0, maximum);
    std::vector<int> columns;
    QByteArray buffer;
    for (int i = 0; i < query.GetFieldCount(); ++i) {
        const QString name = QString::fromStdString(query.GetFieldName(i));
        if (IsWithheldColumn(Kind.Table, name))
            continue;
        if (!columns.empty())
            buffer += ',';
        buffer += CsvQuoted(name);
        columns.push_back(i);
    }
    buffer += "\r\n";
    const TRowFilter filter(Kind, Range, Scope);
    int written = 0;
    int position = 0;
    for (query.First(); !query.GetEof(); query.Next()) {
        ++position;
        if (filter.Passes(query)) {
            bool first = true;
            for (int column : columns) {
                if (!first)
                    buffer += ',';
                first = false;
                AppendCsvQuoted(buffer, query.GetFieldText(column));
            }
            buffer += "\r\n";
            ++written;
            if (buffer.size() >= kFlushBytes) {
                writeAll(Out, buffer);
                buffer.clear();
            }
        }
        if (Progress)
            Progress(position, maximum);
    }
    writeAll(Out, buffer);
    return written;
}

int CountScopedRecords(TVelmDB& Database, const TExportKind& Kind, const TRecordScope& Scope)
{
    TVelmDBQuery query(&Database);
    if (Scope.Everything()) {
        query.GetSQL()->SetText(std::string("SELECT COUNT(*) AS n FROM ") + Kind.Table);
        query.Open();
        return query.GetEof() ? 0 : query.GetAsInteger("n");
    }
    const TExportRange all;
    const std::string columns = std::string("id, ") + Kind.FolderColumn;
    openRows(query, Kind, all, columns.c_str());
    const TRowFilter filter(Kind, all, Scope);
    int count = 0;
    for (query.First(); !query.GetEof(); query.Next())
        if (filter.Passes(query))
            ++count;
    return count;
}

std::vector<int> MessageIdsOfRange(TVelmDB& Database, const TExportKind& Kind, const TExportRange& Range,
                                   const TRecordScope& Scope)
{
    std::vector<int> ids;
    if (Range.Mode == TExportRange::TMode::Ids) {
        for (int id : Range.Ids)
            if (id > 0)
                ids.push_back(id);
        return ids;
    }
    TVelmDBQuery query(&Database);
    const std::string columns = std::string("id, ") + Kind.FolderColumn;
    openRows(query, Kind, Range, columns.c_str());
    const TRowFilter filter(Kind, Range, Scope);
    for (query.First(); !query.GetEof(); query.Next())
        if (filter.Passes(query))
            ids.push_back(query.GetAsInteger("id"));
    std::sort(ids.begin(), ids.end());
    return ids;
}

int ExportMessages(TVelmDB& Database, const std::vector<int>& Ids, TMailFileFormat Format, QIODevice& Out,
                   const TExportProgress& Progress)
{
    MboxWriter mbox(Out);
    const int maximum = int(Ids.size());
    if (Progress)
        Progress(0, maximum);
    int written = 0;
    int position = 0;
    for (int id : Ids) {
        TVelmDBQuery query(&Database);
        query.GetSQL()->SetText(
            "SELECT l.EmailRecdDate, b.Body FROM EmailList l, EmailBody b WHERE b.id = l.BodyId AND l.id = :Id");
        query.ParamByName("Id").SetAsInteger(id);
        query.Open();
        ++position;
        if (!query.GetEof()) {
            std::unique_ptr<TStream> stream = query.CreateBlobStream("Body", TBlobStreamMode::bmRead);
            QByteArray body(qsizetype(stream->Size()), '\0');
            stream->Read(body.data(), body.size());
            if (Format == TMailFileFormat::Mbox) {
                if (!mbox.write(body, unixSecondsOf(query.GetAsDateTime("EmailRecdDate"))))
                    throw std::runtime_error(Out.errorString().toStdString());
            } else {
                writeAll(Out, body + "\r\n");
            }
            ++written;
        }
        if (Progress)
            Progress(position, maximum);
    }
    return written;
}
