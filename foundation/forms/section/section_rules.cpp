// Section window rules without a window (see section_rules.h).
#include "foundation/forms/section/section_rules.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/section_host.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/winutils/desktop_checks.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Works out what a section window's header shows and whether its item link and edit commands may
// run, then paints the header or runs the edit command. The header functions ask the TSectionHost
// afresh at each call and keep nothing; PaintSectionHeader draws what the title, date and picture
// functions answer. EditCommandEnabled and RunEditCommand tell apart the same three kinds of edit
// widget, so a kind or command added to one must be added to the other.
struct SectionTitle {
    const char* caption;
    int icon;
};

// Indexed by section number, so the order is fixed and the count must match the 0 to 13 check in
// SectionHeaderTitle. The icon is a separate index into the SectionsSmall list: section 12 has
// icon 14.
constexpr SectionTitle kTitles[] = {
    {"HOME", 2},    {"CALENDAR", 0}, {"CONTACTS", 1}, {"TASKS", 7},   {"SCRIBE", 5},
    {"JOURNAL", 3}, {"MINDSCAPE", 4}, {"PLANNER", 6}, {"REPORTS", 8}, {"MAILER", 9},
    {"ZIRE", 10},   {"VAULT", 11},   {"FINANCE", 14}, {"RESOURCES", 13},
};

// Goes by the resource id, not the caption, and the comparison is case-sensitive. The date text
// and the user picture both depend on it, so they agree on who is named.
bool isNamedUser(const TSectionHost& Host)
{
    return Host.SignedIn() && Host.UserResourceId() != QLatin1String("Administrator");
}

QFont headerFont()
{
    QFont font(MapFontFamily(ThemePalette.UIFontName));
    font.setPointSize(9);
    return font;
}

} // namespace

TSectionHeaderTitle SectionHeaderTitle(const TSectionHost& Host)
{
    // In forms mode 1 the title is the home one whatever the current section. A number outside the
    // table also falls back to home, which keeps the lookup below within bounds.
    int section = Host.FormsMode() == 1 ? 0 : Host.CurrentSection();
    if (section < 0 || section > 13)
        section = 0;
    TSectionHeaderTitle title;
    title.Caption = QString::fromLatin1(kTitles[section].caption);
    title.Icon = kTitles[section].icon;
    QString extra;
    // Section 3 with folder "Work" gives "TASKS - Work"; home with "my.plan.db" gives "HOME -
    // my.plan", as only the last suffix is cut. The calendar adds nothing.
    if (section == 0)
        extra = QFileInfo(Host.DatabaseFileName()).completeBaseName();
    else if (section != 1)
        extra = Host.FolderCaption(section);
    if (!extra.isEmpty())
        title.Caption += QStringLiteral(" - ") + extra;
    return title;
}

QString SectionHeaderDateText(const TSectionHost& Host, TDateTime Today)
{
    const QString date = FormatDateTimeText(QStringLiteral("dddddd"), Today);
    if (isNamedUser(Host))
        return Host.UserCaption() + QStringLiteral("   Today: ") + date;
    return QStringLiteral("Today: ") + date;
}

bool SectionHeaderShowsUserPicture(const TSectionHost& Host)
{
    // A negative image index means no picture, even for a named user.
    return isNamedUser(Host) && Host.UserImageIndex() >= 0;
}

