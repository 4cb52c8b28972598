// The data module's bookmark slice (see bookmark_services.h).
#include "sections/vault/bookmarks/bookmark_services.h"

#include "app/datamodule/dm.h"
#include "app/sections/item_editor.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/web_request.h"
#include "foundation/utils/web_texts.h"
#include "foundation/winutils/window_utils.h"
#include "sections/vault/bookmarks/bookmark_editor_rules.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/url_form.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Opens the bookmark editor for a web page and fetches page descriptions. "Add Bookmark" asks the
// program's own browser for its page, keeps the answer in the module's pending fields and passes
// it on with a kind number, which decides whether a thumbnail is considered. The picture is taken
// before the editor is made, so the editor can't cover the page. InstallBookmarkServices must run
// before the module's hooks lead here.
constexpr int kMailSection = 9;

}  // namespace

// A stand-alone window wins over a section's panel, and is shown and brought to the front so that
// the capture sees it. The panel is considered only while the current section is bookmarks or
// mail, and its body is preferred to the whole panel.
QWidget* OwnBrowserCaptureWindow(Tdm& Module)
{
    TdmBrowser* browsers = BrowserOf(Module);
    if (!browsers)
        return nullptr;
    if (TBrowserWinForm* window = browsers->NewestWindow()) {
        window->show();
        ForceForegroundWindow(window);
        return window;
    }
    const int section = Module.CurrentSection();
    if (section == kBookmarksSection || section == kMailSection)
        if (TBrowserForm* panel = browsers->ShownSectionBrowser(section))
            return panel->PanelBrowserBody ? panel->PanelBrowserBody : panel;
    return nullptr;
}

QWidget* AddBookmarkFromBrowser(Tdm& Module, const QString& URL, const QString& Title, int Kind)
{
    bool capture = false;
    if (!URL.isEmpty() && Kind >= 1 && Kind <= kOwnBrowserKind) {
        // A reference, so the assignments below change the module's option itself. With the box
        // ticked, "Capture" turns 3 into 1 and "No Thumbnail" turns it into 2, and the question is
        // not asked again.
        int& mode = Module.Options.GetBrowserImagefromWindowType;
        if (mode == 1 || mode == 4) {
            capture = true;
        } else if (mode == 3) {
            bool showAgain = true;
            bool ticked = false;
            const int answer = DynaMessCustom2DontShow(
                showAgain, mkConfirmation, QStringLiteral("Do you want to capture a thumbnail image of the web page?"),
                QString(), QStringLiteral("Capture &Thumbnail"), QStringLiteral("&No Thumbnail"), &ticked);
            if (answer == mrYesSlot) {
                capture = true;
                if (ticked)
                    mode = 1;
            } else if (answer == mrNoSlot) {
                if (ticked)
                    mode = 2;
            } else {
                // Closing the question abandons the whole command and leaves the option as it was,
                // even with the box ticked.
                return nullptr;
            }
        }
    }
    // Other browsers' windows are not the program's to take a picture of.
    if (capture && Kind == kOwnBrowserKind)
        if (QWidget* window = OwnBrowserCaptureWindow(Module)) {
            // Lets the window just raised paint itself before its picture is taken.
            QApplication::processEvents();
            CaptureWindowToFile(window);
        }
    const QString address = URL.isEmpty() ? QString::fromLatin1(kEmptyBookmarkUrl) : URL;
    QWidget* window = MakeItemEditor(QStringLiteral("TURLForm"));
    // An editor of another type, or none, is deleted here, and the user is told instead.
    auto* editor = dynamic_cast<TURLForm*>(window);
    if (!editor) {
        delete window;
        DynaMessOK(mkInformation, QStringLiteral("The bookmark editor is not available in this version of Zentavo yet."));
        return nullptr;
    }
    // The window deletes itself when closed, so the caller must not delete the returned pointer or
    // keep it past that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    editor->SetRecordId(-1);
    editor->SetNewBookmark(address, Title, address != QLatin1String(kEmptyBookmarkUrl));
    editor->InitNewBookmark();
    window->show();
    return window;
}

// Kind stays 0 when there is no browser or its address is empty. A title it may have filled in is
// then dropped, and an empty editor opens.
void BookmarkAddExecute(Tdm& Module)
{
    Module.PendingBookmarkURL.clear();
    Module.PendingBookmarkTitle.clear();
    QString url, title;
    int kind = 0;
    // The program's own browser hands the address and the title apart, so
    // an address holding a comma arrives whole.
    if (TdmBrowser* browsers = BrowserOf(Module))
        if (browsers->OwnBrowserPage(url, title) && !url.isEmpty())
            kind = kOwnBrowserKind;
    Module.PendingBookmarkURL = url;
    Module.PendingBookmarkTitle = kind ? title : QString();
    AddBookmarkFromBrowser(Module, Module.PendingBookmarkURL, Module.PendingBookmarkTitle, kind);
}

// Description is emptied first, so it is empty on each return of false.
bool GetPageDescription(const QString& URL, QString& Description)
{
    Description.clear();
    // A folder of this user's alone, with a name nobody can guess, removed
    // with what it holds when the fetch is done.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString fileName = folder.filePath(QStringLiteral("pagedata.html"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int status = HttpGetToStream(file, URL, QString(), true);
    // Closed before the file is read again by name, so that buffered bytes have reached the disk.
    file.close();
    QApplication::restoreOverrideCursor();
    if ((status != 200 && status != 302) || !QFile::exists(fileName))
        return false;
    Description = GetHtmlFileDescription(fileName);
    return true;
}

// The hooks hold the module by reference and are stored in it, so they must not be copied to
// anything that outlives it. The second one discards the editor window it gets back.
void InstallBookmarkServices(Tdm& Module)
{
    Module.actAddBookmarkExecute = [&Module] { BookmarkAddExecute(Module); };
    Module.AddBookmarkForUrl = [&Module](const QString& URL, const QString& Title, int Kind) {
        AddBookmarkFromBrowser(Module, URL, Title, Kind);
    };
}
