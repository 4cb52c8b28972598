// The saved resource states (see resource_states.h).
#include "sections/calendar/data/resource_states.h"

#include "foundation/settings/velm_registry.h"
#include "platform/scheduler/scheduler_storage.h"

#include <vector>

namespace {

// Saving and restoring both build their names here, so they cannot drift apart: "R-Bob" and
// "Position" give "Resource.R-Bob.Position".
QString key(const QString& ResourceID, const char* Part)
{
    return QStringLiteral("Resource.") + ResourceID + QLatin1Char('.') + QLatin1String(Part);
}

}  // namespace

void SaveResourceStates(TvelmRegistry& Registry, const QString& Section, const TSchedulerResources& Resources)
{
    if (!Registry.OpenKey(Section, true))
        return;
    for (int i = 0; i < Resources.Count(); ++i) {
        const TSchedulerResource& resource = Resources.Item(i);
        if (resource.ResourceID.isEmpty())
            continue;
        Registry.WriteBool(key(resource.ResourceID, "Visible"), resource.Visible);
        // The index counts skipped resources too, so saved positions may have gaps: with an empty
        // ResourceID at 1, its neighbours get 0 and 2.
        Registry.WriteInteger(key(resource.ResourceID, "Position"), i);
        Registry.WriteString(key(resource.ResourceID, "Name"), resource.Name);
    }
    Registry.CloseKey();
}

void RestoreResourceStates(TvelmRegistry& Registry, const QString& Section, TSchedulerResources& Resources)
{
    if (!Registry.KeyExists(Section) || !Registry.OpenKey(Section, false))
        return;
    const int count = Resources.Count();
    // An empty string marks a slot nobody has claimed.
    std::vector<QString> slotIds(static_cast<size_t>(count));
    Resources.BeginUpdate();
    for (int i = 0; i < count; ++i) {
        const TSchedulerResource& resource = Resources.Item(i);
        if (resource.ResourceID.isEmpty())
            continue;
        const QString visible = key(resource.ResourceID, "Visible");
        Resources.SetVisible(i, !Registry.ValueExists(visible) || Registry.ReadBool(visible));
        const QString position = key(resource.ResourceID, "Position");
        const int p = Registry.ValueExists(position) ? Registry.ReadInteger(position) : 0;
        // Also keeps the write inside slotIds; with four resources, a saved 9 or -5 claims
        // nothing.
        if (p >= 0 && p < count)
            slotIds[static_cast<size_t>(p)] = resource.ResourceID;
    }
    // Runs from the last slot to the first, as each move to the front pushes the earlier ones
    // back. Slots Bob, Dora, Carl over the order Ann, Bob, Carl, Dora: moving Carl, Dora, then Bob
    // gives Bob, Dora, Carl, Ann.
    for (int p = count - 1; p >= 0; --p) {
        const QString& id = slotIds[static_cast<size_t>(p)];
        if (id.isEmpty())
            continue;
        // Looked up afresh each time because the moves before it have shifted the indexes.
        const int index = Resources.IndexOf(id);
        if (index > 0)
            Resources.Move(index, 0);
    }
    Resources.EndUpdate();
    Registry.CloseKey();
}
