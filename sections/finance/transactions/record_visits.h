// Visiting and editing the contact or resource a transaction names, shared
// by the finance window's commands and the transaction editors: the
// record's section shown with its folder selected in the navigator (nodes
// loaded as needed) and the record selected in the list, and the resource
// editor of a resource brought forward or opened. A record that is gone is
// told with the caller's message (kind Error) and nothing else happens.
#pragma once

#include <QString>

class QWidget;

// The contacts section (2) with ContactId selected. False when the
// contact is gone (after Missing).
bool VisitContact(int ContactId, const QString& Missing);
// The resources section (13) with ResourceId selected; False when gone.
bool VisitResource(int ResourceId, const QString& Missing);
// The open resource editor of ResourceId restored and brought forward, or
// a new one loaded and shown; null when the resource is gone (after
// Missing) or no editor is registered (said plainly).
QWidget* EditResourceRecord(int ResourceId, const QString& Missing);
