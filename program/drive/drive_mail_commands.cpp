// The driver's commands for keeping the mailbox in order (see drive.h), on
// the open mail window. SUBJECTS is one or more subjects joined by "|",
// selected together; FOLDER a mail folder's name.
//   mailbox show FOLDER        the folder shown in the list
//   mailbox mark read|unread|replied|notreplied SUBJECTS  the mark commands
//   mailbox markall read|unread|replied|notreplied  "Mark All as ..."
//   mailbox next|previous      "Go to Next/Previous Unread Message";
//                              "CURRENT subject" (or "CURRENT none")
//   mailbox duplicates         "Highlight Duplicates"; "SELECTED subject" each
//   mailbox drag FOLDER SUBJECTS  the rows dragged onto the folder's node
//   mailbox spam SUBJECTS      "Move to Spam"
//   mailbox delete SUBJECTS    the list's "Delete"
//   mailbox empty deleted|spam "Empty Deleted Folder..." / "Empty Spam Folder..."
//   mailbox strip SUBJECTS     "Delete All Attachments"
//   mailbox colour BGR SUBJECTS  "Change Mail Color..." answered with the
//                              colour (hexadecimal 00BBGGRR)
//   mailbox flag NAME|clear SUBJECTS  the Flag menu's marker (or "Clear
//                              Item's Flag Markers") on the rows
//   mailbox newflag NAME SUBJECTS  a new marker typed into the Flag menu
//   mailbox automark MS        "Auto Mark Message as Read..." set to MS (0: "Do
//                              Not Change Read Status")
//   mailbox rows               "ROW subject | flag name | colour" per row
//   mailbox counts             "NODECOUNTS name items read0..read9" per loaded
//                              folder node, then "ROWCOUNTS" with the folder
//                              row's counts and "RECOUNT" with a recount of
//                              the list rows
//   mailbox folder add|addsub|up|down|delete|rename NAME  the navigator's
//                              commands on the selected folder; "FOLDER
//                              enabled" states first for rename and delete
//   mailbox dns HOST:PORT|system  the block lists' name server of this run
//   mailbox spamcheck start|wait|cancel  "Check Folder For Spam" begun (the
//                              look-ups go on beside the window), waited for
//                              (at most 60 s) or cancelled as its progress
//                              window's Cancel does; "SPAMCHECK running=<0|1>
//                              progress=<0|1>" after start, "SPAMCHECK ended
//                              ms=N" and "SELECTED subject" per selected row
//                              after the others
// Each command's dialogs are answered as "answer" queues them (else their
// first button).
#include "program/drive/drive.h"
#include "program/drive/drive_mail_rows.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_drag.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_counts.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mail_spam_scan.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include <functional>

namespace {

// Puts the item count first and then each read count, parted by single blanks. The three kinds of
// line that "mailbox counts" prints share this form, so they can be compared as text; the test
// cuts the last eleven words off each line (items and ten read counts), so a further field here
// would break it.
QString countsLine(const mail::TFolderCounts& Counts)
{
    QString text = QString::number(Counts.Items);
    for (int read : Counts.Read)
        text += QLatin1Char(' ') + QString::number(read);
    return text;
}

// Gives the id of the first folder row with this name whose type is a mail one (1300 to 1399, 1801
// or 1901), or 0 if there is none. The type is checked because a folder of another section may
// bear the same name. The query sets no order, so among mail folders of equal name the database
// decides which comes first.
int mailFolderByName(const QString& Name)
{
    TVelmDBQuery query(dm->Zentv.get());
    query.GetSQL()->SetText("SELECT id, FolderType FROM Folders WHERE Name = :Name");
    query.ParamByName("Name").SetAsWideString(Name.toStdU16String());
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        const int type = query.GetAsInteger("FolderType");
        if ((type >= 1300 && type < 1400) || type == 1801 || type == 1901)
            return query.GetAsInteger("id");
    }
    return 0;
}

}  // namespace