void PaintSectionHeader(QPainter& Canvas, const QSize& Size, const TSectionHost& Host, TDateTime Today)
{
    const int width = Size.width();
    const int height = Size.height();
    Canvas.fillRect(QRect(QPoint(0, 0), Size), Qt::white);
    FillRectColor(Canvas, QRect(QPoint(0, 0), Size), ShiftColor(ThemePalette.BtnFace, 32));
    Canvas.setPen(ToQColor(ThemePalette.BtnShadow));
    Canvas.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines at x + width and y + height, so at width
    // 900 the right line is at 898 and the bottom line is on the last row.
    Canvas.drawRect(0, 0, width - 2, height - 1);

    // Set before the text is measured, since dateX depends on this font's metrics.
    Canvas.setFont(headerFont());
    Canvas.setPen(ToQColor(ThemePalette.WindowText));
    const QString dateText = SectionHeaderDateText(Host, Today);
    // Leaves 12 pixels after the text: at width 900 a text 200 wide starts at 688, and the user
    // picture at 668.
    const int dateX = width - (Canvas.fontMetrics().horizontalAdvance(dateText) + 12);
    Canvas.drawText(QRect(dateX, 3, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, dateText);
    const TSectionImageLists lists = Host.ImageLists();
    if (SectionHeaderShowsUserPicture(Host))
        DrawPngImageAlpha(lists.Users, Host.UserImageIndex(), Canvas, dateX - 20, 3, 255);

    const TSectionHeaderTitle title = SectionHeaderTitle(Host);
    // The left end is laid out by fixed offsets: arrow from 3, icon from 19, caption from 38.
    // Moving one means moving its neighbours.
    Canvas.drawText(QRect(38, 3, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title.Caption);
    DrawPngImageAlpha(lists.SectionsSmall, title.Icon, Canvas, 19, 3, 255);
    DrawArrow(Canvas, QRect(3, 3, 16, 16), 3, ThemePalette.BtnFace);
}

bool ItemLinkCommandsEnabled(bool Connected, bool SignedIn, int Section, int ItemId)
{
    if (!Connected || !SignedIn || ItemId <= 0)
        return false;
    // A section not listed gets no link commands, so a new one stays off until it is added here.
    switch (Section) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 13:
        return true;
    default:
        return false;  // home, reports, vault and finance have no item links
    }
}

// Focused may be null: each cast then gives null and the answer is false. The same holds for a
// widget of any other kind.
bool EditCommandEnabled(TEditCommand Command, const QWidget* Focused)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(Focused)) {
        switch (Command) {
        case TEditCommand::Copy: case TEditCommand::Cut: case TEditCommand::Delete:
            return line->hasSelectedText();
        case TEditCommand::Paste:
            return ClipboardHasText();
        case TEditCommand::Undo:
            return line->isUndoAvailable();
        }
    }
    // QPlainTextEdit and QTextEdit have no common base offering a document and cursor, so both are
    // reduced to these two values and share one switch.
    const QTextDocument* document = nullptr;
    bool selection = false;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Focused)) {
        document = plain->document();
        selection = plain->textCursor().hasSelection();
    } else if (const auto* rich = qobject_cast<const QTextEdit*>(Focused)) {
        document = rich->document();
        selection = rich->textCursor().hasSelection();
    }
    if (!document)
        return false;
    switch (Command) {
    case TEditCommand::Copy: case TEditCommand::Cut: case TEditCommand::Delete:
        return selection;
    case TEditCommand::Paste:
        return ClipboardHasText();
    case TEditCommand::Undo:
        return document->isUndoAvailable();
    }
    return false;
}

namespace {

template <class Edit>
void runOnTextEdit(TEditCommand Command, Edit* edit)
{
    switch (Command) {
    case TEditCommand::Copy: edit->copy(); break;
    case TEditCommand::Paste: edit->paste(); break;
    case TEditCommand::Cut: edit->cut(); break;
    case TEditCommand::Undo: edit->undo(); break;
    // textCursor() returns a copy, but removing through it still edits the document. Without a
    // selection nothing happens.
    case TEditCommand::Delete: edit->textCursor().removeSelectedText(); break;
    }
}

} // namespace

// Does not check EditCommandEnabled itself, so callers ask first. It matters for Delete in a line
// edit: with no selection, del() removes the character right of the cursor. A null or other widget
// is ignored.
void RunEditCommand(TEditCommand Command, QWidget* Focused)
{
    if (auto* line = qobject_cast<QLineEdit*>(Focused)) {
        switch (Command) {
        case TEditCommand::Copy: line->copy(); break;
        case TEditCommand::Paste: line->paste(); break;
        case TEditCommand::Cut: line->cut(); break;
        case TEditCommand::Undo: line->undo(); break;
        case TEditCommand::Delete: line->del(); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Focused)) {
        runOnTextEdit(Command, plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(Focused)) {
        runOnTextEdit(Command, rich);
    }
}
