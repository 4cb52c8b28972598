// Microsoft Outlook, whose automation the Outlook import and export commands
// of the contacts, calendar, tasks and notes windows and the wizard's Outlook
// roads drove. No such program exists on this system, so the layer answers
// honestly: Outlook cannot be reached, in the one sentence the commands
// show. Nothing is ever reported as read or written.
#pragma once

#include <QString>

// "Outlook is not available on this system."
QString OutlookUnavailableText();

// True when Outlook can be automated on this system at all; never here.
bool OutlookAvailable();
