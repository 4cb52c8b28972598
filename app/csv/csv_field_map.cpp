// The CSV column map file (see csv_field_map.h).
#include "app/csv/csv_field_map.h"

#include "foundation/settings/fast_ini_file.h"
#include "foundation/folders/folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Remembers in an INI file, per target table, which file column feeds which field, and applies
// that memory to the columns of a later import. Loading and saving form their section names
// through the same two helpers, so both sides stay in step. Fields are stored by name and not by
// position, so a reordered field list still finds its columns.
QString configSection(const QString& Table) { return Table + QStringLiteral("_Config"); }
QString columnSection(const QString& Table, int Number)
{
    return Table + QStringLiteral("_Column_") + QString::number(Number);
}
const QString kNumOfColumns = QStringLiteral("NumOfColumns");
const QString kFieldName = QStringLiteral("FieldName");

} // namespace

QString CsvFieldMapFile() { return DataFolder() + QStringLiteral("/System/csv.fieldmap"); }

QString UnusedColumnCaption(const QString& Header) { return QStringLiteral("Unused (%1)").arg(Header); }

void LoadFieldMap(const QString& File, const QString& Table, const std::vector<TDBFieldsMap>& Fields,
                  const std::function<bool(int FieldIndex)>& Offered, std::vector<TCsvColumn>& Columns)
{
    if (!QFileInfo(File).isFile())
        return;
    TFastIniFile ini(File);
    const int count = ini.ReadInteger(configSection(Table), kNumOfColumns, 0);
    // Both counts bound the loop: a map saved for 5 columns and applied to a file of 3 reads
    // sections 1 to 3.
    for (int n = 1; n <= count && n <= int(Columns.size()); ++n) {
        const QString name = ini.ReadString(columnSection(Table, n), kFieldName, QString());
        if (name.isEmpty())
            continue;
        // There is no break after a match: if entries 2 and 5 share the name and both are offered,
        // the column ends up with 5.
        for (int k = 1; k <= int(Fields.size()); ++k) {
            if (Fields[size_t(k - 1)].FieldName != name || (Offered && !Offered(k)))
                continue;
            TCsvColumn& column = Columns[size_t(n - 1)];
            column.FieldIndex = k;
            column.Caption = Fields[size_t(k - 1)].Caption;
        }
    }
}

void SaveFieldMap(const QString& File, const QString& Table, const std::vector<TDBFieldsMap>& Fields,
                  const std::vector<TCsvColumn>& Columns)
{
    const QString folder = QFileInfo(File).absolutePath();
    // mkpath also succeeds when the folder is already there, so only a real failure throws.
    if (!QDir().mkpath(folder))
        throw EFileStreamError(QStringLiteral("The folder %1 cannot be made.").arg(folder).toStdString());
    TFastIniFile ini(File);
    ini.WriteInteger(configSection(Table), kNumOfColumns, int(Columns.size()));
    for (int n = 1; n <= int(Columns.size()); ++n) {
        const int index = Columns[size_t(n - 1)].FieldIndex;
        if (index >= 1 && index <= int(Fields.size()))
            ini.WriteString(columnSection(Table, n), kFieldName, Fields[size_t(index - 1)].FieldName);
    }
    ini.UpdateFile();
}
