// The planner window's details pane below the navigator: the selected
// event's preview card (the program folder's template with its fields
// filled and escaped), its comments, and its related links with the Links
// tab counting them (see planner_form.h). The card's fields come from the
// event's PlannerRecs row and the control's event types.
#include "sections/planner/planner_form.h"

#include "app/datamodule/dm.h"
#include "app/fulltext/item_texts.h"
#include "app/links/related_links_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/xml/rich_xml.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/planner/planner_codes.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace planner_codes;

namespace {

// Line breaks of either form as the card's escaping knows them.
QString withCarriageReturns(QString Text)
{
    // CRLF pairs go first so that each becomes one break: "a\r\nb" ends as "a\rb". With the two
    // steps swapped, the pair would turn into "\r\r" and the card would show an extra line.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    Text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return Text;
}

// A colour as HTML text, a system colour as the palette shows it.
QString htmlColour(TColor Colour)
{
    const QColor shown = ToQColor(Colour);
    return ColorToHtml(RGBColor(shown.red(), shown.green(), shown.blue()));
}

QString shortDate(TDateTime Value)
{
    return FormatDateTimeText(QStringLiteral("ddddd"), Value);
}

}  // namespace

QString PlannerPreviewTemplatePath()
{
    return ProgramFolder() + QStringLiteral("/System/PreviewCards/Planner/Details.html");
}

// Notes are stored either as plain text or as an XML document, told apart by the opening
// characters alone. Plain notes come back unchanged, blanks at the ends included, while a
// document's text is trimmed. Anything standing before the declaration makes the notes count as
// plain.
QString PlannerCommentsText(const QString& Notes)
{
    if (!Notes.startsWith(QLatin1String("<?xml")))
        return Notes;
    return DocumentBodyText(Notes.toUtf8()).trimmed();
}

// Has to run before the other methods here, which use the browser, the card and the links list
// without checking that they exist. It needs both panels of PanelTabs in place as parents.
void TPlannerForm::buildDetails()
{
    auto* previewLayout = new QVBoxLayout(PanelTabs[0]);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    rvePlanner = new QTextBrowser(PanelTabs[0]);
    rvePlanner->setObjectName(QStringLiteral("rvePlanner"));
    // With its own link opening switched off, the browser still reports the click but does not
    // navigate, so the card stays on the pane while the data module opens the address.
    rvePlanner->setOpenLinks(false);
    FCard = new TPreviewCardDocument(QStringLiteral("|~img="), rvePlanner);
    rvePlanner->setDocument(FCard);
    rvePlanner->setFont(QFont(QStringLiteral("Tahoma"), 8));
    previewLayout->addWidget(rvePlanner);
    // The data module is tested at the moment of the click, as the handler stays connected as long
    // as the window and the browser live.
    connect(rvePlanner, &QTextBrowser::anchorClicked, this, [](const QUrl& Url) {
        if (dm)
            dm->OpenLink(Url.toString(), true);
    });

    auto* linksLayout = new QVBoxLayout(PanelTabs[1]);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    vstPlannerEventLinks = new TRelatedLinksList(PanelTabs[1]);
    vstPlannerEventLinks->setObjectName(QStringLiteral("vstPlannerEventLinks"));
    linksLayout->addWidget(vstPlannerEventLinks);
    // The shared handlers; files dropped on it link to the current event,
    // which the data module takes for the planner section's current item.
    if (dm)
        dm->SetUpRelatedLinksList(vstPlannerEventLinks);
    // However the list is reloaded (a link made, a file dropped), the tab counts.
    connect(vstPlannerEventLinks->model(), &QAbstractItemModel::modelReset, this, [this] { UpdateLinksTabCaption(); });
    PreviewTemplatePath = PlannerPreviewTemplatePath();
}

// The thumbnail is dropped before the page is emptied, so the next card cannot pick up the former
// event's picture. The colours are set again on each call, which brings the pane back to the theme
// as it is now.
void TPlannerForm::ClearEventPreview()
{
    FCard->Thumbnail.clear();
    FCard->SetCardHtml(QString());
    // A copy is changed and set back, so the palette's other roles keep their values.
    QPalette palette = rvePlanner->palette();
    palette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    palette.setColor(QPalette::Text, ToQColor(ThemePalette.WindowText));
    rvePlanner->setPalette(palette);
}

// Safe to call with no event: an id of 0 or -1, a closed connection or an id that is not in the
// table all leave an empty pane. The tests run left to right, so the table is reached only once
// the data module is known to exist.
void TPlannerForm::ShowEventPreview(int EventId)
{
    if (!dm || !dm->Connected() || EventId <= 0 || !dm->PlannerRecs ||
        !dm->PlannerRecs->Locate("id", TVariant::FromInteger(EventId))) {
        ClearEventPreview();
        return;
    }
    RenderEventPreview(PreviewTemplatePath, EventId);
}

