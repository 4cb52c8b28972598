// The Help commands (see dm.h, "Help, about, the support sender and the
// update check") and the remote database's connection dialog.
#include "app/settings/recent_list.h"
#include "app/datamodule/dm.h"

#include "app/dialogs/about_form.h"
#include "app/dialogs/db_connection_form.h"
#include "app/dialogs/update_check.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QFileInfo>

namespace {

// The help topic of each section's introduction, by section code.
const char* const kSectionTopics[] = {nullptr,
                                      "Introduction to Calendar",
                                      "Introduction to Contacts",
                                      "Introduction to Tasks",
                                      "Introduction to Vuzezu",
                                      "Introduction to Journals",
                                      "Introduction to Zurezuvid",
                                      "Introduction to the Planner",
                                      "Introduction to Reports",
                                      "Introduction to Mailer",
                                      "Introduction to Zire",
                                      "Introduction to Vault",
                                      "Introduction to Finance",
                                      "Introduction to Resources"};

// ProgramFile turns this name into a path in two places: where the command is offered and where it
// is started. Both must use the same constant, or the command could show for a file it does not
// start.
const QString kSupportSender = QStringLiteral("sendora");

}  // namespace

// Gives an empty topic for home (0), for a negative code, for a code past the table and for a
// non-zero forms mode; actHelp passes that empty string on as it is. The table has 14 entries, so
// 13 is the last code with a topic. Code 2 in mode 0 gives "Introduction to Contacts".
QString Tdm::SectionHelpTopic() const
{
    // Slot 0 holds a null pointer, so code 0 has to be turned away here before the table is read.
    if (FFormsMode != 0 || FCurrentSection <= 0 ||
        FCurrentSection >= int(sizeof kSectionTopics / sizeof kSectionTopics[0]))
        return {};
    return QString::fromLatin1(kSectionTopics[FCurrentSection]);
}

// Makes the help actions, then wires them. It also connects actOpenRemoteDatabase, which it does
// not create, so that action must exist before this runs.
void Tdm::makeHelpActions()
{
    // The module is the parent of each action and so frees it. An empty Hint makes the tool tip
    // fall back to the caption, while the status tip stays empty: actAbout shows "About Zentavo"
    // as its tip and nothing in the status bar.
    auto make = [this](const char* Name, const char* Caption, const char* Hint, QKeySequence Shortcut, int Image) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QStringLiteral("Help"));
        action->setProperty("imageIndex", Image);
        action->setToolTip(QString::fromLatin1(*Hint ? Hint : Caption));
        action->setStatusTip(QString::fromLatin1(Hint));
        action->setShortcut(Shortcut);
        FHelpActions << action;
        return action;
    };
    actHelp = make("actHelp", "Help...", "", QKeySequence(Qt::Key_F1), 19);
    actRoughGuide = make("actRoughGuide", "Rough Guide to Zentavo", "Rough Guide to Zentavo",
                         QKeySequence(Qt::CTRL | Qt::Key_F1), 500);
    // In the section windows Ctrl+F1 goes to the help search box of the Help
    // menu; the guide shows the key but leaves it to the box there.
    actRoughGuide->setShortcutContext(Qt::WidgetShortcut);
    actVelmWebSite = make("actVelmWebSite", "Velm Online...", "Velm Online...", QKeySequence(Qt::SHIFT | Qt::Key_F1), 17);
    actAbout = make("actAbout", "About Zentavo", "", {}, -1);
    actFeedback = make("actFeedback", "Feedback", "", {}, -1);
    actCustomerSupport = make("actCustomerSupport", "Customer Support", "", {}, -1);
    actSendVLM = make("actSendVLM", "VLM", "Send a Velm Vantline Message", {}, 557);
    actCheckForUpdates = make("actCheckForUpdates", "Check For Updates", "", {}, -1);

    // HelpOutlet and the topic are both read when the action fires, so an outlet set after this
    // call, or a section changed later, is still honoured.
    connect(actHelp, &QAction::triggered, this, [this] { HelpOutlet(SectionHelpTopic()); });
    connect(actRoughGuide, &QAction::triggered, this,
            [this] { OpenLink(QStringLiteral("ztsys://ReadRoughGuide"), true, TLinkSource::Program); });
    connect(actVelmWebSite, &QAction::triggered, this, [this] { actVelmWebSiteExecute(); });
    connect(actAbout, &QAction::triggered, this, [this] { actAboutExecute(); });
    connect(actFeedback, &QAction::triggered, this, [this] { HelpOutlet(QStringLiteral("Feedback")); });
    connect(actCustomerSupport, &QAction::triggered, this, [this] { HelpOutlet(QStringLiteral("Support")); });
    connect(actSendVLM, &QAction::triggered, this, [this] { actSendVLMExecute(); });
    connect(actCheckForUpdates, &QAction::triggered, this, [this] { actCheckForUpdatesExecute(); });
    connect(actOpenRemoteDatabase, &QAction::triggered, this, [this] { actOpenRemoteDatabaseDialog(); });

    // The support sender is looked for once, when the module is made.
    const bool sender = QFileInfo(ProgramFile(kSupportSender)).isFile();
    // A sender file that turns up later is not offered until a new module is made, because
    // updateHelpActions leaves this action alone.
    actSendVLM->setEnabled(sender);
    actSendVLM->setVisible(sender);
    // The registered update lets later setting changes show in the actions; the direct call gives
    // them a right state from the start.
    ActionUpdates.push_back([this] { updateHelpActions(); });
    updateHelpActions();
}

