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
//   command ACTIONNAME     a window action (or a rich-text action by name) run
//   key [alt] [ctrl] up|down|left|right   a key sent to the focused block's editor
//   panel CONTROL VALUE    a control of the Block or Line page set as a user
//                          would: a number typed, a menu item chosen by its
//                          caption, a button or check box clicked ("click")
//   dump-panel             "panel NAME VALUE enabled|disabled" per control
//   click INDEX [ctrl]     a mouse click on the middle of a block
//   pick INDEXES...        only these blocks selected, the last one focused
//                          (no index: none)
//   focus-connector BLOCK N  connector N of block BLOCK focused
//   rows                   "rows N": the MindMapRecs rows of the last map
//   report                 the closing report (below) printed now
//   answer color #RRGGBB|cancel, answer font cancel, answer icon cancel,
//                          answer file PATH|cancel: how those dialogs are
//                          answered; each shown prints "dialog: KIND"
//   title INDEX TEXT       block INDEX focused, "Edit Note Block Title", TEXT typed
//   title-key esc|enter|tab  a key released in the title editor
//   title-state            "title-editor visible|hidden TITLE-OF-EDITED-BLOCK"
//   scroll H V             the canvas scrolled as by its bars
//   find first|next TEXT   TEXT in the quick search box, then "Find First" or
//                          "Find Next Match"; prints "found INDEX HIT" (-1 none)
//   history                "history ENTRY" per quick search history entry
//   flag-menu              the Flag button's menu opened: "flag-item CAPTION" each
//   flag-choose CAPTION    the item of that caption chosen ("button": the button)
//   drop-text X Y TEXT     TEXT dropped at canvas point (X, Y)
//   drop-file X Y FILE...  files dropped at canvas point (X, Y)
//   print-map PDF, print-blocks PDF  "Print Zurezuvid..." / "Print Selected
//                          Note Blocks..." into PDF through the print dialog
//   export-map KIND|- FILE "Export Zurezuvid Canvas..." answered FILE with
//                          file type KIND (0-7; "-" the one offered); prints
//                          "export-dialog FOLDER TYPE" as the dialog opened
//   export-block FILE      "Export Current Note Block..." answered FILE; prints
//                          "export-proposed NAME"
//   dump-list              "list DEPTH STATEIMAGE NORMALIMAGE TEXT" per row of the
//                          cells list, "list-current TEXT" for its current row
//   list-click ROW         top-level row ROW of the cells list clicked
// The settings file is read at the start and written at the end, as the
// program does. Any other dialog that opens (the paste dialog) prints "dialog: TITLE" and
// the focused block's title as "dialog-block: TITLE", and is cancelled.
// Every message shown is printed as "message: TEXT". At the end one line per
// block ("block RECORDID INTERNALID LEFT TOP WIDTH HEIGHT TITLE") and per
// connector ("connector FROMINDEX TOINTERNALID TYPE"), the blocks' looks
// ("look INTERNALID BORDERWIDTH BORDERVISIBLE SHADOWVISIBLE SHADOWBLUR
// SHADOWINTENSITY TITLECOLOR TITLEBACK BORDERCOLOR"), the connectors' styles
// ("style FROMINDEX LINKTO LINKTYPE COLOR TYPE STATICFROM IFROM STATICTO ITO
// FROMHEAD FROMTAIL FROMTYPE TOHEAD TOTAIL TOTYPE"), then "selected COUNT",
// "focused-block INTERNALID", "focused-connector FROMINDEX LINKTO",
// "removed N", "appended N", "changed 0|1", "can-move 0|1", "map ID" and
// "focused ID". ZENTAVO_HOME should name a private folder. Exit 0 on a
// script that ran, 1 on a bad step or database, 2 on bad arguments.
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"
#include "sections/mindmaps/mindscape_pages.h"

#include "foundation/controls/edits/num_edit.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/font_dialog.h"
#include "foundation/winutils/print_dialogs.h"
#include "foundation/winutils/icon_library_choice.h"
#include "platform/canvasclock/canvas_clock.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QMimeData>
#include <QPageSize>
#include <QPrinter>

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

// Presses far apart: two clicks of a script never make a double click.
class TSteppingClock : public TCanvasClock {
public:
    std::int64_t Now() override { return now_ += 1000; }
    void StartTimer(int, int, std::function<void()>) override {}
    void StopTimer(int) override {}
    bool TimerActive(int) const override { return false; }

private:
    std::int64_t now_ = 0;
};

QString hex(std::uint32_t Value)
{
    return QStringLiteral("%1").arg(Value, 8, 16, QLatin1Char('0')).toUpper();
}