// Selects one row per subject in the rows the list holds now, so the right folder must be shown
// first. The comparison is exact and minds case, apart from blanks around the name; of several
// rows with the same subject only the topmost is taken. When a subject has no row, Missing names
// it and the result is false, with the rows found before it left selected.
bool SelectMailSubjects(TMailsForm& Window, const QString& Subjects, QString& Missing)
{
    TMailListModel* model = Window.ListModel();
    QItemSelectionModel* selection = Window.vstMailsList->selectionModel();
    selection->clearSelection();
    bool first = true;
    for (const QString& subject : Subjects.split(QLatin1Char('|'))) {
        int row = -1;
        for (int i = 0; i < model->Count() && row < 0; ++i)
            if (model->RowAt(i)->Subject == subject.trimmed())
                row = i;
        if (row < 0) {
            Missing = subject.trimmed();
            return false;
        }
        const QModelIndex index = model->index(row, mail::mcSubject);
        // The first subject replaces the selection and the later ones add to it. Each call also
        // moves the current row, so after "Alpha|Gamma" both are selected and Gamma is current.
        selection->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                              QItemSelectionModel::Rows);
        first = false;
    }
    // Lets queued reactions to the new selection run before a caller triggers an action on it.
    QApplication::processEvents();
    return true;
}

namespace {

// Triggers an action as its menu item would. The states are refreshed first, since they may still
// belong to an earlier selection, and a disabled QAction would ignore trigger() without a sign.
// The false result lets callers leave out their success line, so a script sees either "ACTION ...
// disabled" or the outcome.
bool runWindowAction(TDriveContext& Context, TMailsForm& Window, QAction* Action)
{
    Window.UpdateMailActions();
    if (!Action->isEnabled()) {
        Context.Print(QStringLiteral("ACTION %1 disabled").arg(Action->objectName()));
        return false;
    }
    Action->trigger();
    QApplication::processEvents();
    return true;
}

QString currentSubject(TMailsForm& Window)
{
    const mail::TMailNodeData* row = Window.ListModel()->RowAt(Window.vstMailsList->currentIndex());
    return row ? row->Subject : QStringLiteral("none");
}

}  // namespace

