// The detail pane's finishing touches (see calendar_form.h): the popup
// menu of the card view, which offers the read-only card's text to the
// clipboard (its selection or all of it), and the comments editor laid out
// for the narrow pane: no tool panel and its splitter, no ruler, no table or
// insert toolbar, the paragraph toolbar on a second row under the font one.
#include "sections/calendar/window/calendar_form.h"

#include "foundation/controls/splitter.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTextBrowser>
#include <QToolBar>

void TCalendarForm::arrangeCommentsEditor()
{
    TNoteEditForm* editor = FCommentsEditor;
    if (!editor)
        return;
    for (QWidget* part : {static_cast<QWidget*>(editor->ExSplitter3), editor->PanelRichTools,
                          static_cast<QWidget*>(editor->tbrveTable), static_cast<QWidget*>(editor->tbrveInsertTools)})
        if (part)
            part->hide();
    editor->SetRulerVisible(false);
    auto* top = editor->RVEDockTop ? qobject_cast<QVBoxLayout*>(editor->RVEDockTop->layout()) : nullptr;
    if (!top || !editor->tbrveParagraph)
        return;
    // Row 1 of the top dock: the paragraph toolbar alone.
    for (int i = 0; i < top->count(); ++i)
        if (auto* row = qobject_cast<QHBoxLayout*>(top->itemAt(i)->layout()); row && row->indexOf(editor->tbrveParagraph) >= 0) {
            row->removeWidget(editor->tbrveParagraph);
            auto* second = new QHBoxLayout;
            second->setContentsMargins(0, 0, 0, 0);
            second->addWidget(editor->tbrveParagraph);
            second->addStretch(1);
            top->insertLayout(i + 1, second);
            break;
        }
}

void TCalendarForm::makeDetailsMenu()
{
    arrangeCommentsEditor();
    pmAppDetails = new QMenu(this);
    pmAppDetails->setObjectName(QStringLiteral("pmAppDetails"));
    rveAppDet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rveAppDet, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        BuildDetailsMenu();
        pmAppDetails->popup(rveAppDet->viewport()->mapToGlobal(At));
    });
}

void TCalendarForm::BuildDetailsMenu()
{
    QMenu* menu = pmAppDetails;
    menu->clear();
    QAction* copy = menu->addAction(QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(rveAppDet->textCursor().hasSelection());
    connect(copy, &QAction::triggered, rveAppDet, &QTextBrowser::copy);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("Select &All"));
    all->setEnabled(!rveAppDet->document()->isEmpty());
    connect(all, &QAction::triggered, rveAppDet, &QTextBrowser::selectAll);
    QAction* allCopy = menu->addAction(QStringLiteral("Select All and Cop&y"));
    allCopy->setEnabled(!rveAppDet->document()->isEmpty());
    connect(allCopy, &QAction::triggered, this, [this] {
        rveAppDet->selectAll();
        rveAppDet->copy();
    });
}