// Expects the data module and its PlannerRecs table to exist, which ShowEventPreview has checked.
// The pane is cleared first, so each early return leaves it empty and not on the event before.
void TPlannerForm::RenderEventPreview(const QString& TemplatePath, int EventId)
{
    ClearEventPreview();
    TVelmDBTable& records = *dm->PlannerRecs;
    // Besides checking the id, this puts the table on the event's row. The notes below and
    // GetPreviewFieldValue read whatever row is current, so the cursor must not move before the
    // card is filled.
    if (!records.GetActive() || !records.Locate("id", TVariant::FromInteger(EventId)))
        return;
    // A Tag of 1 shows the comments instead of the card. An unset property reads as 0 and so gives
    // the card.
    if (PanelRecordTabs->property("Tag").toInt() == 1) {
        const QString notes = records.GetWideMemo("Notes");
        // Stays false when the notes are plain, fail to load or cannot be written as HTML. The
        // text fallback below then takes over, and empty notes leave the cleared pane.
        bool shown = false;
        if (notes.startsWith(QLatin1String("<?xml"))) {
            // The comments as their document, pictures left out.
            RichDocument document;
            if (loadRichXml(notes.toUtf8(), document)) {
                HtmlOptions options;
                options.contentOnly = true;
                HtmlHooks hooks;
                hooks.picture = [](const HtmlPicture&) { return QString(); };
                const HtmlResult page = writeHtml(document, options, hooks);
                if (page.ok) {
                    FCard->setHtml(QString::fromUtf8(page.html));
                    shown = true;
                }
            }
        }
        if (!shown && !notes.isEmpty())
            FCard->setPlainText(PlannerCommentsText(notes));
        return;
    }
    if (!QFileInfo::exists(TemplatePath)) {
        FCard->SetCardHtml(MissingPreviewTemplatePage(TemplatePath));
        return;
    }
    // Override cursors are kept as a stack, so this call needs its matching restore below. A
    // return added in between would leave the wait cursor on for the whole application.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The first function hands template tokens back unchanged; the second looks up each field's
    // value and brings its line breaks to the one form the escaping expects.
    FCardHtml = FillPreviewTokens(
        ReadPreviewTemplateLines(TemplatePath), [](const QString& Token) { return Token; },
        [this](const QString& Name) { return withCarriageReturns(GetPreviewFieldValue(Name)); });
    FCard->SetCardHtml(FCardHtml);
    QApplication::restoreOverrideCursor();
}

// Reads the table's current row, so the caller must have located the event. Names with a meaning
// of their own are answered first, the others are taken from the row's columns.
QString TPlannerForm::GetPreviewFieldValue(const QString& Name) const
{
    const TVelmDBTable& records = *dm->PlannerRecs;
    const int index = records.GetAsInteger("EventTypeIndex");
    // A stored index outside the control's types, such as -1, falls back to type 0, which also
    // keeps the array access in range.
    const TYearPlannerEventType& type =
        PlannerGrid->EventTypes[size_t(index >= 0 && index < TYearPlanner::kTypeCount ? index : 0)];
    if (Name == QLatin1String("From"))
        return shortDate(records.GetAsDateTime("StartDate"));
    if (Name == QLatin1String("Until"))
        return shortDate(records.GetAsDateTime("EndDate"));
    // The end date is the day after the last one, so the difference is the number of days: 2 March
    // to 7 March gives 5. A part of a day is cut off, and a row with equal dates gives 0.
    if (Name == QLatin1String("Days"))
        return QString::number(
            static_cast<long long>(std::trunc(records.GetAsDateTime("EndDate") - records.GetAsDateTime("StartDate"))));
    if (Name == QLatin1String("Description"))
        return records.GetAsWideString("Description");
    if (Name == QLatin1String("Comments"))
        return PlannerCommentsText(records.GetWideMemo("Notes"));
    // Both names give the type's caption; the number itself is not shown.
    if (Name == QLatin1String("EventType") || Name == QLatin1String("EventTypeIndex"))
        return type.Name;
    if (Name == QLatin1String("EventTypeColor"))
        return htmlColour(type.BackColor);
    if (Name == QLatin1String("EventTypeFontColor"))
        return htmlColour(type.FontColor);
    return PreviewFieldText(records, Name, [](const QString& Memo) { return PlannerCommentsText(Memo); });
}

void TPlannerForm::ShowEventLinks()
{
    if (!dm)
        return;
    dm->ShowRelatedLinks(vstPlannerEventLinks, dm->DatabaseState.CurrentPlannerEventDBId, kPlannerEventKind);
    // Counted here as well, so the caption does not depend on the list's model having been reset
    // by the reload.
    UpdateLinksTabCaption();
}

// Also runs from the list's modelReset signal. The count check keeps Items(2) in range while the
// tab set has fewer than three tabs.
void TPlannerForm::UpdateLinksTabCaption()
{
    if (RecordTabs->TabItems()->Count() < 3)
        return;
    const int id = dm ? dm->DatabaseState.CurrentPlannerEventDBId : -1;
    // No count is asked for without a current event. Three links give "&Links (3)", none gives the
    // bare caption.
    const int links = dm && id >= 0 ? dm->CountLinks(id, kPlannerEventKind) : 0;
    RecordTabs->TabItems()->Items(2)->SetCaption(links >= 1 ? QStringLiteral("&Links (%1)").arg(links)
                                                            : QStringLiteral("&Links"));
}

// Card and links both follow the data module's current event. With no data module the id is -1,
// which clears the card, and ShowEventLinks returns at once.
void TPlannerForm::ShowCurrentEventDetails()
{
    const int id = dm ? dm->DatabaseState.CurrentPlannerEventDBId : -1;
    ShowEventPreview(id);
    ShowEventLinks();
}
