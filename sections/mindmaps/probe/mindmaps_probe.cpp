// mindmaps_probe DB SCRIPT: the real mind maps window, offscreen, on the
// database file DB, one step of SCRIPT a line:
//   select ID              the node of Folders id ID selected
//   add-folder NAME        "Add Sub Folder" under the focused node
//   add-map NAME           "Add a New Zurezuvid" (the new map selected)
//   block X Y TITLE [DESCRIPTION]   a block (the description as plain text)
//   connect FROM TO        a connector from block FROM to block TO (indexes)
//   move INDEX X Y         a block moved
//   flag INDEX FLAGID      a block's flag marker (0 none)
//   remove INDEX           a block removed
//   save                   the Save command
//   leave save|nosave      the map left for its parent, the save question
//                          answered so (no question with the option off)
//   reload                 the map of the last map step read again
//   delete-node            the focused node deleted, the question answered "Delete"
//   ask on|off             AlwaysAskIfMindscapeChanged
// Every message shown is printed as "message: TEXT". At the end one line per
// block ("block RECORDID INTERNALID LEFT TOP WIDTH HEIGHT TITLE") and per
// connector ("connector FROMINDEX TOINTERNALID TYPE"), then "map ID" and
// "focused ID". ZENTAVO_HOME should name a private folder. Exit 0 on a
// script that ran, 1 on a bad step or database, 2 on bad arguments.
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

int gAnswer = mrYesSlot;

