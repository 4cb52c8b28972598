// The flag-marker submenu of the section windows' Flag buttons and
// "Flag Selected Item" menus, rebuilt on every opening so it follows the
// FlagMarkers table: the data module's "Flag Markers" command, "Clear Flag
// Marker" (id 0), one item per FlagMarkers row in Position order (the name
// with "&" doubled, its picture, optionally " [On Home Page]" after the
// names shown on the home page), and "Cancel".
#pragma once

#include <QString>

#include <functional>

class QIcon;
class QLineEdit;
class QMenu;
class QObject;
class QWidgetAction;

// Empties and fills Menu; Choose runs with the chosen flag id, which is also
// each item's data (0 on the clearing entry). The item of
// DefaultFlagId (when above 0) is the menu's default item. An engine error
// is shown and leaves the rows out.
// ClearCaption names the entry that clears the flag (the item editors say
// "Not Flagged"); an empty one leaves that entry (and its separator) out,
// for menus that only choose a marker.
void FillFlagMarkerMenu(QMenu* Menu, bool MarkHomePage, int DefaultFlagId, const std::function<void(int)>& Choose,
                        const QString& ClearCaption = QStringLiteral("Clear Flag Marker"));

// The edit item "Create a New Flag Marker:" of the flag menus: Icon, the
// caption and a 150-pixel line edit (Edit, named "bfmAddNewFlagMarker") whose
// Enter makes the new marker; owned by Parent.
QWidgetAction* NewFlagMarkerEditItem(QObject* Parent, const QIcon& Icon, QLineEdit*& Edit);