// Shows a command only while its setting gives a usable address. The update check is judged by the
// finished request, so an address that UpdateCheckRequestURL turns down hides the command just as
// an unset one does.
void Tdm::updateHelpActions()
{
    const auto set = [](QAction* Action, bool On) {
        Action->setEnabled(On);
        Action->setVisible(On);
    };
    set(actVelmWebSite, !Options.VelmWebSiteURL.trimmed().isEmpty());
    set(actCheckForUpdates, !UpdateCheckRequestURL(Options.UpdateCheckURL, ZentavoVersionNumber()).isEmpty());
}

// The setting is read again here, since the About window also calls this and the value may have
// changed since the action was last updated. A setting of blanks alone counts as unset.
void Tdm::actVelmWebSiteExecute()
{
    const QString site = Options.VelmWebSiteURL.trimmed();
    if (site.isEmpty()) {
        DynaMessOK(mkInformation, QStringLiteral("No web site address is set (\"VelmWebSiteURL\" in the settings)."));
        return;
    }
    LaunchLinkOutlet(site);
}

void Tdm::actAboutExecute()
{
    // The function stays empty when no site is set, which tells the window that there is nothing
    // to open.
    std::function<void()> site;
    if (!Options.VelmWebSiteURL.trimmed().isEmpty())
        site = [this] { actVelmWebSiteExecute(); };
    TAbout about(QApplication::activeWindow(), site);
    about.Label1->setText(ZentavoVersionText());
    PresentAbout(about);
}

// The file is tested again because it may have gone since the module was made. A missing file ends
// the command silently; the error message is kept for a file that is there but does not start.
void Tdm::actSendVLMExecute()
{
    const QString program = ProgramFile(kSupportSender);
    if (!QFileInfo(program).isFile())
        return;
    // An empty ProgramStarter is tested first, as calling an empty std::function throws; it is
    // reported like a failed start.
    if (!ProgramStarter || !ProgramStarter(program, {}))
        DynaMessOK(mkError, QStringLiteral("Unable to start the support message sender:\n") + program);
}