void say(const QString& Text)
{
    std::fputs((Text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

bool badStep(const QString& Line)
{
    std::fprintf(stderr, "bad step: %s\n", Line.toUtf8().constData());
    return false;
}

TmmObjectBase* blockAt(TMindscapeForm& Window, const QString& Index)
{
    bool ok = false;
    const int n = Index.toInt(&ok);
    if (!ok || n < 0 || n >= int(Window.mm->Cells.size()))
        return nullptr;
    return Window.mm->Cells[size_t(n)].get();
}

struct TProbe {
    TMindscapeForm& Window;
    int LastMap = -1;

    bool run(const QString& Line)
    {
        const QStringList words = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words[0].startsWith(QLatin1Char('#')))
            return true;
        const QString step = words[0];
        auto rest = [&](int From) { return QStringList(words.mid(From)).join(QLatin1Char(' ')); };
        TNavigatorTree* tree = Window.vstMindscapeTree;
        if (step == QLatin1String("select") && words.size() == 2) {
            dm->LoadAndSelectNodeById(tree, words[1].toInt());
            noteMap();
        } else if ((step == QLatin1String("add-folder") || step == QLatin1String("add-map")) && words.size() >= 2) {
            const bool map = step == QLatin1String("add-map");
            TNavNode* node = Window.AddNavigatorNode(map ? TMindscapeAdd::Map : TMindscapeAdd::SubFolder, rest(1));
            if (!node)
                return badStep(Line);
            say(QStringLiteral("%1 %2").arg(map ? "map" : "folder").arg(node->Data()->Id));
            noteMap();
        } else if (step == QLatin1String("block") && words.size() >= 4) {
            TmmObjectBase* cell = Window.mm->AddNoteBlock(words[1].toInt(), words[2].toInt());
            // The title is one word, the description the rest of the line.
            cell->TitleText = words[3];
            LoadPlainDescription(*cell, rest(4));
            Window.MarkChanged();
        } else if (step == QLatin1String("connect") && words.size() == 3) {
            TmmObjectBase* from = blockAt(Window, words[1]);
            TmmObjectBase* to = blockAt(Window, words[2]);
            if (!from || !to || !from->AddConnector(to->InternalId))
                return badStep(Line);
            Window.mm->ConnectorPointsValid = false;
            Window.MarkChanged();
        } else if (step == QLatin1String("move") && words.size() == 4) {
            TmmObjectBase* cell = blockAt(Window, words[1]);
            if (!cell)
                return badStep(Line);
            cell->Left = words[2].toInt();
            cell->Top = words[3].toInt();
            Window.mm->ConnectorPointsValid = false;
            Window.MarkChanged();
        } else if (step == QLatin1String("flag") && words.size() == 3) {
            TmmObjectBase* cell = blockAt(Window, words[1]);
            if (!cell)
                return badStep(Line);
            Window.Store().SetFlagId(*cell, words[2].toInt());
            Window.MarkChanged();
        } else if (step == QLatin1String("remove") && words.size() == 2) {
            TmmObjectBase* cell = blockAt(Window, words[1]);
            if (!cell)
                return badStep(Line);
            Window.Store().RemoveCell(*Window.mm, cell);
            Window.MarkChanged();
        } else if (step == QLatin1String("save")) {
            Window.UpdateNavigatorActions();
            Window.actSaveMindscapeToDB->trigger();
        } else if (step == QLatin1String("leave") && words.size() == 2) {
            gAnswer = words[1] == QLatin1String("save") ? mrYesSlot : mrNoSlot;
            TNavNode* node = tree->FocusedNode();
            if (!node || !node->Parent())
                return badStep(Line);
            tree->FocusAndSelect(node->Parent());
            gAnswer = mrYesSlot;
        } else if (step == QLatin1String("reload")) {
            if (LastMap < 0)
                return badStep(Line);
            TNavNode* node = tree->FocusedNode();
            if (node && node->Data() && node->Data()->Id == LastMap) {
                // Read again from the database, whatever was changed since.
                Window.ShowNavigatorNode(node->Data());
            } else {
                dm->LoadAndSelectNodeById(tree, LastMap);
            }
        } else if (step == QLatin1String("delete-node")) {
            gAnswer = mrYesSlot;
            Window.UpdateNavigatorActions();
            Window.DeleteFocusedNode();
        } else if (step == QLatin1String("ask") && words.size() == 2) {
            dm->Options.AlwaysAskIfMindscapeChanged = words[1] == QLatin1String("on");
        } else {
            return badStep(Line);
        }
        QApplication::processEvents();
        return true;
    }

    void noteMap()
    {
        if (Window.ShownType() == 402)
            LastMap = Window.OpenMapId();
    }

    void report() const
    {
        const auto& cells = Window.mm->Cells;
        if (Window.ShownType() == 402) {
            for (const auto& cell : cells)
                say(QStringLiteral("block %1 %2 %3 %4 %5 %6 %7")
                        .arg(cell->RecordId)
                        .arg(cell->InternalId)
                        .arg(cell->Left)
                        .arg(cell->Top)
                        .arg(cell->Width)
                        .arg(cell->Height)
                        .arg(cell->TitleText));
            for (size_t n = 0; n < cells.size(); ++n)
                for (const auto& connector : cells[n]->Connectors)
                    say(QStringLiteral("connector %1 %2 %3").arg(n).arg(connector->LinkToId).arg(connector->ConnectorType));
            for (const auto& cell : cells)
                if (Window.Store().FlagIdOf(*cell) > 0)
                    say(QStringLiteral("flag %1 %2").arg(cell->InternalId).arg(Window.Store().FlagIdOf(*cell)));
        }
        say(QStringLiteral("map %1").arg(Window.OpenMapId()));
        TNavNode* focused = Window.vstMindscapeTree->FocusedNode();
        say(QStringLiteral("focused %1").arg(focused && focused->Data() ? focused->Data()->Id : 0));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mindmaps_probe DB SCRIPT\n");
        return 2;
    }
    QFile script(QString::fromLocal8Bit(argv[2]));
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    TScopedDynaMessPresenter presenter([](TteDynaMess& Dialog) {
        say(QStringLiteral("message: ") + Dialog.MessageLabel->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return gAnswer;
    });
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    int result = 0;
    {
        Tdm module;
        TVelmDB& db = *module.Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(argv[1]);
        try {
            db.SetConnected(true);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cannot open %s: %s\n", argv[1], error.what());
            return 1;
        }
        if (!module.OpenTables()) {
            std::fprintf(stderr, "cannot open the tables of %s\n", argv[1]);
            return 1;
        }
        module.StartAdministratorSession();
        auto* window = new TMindscapeForm;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        module.SectionWindows[6] = window;
        module.SetUpSectionTree(6, window);
        window->resize(1100, 720);
        window->show();
        QApplication::processEvents();
        TProbe probe{*window};
        probe.noteMap();
        QTextStream lines(&script);
        while (!lines.atEnd()) {
            if (!probe.run(lines.readLine().trimmed())) {
                result = 1;
                break;
            }
        }
        probe.report();
        delete window;
    }
    ruv::StopDatabaseEngine();
    return result;
}
