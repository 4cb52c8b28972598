// The field values of merge_values.h.
#include "tools/merge/merge_values.h"

#include "data/front/velm_db_table.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/date_texts.h"
#include "base/dataset/field_type.h"

#include <cmath>

namespace {

QString formatted(const char* Format, TDateTime Value)
{
    return QString::fromStdString(FormatDateTime(Format, Value));
}

}  // namespace

QString MergeFieldValue(const TVelmDBTable* Contacts, const QString& Field, TDateTime Now)
{
    if (Field == QLatin1String("Sys.CurrentTime"))
        return formatted("t", Now);
    if (Field == QLatin1String("Sys.ShortDate"))
        return formatted("ddddd", std::floor(Now));
    if (Field == QLatin1String("Sys.LongDate"))
        return formatted("dddddd", std::floor(Now));
    if (!Contacts || !Contacts->GetActive() || Field.isEmpty())
        return {};
    const std::string name = Field.toStdString();
    // Column names match without regard to case on both back ends, as the
    // local engine finds its fields.
    if (!Contacts->FieldExists(name))
        return {};
    switch (TFieldType(Contacts->GetFieldType(name))) {
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        return DateTimeToDisplayText(Contacts->GetAsDateTime(name));
    case ftMemo:
    case ftFmtMemo:
        return Contacts->GetWideMemo(name);
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes:
        // Pictures and other binary values have no text.
        return {};
    default:
        return Contacts->GetAsWideString(name);
    }
}
