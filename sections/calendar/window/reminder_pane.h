// What both reminder windows share: the body (the list above, a splitter
// that can shrink the notes panel, the read-only notes view below), their
// window settings, the note display and the toolbar pictures.
//
// The settings of a window's section ("ReminderForm", "CalReminderForm"):
// "Top", "Left", "Width", "Height", "SnoozeTime.index",
// "SplitterReminderDet.shrunken" and "PanelReminderDet.height". Each is
// applied only when present; the panel height is written only while the
// splitter is not shrunken, and a panel shrunken on load gets the stored
// height back as the splitter's restore size.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QWidget;
class RichView;
class TvelmRegistry;
class TvelmRichView;
class TVelmSplitter;

class TReminderPane : public QWidget {
public:
    TReminderPane(QWidget* List, QWidget* Parent);

    QWidget* List() const { return FList; }
    TVelmSplitter* SplitterReminderDet = nullptr;
    QWidget* PanelReminderDet = nullptr;
    TvelmRichView* Notes = nullptr;

    // The panel's height while it is not shrunken.
    int PanelHeight() const { return FPanelHeight; }
    void SetPanelHeight(int Height);
    bool Shrunken() const;
    void SetShrunken(bool Value);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void place();
    QWidget* FList;
    int FPanelHeight = 110;
};

struct TReminderWindowSettings {
    std::optional<int> Top, Left, Width, Height, SnoozeIndex, PanelHeight;
    std::optional<bool> Shrunken;

    // REQUIRES: Registry's section is open.
    void Read(TvelmRegistry& Registry);
    void Write(TvelmRegistry& Registry) const;
    // The window's and the pane's state, and back onto them.
    static TReminderWindowSettings Capture(const QWidget& Window, const TReminderPane& Pane, int SnoozeIndex);
    void Apply(QWidget& Window, TReminderPane& Pane) const;
};

// Runs Step on the open section of the main settings file: reading
// (Write False) only when the section exists, writing with the file saved
// after. A file that cannot be read or written loses the layout, never the
// window's work (a warning names Section).
void WithReminderSettings(const char* Section, bool Write, const std::function<void(TvelmRegistry& Registry)>& Step);
// A "PNGICON" picture of the program as an icon; empty when it is missing.
QIcon ProgramPngIcon(const QString& Name);

// An item's notes in View: themed, then the data module's XML or plain-text
// display by the text's start ("<?xml").
void ShowReminderNotes(RichView& View, const QString& Notes);

// The toolbar pictures "REMALM_0000".."REMALM_0005": 0 open, 1 locate,
// 2 snooze all, 3 snooze, 4 dismiss, 5 dismiss all. An empty icon when the
// program's pictures lack one.
QIcon ReminderPicture(int Index);
// An action of a reminder toolbar with its caption, hint and picture.
QAction* MakeReminderAction(QWidget* Owner, const char* Name, const char* Caption, const char* Hint, int Picture);
