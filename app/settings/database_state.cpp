// The per-database state file: section names, the key tables and the
// expanded-node texts of the navigator trees.
#include "app/settings/database_state.h"

#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <map>
#include <variant>

namespace {

// One key of a table: its name and the field it keeps, of one record type.
template <typename Record>
struct TStateKey {
    const char* Name;
    // The alternative held by the variant is the field's type, and it selects the registry call
    // used to write and read the key. A field of another type needs a new alternative here and a
    // branch in both WriteKeys and ReadKeys.
    std::variant<int Record::*, bool Record::*, QString Record::*> Field;
};

using TOptionKey = TStateKey<TDatabaseStateOptions>;
using O = TDatabaseStateOptions;

// Written in this order. The names are the keys in users' files: after a rename the old key is no
// longer found, and the field keeps the value it had before loading. CurrentResID and
// CurrentResourceID are two separate fields and both are kept.
const TOptionKey kOptionKeys[] = {
    {"CurrentNoteID", &O::CurrentNoteID},
    {"CurrentTaskID", &O::CurrentTaskID},
    {"CurrentContactID", &O::CurrentContactID},
    {"CurrentMailID", &O::CurrentMailID},
    {"CurrentBookmarkID", &O::CurrentBookmarkID},
    {"CurrentResID", &O::CurrentResID},
    {"CurrentFinanceTransID", &O::CurrentFinanceTransID},
    {"CurrentSpreadSheetID", &O::CurrentSpreadSheetID},
    {"CurrentMindscapeId", &O::CurrentMindscapeId},
    {"CurrentMindscapeCellDBId", &O::CurrentMindscapeCellDBId},
    {"CurrentPlannerID", &O::CurrentPlannerID},
    {"CurrentPlannerEventDBId", &O::CurrentPlannerEventDBId},
    {"LastNoteFolderId", &O::LastNoteFolderId},
    {"LastTaskFolderId", &O::LastTaskFolderId},
    {"LastContactFolderId", &O::LastContactFolderId},
    {"LastMailFolderId", &O::LastMailFolderId},
    {"LastBookmarkFolderId", &O::LastBookmarkFolderId},
    {"LastResourceFolderId", &O::LastResourceFolderId},
    {"LastPasswordFolderId", &O::LastPasswordFolderId},
    {"LastMindscapeFolderId", &O::LastMindscapeFolderId},
    {"LastPlannerFolderId", &O::LastPlannerFolderId},
    {"LastFinanceFolderId", &O::LastFinanceFolderId},
    {"PanelBlocks", &O::PanelBlocks},
    {"HomePanelsDataColumns", &O::HomePanelsDataColumns},
    {"HideHomePanelsIfZeroItems", &O::HideHomePanelsIfZeroItems},
    {"ShowPhraseOnHomePage", &O::ShowPhraseOnHomePage},
    {"ShowHomePageImage", &O::ShowHomePageImage},
    {"CustomHomePageImage", &O::CustomHomePageImage},
    {"CustomHomePageImageAlign", &O::CustomHomePageImageAlign},
    {"ShowHomePageImage2", &O::ShowHomePageImage2},
    {"CustomHomePageImage2", &O::CustomHomePageImage2},
    {"CustomHomePageImage2Align", &O::CustomHomePageImage2Align},
    {"NumOfLastItemsOnHomePage", &O::NumOfLastItemsOnHomePage},
    {"ShowAppsIncludePastDueOnHomePage", &O::ShowAppsIncludePastDueOnHomePage},
    {"ShowAppointmentsDurationOnHomePage", &O::ShowAppointmentsDurationOnHomePage},
    {"ShowAppointmentsUserNameOnHomePage", &O::ShowAppointmentsUserNameOnHomePage},
    {"ShowHomeAppsFilterDesc", &O::ShowHomeAppsFilterDesc},
    {"HomeUseAppTextColor", &O::HomeUseAppTextColor},
    {"HomeUseAppBackColor", &O::HomeUseAppBackColor},
    {"HomePageTasksIncludeOverdueItems", &O::HomePageTasksIncludeOverdueItems},
    {"ShowTasksIncludeNoDueDateOnHomePage", &O::ShowTasksIncludeNoDueDateOnHomePage},
    {"ShowTasksUserNameOnHomePage", &O::ShowTasksUserNameOnHomePage},
    {"ShowTasksTimeDueOnHomePage", &O::ShowTasksTimeDueOnHomePage},
    {"ShowHomeTasksFilterDesc", &O::ShowHomeTasksFilterDesc},
    {"HomeUseTasksTextColor", &O::HomeUseTasksTextColor},
    {"HomeUseTasksBackColor", &O::HomeUseTasksBackColor},
    {"CurrentResourceID", &O::CurrentResourceID},
};

using T = TTaskFilterProps;
const TStateKey<T> kTaskFilterKeys[] = {
    {"DueDate", &T::DueDate},
    {"StartDate", &T::StartDate},
    {"CompletedDate", &T::CompletedDate},
    {"ReviewDate", &T::ReviewDate},
    {"CustomDate", &T::CustomDate},
    {"LastActivityDate", &T::LastActivityDate},
    {"ReminderDate", &T::ReminderDate},
    {"StatusOpen", &T::StatusOpen},
    {"StatusClosed", &T::StatusClosed},
    {"StatusCompleted", &T::StatusCompleted},
    {"StatusInProgress", &T::StatusInProgress},
    {"StatusWaitingSomeone", &T::StatusWaitingSomeone},
    {"StatusWaitingSomething", &T::StatusWaitingSomething},
    {"StatusDeferred", &T::StatusDeferred},
    {"StatusNotStarted", &T::StatusNotStarted},
    {"FolderId", &T::FolderId},
    {"IncludeSubfolders", &T::IncludeSubfolders},
    {"GenericType", &T::GenericType},
    {"GenericCategory", &T::GenericCategory},
    {"Priority", &T::Priority},
};

using A = TAppointmentFilterProps;
// Some names also occur in the task filter table, and both tables go into the same section; the
// prefixes keep them apart, as in "Home_TaskFilterProps.StartDate" and
// "Home_AppointmentFilterProps.StartDate".
const TStateKey<A> kAppointmentFilterKeys[] = {
    {"StartDate", &A::StartDate},
    {"EndDate", &A::EndDate},
    {"ReminderDate", &A::ReminderDate},
    {"StatusOpen", &A::StatusOpen},
    {"StatusClosed", &A::StatusClosed},
    {"StatusFree", &A::StatusFree},
    {"StatusTentative", &A::StatusTentative},
    {"StatusBusy", &A::StatusBusy},
    {"StatusOutOfOffice", &A::StatusOutOfOffice},
    {"GenericType", &A::GenericType},
    {"GenericCategory", &A::GenericCategory},
};

const QString kTaskFilterPrefix = QStringLiteral("Home_TaskFilterProps.");
const QString kAppointmentFilterPrefix = QStringLiteral("Home_AppointmentFilterProps.");
const QString kFlagCountKey = QStringLiteral("TaskFLCalOL.count");
const QString kMainThemeColorKey = QStringLiteral("MainThemeColor");

// Entries are numbered from 1, so the first key is "TFCalOVL1.id".
QString FlagKey(int n)
{
    return QStringLiteral("TFCalOVL%1.id").arg(n);
}

// FlagKey's names as the file may hold them (names ignore case).
const QRegularExpression& FlagKeyPattern()
{
    // Compiled once, on first use. The captured digits may have leading zeros, which
    // LoadDatabaseState sorts out afterwards.
    static const QRegularExpression pattern(QStringLiteral("^TFCalOVL([0-9]+)\\.id$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Taking the table as a reference to an array lets the compiler deduce N, so a table can grow
// without a length to keep in step.
template <typename Record, size_t N>
void WriteKeys(TvelmRegistry& registry, const QString& prefix, const TStateKey<Record> (&keys)[N],
               const Record& record)
{
    for (const TStateKey<Record>& key : keys) {
        const QString name = prefix + QLatin1String(key.Name);
        std::visit(
            [&](auto field) {
                const auto& value = record.*field;
                using V = std::decay_t<decltype(value)>;
                // V has to be the bare type: value is a const reference, and without decay neither
                // comparison would hold and every field would go to WriteString. The branches are
                // if constexpr so that, for each field type, just the matching call is compiled.
                if constexpr (std::is_same_v<V, int>)
                    registry.WriteInteger(name, value);
                else if constexpr (std::is_same_v<V, bool>)
                    registry.WriteBool(name, value);
                else
                    registry.WriteString(name, value);
            },
            key.Field);
    }
}

// The names a section holds, matched as the settings file matches them (each
// character's upper case): one walk over the section, so a key the section
// lacks costs no walk of its own.
class TPresentNames {
public:
    explicit TPresentNames(const QStringList& names)
    {
        for (const QString& name : names)
            upper_.insert(Upper(name));
    }
    bool Has(const QString& name) const { return upper_.contains(Upper(name.trimmed())); }

private:
    // Converts one UTF-16 unit at a time, so the length never changes. QString::toUpper could turn
    // one character into two, and names would then compare differently. The parameter is a copy,
    // so the caller's name stays as it is.
    static QString Upper(QString name)
    {
        for (QChar& c : name)
            c = QChar(QChar::toUpper(c.unicode()));
        return name;
    }
    QSet<QString> upper_;
};

template <typename Record, size_t N>
void ReadKeys(TvelmRegistry& registry, const TPresentNames& present, const QString& prefix,
              const TStateKey<Record> (&keys)[N], Record& record)
{
    for (const TStateKey<Record>& key : keys) {
        const QString name = prefix + QLatin1String(key.Name);
        // An absent key leaves the field alone, so the caller's defaults survive in a section that
        // holds just some of the keys.
        if (!present.Has(name))
            continue;
        std::visit(
            [&](auto field) {
                auto& value = record.*field;
                using V = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<V, int>)
                    value = registry.ReadInteger(name);
                else if constexpr (std::is_same_v<V, bool>)
                    value = registry.ReadBool(name);
                else
                    value = registry.ReadString(name);
            },
            key.Field);
    }
}

// The file name without its folder and its last extension.
QString BaseName(const QString& fileName)
{
    // Only the last extension goes: "/data/my.work.zt3" gives "my.work".
    return QFileInfo(fileName).completeBaseName();
}

// Visits every node, collapsed ones too, and goes on after a match, so all nodes with this id are
// expanded. A node without a record id compares unequal to any id.
void VisitAllNodes(TStateTreeNode& node, int id)
{
    if (node.RecordId() == id)
        node.ResetAndExpand();  // the children are asked for afresh below
    // ChildCount is asked on every pass, because the reset above may have changed the children.
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (TStateTreeNode* child = node.Child(i))
            VisitAllNodes(*child, id);
    }
}

void AppendExpanded(const TStateTreeNode& node, QString& text)
{
    // The walk stops at a collapsed node, so expanded nodes hidden beneath it are not recorded.
    if (!node.Expanded())
        return;
    // A node without an id adds nothing to the text, but its children are still visited. An id
    // goes in before those of its descendants, an order ExpandNodes builds on.
    if (const std::optional<int> id = node.RecordId())
        text += QString::number(*id) + QLatin1Char(',');
    for (int i = 0; i < node.ChildCount(); ++i) {
        if (const TStateTreeNode* child = node.Child(i))
            AppendExpanded(*child, text);
    }
}

}  // namespace

QString DatabaseStatesFile()
{
    return SettingsFile(QStringLiteral("DatabaseStates.ini"));
}

// A database file gives its base name and the user id: "/data/work.zt3" for user 2 gives "work2".
// Without a file name the database name is used alone, with no user id.
QString DatabaseStateSection(const QString& databaseFileName, const QString& databaseName, int userId)
{
    if (!databaseFileName.isEmpty())
        return BaseName(databaseFileName) + QString::number(userId);
    return databaseName;
}

// Unlike DatabaseStateSection, this adds the user id to a database name too and cuts it like a
// file name: "Team.Data" for user 2 gives "Team2". With both names empty the result is empty, and
// the tree functions then do nothing.
QString TreeStateSection(const QString& databaseFileName, const QString& databaseName, int userId)
{
    const QString name = databaseFileName.isEmpty() ? databaseName : databaseFileName;
    if (name.isEmpty())
        return {};
    return BaseName(name) + QString::number(userId);
}

void SaveDatabaseState(const QString& stateFile, const QString& section, const TDatabaseStateOptions& options)
{
    if (section.isEmpty())
        return;
    TvelmRegistry registry(stateFile);
    if (!registry.OpenKey(section, true))
        return;
    WriteKeys(registry, QString(), kOptionKeys, options);
    WriteKeys(registry, kTaskFilterPrefix, kTaskFilterKeys, options.Home_TaskFilterProps);
    WriteKeys(registry, kAppointmentFilterPrefix, kAppointmentFilterKeys, options.Home_AppointmentFilterProps);
    // The unsigned colour is stored as a signed number with the same bits, and the cast in
    // LoadDatabaseState turns it back. With the option off the key is not touched.
    if (options.SaveThemeColorPerDatabase)
        registry.WriteInteger(kMainThemeColorKey, static_cast<int32_t>(options.MainThemeColor));
    // The list ends at its first negative id, normally the closing -1. For 5, 9, -1 this writes
    // TFCalOVL1.id=5, TFCalOVL2.id=9 and a count of 2. Higher-numbered keys of a longer earlier
    // list are not removed here; loading ignores those above the count.
    int written = 0;
    for (const int id : options.TaskFlagCalendarOverlay) {
        if (id < 0)
            break;
        registry.WriteInteger(FlagKey(++written), id);
    }
    registry.WriteInteger(kFlagCountKey, written);
    registry.CloseKey();
    registry.UpdateFile();
}

void LoadDatabaseState(const QString& stateFile, const QString& section, TDatabaseStateOptions& options)
{
    if (section.isEmpty())
        return;
    TvelmRegistry registry(stateFile);
    if (!registry.OpenKey(section, false))
        return;
    const QStringList names = registry.GetValueNames();
    const TPresentNames present(names);
    ReadKeys(registry, present, QString(), kOptionKeys, options);
    // Must follow the reading of the option keys, since it copies the number just loaded to every
    // panel. When that key is absent the caller's number is used.
    options.HomePanelItemCounts.fill(options.NumOfLastItemsOnHomePage);
    ReadKeys(registry, present, kTaskFilterPrefix, kTaskFilterKeys, options.Home_TaskFilterProps);
    ReadKeys(registry, present, kAppointmentFilterPrefix, kAppointmentFilterKeys, options.Home_AppointmentFilterProps);
    // SaveThemeColorPerDatabase is not among the keys read here, so the caller has to set it
    // before loading.
    if (options.SaveThemeColorPerDatabase && present.Has(kMainThemeColorKey))
        options.MainThemeColor = static_cast<uint32_t>(registry.ReadInteger(kMainThemeColorKey));

    // The entries 1 .. count in order. Only the keys the section holds can
    // be present, so they are looked for among its names: a huge count in a
    // damaged file costs nothing.
    const int count = registry.ReadInteger(kFlagCountKey);
    // Sorted by number, so the ids come out in the order they were saved, however the lines stand
    // in the file; entry 10 follows entry 2.
    std::map<int, QString> entries;
    const QString flagPrefix = QStringLiteral("TFCalOVL");
    for (const QString& name : names) {
        // Only names that begin as FlagKey's do can match its pattern.
        if (!name.startsWith(flagPrefix, Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch match = FlagKeyPattern().match(name);
        bool ok = false;
        const int n = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        // Digits too large for an int leave ok false. Comparing the number's text with the
        // captured digits drops forms such as "01", which would otherwise compete with "1" for the
        // same place.
        if (ok && n >= 1 && n <= count && QString::number(n) == match.captured(1))
            entries.emplace(n, name);
    }
    // The list keeps room for the ids and the closing -1, growing by 100.
    std::vector<int>& filter = options.TaskFlagCalendarOverlay;
    filter.clear();
    filter.reserve(100);
    for (const auto& [n, name] : entries) {
        const int id = registry.ReadInteger(name);
        // A negative id has to be skipped, because it would end the list early for code that stops
        // at the first negative, as SaveDatabaseState does.
        if (id < 0)
            continue;
        // With room for 100, the step comes before the 100th id is added: 99 + 1 reaches the
        // capacity, which grows to 200 and leaves space for the closing -1.
        if (filter.size() + 1 >= filter.capacity())
            filter.reserve(filter.capacity() + 100);
        filter.push_back(id);
    }
    // Has to be worked out before the closing -1 is added, since after that the list is never
    // empty.
    options.TaskFlagCalendarOverlayActive = !filter.empty();
    filter.push_back(-1);
    registry.CloseKey();
}

// Each id is followed by a comma, the last one too, as in "3,7,12,"; an empty text means that no
// expanded node with an id was reached.
QString ExpandedNodesText(const TStateTree& tree)
{
    QString text;
    for (int i = 0; i < tree.RootCount(); ++i) {
        if (const TStateTreeNode* node = tree.Root(i))
            AppendExpanded(*node, text);
    }
    return text;
}

// Empty parts, such as the one after the closing comma, are dropped, while a part that is not a
// number becomes -1, which ExpandNodes skips: "3, 7,,x," gives 3, 7, -1.
std::vector<int> ParseExpandedNodesText(const QString& text)
{
    std::vector<int> ids;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const int id = trimmed.toInt(&ok);
        ids.push_back(ok ? id : -1);
    }
    return ids;
}

// The ids are taken in the given order, with a walk through the whole tree for each. The order
// matters: expanding a parent resets it, so a child expanded earlier could be lost, and the saved
// text names parents first.
void ExpandNodes(TStateTree& tree, const std::vector<int>& ids)
{
    for (const int id : ids) {
        if (id < 0)
            continue;
        for (int i = 0; i < tree.RootCount(); ++i) {
            if (TStateTreeNode* node = tree.Root(i))
                VisitAllNodes(*node, id);
        }
    }
}

void SaveTreeExpandedNodes(const QString& stateFile, const QString& section, const QString& key,
                           const TStateTree* tree)
{
    if (tree == nullptr || section.isEmpty())
        return;
    // An empty text is written as well, so a tree with nothing expanded replaces the list saved
    // before.
    const QString text = ExpandedNodesText(*tree);
    TvelmRegistry registry(stateFile);
    if (!registry.OpenKey(section, true))
        return;
    registry.WriteString(key, text);
    registry.CloseKey();
    registry.UpdateFile();
}

void LoadTreeExpandedNodes(const QString& stateFile, const QString& section, const QString& key, TStateTree* tree)
{
    if (tree == nullptr || section.isEmpty())
        return;
    QString text;
    {
        // The block ends the registry's life before the tree is touched, so no settings file
        // object is held while nodes are being expanded.
        TvelmRegistry registry(stateFile);
        if (!registry.OpenKey(section, false))
            return;
        text = registry.ReadString(key);
        registry.CloseKey();
    }
    // Nothing is collapsed here: nodes that are already open stay open, whether or not the saved
    // text names them.
    if (!text.isEmpty())
        ExpandNodes(*tree, ParseExpandedNodesText(text));
}

// The status must equal one of the six texts exactly, case included, and its switch must be on. An
// empty or unknown status does not pass, and with all six switches off nothing does. StatusOpen
// and StatusClosed are not consulted.
bool TaskFilterStatusPasses(const TTaskFilterProps& Filter, const QString& Status)
{
    const std::pair<const char*, bool> shown[] = {
        {"Not Started", Filter.StatusNotStarted},
        {"In Progress", Filter.StatusInProgress},
        {"Completed", Filter.StatusCompleted},
        {"Waiting on someone", Filter.StatusWaitingSomeone},
        {"Waiting for something", Filter.StatusWaitingSomething},
        {"Deferred", Filter.StatusDeferred},
    };
    for (const auto& [text, on] : shown)
        if (on && Status == QLatin1String(text))
            return true;
    return false;
}

// 0 lets every row through, and 1 to 4 pick a name by position, so 3 passes only "Low". The range
// is tested before the array is indexed, and any other number passes no row. The order of the
// names is what gives stored numbers their meaning, so it must not change.
bool TaskFilterPriorityPasses(int Priority, const QString& RowPriority)
{
    static const char* const kNames[] = {"Normal", "Important", "Low", "Urgent"};
    if (Priority == 0)
        return true;
    return Priority >= 1 && Priority <= 4 && RowPriority == QLatin1String(kNames[Priority - 1]);
}