QString plainCaption(QString Text)
{
    return Text.remove(QLatin1Char('&'));
}

struct TProbe {
    TMindscapeForm& Window;
    int LastMap = -1;

    // A control of the pages by name, as a user would set it.
    bool setPanel(const QString& Name, const QString& Value)
    {
        QWidget* control = Window.findChild<QWidget*>(Name);
        if (!control)
            return false;
        if (!control->isEnabled()) {
            say(QStringLiteral("panel-disabled: ") + Name);
            return true;
        }
        if (auto* edit = dynamic_cast<TMFCustomNumEdit*>(control)) {
            edit->setFocus();
            edit->selectAll();
            edit->insert(Value);
        } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
            line->setFocus();
            line->selectAll();
            line->insert(Value);
        } else if (auto* button = qobject_cast<QToolButton*>(control);
                   button && button->menu() && Value != QLatin1String("click")) {
            for (QAction* item : button->menu()->actions())
                if (plainCaption(item->text()) == Value) {
                    item->trigger();
                    return true;
                }
            return false;
        } else if (auto* clickable = qobject_cast<QAbstractButton*>(control)) {
            clickable->click();
        } else {
            return false;
        }
        return true;
    }

    void dumpPanel() const
    {
        std::vector<QWidget*> controls = Window.Pages->BlockControls;
        controls.insert(controls.end(), Window.Pages->LineControls.begin(), Window.Pages->LineControls.end());
        for (QWidget* control : controls) {
            QString value;
            if (auto* edit = dynamic_cast<TMFCustomNumEdit*>(control))
                value = edit->text();
            else if (auto* line = qobject_cast<QLineEdit*>(control))
                value = line->text();
            else if (auto* colour = dynamic_cast<TColorChoiceButton*>(control))
                value = hex(colour->Color());
            else if (auto* check = qobject_cast<QAbstractButton*>(control); check && check->isCheckable())
                value = check->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
            else if (auto* button = qobject_cast<QToolButton*>(control))
                value = button->property("Tag").isValid()
                            ? QStringLiteral("%1 %2").arg(button->property("Tag").toInt()).arg(button->text())
                            : button->text();
            say(QStringLiteral("panel %1 %2 %3")
                    .arg(control->objectName(), value.isEmpty() ? QStringLiteral("-") : value,
                         control->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        }
    }

    bool sendKey(const QStringList& Words)
    {
        TmmObjectBase* cell = Window.mm->FocusedCell;
        if (!cell || !cell->Editor())
            return false;
        Qt::KeyboardModifiers modifiers;
        int key = 0;
        for (const QString& word : Words.mid(1)) {
            if (word == QLatin1String("alt"))
                modifiers |= Qt::AltModifier;
            else if (word == QLatin1String("ctrl"))
                modifiers |= Qt::ControlModifier;
            else if (word == QLatin1String("up"))
                key = Qt::Key_Up;
            else if (word == QLatin1String("down"))
                key = Qt::Key_Down;
            else if (word == QLatin1String("left"))
                key = Qt::Key_Left;
            else if (word == QLatin1String("right"))
                key = Qt::Key_Right;
            else
                return false;
        }
        if (!key)
            return false;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(cell->Editor(), &press);
        return true;
    }

    bool click(const QStringList& Words)
    {
        TmmObjectBase* cell = blockAt(Window, Words.value(1));
        if (!cell)
            return false;
        TMindscape& canvas = *Window.mm;
        const QPoint at(cell->Left + cell->Width / 2 - canvas.HorzPosition,
                        cell->Top + cell->Height / 2 - canvas.VertPosition);
        const Qt::KeyboardModifiers modifiers =
            Words.value(2) == QLatin1String("ctrl") ? Qt::ControlModifier : Qt::NoModifier;
        QMouseEvent press(QEvent::MouseButtonPress, at, canvas.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(&canvas, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, canvas.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(&canvas, &release);
        return true;
    }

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
        } else if (step == QLatin1String("command") && words.size() == 2) {
            QAction* action = Window.findChild<QAction*>(words[1]);
            if (!action && Window.RichActions)
                action = Window.RichActions->action(words[1]);
            if (!action)
                return badStep(Line);
            Window.UpdateMapActions();
            if (!action->isEnabled())
                say(QStringLiteral("command-disabled: ") + words[1]);
            else
                action->trigger();
        } else if (step == QLatin1String("key") && words.size() >= 2) {
            if (!sendKey(words))
                return badStep(Line);
        } else if (step == QLatin1String("panel") && words.size() >= 3) {
            if (!setPanel(words[1], rest(2)))
                return badStep(Line);
        } else if (step == QLatin1String("rows")) {
            TVelmDBQuery query(dm->Zentv.get());
            query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = :MapId");
            query.ParamByName("MapId").SetAsInteger(LastMap);
            query.Open();
            say(QStringLiteral("rows %1").arg(query.GetAsInteger("n")));
            query.Close();
        } else if (step == QLatin1String("report")) {
            report();
        } else if (step == QLatin1String("dump-panel")) {
            dumpPanel();
        } else if (step == QLatin1String("click") && words.size() >= 2) {
            if (!click(words))
                return badStep(Line);
        } else if (step == QLatin1String("pick")) {
            TMindscape& canvas = *Window.mm;
            canvas.SelectAll(false);
            canvas.FocusedCell = nullptr;
            for (const QString& index : words.mid(1)) {
                TmmObjectBase* cell = blockAt(Window, index);
                if (!cell)
                    return badStep(Line);
                canvas.SetCellSelected(cell, true);
                canvas.FocusedCell = cell;
            }
            Window.RefreshViews();
        } else if (step == QLatin1String("focus-connector") && words.size() == 3) {
            TmmObjectBase* cell = blockAt(Window, words[1]);
            const int n = words[2].toInt();
            if (!cell || n < 0 || n >= int(cell->Connectors.size()))
                return badStep(Line);
            Window.mm->FocusedConnector = cell->Connectors[size_t(n)].get();
            Window.mm->FocusedConnectorOwner = cell;
            Window.RefreshViews();
        } else if (step == QLatin1String("answer") && words.size() == 3) {
            if (!answer(words[1], words[2]))
                return badStep(Line);
        } else if (!listStep(step, words, rest(1), Line)) {
            return false;
        } else if (handled_) {
            handled_ = false;
        } else {
            return badStep(Line);
        }
        QApplication::processEvents();
        return true;
    }

    bool answer(const QString& Kind, const QString& How)
    {
        const bool cancel = How == QLatin1String("cancel");
        if (Kind == QLatin1String("color")) {
            const QColor colour(How);
            if (!cancel && !colour.isValid())
                return false;
            dm->RunColorDialog = [cancel, colour](int32_t& Color) {
                say(QStringLiteral("dialog: color"));
                if (cancel)
                    return false;
                Color = int32_t(RGBColor(colour.red(), colour.green(), colour.blue()));
                return true;
            };
        } else if (Kind == QLatin1String("font")) {
            SetFontDialogPresenter([](TFontDialog&) {
                say(QStringLiteral("dialog: font"));
                return false;
            });
        } else if (Kind == QLatin1String("icon")) {
            SetIconLibraryChooser([](QImage&) {
                say(QStringLiteral("dialog: icon"));
                return false;
            });
        } else if (Kind == QLatin1String("file")) {
            SetFileDialogPresenter([cancel, How](TFileDialog& Dialog) {
                say(QStringLiteral("dialog: file"));
                if (cancel)
                    return false;
                Dialog.FileName = How;
                return true;
            });
        } else {
            return false;
        }
        return true;
    }

    bool handled_ = false;

    // A key pressed and released in a widget, with its text.
    static void typeInto(QWidget* Target, int Key, const QString& Text)
    {
        QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(Target, &press);
        QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
        QApplication::sendEvent(Target, &release);
    }

    void printTo(const QString& Pdf)
    {
        QPrinter& printer = dm->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        SetPrintDialogPresenter([Pdf](TPrintDialog&, QPrinter& Chosen) {
            say(QStringLiteral("dialog: print"));
            Chosen.setOutputFormat(QPrinter::PdfFormat);
            Chosen.setOutputFileName(Pdf);
            return true;
        });
    }

    void dumpList() const
    {
        std::function<void(QTreeWidgetItem*, int)> walk = [&walk](QTreeWidgetItem* Item, int Depth) {
            say(QStringLiteral("list %1 %2 %3 %4")
                    .arg(Depth)
                    .arg(Item->data(0, Qt::UserRole + 1).toInt())
                    .arg(Item->data(0, Qt::UserRole + 2).toInt())
                    .arg(Item->text(0)));
            for (int n = 0; n < Item->childCount(); ++n)
                walk(Item->child(n), Depth + 1);
        };
        QTreeWidget* list = Window.vstCells;
        for (int n = 0; n < list->topLevelItemCount(); ++n)
            walk(list->topLevelItem(n), 0);
        if (QTreeWidgetItem* current = list->currentItem())
            say(QStringLiteral("list-current ") + current->text(0));
    }

    // The steps of the list, the title editor, the search, flags, drops,
    // printing and export. False on a bad step; handled_ when it was one.
    bool listStep(const QString& Step, const QStringList& Words, const QString& Rest, const QString& Line)
    {
        handled_ = true;
        auto restFrom = [&Words](int From) { return QStringList(Words.mid(From)).join(QLatin1Char(' ')); };
        if (Step == QLatin1String("title") && Words.size() >= 3) {
            TmmObjectBase* cell = blockAt(Window, Words[1]);
            if (!cell)
                return badStep(Line);
            Window.mm->SelectAll(false);
            Window.mm->FocusedCell = cell;
            Window.mm->SetCellSelected(cell, true);
            Window.RefreshViews();
            Window.actEditCellTitle->trigger();
            QLineEdit* editor = Window.edtInPlace;
            if (!editor->isVisible())
                return badStep(Line);
            editor->selectAll();
            typeInto(editor, Qt::Key_Delete, QString());
            for (const QChar letter : restFrom(2))
                typeInto(editor, 0, QString(letter));
        } else if (Step == QLatin1String("title-key") && Words.size() == 2) {
            const int key = Words[1] == QLatin1String("esc")     ? Qt::Key_Escape
                            : Words[1] == QLatin1String("enter") ? Qt::Key_Return
                                                                 : Qt::Key_Tab;
            typeInto(Window.edtInPlace, key, QString());
        } else if (Step == QLatin1String("title-state")) {
            say(QStringLiteral("title-editor %1 %2")
                    .arg(Window.edtInPlace->isVisible() ? "visible" : "hidden",
                         Window.TitleEditCell ? Window.TitleEditCell->TitleText : QString()));
        } else if (Step == QLatin1String("scroll") && Words.size() == 3) {
            Window.mm->UpdateScrollBars();
            Window.mm->SetHorzPosition(Words[1].toInt());
            Window.mm->SetVertPosition(Words[2].toInt());
            Window.mm->HorzScrollChange();
        } else if (Step == QLatin1String("find") && Words.size() >= 2) {
            Window.edQuickSearchTerm->setText(restFrom(2));
            Window.tbiFindQuickSearchClick(Words[1] == QLatin1String("next") ? 1 : 0);
            TmmObjectBase* cell = Window.mm->FocusedCell;
            const int index = Window.mm->IndexOfCell(cell);
            say(QStringLiteral("found %1 %2").arg(index).arg(cell && cell->Editor() ? cell->Editor()->selectedText()
                                                                                 : QString()));
        } else if (Step == QLatin1String("history")) {
            for (const QString& entry : Window.MRUQuickSearch.Entries())
                say(QStringLiteral("history ") + entry);
        } else if (Step == QLatin1String("flag-menu")) {
            Window.FillFlagMenu();
            for (QAction* item : Window.pmFlag->actions())
                if (!item->isSeparator())
                    say(QStringLiteral("flag-item ") + item->text());
        } else if (Step == QLatin1String("flag-choose") && Words.size() >= 2) {
            if (Rest == QLatin1String("button")) {
                Window.TBXSubmenuItem31->click();
                return true;
            }
            Window.FillFlagMenu();
            for (QAction* item : Window.pmFlag->actions())
                if (item->text() == Rest) {
                    item->trigger();
                    return true;
                }
            return badStep(Line);
        } else if ((Step == QLatin1String("drop-text") || Step == QLatin1String("drop-file")) && Words.size() >= 4) {
            QMimeData data;
            if (Step == QLatin1String("drop-text")) {
                data.setText(restFrom(3));
            } else {
                QList<QUrl> urls;
                for (const QString& file : Words.mid(3))
                    urls << QUrl::fromLocalFile(file);
                data.setUrls(urls);
            }
            say(QStringLiteral("dropped %1").arg(int(Window.DropOnCanvas(data, QPoint(Words[1].toInt(),
                                                                                       Words[2].toInt())))));
            for (const auto& cell : Window.mm->Cells)
                if (!cell->BackImage.isNull())
                    say(QStringLiteral("back-image %1 %2x%3")
                            .arg(cell->InternalId)
                            .arg(cell->BackImage.width())
                            .arg(cell->BackImage.height()));
            if (!Window.mm->BackImage.isNull())
                say(QStringLiteral("canvas-image %1x%2").arg(Window.mm->BackImage.width()).arg(Window.mm->BackImage.height()));
        } else if ((Step == QLatin1String("print-map") || Step == QLatin1String("print-blocks")) && Words.size() == 2) {
            printTo(Words[1]);
            if (Step == QLatin1String("print-map"))
                Window.actPrintMindscape->trigger();
            else
                Window.actPrintSelectedBlocks->trigger();
            SetPrintDialogPresenter({});
        } else if (Step == QLatin1String("export-map") && Words.size() == 3) {
            const QString kind = Words[1];
            const QString file = Words[2];
            SetFileDialogPresenter([kind, file](TFileDialog& Dialog) {
                say(QStringLiteral("export-dialog %1 %2").arg(Dialog.InitialDir).arg(Dialog.FilterIndex));
                if (kind != QLatin1String("-"))
                    Dialog.FilterIndex = kind.toInt() + 1;
                Dialog.FileName = file;
                return true;
            });
            Window.actExportMindscapeCanvas->trigger();
            SetFileDialogPresenter({});
        } else if (Step == QLatin1String("export-block") && Words.size() == 2) {
            const QString file = Words[1];
            SetFileDialogPresenter([file](TFileDialog& Dialog) {
                say(QStringLiteral("export-proposed ") + Dialog.FileName);
                Dialog.FileName = file;
                return true;
            });
            Window.actExportCurrentBlock->trigger();
            SetFileDialogPresenter({});
        } else if (Step == QLatin1String("dump-list")) {
            dumpList();
        } else if (Step == QLatin1String("list-click") && Words.size() == 2) {
            QTreeWidgetItem* item = Window.vstCells->topLevelItem(Words[1].toInt());
            if (!item)
                return badStep(Line);
            Window.vstCells->setCurrentItem(item);
        } else {
            handled_ = false;
        }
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
                say(QStringLiteral("look %1 %2 %3 %4 %5 %6 %7 %8 %9")
                        .arg(cell->InternalId)
                        .arg(hex(cell->BorderWidth))
                        .arg(int(cell->BorderVisible))
                        .arg(int(cell->ShadowVisible))
                        .arg(cell->ShadowBlur)
                        .arg(cell->ShadowIntensity)
                        .arg(hex(cell->TitleFont.Color), hex(cell->TitleBackground), hex(cell->BorderColor)));
            for (size_t n = 0; n < cells.size(); ++n)
                for (const auto& c : cells[n]->Connectors)
                    say(QStringLiteral("style %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15")
                            .arg(n)
                            .arg(c->LinkToId)
                            .arg(c->LinkType)
                            .arg(hex(c->LineColor))
                            .arg(c->ConnectorType)
                            .arg(int(c->StaticFromPos))
                            .arg(c->iFromPos)
                            .arg(int(c->StaticToPos))
                            .arg(c->iToPos)
                            .arg(c->FromArrowHeadSize)
                            .arg(c->FromArrowHeadTailSize)
                            .arg(c->FromArrowHeadType)
                            .arg(c->ToArrowHeadSize)
                            .arg(c->ToArrowHeadTailSize)
                            .arg(c->ToArrowHeadType));
            const TMindscape& canvas = *Window.mm;
            say(QStringLiteral("selected %1").arg(canvas.SelectedCount));
            say(QStringLiteral("focused-block %1").arg(canvas.FocusedCell ? canvas.FocusedCell->InternalId : 0));
            if (canvas.FocusedConnector)
                say(QStringLiteral("focused-connector %1 %2")
                        .arg(canvas.IndexOfCell(canvas.FocusedConnectorOwner))
                        .arg(canvas.FocusedConnector->LinkToId));
            say(QStringLiteral("removed %1").arg(Window.Store().RemovedCellIds.size()));
            say(QStringLiteral("appended %1").arg(Window.Store().AppendedRecordIds().size()));
            say(QStringLiteral("changed %1").arg(int(Window.ChangePending())));
            say(QStringLiteral("can-move %1").arg(int(canvas.CanMoveCells)));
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
        module.LoadSettings();
        auto* window = new TMindscapeForm;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        TSteppingClock clock;
        window->mm->SetClock(&clock);
        // Any other modal dialog (the paste dialog) is reported and cancelled.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [window] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->property("probeSeen").toBool())
                return;
            dialog->setProperty("probeSeen", true);
            say(QStringLiteral("dialog: ") + dialog->windowTitle());
            TmmObjectBase* cell = window->mm->FocusedCell;
            say(QStringLiteral("dialog-block: ") + (cell ? cell->TitleText : QString()));
            dialog->reject();
        });
        closer.start(20);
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
        window->SaveLayout();
        delete window;
        try {
            module.SaveSettings();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the settings were not written: %s\n", error.what());
        }
    }
    ruv::StopDatabaseEngine();
    return result;
}
