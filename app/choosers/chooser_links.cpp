// Item links from the data module's rows (see chooser_links.h).
#include "app/choosers/chooser_links.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "base/dataset/streams.h"
#include "app/choosers/chooser_tables.h"

#include <cstring>

namespace {

// Builds item links and reads blobs from the module's tables. ItemLinkOf leaves the link's form to
// BuildItemLink and supplies a callback that finds the row and fills in its folder, date and
// resource; tableNamed turns the table name it is given into the module's table, or null for an
// unknown name.
TVelmDBTable* tableNamed(Tdm& Module, const char* Name)
{
    const std::pair<const char*, std::unique_ptr<TVelmDBTable> Tdm::*> tables[] = {
        {"Folders", &Tdm::Folders},         {"TaskEvents", &Tdm::TaskEvents}, {"MindMapRecs", &Tdm::MindMapRecs},
        {"PlannerRecs", &Tdm::PlannerRecs}, {"Contacts", &Tdm::Contacts},     {"DayViewEvents", &Tdm::DayViewEvents},
        {"Bookmarks", &Tdm::Bookmarks},     {"EmailList", &Tdm::EmailList},   {"Resources", &Tdm::Resources},
        {"FinanceTrans", &Tdm::FinanceTrans},
    };
    for (const auto& [name, member] : tables)
        if (std::strcmp(name, Name) == 0)
            return (Module.*member).get();
    return nullptr;
}

} // namespace

QString ItemLinkOf(Tdm& Module, int Kind, int Id)
{
    return BuildItemLink(Kind, Id, [&Module](const char* Table, const char* FolderColumn, const char* DateColumn,
                                             int RowId, TLinkRowValues& Values) {
        TVelmDBTable* table = tableNamed(Module, Table);
        // The order matters: Locate may run only on a table that exists and is open. It also moves
        // the table's current row.
        if (!table || !table->GetActive() || !table->Locate("id", TVariant::FromInteger(RowId)))
            return false;
        // An empty column name means this kind's link has no such part.
        if (*FolderColumn)
            Values.Folder = QString::number(table->GetAsInteger(FolderColumn));
        if (*DateColumn)
            Values.Date = table->GetAsDateTime(DateColumn);
        if (std::strcmp(Table, "DayViewEvents") == 0)
            Values.ResourceID = table->GetAsWideString("ResourceID");
        return true;
    });
}

QByteArray TableBlobBytes(TVelmDBTable& Table, const char* Column)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmRead);
    if (!stream || stream->Size() <= 0)
        return {};
    QByteArray bytes(qsizetype(stream->Size()), '\0');
    // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the end.
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    return bytes;
}
