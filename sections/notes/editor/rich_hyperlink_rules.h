// The rules of the item hyperlink dialog (rich_hyperlink_form.h), kept apart
// from the window: the type a target is classified as, the target the OK and
// Go buttons give back, the recent target history and what each control
// shows for a type and a target.
#pragma once

#include <QString>
#include <QStringList>

// The hyperlink types in the order of the type group; -1 none chosen.
enum THyperlinkType : int {
    htNone = -1,
    htDatabaseItem = 0,
    htWebURL = 1,
    htMailAddress = 2,
    htDialerNumber = 3,
    htLocalFile = 4,
    htAdvanced = 5
};
inline constexpr int kHyperlinkTypeCount = 6;
QString HyperlinkTypeCaption(int Type);
QString HyperlinkTypeHint(int Type);

// The type of Target (the first rule that holds wins); for a dialer number
// the first "dialer://" (any case) is removed from Target.
int ClassifyHyperlinkTarget(QString& Target);
// What OK and Go give back: every "dialer://" (any case) removed, and for a
// dialer number that is not empty "dialer://" put in front.
QString FinalHyperlinkTarget(const QString& Target, int Type);
// The target of a chosen local file: its URL as the platform writes one for
// a local path ("file:///home/...").
QString LocalFileHyperlinkTarget(const QString& FileName);
// Target inserted at the top of History unless it is there already.
void AddHyperlinkHistory(QStringList& History, const QString& Target);

// What the controls show for a type and a target.
struct THyperlinkControls {
    bool TargetEnabled = false;
    bool ClearEnabled = false, CopyEnabled = false, GoEnabled = false, PasteEnabled = false;
    bool ChooseFileEnabled = false, ChooseItemEnabled = false;
    QString GroupCaption;
    QString Instruction;
};
THyperlinkControls HyperlinkControls(int Type, const QString& Target, bool ClipboardHasText, bool ItemsAllowed);

// The examples of the instruction texts.
inline constexpr char kExampleMailAddress[] = "jane.doe@example.org";
inline constexpr char kExampleTelephone[] = "+1 555 0100 123";
