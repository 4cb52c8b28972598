// Filling item link templates (see item_url.h).
#include "app/links/item_url.h"

#include "app/links/link_forms.h"

namespace {

// Fills a link template by successive case-insensitive replacements on one copy: the id first,
// then each optional value that is present, so a placeholder whose value is absent stays in the
// text as written.
void replaceAll(QString& text, const char* placeholder, const QString& value)
{
    text.replace(QLatin1String(placeholder), value, Qt::CaseInsensitive);
}

} // namespace

QString FillItemUrlTemplate(const QString& Template, const TItemUrlValues& Values)
{
    QString url = Template;
    replaceAll(url, "~id~", QString::number(Values.id));
    if (Values.folder)
        replaceAll(url, "~Folder~", QString::number(*Values.folder));
    // Only the day counts: 39481.6 is written as "03-02-2008", its time dropped.
    if (Values.startDate)
        replaceAll(url, "~StartDateOnly~", LinkDateText(*Values.startDate));
    if (Values.resourceId)
        replaceAll(url, "~ResourceID~", *Values.resourceId);
    if (Values.journalDate)
        replaceAll(url, "~JournalDate~", LinkDateText(*Values.journalDate));
    return url;
}
