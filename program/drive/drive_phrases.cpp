// The driver's quotes-and-phrases commands, on the "Quotes and Phrases"
// window that "Manage Quotes and Phrases" (F11) shows:
//   phrases open           the command run: "PHRASES open=<0|1> file=<0|1>"
//                          (the window shown, the database file exists)
//   phrases tree           one "FOLDER <depth> <name> <count>" per folder node,
//                          every node expanded, in tree order
//   phrases select NAME    the folder node NAME focused
//   phrases addfolder NAME "Add Sub Folder" under the focused folder, named NAME
//   phrases add AUTHOR|TEXT  "Add a New Phrase" with the dialog answered
//   phrases edit AUTHOR|TEXT "Edit Selected Phrase" likewise
//   phrases list           one "PHRASE <author>|<text>" per row of the list
//   phrases find TERM      "Find First" for TERM ("Contains" in "Phrase"):
//                          "FOUND <folder>|<text>" or the dialog's message
//   phrases home           the focused folder becomes the home page folder
//   phrases close          the window closed as a user does
//   phrases homeside       the home page rebuilt: "HOMESIDE <text>" with the
//                          text of its side panel (lines joined by " / ")
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "tools/home/home_form.h"
#include "tools/home/home_pages.h"
#include "tools/sidedb/phrases/phrases_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

TCommonPhrasesForm* phrasesWindow()
{
    return dm ? dynamic_cast<TCommonPhrasesForm*>(dm->ToolWindow(QStringLiteral("TCommonPhrasesForm"))) : nullptr;
}

void answerText(TCommonPhrasesForm& Window, const QString& Answer)
{
    const qsizetype bar = Answer.indexOf(QLatin1Char('|'));
    const QString author = bar < 0 ? QString() : Answer.left(bar).trimmed();
    const QString text = bar < 0 ? Answer : Answer.mid(bar + 1);
    Window.EditPhraseText = [author, text](QString& Text, QString& Author) {
        Text = text;
        Author = author;
        return true;
    };
}

}  // namespace

ZT_DRIVE_COMMAND(phrases)
{
    const QString line = Argument.trimmed();
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("open")) {
        dm->actLaunchCommonPhrases->trigger();
        QApplication::processEvents();
        TCommonPhrasesForm* window = phrasesWindow();
        Context.Print(QStringLiteral("PHRASES open=%1 file=%2")
                          .arg(window && window->isVisible() ? 1 : 0)
                          .arg(QFileInfo::exists(Tdm::PhrasesDatabaseFileName()) ? 1 : 0));
        return;
    }
    if (verb == QLatin1String("homeside")) {
        auto* home = dynamic_cast<THomeForm*>(dm->SectionWindow(0));
        if (!home)
            return Context.Fail(QStringLiteral("phrases homeside: the home window is not open"));
        home->RefreshHomePage();
        QApplication::processEvents();
        const QString text = home::DocumentText(home->rveHome()->document());
        Context.Print(QStringLiteral("HOMESIDE ") + text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(" / ")));
        return;
    }
    TCommonPhrasesForm* window = phrasesWindow();
    if (!window || !window->isVisible())
        return Context.Fail(QStringLiteral("phrases: the Quotes and Phrases window is not open"));
    QTreeWidget* tree = window->vst;
    if (verb == QLatin1String("tree")) {
        tree->expandAll();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            (*it)->setExpanded(true);
            int depth = 0;
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
                ++depth;
            Context.Print(QStringLiteral("FOLDER %1 %2 %3").arg(depth).arg((*it)->text(0), (*it)->text(1)).trimmed());
        }
    } else if (verb == QLatin1String("select")) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == rest) {
                tree->setCurrentItem(*it);
                return;
            }
        return Context.Fail(QStringLiteral("phrases select: no folder \"%1\"").arg(rest));
    } else if (verb == QLatin1String("addfolder")) {
        window->EditNewFolderNames = false;
        window->AddFolder(true);
        window->EditNewFolderNames = true;
        window->RenameFolder(rest);
    } else if (verb == QLatin1String("add") || verb == QLatin1String("edit")) {
        answerText(*window, rest);
        if (verb == QLatin1String("add"))
            window->actAddPhrase->trigger();
        else
            window->actEditPhrase->trigger();
    } else if (verb == QLatin1String("list")) {
        for (int i = 0; i < window->vstPHRASEsList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = window->vstPHRASEsList->topLevelItem(i);
            Context.Print(QStringLiteral("PHRASE %1|%2").arg(row->text(1), row->text(0)));
        }
    } else if (verb == QLatin1String("find")) {
        window->cbGridFieldsSearchTerm->setEditText(rest);
        window->actFindFirst->trigger();
        if (QTreeWidgetItem* row = window->vstPHRASEsList->currentItem())
            Context.Print(QStringLiteral("FOUND %1|%2").arg(tree->currentItem()->text(0), row->text(0)));
    } else if (verb == QLatin1String("home")) {
        window->actHomeFolder->trigger();
    } else if (verb == QLatin1String("close")) {
        window->close();
        QApplication::processEvents();
    } else {
        return Context.Fail(QStringLiteral("phrases: unknown command \"%1\"").arg(line));
    }
}