// The first word picks the branch, and each branch works on the open window through its actions,
// models or handlers and prints what came of it. Branches that take subjects select the rows
// first, because the actions and SelectedMessageIds() work from the selection. A failed lookup
// ends the command through Context.Fail before anything is triggered.
ZT_DRIVE_COMMAND(mailbox)
{
    TMailsForm* window = MailsForm();
    if (!window || !dm)
        return Context.Fail(QStringLiteral("mailbox: the mail window is not open"));
    // Subjects may hold blanks, so only the leading words are read singly and restFrom joins the
    // others again. "mark read Report on the report|Delta" gives "read" as word 1 and "Report on
    // the report|Delta" from word 2. value() yields an empty string past the end, so a short
    // command needs no length check.
    const QStringList words = Argument.trimmed().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    auto restFrom = [&words](int From) { return words.mid(From).join(QLatin1Char(' ')).trimmed(); };
    // Reports the missing row itself, so callers simply return on false.
    auto select = [&](const QString& Subjects) {
        QString missing;
        if (SelectMailSubjects(*window, Subjects, missing))
            return true;
        Context.Fail(QStringLiteral("mailbox: no row \"%1\"").arg(missing));
        return false;
    };
    // The order is shared with the two action arrays under "mark": the index found here picks the
    // action there, so "replied" is 2 in all three.
    const QStringList kinds{QStringLiteral("read"), QStringLiteral("unread"), QStringLiteral("replied"),
                            QStringLiteral("notreplied")};
    TNavigatorTree* tree = window->vstMailsTree;

    if (verb == QLatin1String("show")) {
        const int folder = mailFolderByName(restFrom(1));
        if (folder <= 0)
            return Context.Fail(QStringLiteral("mailbox show: no folder \"%1\"").arg(restFrom(1)));
        // Finding the node and opening its folder are separate steps; the list is counted only
        // after the events that follow both.
        dm->SelectNodeById(tree, folder);
        if (TNavNode* node = tree->FocusedNode())
            dm->ActivateNavigatorNode(tree, node);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SHOWN %1 %2").arg(restFrom(1)).arg(window->ListModel()->Count()));
    } else if (verb == QLatin1String("mark") || verb == QLatin1String("markall")) {
        const int kind = int(kinds.indexOf(words.value(1)));
        if (kind < 0)
            return Context.Fail(QStringLiteral("mailbox %1: read, unread, replied or notreplied").arg(verb));
        const bool all = verb == QLatin1String("markall");
        if (!all && !select(restFrom(2)))
            return;
        QAction* selected[] = {window->actMarkSelectedAsRead, window->actMarkSelectedAsUnRead,
                               window->actMarkSelectedAsReplied, window->actMarkSelectedAsNotReplied};
        QAction* every[] = {window->actMarkAllAsRead, window->actMarkAllAsUnRead, window->actMarkAllAsReplied,
                            window->actMarkAllAsNotReplied};
        if (runWindowAction(Context, *window, (all ? every : selected)[kind]))
            Context.Print(QStringLiteral("MARKED %1").arg(words.value(1)));
    } else if (verb == QLatin1String("next") || verb == QLatin1String("previous")) {
        // The result is ignored on purpose of the output: "CURRENT" is printed even when the
        // action is disabled, so a script can see that the row stayed where it was.
        runWindowAction(Context, *window,
                        verb == QLatin1String("next") ? window->actGoToNextUnread : window->actGoToPreviousUnread);
        Context.Print(QStringLiteral("CURRENT ") + currentSubject(*window));
    } else if (verb == QLatin1String("duplicates")) {
        runWindowAction(Context, *window, window->actHighlightDuplicates);
        for (int id : window->SelectedMessageIds())
            Context.Print(QStringLiteral("SELECTED ") +
                          window->ListModel()->RowAt(window->ListModel()->RowOfId(id))->Subject);
    } else if (verb == QLatin1String("drag")) {
        // The folder is a single word here, because the subjects follow it. The node is looked up
        // before the selection is touched, so an unknown folder leaves the list as it was.
        const int folder = mailFolderByName(words.value(1));
        TNavNode* target = folder > 0 ? dm->FindNodeById(tree, folder) : nullptr;
        if (!target)
            return Context.Fail(QStringLiteral("mailbox drag: no folder \"%1\"").arg(words.value(1)));
        if (!select(restFrom(2)))
            return;
        // Hands the tree's drop handler the same kind of data a drag from the list carries,
        // without mouse events. The ids must be read after select(). "DROPPED" counts the ids
        // handed over, not the messages that were moved.
        TNavDragItems items;
        items.Source = TNavDragSource::MailList;
        items.Ids = window->SelectedMessageIds();
        dm->vstPlannersTreeDragDrop(tree, items, TNavDropMode::On, target);
        QApplication::processEvents();
        Context.Print(QStringLiteral("DROPPED %1").arg(items.Ids.size()));
    } else if (verb == QLatin1String("spam") || verb == QLatin1String("delete") || verb == QLatin1String("strip")) {
        if (!select(restFrom(1)))
            return;
        QAction* action = verb == QLatin1String("spam")     ? window->actMoveToSpam
                          : verb == QLatin1String("delete") ? window->actDeletMail
                                                            : window->actDeleteAllAttachments;
        if (runWindowAction(Context, *window, action))
            Context.Print(QStringLiteral("DONE %1").arg(verb));
    } else if (verb == QLatin1String("empty")) {
        // Only the word "spam" picks the Spam folder; with any other word, or none, the Deleted
        // folder's action runs.
        QAction* action = words.value(1) == QLatin1String("spam") ? window->actEmptySpamFolder
                                                                  : window->actEmptyDeletedFolder;
        if (runWindowAction(Context, *window, action))
            Context.Print(QStringLiteral("EMPTIED %1").arg(words.value(1)));
    } else if (verb == QLatin1String("colour")) {
        bool ok = false;
        // Read as unsigned, because a value above 7FFFFFFF would not fit a signed parse. In
        // 0080FF80 blue is 80, green FF and red 80.
        const int32_t colour = int32_t(words.value(1).toUInt(&ok, 16));
        if (!ok)
            return Context.Fail(QStringLiteral("mailbox colour: a hexadecimal colour"));
        if (!select(restFrom(2)))
            return;
        // The colour dialog is a replaceable function, so for this one action it is swapped for
        // one that gives the colour and reports acceptance. The earlier function is put back
        // whether or not the action was enabled; otherwise later commands would go on getting this
        // colour.
        auto previous = dm->RunColorDialog;
        dm->RunColorDialog = [colour](int32_t& Colour) {
            Colour = colour;
            return true;
        };
        runWindowAction(Context, *window, window->actChangeColorOfMail);
        dm->RunColorDialog = previous;
        Context.Print(QStringLiteral("COLOURED %1").arg(words.value(1)));
    } else if (verb == QLatin1String("flag") || verb == QLatin1String("newflag")) {
        // The flag's name may hold blanks: the subjects follow the last one
        // the menu knows, so the name is the second word alone here.
        const QString name = words.value(1);
        if (!select(restFrom(2)))
            return;
        // The menu is filled before it is searched, as its entries are looked up by text or object
        // name below.
        window->FillFlagMenu();
        if (verb == QLatin1String("newflag")) {
            QLineEdit* edit = window->FlagMenu()->findChild<QLineEdit*>(QStringLiteral("bfmAddNewFlagMarker"));
            if (!edit)
                return Context.Fail(QStringLiteral("mailbox newflag: the Flag menu has no edit item"));
            edit->setText(name);
            // Stands for the Enter key: setText alone does not emit this signal.
            emit edit->returnPressed();
        } else {
            // In a menu text a single ampersand marks the shortcut letter, so a literal one is
            // doubled: the marker "R&D" is looked for as "R&&D".
            const QString caption = name == QLatin1String("clear") ? QStringLiteral("Clear Item's Flag Markers")
                                                                   : QString(name).replace(QLatin1Char('&'),
                                                                                           QStringLiteral("&&"));
            QAction* chosen = nullptr;
            // An entry may carry the home page suffix, so both forms count. The loop does not stop
            // at a hit, so the last matching entry is the one triggered.
            for (QAction* item : window->FlagMenu()->actions())
                if (item->text() == caption || item->text() == caption + QStringLiteral(" [On Home Page]"))
                    chosen = item;
            if (!chosen)
                return Context.Fail(QStringLiteral("mailbox flag: no marker \"%1\"").arg(name));
            chosen->trigger();
        }
        QApplication::processEvents();
        Context.Print(QStringLiteral("FLAGGED %1").arg(name));
    } else if (verb == QLatin1String("automark")) {
        // A word that is no number becomes 0, the same as asking for no change of the read status.
        // The line printed shows the option as stored, not the argument.
        window->SetAutoMarkTimeout(words.value(1).toInt());
        Context.Print(QStringLiteral("AUTOMARK %1").arg(dm->Options.MailPreviewMsgReadTimeout));
    } else if (verb == QLatin1String("rows")) {
        TMailListModel* model = window->ListModel();
        // The flag's name is taken from the tooltip of its column. Subject and name are filled in
        // by one arg() call, so a "%2" within a subject is not taken for a place to fill. The
        // colour is padded to six hexadecimal digits: 0080FF80 prints as "80ff80" and 0 as
        // "000000".
        for (int i = 0; i < model->Count(); ++i)
            Context.Print(QStringLiteral("ROW %1 | %2 | %3")
                              .arg(model->RowAt(i)->Subject,
                                   model->data(model->index(i, mail::mcFlag), Qt::ToolTipRole).toString().trimmed())
                              .arg(model->RowAt(i)->Colour, 6, 16, QLatin1Char('0')));
    } else if (verb == QLatin1String("dns")) {
        mail::SetBlockListNameServer(words.value(1) == QLatin1String("system") ? QString() : words.value(1));
        Context.Print(QStringLiteral("DNS ") + words.value(1));
    } else if (verb == QLatin1String("spamcheck")) {
        const QString what = words.value(1);
        if (what == QLatin1String("start")) {
            // Called directly, not through runWindowAction, so no enabled check comes first. The
            // command returns while the scan goes on, which lets the script's next commands run
            // beside it; with no scan object both states print as 0.
            window->actCheckMessageIsSpamExecute();
            mail::TMailSpamScan* scan = window->SpamScan();
            Context.Print(QStringLiteral("SPAMCHECK running=%1 progress=%2")
                              .arg(scan && scan->Running() ? 1 : 0)
                              .arg(scan && scan->Progress() && scan->Progress()->isVisible() ? 1 : 0));
            return;
        }
        if (what != QLatin1String("wait") && what != QLatin1String("cancel"))
            return Context.Fail(QStringLiteral("mailbox spamcheck needs start, wait or cancel"));
        QElapsedTimer clock;
        clock.start();
        // Cancel only asks the scan to stop; the loop below then waits for its end just as "wait"
        // does.
        if (what == QLatin1String("cancel") && window->SpamScan())
            window->SpamScan()->Cancel();
        QDeadlineTimer deadline(60000);
        // The scan counts as ended once the window no longer has a scan object. Events must be
        // handled meanwhile, or the window could neither finish the scan nor show its dialogs; the
        // short sleep keeps the loop from taking a whole processor. After 60 seconds the loop
        // gives up and the same "ended" line is printed, with ms near 60000.
        while (window->SpamScan() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // The time runs from this "wait" or "cancel", not from "start".
        Context.Print(QStringLiteral("SPAMCHECK ended ms=%1").arg(clock.elapsed()));
        // The ids are looked up in the list as it is now, and one without a row is passed over.
        for (int id : window->SelectedMessageIds())
            if (const mail::TMailNodeData* row = window->ListModel()->RowAt(window->ListModel()->RowOfId(id)))
                Context.Print(QStringLiteral("SELECTED ") + row->Subject);
    } else if (verb == QLatin1String("counts")) {
        // Goes down the tree depth first, printing a folder before its sub-folders. It starts with
        // a node's children, so the root nodes print no counts of their own. A node without data
        // prints nothing, but its children are still visited. It is a std::function because a
        // lambda held in auto cannot call itself by name.
        std::function<void(TNavNode*)> walk = [&](TNavNode* Node) {
            for (int i = 0; i < Node->Count(); ++i) {
                TNavNode* child = Node->ChildAt(i);
                if (const TNavNodeData* data = child->Data()) {
                    // The node's own numbers are copied into the type the other two sources
                    // return, so one function formats all three. Any difference between the lines
                    // then lies in the counts: what the tree shows, what the folder row stores and
                    // what a recount finds.
                    mail::TFolderCounts shown;
                    shown.Items = data->NumOfItems;
                    for (int g = 0; g < mail::kMailGroupCount; ++g)
                        shown.Read[size_t(g)] = data->NumOfReadUser[size_t(g)];
                    Context.Print(QStringLiteral("NODECOUNTS %1 %2").arg(data->Name, countsLine(shown)));
                    Context.Print(QStringLiteral("ROWCOUNTS %1 %2")
                                      .arg(data->Name, countsLine(mail::StoredFolderCounts(*dm, data->Id))));
                    Context.Print(QStringLiteral("RECOUNT %1 %2")
                                      .arg(data->Name, countsLine(mail::CountedFolderCounts(*dm, data->Id))));
                }
                walk(child);
            }
        };
        for (int i = 0; i < tree->Model()->RootCount(); ++i)
            walk(tree->Model()->RootAt(i));
    } else if (verb == QLatin1String("folder")) {
        const QString what = words.value(1);
        // The states are refreshed and printed before the command acts, so the line describes the
        // folder as it was selected, even when the action then turns out to be disabled.
        window->UpdateMailActions();
        Context.Print(QStringLiteral("FOLDER rename=%1 delete=%2 up=%3 down=%4")
                          .arg(window->actNavRename->isEnabled())
                          .arg(window->actNavDelete->isEnabled())
                          .arg(window->actNavMoveUp->isEnabled())
                          .arg(window->actNavMoveDown->isEnabled()));
        QAction* action = what == QLatin1String("add")      ? window->actNavAddFolder
                          : what == QLatin1String("addsub") ? window->actNavAddSubFolder
                          : what == QLatin1String("up")     ? window->actNavMoveUp
                          : what == QLatin1String("down")   ? window->actNavMoveDown
                          : what == QLatin1String("delete") ? window->actNavDelete
                                                            : nullptr;
        // Rename has no entry in the table above and is dealt with before the null check. It
        // passes the new name to the tree's handler without opening the editor, so it must check
        // the enabled state itself. The name printed is read back from the node.
        if (what == QLatin1String("rename")) {
            TNavNode* node = tree->FocusedNode();
            if (!node || !window->actNavRename->isEnabled())
                return Context.Print(QStringLiteral("RENAME refused"));
            dm->vstPlannersTreeNewText(tree, node, restFrom(2));
            Context.Print(QStringLiteral("RENAMED %1").arg(node->Data() ? node->Data()->Name : QString()));
            return;
        }
        if (!action)
            return Context.Fail(QStringLiteral("mailbox folder: add, addsub, up, down, delete or rename"));
        if (runWindowAction(Context, *window, action)) {
            // If the tree has a name editor open after the action, it is closed so that it does
            // not linger into the next command. The focused node is read only after the events,
            // and for "addsub" the test expects it to be the new folder, "New Folder 1".
            if (QWidget* editor = tree->NodeEditor())
                editor->close();
            QApplication::processEvents();
            const TNavNode* node = tree->FocusedNode();
            Context.Print(QStringLiteral("FOCUSED %1").arg(node && node->Data() ? node->Data()->Name : QString()));
        }
    } else {
        Context.Fail(QStringLiteral("mailbox: unknown command \"%1\"").arg(verb));
    }
}
