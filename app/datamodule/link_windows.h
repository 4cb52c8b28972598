// The two windows the link dispatcher and the mail commands open through
// the tool window registry (tool_windows.h), by class name: the single-note
// document window "TZtNoteForm" of the notes section and the message window
// "TMailMsgForm" of the mail section. Each registered window implements the
// interface here; the data module casts to it after making the window. While
// a class is not registered, note documents are not opened and mail links
// leave through the link launcher to the desktop's mail program.
#pragma once

#include <QString>

class RichDocument;

inline constexpr const char* kSingleNoteWindowClass = "TZtNoteForm";
inline constexpr const char* kMailMessageWindowClass = "TMailMsgForm";

// The single-note document window.
class TSingleNoteWindow {
public:
    virtual ~TSingleNoteWindow() = default;
    // Loads the ".ztn" file, adds it to the recent single-note list and
    // remembers it as the window's open file; False when it cannot.
    virtual bool LoadFromFile(const QString& FileName) = 0;
    // The open file's full path ("untitled.ztn" for a new document).
    virtual QString OpenFileName() const { return {}; }
    // The window's save question while it has unsaved changes: True when
    // the caller may go on.
    virtual bool AskToSaveChanges() { return true; }
    // Keeps the window above the others or not ("ZtNoteAlwaysOnTop").
    virtual void SetAlwaysOnTop(bool OnTop) { (void)OnTop; }
};

// The message window, as a new message is composed in it. The caption is
// the window's title.
class TMailComposeWindow {
public:
    virtual ~TMailComposeWindow() = default;
    virtual void SetSender(const QString& From) = 0;          // edFrom
    virtual void SetRecipients(const QString& To) = 0;        // edTo
    virtual void SetSubject(const QString& Subject) = 0;      // edSubject
    virtual void SetCC(const QString& CC) = 0;                // edCC
    virtual void SetBCC(const QString& BCC) = 0;              // edBCC
    // The item the new mail is linked to when it is first saved (kind 51000
    // on the mail's side); Kind 0 links nothing.
    virtual void SetLinkRequest(int Kind, int FromIdType, int FromId) = 0;
    // Inserts the new-mail template into the body, its placeholders filled;
    // called right after the window is shown.
    virtual void ApplyNewMailTemplate() = 0;
    // The new message is a draft or template of its own: "Save to Drafts"
    // is its way out ("Compose Draft/Template Message").
    virtual void MarkNewDraft() {}
    // The body becomes the given content: Document for a rich body, Text for
    // a plain one ("Compose Mail from Content..."); no template.
    virtual void SetBodyContent(const RichDocument& Document, const QString& Text)
    {
        (void)Document;
        (void)Text;
    }
};
