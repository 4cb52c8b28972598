// The list export file's walk and writer (see list_export.h).
#include "app/datamodule/list_export.h"

#include "app/navigator/item_roles.h"

#include <QAbstractItemModel>
#include <QIODevice>

namespace {

// Fetches every row of Parent that the model holds back; a model that
// offers more without giving any ends the loop.
void fetchAllRows(QAbstractItemModel& Model, const QModelIndex& Parent)
{
    // One fetchMore call may bring only a batch, so the model is asked again until it has no more
    // to give.
    while (Model.canFetchMore(Parent)) {
        const int before = Model.rowCount(Parent);
        Model.fetchMore(Parent);
        if (Model.rowCount(Parent) == before)
            break;
    }
}

// Goes depth first, calling itself once for every row. The index handed to Visit is used again for
// the descent and is not persistent, so Visit must not insert, remove or move rows.
void walkChildren(QAbstractItemModel& Model, const QModelIndex& Parent,
                  const std::function<void(const QModelIndex&)>& Visit)
{
    fetchAllRows(Model, Parent);
    for (int row = 0; row < Model.rowCount(Parent); ++row) {
        const QModelIndex index = Model.index(row, 0, Parent);
        Visit(index);
        walkChildren(Model, index, Visit);
    }
}

// Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled too.
// For example, say "hi" becomes "say ""hi""", and an empty text becomes a bare pair of quotes.
QString quotedField(const QString& Text)
{
    QString field = Text;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

}  // namespace

QStringList ListExportHeader(const QAbstractItemModel& Model)
{
    QStringList fields;
    for (int column = 0; column < Model.columnCount(); ++column) {
        QString caption = Model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.isEmpty())
            caption = Model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        fields << caption;
    }
    return fields;
}

void WalkListRows(QAbstractItemModel& Model, const std::function<void(const QModelIndex& Row)>& Visit)
{
    walkChildren(Model, QModelIndex(), Visit);
}

QStringList ListExportRow(const QAbstractItemModel& Model, const QModelIndex& Row)
{
    QStringList fields;
    // Columns are counted under the row's own parent, so a child row can give a different number
    // of fields than the header.
    const int columns = Model.columnCount(Row.parent());
    for (int column = 0; column < columns; ++column)
    {
        const QModelIndex cell = Row.siblingAtColumn(column);
        const QVariant exported = Model.data(cell, kListExportTextRole);
        // A valid export text wins even when it is empty; the display text is used only when the
        // model returns no value for the export role.
        fields << (exported.isValid() ? exported : Model.data(cell, Qt::DisplayRole)).toString();
    }
    return fields;
}

QString ListExportLine(const QStringList& Fields, QChar Separator)
{
    QStringList quoted;
    quoted.reserve(Fields.size());
    for (const QString& field : Fields)
        quoted << quotedField(field);
    // Separators inside a field need no escaping because every field is quoted: a,b and c joined
    // by a comma give "a,b","c".
    return quoted.join(Separator);
}

bool WriteListExport(QAbstractItemModel& Model, QChar Separator, QIODevice& Out)
{
    const QByteArray lineEnd("\r\n");
    // From here on ok remembers the first failed write. Later lines are then skipped, although the
    // walk still visits the remaining rows.
    bool ok = Out.write("\xEF\xBB\xBF", 3) == 3;
    const int columns = Model.columnCount();
    auto writeLine = [&](const QStringList& Fields) {
        if (!ok)
            return;
        const QByteArray line = ListExportLine(Fields, Separator).toUtf8() + lineEnd;
        // A short write counts as a failure too, since it would leave a cut line in the file.
        ok = Out.write(line) == line.size();
    };
    writeLine(ListExportHeader(Model));
    WalkListRows(Model, [&](const QModelIndex& Row) {
        // Child rows of a tree model may have fewer columns; the file keeps
        // the header's count on every line.
        QStringList fields = ListExportRow(Model, Row);
        // With four header columns, a child row of two fields gains two empty ones. A row with
        // more fields than the header is not cut.
        while (fields.size() < columns)
            fields << QString();
        writeLine(fields);
    });
    return ok;
}
