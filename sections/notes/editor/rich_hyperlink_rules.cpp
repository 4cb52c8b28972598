// The item hyperlink dialog's rules (see rich_hyperlink_rules.h).
#include "sections/notes/editor/rich_hyperlink_rules.h"

#include "foundation/utils/web_texts.h"

#include <QUrl>

namespace {

// Indexed by THyperlinkType, as are the hints below, so both tables must keep the order of the
// enum. htNone is -1 and has no entry.
const char* const kTypeCaptions[kHyperlinkTypeCount] = {"Database Item", "Internet Web URL", "Mail Address",
                                                        "Dialer Number", "Local File", "Advanced"};
const char* const kTypeHints[kHyperlinkTypeCount] = {
    "Notes, Drawings, Paintings and Images", "http, ftp and other Internet Addresses", "Mail addresses",
    "Telephone, Mobile and Fax", "A File located on an accessible disk", "Direct Edit of Target Address"};

const QString kDialerPrefix = QStringLiteral("dialer://");

}  // namespace

// The range check also covers htNone, which gives a null string instead of reading in front of the
// table.
QString HyperlinkTypeCaption(int Type)
{
    return Type >= 0 && Type < kHyperlinkTypeCount ? QString::fromLatin1(kTypeCaptions[Type]) : QString();
}

QString HyperlinkTypeHint(int Type)
{
    return Type >= 0 && Type < kHyperlinkTypeCount ? QString::fromLatin1(kTypeHints[Type]) : QString();
}

int ClassifyHyperlinkTarget(QString& Target)
{
    if (Target.isEmpty())
        return htNone;
    // Comparing against an upper-cased copy ignores case while Target keeps its own spelling.
    const QString upper = Target.toUpper();
    auto starts = [&upper](std::initializer_list<const char*> Prefixes) {
        for (const char* prefix : Prefixes)
            if (upper.startsWith(QLatin1String(prefix)))
                return true;
        return false;
    };
    if (starts({"HTTP://", "HTTPS://", "FTP://"}))
        return htWebURL;
    if (starts({"FILE:///"}))
        return htLocalFile;
    if (starts({"GOPHER://"}))
        return htAdvanced;
    if (starts({"MAILTO:"}))
        return htMailAddress;
    if (starts({"NEWS:", "TELNET:", "WAIS:"}))
        return htAdvanced;
    if (starts({"WWW.", "FTP."}))
        return htWebURL;
    if (starts({"DIALER://"})) {
        // Cut by length, since the prefix may be written in another case than the constant. A
        // target that is nothing but the prefix becomes empty and still counts as a dialer number.
        Target.remove(0, kDialerPrefix.size());
        return htDialerNumber;
    }
    if (starts({"PLENNICK://ID."}))
        return htDatabaseItem;
    // Found at any position: "C:\Documents\plan.txt" matches the first form, "C|\plan.txt" the
    // second.
    if (upper.contains(QLatin1String(":\\")) || upper.contains(QLatin1String("|\\")))
        return htLocalFile;
    if (IsEmailAddress(Target))
        return htMailAddress;
    return htAdvanced;
}

QString FinalHyperlinkTarget(const QString& Target, int Type)
{
    QString target = Target;
    target.remove(kDialerPrefix, Qt::CaseInsensitive);
    if (Type == htDialerNumber && !target.isEmpty())
        target.prepend(kDialerPrefix);
    return target;
}

QString LocalFileHyperlinkTarget(const QString& FileName)
{
    return QUrl::fromLocalFile(FileName).toString();
}

void AddHyperlinkHistory(QStringList& History, const QString& Target)
{
    // The comparison minds case, and a known target keeps its place instead of moving to the top.
    // The list is not shortened here.
    if (!Target.isEmpty() && !History.contains(Target))
        History.prepend(Target);
}

// Works from its arguments alone and keeps nothing, so a caller has to ask again after a change of
// type, target or clipboard.
THyperlinkControls HyperlinkControls(int Type, const QString& Target, bool ClipboardHasText, bool ItemsAllowed)
{
    THyperlinkControls controls;
    controls.TargetEnabled = Type != htNone;
    // These three need only some text, whatever the type.
    controls.ClearEnabled = controls.CopyEnabled = controls.GoEnabled = !Target.isEmpty();
    controls.PasteEnabled = controls.TargetEnabled && ClipboardHasText;
    controls.ChooseFileEnabled = Type == htLocalFile || Type == htAdvanced;
    controls.ChooseItemEnabled = (Type == htDatabaseItem || Type == htAdvanced) && ItemsAllowed;
    // The spaces at both ends belong to the caption, and "&" marks the y as the shortcut key.
    // htAdvanced gives " H&yperlink Target - Advanced ".
    controls.GroupCaption = Type == htNone ? QStringLiteral(" H&yperlink Target ")
                                           : QStringLiteral(" H&yperlink Target - ") + HyperlinkTypeCaption(Type) +
                                                 QLatin1Char(' ');
    switch (Type) {
    case htDatabaseItem:
        controls.Instruction = QStringLiteral("Click on \"Choose Item\" to choose a different Database Item.");
        break;
    case htWebURL:
        controls.Instruction =
            QStringLiteral("Enter or paste the complete URL below, including any protocol (http://, ftp:// etc).");
        break;
    case htMailAddress:
        controls.Instruction = QStringLiteral("Enter or paste the complete mail address below, eg: ") +
                               QString::fromLatin1(kExampleMailAddress);
        break;
    case htDialerNumber:
        controls.Instruction = QStringLiteral("Enter or paste the complete Telephone or Fax number below. eg: ") +
                               QString::fromLatin1(kExampleTelephone);
        break;
    case htLocalFile:
        controls.Instruction = QStringLiteral("Click on \"Choose File\" to choose a different file from a disk.");
        break;
    case htAdvanced:
        controls.Instruction =
            QStringLiteral("Enter the target address below, or click on \"Choose File\" or \"Choose Item\".");
        break;
    // Reached by htNone, the state before a type is chosen.
    default:
        controls.Instruction = QStringLiteral("Click on one of the Hyperlink Types above that corresponds to the "
                                              "type of item you want to hyperlink to.");
    }
    return controls;
}
