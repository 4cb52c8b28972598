// The record card view and its printing (see record_card_view.h).
#include "sections/finance/frame/record_card_view.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "app/printing/print_prev.h"

#include <QApplication>
#include <QVBoxLayout>

#include <exception>

// Sets up a rich view for showing record cards and prints a list of them. The view's jumps and
// hints go to the global dm, while printing uses that same view as its source: each record is
// shown in it, and its document is appended to the one in the print preview.
TvelmRichView* AddRecordCardView(QWidget* Page, const QString& Name)
{
    auto* layout = new QVBoxLayout(Page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TvelmRichView(Page);
    view->setObjectName(Name);
    layout->addWidget(view);
    // dm is tested when the handler runs, not when it is set, so a jump without a data module does
    // nothing.
    view->onJump = [view](const QString&, const ItemHit& Hit) {
        if (dm)
            dm->rveHomeJump(view, Hit);
    };
    view->onItemHint = [view](const ItemHit& Hit) {
        return dm ? dm->rveHomeItemHint(view, Hit, QString()) : QString();
    };
    ApplyRichViewTheme(*view);
    if (dm)
        dm->AttachRichViewMenu(view);
    return view;
}

HtmlImportFonts RecordCardFonts()
{
    HtmlImportFonts fonts;
    fonts.name = QStringLiteral("Tahoma");
    fonts.size = 8;
    fonts.fixedName = QStringLiteral("Courier New");
    fonts.fixedSize = 8;
    fonts.color = RGBColor(0, 0, 0);
    fonts.background = RGBColor(255, 255, 255);
    return fonts;
}

void PrintRecordCards(const TRecordCardPrint& Print, int Mode)
{
    // The cast also gives null for a null View, so one test covers both.
    auto* source = dynamic_cast<RichView*>(Print.View);
    if (!source || !dm || Print.Ids.empty())
        return;
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                           "on setting up a default printer."));
        return;
    }
    // Held until the function returns, so it spans both the filling and the preview.
    TPrintPreviewOpenMark printing(*dm);
    TPrintPrev preview(Print.Owner, *dm);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RichDocument& target = preview.prve->document();
    target.clear();
    // The target takes over the source's style before any card is appended.
    target.style = source->document().style;
    for (int id : Print.Ids) {
        if (id <= 0)
            continue;
        try {
            // ShowItem has to come first, because the next line copies whatever the source view
            // then holds.
            Print.ShowItem(id);
            AppendPrintPart(target, source->document());
        } catch (const std::exception& e) {
            // A card that fails is logged and skipped, and the remaining ones are still printed.
            qWarning("%s %d left out of the printing: %s", qPrintable(Print.ItemWord), id, e.what());
        }
    }
    // Pages are prepared once, after the last card is in the document.
    preview.PreparePages();
    if (Print.ShowHints)
        preview.SetShowHints(true);
    // Restored before the preview opens, or the wait cursor would stay over the dialog.
    QApplication::restoreOverrideCursor();
    if (Mode == 0)
        preview.exec();
    else
        preview.TBItem8Click();
}
