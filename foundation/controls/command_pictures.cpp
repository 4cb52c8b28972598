// Pictures for toolbar commands without one (see command_pictures.h).
#include "foundation/controls/command_pictures.h"

#include "foundation/controls/program_resources.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>

namespace {

struct TCommandPicture {
    const char* Key;
    int Picture;  // the number of "CMD_nnnn"
};

// By the command's object name.
constexpr TCommandPicture kByName[] = {
    {"actHelp", 0},
    {"actNavAddFolder", 1},
    {"actAddNewFolder", 1},
    {"actAddNewNotebook", 1},
    {"actNavAddSubFolder", 2},
    {"actAddSubFolder", 2},
    {"tbiFindQuickSearch", 3},
    {"tbiFindFirst", 3},
    {"actFindFirst", 3},
    {"actFindNext", 4},
    {"actListView", 5},
    {"actCardView", 6},
    {"actSaveNoteToDB", 7},
    {"actSaveMindscapeToDB", 7},
    {"actResourceRating", 8},
    {"actBookmarkRating", 8},
    {"actPrintPreview", 9},
    {"InsertTable", 10},
    {"TableInsertRowsBelow", 11},
    {"TableInsertRowsAbove", 12},
    {"TableInsertColLeft", 13},
    {"AlignLeft", 14},
    {"AlignCenter", 15},
    {"FontBold", 16},
    {"InsertPicture", 17},
    {"smfNotStarted", 18},
    {"smfInProgress", 19},
    {"smfCompleted", 20},
    {"actTogglePanel_Nav", 21},
    {"actTogglePanel_DetailsFull", 22},
    {"actSaveSearchAs", 23},
    {"actSaveSearch", 7},
    {"actOpenSearch", 24},
    {"actClearSearch", 25},
    {"actBeginSearch", 26},
    {"actExportResults", 27},
    {"actLocateRecord", 28},
    {"actRemoveReport", 29},
    {"actDuplicateReport", 30},
    {"actAddReport", 31},
    {"actRemoveColumn", 32},
    {"actAddColumn", 33},
    {"actMovePasswords", 34},
    {"actMoveContacts", 34},
    {"actMarkAsOpen", 18},
    {"actMarkAsClosed", 20},
    {"actHidePasswords", 35},
    {"actGoToToday", 36},
    {"actGoToDate", 37},
    {"actFinanceMenu", 38},
    {"actEditEvent", 39},
    {"actEditContact", 39},
    {"actDeleteEvent", 29},
    {"actDeleteContact", 29},
    {"actComposeMail", 40},
    {"actAddTodo", 18},
    {"actAddResource", 41},
    {"actAddPassword", 42},
    {"actAddFinance", 43},
    {"actAddEvent", 44},
    {"actAddContact", 45},
    {"AddNewAppointment", 44},
    {"actNavRename", 49},
    {"smfWaitingSomeone", 50},
    {"actnavAddSubFolder", 2},
    {"actTaskDelete", 29},
    {"actNavMoveUp", 51},
    {"actNavMoveDown", 52},
    {"actNavDelete", 29},
    {"actNavProperties", 53},
    {"actNavAddNewPlanner", 54},
    {"actLaunchURL", 55},
    {"actEditPassword", 39},
    {"actDeletePassword", 29},
    {"actAddMindscape", 56},
    {"actAddBookmark", 57},
    {"TableInsertColRight", 33},
    {"TableDeleteRows", 58},
    {"TableDeleteCols", 32},
    {"InsertHyperlink", 59},
    {"FontItalic", 60},
    {"FontUnderline", 61},
    {"AlignRight", 62},
    {"AlignJustify", 63},
};

// By caption, for commands that carry no object name.
constexpr TCommandPicture kByCaption[] = {
    {"Previous", 46},
    {"Next", 47},
    {"Today", 36},
    {"Show", 48},
    {"x", 25},
    {"Set Selected Tasks...", 39},
    {"Passwords Menu", 38},
    {"Contacts Menu", 38},
    {"Mail", 64},
    {"Launch URL", 55},
};

int pictureOf(const QAction* action)
{
    const QString name = action->objectName();
    if (!name.isEmpty())
        for (const TCommandPicture& entry : kByName)
            if (name == QLatin1String(entry.Key))
                return entry.Picture;
    if (name.isEmpty() || !name.startsWith(QLatin1String("act"))) {
        const QString caption = QString(action->text()).remove(QLatin1Char('&'));
        for (const TCommandPicture& entry : kByCaption)
            if (caption == QLatin1String(entry.Key))
                return entry.Picture;
    }
    return -1;
}

class TToolbarWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show || Event->type() == QEvent::ActionAdded)
            if (auto* toolbar = qobject_cast<QToolBar*>(Watched))
                GiveCommandPictures(toolbar);
        return false;
    }
};

}  // namespace

QIcon ProgramPictureIcon(const QString& Type, const QString& Name)
{
    QPixmap picture;
    if (!picture.loadFromData(FindProgramResource(Type, Name)))
        return {};
    QIcon icon(picture);
    RecordPictureOrigin(icon.cacheKey(), FindProgramResourceEntry(Type, Name));
    return icon;
}

void GiveCommandPictures(QToolBar* Toolbar)
{
    if (!Toolbar)
        return;
    for (QAction* action : Toolbar->actions()) {
        if (action->isSeparator() || !action->icon().isNull())
            continue;
        const int picture = pictureOf(action);
        if (picture >= 0)
            action->setIcon(ProgramPictureIcon(QStringLiteral("PNGICON"), NumberedResourceName(QStringLiteral("CMD_"), picture)));
    }
}

void InstallCommandPictures()
{
    static TToolbarWatcher* watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new TToolbarWatcher(qApp);
    qApp->installEventFilter(watcher);
}
