// The link dispatcher's table: which kind of link a text is, tested in a
// fixed order. A scheme counts only at the very start of the trimmed link
// and matches case-sensitively ("CONTACT://3/5" is no item link), so a
// command or an item address inside a longer text is never taken for one.
// Only "://", ":\" and "|\" are looked for anywhere: such texts leave the
// program through the link launcher, which decides what they are.
//
// Plain text work only; the data module (app/datamodule/dm_links_dispatch.cpp)
// acts on what MatchLink answers.
#pragma once

#include <QString>

// Where a link comes from. Links of documents (notes, mails, feeds, notes
// received from other computers) and from outside (a later start's "-go")
// are untrusted: a command link asks before it runs, "ztsys://opendb=" opens
// only database files and "ztnote://" only note documents. The program's
// own pages and menus pass Program.
enum class TLinkSource { Document, Program, Outside };

// What a link is, in the order the dispatcher tests it.
enum class TLinkKind {
    Command,         // a "ztsys://" or "zt://" command of kLinkCommands
    NoteRecord,      // "ztnoterecd://" file
    NoteDocument,    // "ztnote://" file
    Section,         // "section://" code
    Help,            // "zthelp://" topic
    Contact,         // "contact://" folder/item
    CalendarFixed,   // "calendarfd://" dd-mm-yyyy@id^resource
    Calendar,        // "calendar://" date@id^resource
    Task,            // "task://" folder/item
    Bookmark,        // "urlbookmark://" folder/item
    Resource,        // "resource://" folder/item
    Mail,            // "emailer://" folder/item
    Note,            // "plennick://id." id[&q=words][#anchor]
    NotesFolder,     // "note://" folder/n
    Mindscape,       // "mindscape://" map
    MindscapeBlock,  // "mindscapeblock://" map/block
    FinanceSheet,    // "financesheet://" sheet
    FinanceTrans,    // "financetrans://" folder/item
    Planner,         // "planner://" planner[/event]
    Journal,         // "journal://" date@[id.]id
    Dial,            // "dailer://" or "dialer://" number
    MailTo,          // "mailto:" recipients
    Launch,          // holds "://", ":\" or "|\": the link launcher's
    MailAddress,     // a bare mail address (LooksLikeMailAddress)
    Other,           // anything else: the link launcher's
};

// What a command link does.
enum class TLinkCommandKind {
    RunAction,           // the data module's action of that name
    CustomizeHomePage,   // Tdm.CustomizeHomePage
    ReadRoughGuide,      // the guide document of the help folder
    OpenSampleDatabase,  // the sample database of the data folder
    OpenDatabase,        // "ztsys://opendb=" + a file
    RandomQuotation,     // the home window's intro panel with a new quotation
};

struct TLinkCommand {
    const char* text;
    TLinkCommandKind kind;
    const char* action;  // RunAction: the action's name
};

// Every command link, in the order they are tested. Every other "ztsys://"
// text is not a command.
extern const TLinkCommand kLinkCommands[18];

struct TLinkMatch {
    TLinkKind kind = TLinkKind::Other;
    const TLinkCommand* command = nullptr;  // Command only
    QString scheme;  // the text that matched ("contact://", "ztsys://Settings", ...); empty for the fall-backs
    QString rest;    // the trimmed link after the scheme (the whole link for the fall-backs)
    // The kinds that record the link in the history before acting on it
    // (the note documents to the journals, help links excepted).
    bool recordsHistory() const;
};

// The kind of Link: Link is trimmed; schemes count at its start only.
TLinkMatch MatchLink(const QString& Link);

// Whether Text is a bare mail address: no backslash and no "/", an "@"
// after the first character and a "." after the "@". The dispatcher and
// ClassifyLinkText use it; the rule is the link scanner's IsEmailAddress.
bool LooksLikeMailAddress(const QString& Text);
