/*
 * Prints the mail list's rows or groups for the command line, using the query, date and grouping
 * functions of the mail window so that the output follows the list. ListByDate sets the clock,
 * builds the query, adds the tab's bounds and prints one JSON object per row. Groups finds the
 * column, loads and arranges the rows, then prints the headers with their counts. Both return 0,
 * or 2 with a line on the error stream when an argument is bad, before any row is loaded.
 */
#include "sections/mail/engine/mailtool/mailtool_views.h"

#include "app/datamodule/dm.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_date_filter.h"
#include "sections/mail/window/mail_grouping.h"
#include "sections/mail/window/mail_rows.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>

namespace mailtool {

namespace {

// Not owned. folderName receives just an id, so the module reaches it through this pointer, which
// contextOf sets; the module must outlive the use of that context.
Tdm* gModule = nullptr;

QString folderName(int FolderId)
{
    QString name;
    if (gModule)
        gModule->GetFolderName(FolderId, name);
    return name;
}

// The list's query for a folder type, as the window builds it with both
// "Do Not Show" switches on.
mail::TMailListQuery queryOf(Tdm& Module, int FolderType)
{
    mail::TMailListQuery query;
    // Zero or a negative type stands for the top folder, which gets no folder id below. Any other
    // type is narrowed to the one folder of that type.
    query.FolderType = FolderType > 0 ? FolderType : mail::kMailTopFolder;
    query.DeletedId = mail::SpecialMailFolderId(Module, mail::kMailDeleted);
    query.SpamId = mail::SpecialMailFolderId(Module, mail::kMailSpam);
    if (query.FolderType != mail::kMailTopFolder)
        query.FolderIds.push_back(Module.GetFolderIdByType(query.FolderType));
    return query;
}

mail::TMailTextContext contextOf(Tdm& Module)
{
    gModule = &Module;
    mail::TMailTextContext context;
    context.AddressDisplay = Module.Options.MailListShowAddType;
    context.OnlyTimeIfToday = Module.Options.MailListShowOnlyTimeIfToday;
    context.Now = Now();
    context.FolderName = &folderName;
    return context;
}

// A text that reads as a number is taken as an index alone: "-1" is refused and not compared with
// the captions. Captions match in any letter case.
int columnOf(const QString& Text)
{
    bool number = false;
    const int column = Text.toInt(&number);
    if (number)
        return column >= 0 && column < mail::kMailColumnCount ? column : -1;
    for (int n = 0; n < mail::kMailColumnCount; ++n)
        if (mail::MailColumnCaption(n).compare(Text, Qt::CaseInsensitive) == 0)
            return n;
    return -1;
}

}  // namespace

int ListByDate(Tdm& Module, int FolderType, int Tab, const QString& Today)
{
    const QDate day = QDate::fromString(Today, Qt::ISODate);
    if (!day.isValid() || Tab < 0 || Tab >= mail::kDateFilterCount) {
        std::cerr << "a day is written YYYY-MM-DD and a tab is 0 to 7\n";
        return 2;
    }
    // Must come before the bounds are worked out, since they start from the clock's day. The clock
    // is not set back here.
    SetTestClock(EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(12, 0, 0, 0));
    mail::TMailListQuery query = queryOf(Module, FolderType);
    mail::TDateBounds bounds;
    // The "::" is needed because the parameter Today hides the clock function. When the tab has no
    // bounds, the query stays without a date filter.
    if (mail::MailDateBounds(Tab, ::Today(), bounds)) {
        query.DateFiltered = true;
        query.DateFrom = bounds.From;
        query.DateTo = bounds.To;
    }
    for (const mail::TMailNodeData& row : mail::LoadMailRows(Module, query)) {
        QJsonObject line{{"id", row.Id},
                         {"folder", row.FolderId},
                         {"subject", row.Subject},
                         {"raw_from", row.RawFrom},
                         {"sent", QString::fromStdString(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", row.SentDate))}};
        std::cout << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << '\n';
    }
    return 0;
}

int Groups(Tdm& Module, const QString& Column, int FolderType)
{
    const int column = columnOf(Column);
    if (column < 0) {
        std::cerr << "no such column: " << Column.toStdString() << '\n';
        return 2;
    }
    const mail::TMailTextContext context = contextOf(Module);
    std::vector<mail::TMailNodeData> rows = mail::LoadMailRows(Module, queryOf(Module, FolderType));
    // Flag names are looked up just for grouping by flag, and before the arranging, so that they
    // are in the rows when the headers are made and printed. Rows without a flag keep their name
    // as loaded.
    if (column == mail::mcFlag)
        for (mail::TMailNodeData& row : rows)
            if (row.FlagId > 0)
                Module.GetFlagName(row.FlagId, false, row.FlagName);
    mail::ArrangeMailRows(rows, column, mail::mcSent, true, context);
    // The arranged rows hold headers among the messages. A count is taken from the header's
    // position, so rows must not change in this loop. A printed line is the text, a tab and the
    // count, such as "Inbox", tab, "4".
    for (size_t i = 0; i < rows.size(); ++i)
        if (mail::IsGroupHeader(rows[i]))
            std::cout << mail::MailGroupText(rows[i], column, context).toStdString() << '\t'
                      << mail::GroupChildCount(rows, int(i)) << '\n';
    return 0;
}

}  // namespace mailtool
