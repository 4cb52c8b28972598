// The order and visibility of the calendar's resources, kept per database
// and user in "DatabaseStates.ini" with the keys "Resource.<ResourceID>.
// Visible", ".Position" (the index in the store's order) and ".Name"
// (written only). Resources without a ResourceID are neither written nor
// restored. The caller opens the file and names the section; these only
// read and write the keys.
#pragma once

class QString;
class TSchedulerResources;
class TvelmRegistry;

// Writes every resource's three keys into Section (made when missing).
void SaveResourceStates(TvelmRegistry& Registry, const QString& Section, const TSchedulerResources& Resources);
// Applies the saved visibility (a missing key keeps the resource visible)
// and order: each resource claims the slot of its saved position (0 when
// missing, a later resource taking a slot claimed before), and the slotted
// resources come first in slot order while the others keep their order
// behind them. Nothing changes when Section does not exist.
void RestoreResourceStates(TvelmRegistry& Registry, const QString& Section, TSchedulerResources& Resources);