// Builds the request, downloads the answer into memory, lets ReadUpdateAnswer sort it into failed,
// current or newer, and shows one message for each. An empty request gives the same message as a
// failed download, without touching the network.
void Tdm::actCheckForUpdatesExecute()
{
    const QString version = ZentavoVersionText();
    const QString request = UpdateCheckRequestURL(Options.UpdateCheckURL, ZentavoVersionNumber());
    if (request.isEmpty()) {
        DynaMessOK(mkError, UpdateFailedMessage());
        return;
    }
    // The answer stays in memory; nothing is written beside the program.
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    // Override cursors stack, so this needs exactly one restore. That comes before the answer is
    // looked at, so no message box appears under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One byte past the bound is read, so a longer answer is seen and refused.
    const int status = DownloadURL(body, request, kUpdateAnswerByteLimit + 1, true, {});
    QApplication::restoreOverrideCursor();
    const TUpdateAnswer answer = ReadUpdateAnswer(status, body.data(), version);
    switch (answer.Kind) {
    case TUpdateAnswerKind::Failed: DynaMessOK(mkError, UpdateFailedMessage()); return;
    case TUpdateAnswerKind::Current: DynaMessOK(mkInformation, UpdateCurrentMessage(version)); return;
    case TUpdateAnswerKind::Newer:
        // Only the first button leads to the download page; closing or cancelling the question
        // ends the command with nothing opened.
        if (DynaMessCustom2(mkConfirmation, UpdateNewerMessage(version, answer.Text), {},
                            QStringLiteral("&Go to Update"), QStringLiteral("&Cancel")) == mrYesSlot) {
            const QString page = UpdateDownloadPageURL(Options.UpdateDownloadURL);
            if (page.isEmpty())
                DynaMessOK(mkInformation,
                           QStringLiteral("No download page is set (\"UpdateDownloadURL\" in the settings)."));
            else
                LaunchLinkOutlet(page);
        }
        return;
    }
}

namespace {

// The dialog's values once it was accepted, the password moved out of it.
void takeConnection(TDBConnectionForm& Form, Tdm::TRemoteDatabase& Connection)
{
    // Only the port is converted; the other text fields are taken as typed, blanks included.
    Connection.Host = Form.edHost->text();
    bool number = false;
    const int port = Form.edPort->text().trimmed().toInt(&number, 10);
    // Text that is not wholly a decimal number falls back to 3306: an empty field or "33x" gives
    // 3306, while " 3307 " is trimmed and gives 3307.
    Connection.Port = number ? port : 3306;
    Connection.DatabaseName = Form.edDatabaseName->text();
    Connection.Compression = Form.velmCheckBox1->isChecked();
    Connection.User = Form.edUsername->text();
    Form.TakePassword(Connection.Password);
}

} // namespace

void Tdm::actOpenRemoteDatabaseDialog()
{
    // Declared outside the inner block so that it outlives the form, which is destroyed before the
    // database is opened. Cancelling returns from inside the block and leaves the current database
    // as it is.
    TRemoteDatabase connection;
    {
        TDBConnectionForm form(QApplication::activeWindow());
        if (PresentDBConnection(form) != QDialog::Accepted)
            return;
        takeConnection(form, connection);
    }
    actOpenRemoteDatabaseExecute(connection);
}

// Opens a server database from a recent entry: parse it, stop if it is already open, fill a
// connection through the form and hand that to the same call the dialog command uses.
void Tdm::ReopenServerDatabase(const QString& Entry)
{
    const std::optional<TServerDatabaseEntry> server = ParseServerDatabaseEntry(Entry);
    if (!server) {
        DynaMessOK(mkError, Entry + QStringLiteral("\n\nThis recent entry does not name a server and database."));
        return;
    }
    // The parsed entry is written out again before comparing, so the test does not hang on how
    // Entry was spelled. A lost connection fails the test and the database is opened anew.
    if (DatabaseOpen && Connected() && FServerEntry == ServerDatabaseEntryText(*server))
        return;
    TRemoteDatabase connection;
    {
        // The server's password from the keyring opens it as a file opens;
        // without one the dialog asks, filled in with the entry.
        TDBConnectionForm form(QApplication::activeWindow());
        // Must come before HoldsPassword is asked, since the password belongs to the server and
        // user filled in here.
        form.Prefill(server->Host, server->Port, server->User, server->Database);
        if (form.HoldsPassword())
            form.FormClose();
        else if (PresentDBConnection(form) != QDialog::Accepted)
            return;
        // Both ways meet here: the values are read from the form's fields whether or not the
        // dialog was shown.
        takeConnection(form, connection);
    }
    actOpenRemoteDatabaseExecute(connection);
}
