// The dispatcher's scheme table (see link_schemes.h).
#include "app/links/link_schemes.h"

#include "foundation/utils/web_texts.h"

namespace {

// The schemes after the commands, in the order they are tested.
struct TSchemeEntry {
    const char* scheme;
    TLinkKind kind;
};

const TSchemeEntry kSchemes[] = {
    {"ztnoterecd://", TLinkKind::NoteRecord},
    {"ztnote://", TLinkKind::NoteDocument},
    {"section://", TLinkKind::Section},
    {"zthelp://", TLinkKind::Help},
    {"contact://", TLinkKind::Contact},
    {"calendarfd://", TLinkKind::CalendarFixed},
    {"calendar://", TLinkKind::Calendar},
    {"task://", TLinkKind::Task},
    {"urlbookmark://", TLinkKind::Bookmark},
    {"resource://", TLinkKind::Resource},
    {"emailer://", TLinkKind::Mail},
    {"plennick://", TLinkKind::Note},
    {"note://", TLinkKind::NotesFolder},
    {"mindscape://", TLinkKind::Mindscape},
    {"mindscapeblock://", TLinkKind::MindscapeBlock},
    {"financesheet://", TLinkKind::FinanceSheet},
    {"financetrans://", TLinkKind::FinanceTrans},
    {"planner://", TLinkKind::Planner},
    {"journal://", TLinkKind::Journal},
};

// Tested after the item schemes.
const TSchemeEntry kLateSchemes[] = {
    {"dailer://", TLinkKind::Dial},
    {"dialer://", TLinkKind::Dial},
    {"mailto:", TLinkKind::MailTo},
};

bool isCommandOfProgram(const TLinkCommand& command)
{
    return QLatin1String(command.text).startsWith(QLatin1String("zt://"));
}

TLinkMatch commandMatch(const QString& link, bool programCommands)
{
    for (const TLinkCommand& command : kLinkCommands) {
        if (isCommandOfProgram(command) != programCommands)
            continue;
        const QLatin1String text(command.text);
        // The loop variable is a reference, so this is the address of the table entry itself and
        // stays valid after the return.
        if (link.startsWith(text))
            return {TLinkKind::Command, &command, QString(text), link.mid(text.size())};
    }
    return {};
}

} // namespace

// Because commands match as prefixes, one that begins with the whole text of another would have to
// stand before it. The action is set for RunAction and null for the other kinds. The size is
// repeated in the header and must change with the entries.
const TLinkCommand kLinkCommands[18] = {
    {"ztsys://BuildFTindex", TLinkCommandKind::RunAction, "actBuildIndexTasks"},
    {"ztsys://createztnote", TLinkCommandKind::RunAction, "actNewZtNote"},
    {"ztsys://sendvlm", TLinkCommandKind::RunAction, "actSendVLM"},
    {"ztsys://CustomizeHomePage", TLinkCommandKind::CustomizeHomePage, nullptr},
    {"ztsys://Settings", TLinkCommandKind::RunAction, "actSettings"},
    {"ztsys://BackupFiles", TLinkCommandKind::RunAction, "actBackupFiles"},
    {"ztsys://BackupDatabase", TLinkCommandKind::RunAction, "actBackupDatabase"},
    {"ztsys://Calculator", TLinkCommandKind::RunAction, "actShowCalculator"},
    {"ztsys://CreateDatabase", TLinkCommandKind::RunAction, "actCreateDatabase"},
    {"ztsys://OpenRemoteDatabase", TLinkCommandKind::RunAction, "actOpenRemoteDatabase"},
    {"ztsys://ReadRoughGuide", TLinkCommandKind::ReadRoughGuide, nullptr},
    {"ztsys://OpenSampleDatabase", TLinkCommandKind::OpenSampleDatabase, nullptr},
    {"ztsys://CheckForUpdates", TLinkCommandKind::RunAction, "actCheckForUpdates"},
    {"ztsys://opendb=", TLinkCommandKind::OpenDatabase, nullptr},
    {"ztsys://LaunchCommonPhrases", TLinkCommandKind::RunAction, "actLaunchCommonPhrases"},
    {"ztsys://GetHomePageRandomQuotation", TLinkCommandKind::RandomQuotation, nullptr},
    {"zt://.HomePageSelectorMenu.popup", TLinkCommandKind::CustomizeHomePage, nullptr},
    {"zt://opendatabasedialog.execute", TLinkCommandKind::RunAction, "actOpenDatabase"},
};

// Relies on the order of TLinkKind: NoteRecord to Journal must stay one unbroken run. A kind
// inserted inside that run records history with no change here.
bool TLinkMatch::recordsHistory() const
{
    return kind >= TLinkKind::NoteRecord && kind <= TLinkKind::Journal && kind != TLinkKind::Help;
}

TLinkMatch MatchLink(const QString& Link)
{
    const QString link = Link.trimmed();
    if (TLinkMatch match = commandMatch(link, false); match.command)
        return match;
    for (const TSchemeEntry& entry : kSchemes)
        if (link.startsWith(QLatin1String(entry.scheme)))
            return {entry.kind, nullptr, QString::fromLatin1(entry.scheme), link.mid(int(qstrlen(entry.scheme)))};
    if (TLinkMatch match = commandMatch(link, true); match.command)
        return match;
    for (const TSchemeEntry& entry : kLateSchemes)
        if (link.startsWith(QLatin1String(entry.scheme)))
            return {entry.kind, nullptr, QString::fromLatin1(entry.scheme), link.mid(int(qstrlen(entry.scheme)))};
    for (const char* shape : {"://", ":\\", "|\\"})
        if (link.contains(QLatin1String(shape)))
            return {TLinkKind::Launch, nullptr, {}, link};
    if (LooksLikeMailAddress(link))
        return {TLinkKind::MailAddress, nullptr, {}, link};
    return {TLinkKind::Other, nullptr, {}, link};
}

bool LooksLikeMailAddress(const QString& Text)
{
    return IsEmailAddress(Text);
}
