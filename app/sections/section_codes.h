// The fourteen sections by code: what every way of reaching a section needs
// to know of one (its window's class, caption and settings name, the right it
// asks for, and its go-to command). Code order is the order of the table;
// codes 14 to 20 name no section and have no row.
#pragma once

#include <QString>

constexpr int kSectionCount = 14;
constexpr int kHomeSection = 0;
constexpr int kCalendarSection = 1;
constexpr int kNotesSection = 4;
constexpr int kJournalsSection = 5;
constexpr int kVaultSection = 11;
// Codes above this one are ignored; 14 .. 20 are valid codes without a window.
constexpr int kHighestSectionCode = 20;

struct TSectionInfo {
    int Code;
    const char* WindowClass;   // "TContactsForm"
    const char* Caption;       // the window's caption, "Contacts"
    const char* WindowName;    // the settings name of the window, "ContactsForm"
    int Permission;            // 0: none needed
    const char* ActionName;    // "actGoToContacts"
    const char* ActionCaption;
    const char* ActionHint;
    const char* Shortcut;      // "Ctrl+3", empty for none
    int ImageIndex;            // into the sections' picture lists
};

// The row of Code, or null for a code without a section (negative, 14 or more).
const TSectionInfo* SectionInfo(int Code);
// The row whose go-to command is ActionName, or null.
const TSectionInfo* SectionInfoByAction(const QString& ActionName);
