// The home window's dashboard (see home_form.h): the card grid over the
// content area, its cards filled from the panels of home_panels.h, its
// links, its three roll-up commands and the printed summary.
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/cardgrid/contact_grid.h"
#include "platform/cardgrid/cardgrid_painting.h"
#include "platform/richtext/document/picture.h"
#include "tools/home/home_form.h"
#include "tools/home/home_panels.h"
#include "app/printing/print_prev.h"
#include "app/printing/preview_rules.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QStackedLayout>

namespace {

// The default cell height given to the grid; the default width is worked out from the grid's own
// width instead.
constexpr int kCardHeight = 300;
// The summary is printed as one picture below this size, as tiles of pages
// up to the largest.
constexpr int kOnePictureSide = 4000;
// DashboardPicture refuses a picture with a longer side. At four bytes a pixel, a square of this
// size already takes 1 GiB.
constexpr int kLargestSummarySide = 16384;

// Turns a theme colour into the 32-bit colour the grid paints with.
TColor32 opaque(TColor Color) { return TcgGridModel::PaletteColor(Color); }

// At least 1, also without a data module or with a stored 0 or less, because the callers divide
// the grid's width by it.
int homeColumns()
{
    return dm ? std::max(1, dm->DatabaseState.HomePanelsDataColumns) : 1;
}

}  // namespace

// The grid only while it is the page on show; a grid that exists behind another page gives null.
// The content panel's layout must be a QStackedLayout, as the cast does not check it.
QWidget* THomeForm::CardGrid() const
{
    auto* layout = static_cast<QStackedLayout*>(FContentPanel->layout());
    return FGrid && layout->currentWidget() == FGrid ? FGrid : nullptr;
}

// Creates the empty grid once and does nothing on later calls; RebuildDashboard fills it. FIntro
// and the content panel's layout must exist by then.
void THomeForm::MakeDashboardGrid()
{
    if (FGrid)
        return;
    // The content panel is the Qt parent and so deletes the grid.
    FGrid = new TvelmContactGrid(FContentPanel);
    FGrid->setObjectName(QStringLiteral("HomeDashboardGrid"));
    // The grid takes the intro page's place and size at once, because its width is needed below
    // for the cell width.
    FGrid->setGeometry(FIntro->geometry());
    static_cast<QStackedLayout*>(FContentPanel->layout())->addWidget(FGrid);
    FGrid->raise();
    FGrid->AutoArrange = true;
    FGrid->FixedColumns = true;
    FGrid->AutoHeight = true;
    FGrid->ColumnCount = homeColumns();
    // An equal share of the width less 10 pixels: 1000 pixels in 3 columns give 333 - 10 = 323.
    // The floor of 20 keeps the width positive in a very narrow window.
    FGrid->DefCellWidth = std::max(20, FGrid->width() / FGrid->ColumnCount - 10);
    FGrid->DefCellHeight = kCardHeight;
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the grid's own coordinates, while a popup menu needs screen
    // coordinates.
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { FPopup->popup(FGrid->mapToGlobal(At)); });
    FGrid->OnLaunchHyperLink = [this](TcgGridModel&, const QString& URL, TcgCellObject*, TcgCellData* Line) {
        HomeGridLaunchHyperLink(URL, Line);
    };
    // The roll-up command for a single card depends on the focused cell, so its state follows each
    // change of focus.
    FGrid->OnFocusedCellChanged = [this](TcgGridModel&) { UpdateDashboardActions(); };
    ApplyGridColors();
}

// Runs on creation and again on each rebuild, so the grid takes over a changed theme then. The
// cards that RebuildDashboard adds get their own body colour over the default set here.
void THomeForm::ApplyGridColors()
{
    if (!FGrid)
        return;
    FGrid->BackColor = opaque(ThemePalette.Window);
    FGrid->DefHeaderColor = opaque(ThemePalette.BtnHighlight);
    FGrid->DefBodyColor = opaque(ThemePalette.Window);
    FGrid->DefBorderColor = opaque(ThemePalette.BtnFace);
    FGrid->Refresh();
}

void THomeForm::HomeGridLaunchHyperLink(const QString& URL, TcgCellData* Line)
{
    // RebuildDashboard keeps a line's link in Name, so that wins over the URL the grid reports;
    // the URL serves when there is no line or its Name is empty.
    const QString link = Line && !Line->Name.isEmpty() ? Line->Name : URL;
    if (dm && !link.isEmpty())
        dm->OpenLink(link, true, TLinkSource::Program);
}

// True only when a picture was set. RebuildDashboard ignores the result, since a page without a
// background is still usable.
bool THomeForm::loadBackPicture()
{
    if (!FGrid || !dm)
        return false;
    const TDatabaseStateOptions& options = dm->DatabaseState;
    // The old picture goes first, so each early return below leaves the grid without one rather
    // than with an outdated one.
    FGrid->BackPicture = QImage();
    FGrid->ShowBackPicture = false;
    const QString file = options.CustomHomePageImage2;
    // isFile refuses a folder as well as a missing path.
    if (!options.ShowHomePageImage2 || file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    QImage picture;
    try {
        // The suffix chooses the reader. A failed QImage load throws nothing and leaves the
        // picture null, which the check below catches.
        if (file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
            LoadPngFileToBitmap(&picture, file);
        else
            picture.load(file);
    } catch (const std::exception& e) {
        // A damaged background is only logged, so it cannot stop the dashboard. The picture is
        // emptied because the reader may have filled part of it before it threw.
        qWarning("The home page's background picture could not be read: %s", e.what());
        picture = QImage();
    }
    if (picture.isNull())
        return false;
    FGrid->BackPicture = picture;
    FGrid->BackPictureMode = options.CustomHomePageImage2Align;
    FGrid->ShowBackPicture = true;
    return true;
}

// The grid as plain text, one string per card followed by its lines, such as "card 1 Tasks Due
// hidden". Hidden cards are listed too, and without a grid or data module the list is empty.
QStringList THomeForm::DashboardListing() const
{
    QStringList listing;
    if (!FGrid || !dm)
        return listing;
    // Red is recognised by comparing colours, so a line whose own text colour equals the theme's
    // warning colour is marked as well.
    const TColor32 red = opaque(ThemePalette.Warning);
    for (const auto& card : FGrid->Cells) {
        listing << QStringLiteral("card %1 %2%3")
                       .arg(card->Number)
                       .arg(card->Caption.trimmed(), card->Visible ? QString() : QStringLiteral(" hidden"));
        for (const auto& line : card->Lines) {
            QString picture = QStringLiteral("-");
            // The image list is told by its pointer: the flag markers' list gives "flag", another
            // one "small". A line without a list or with a negative index keeps "-".
            if (line->ImageIndex >= 0 && line->Images)
                picture = QStringLiteral("%1:%2")
                              .arg(line->Images == dm->ImageListFlagMarkers ? QStringLiteral("flag")
                                                                            : QStringLiteral("small"))
                              .arg(line->ImageIndex);
            // The texts go in with one arg call, so a "%3" inside a line's text is not taken for a
            // place to fill.
            listing << QStringLiteral("line %1 %2 | %3 | %4%5")
                           .arg(line->Kind)
                           .arg(line->Text, line->Name, picture,
                                line->TextColor == red ? QStringLiteral(" | red") : QString());
        }
    }
    return listing;
}

// Gathers what BuildDashboard needs from the module. The context points into Module and its
// functions hold a reference to it, so it must not outlive the module; RebuildDashboard uses it
// for a single call.
home::THomeContext THomeForm::DashboardContext(Tdm& Module)
{
    home::THomeContext context;
    context.Database = Module.Zentv.get();
    context.Options = &Module.DatabaseState;
    context.Now = Now();
    const Qt::DayOfWeek first = QLocale::system().firstDayOfWeek();
    // Qt counts the days from Monday = 1 to Sunday = 7.
    context.WeekStart = int(first);
    // Without an open calendar window, or when it cannot tell its days, the calendar part keeps
    // its defaults.
    if (TSectionWindow* calendar = AsSectionWindow(Module.SectionWindow(1))) {
        std::vector<double> selected;
        double firstShown = 0, lastShown = 0;
        if (calendar->CalendarDays(selected, firstShown, lastShown)) {
            context.Calendar.Open = true;
            context.Calendar.HasSelection = !selected.empty();
            // An empty selection has no smallest or largest day to read. The days may come in any
            // order: 14, 12, 13 give 12 as the first and 14 as the last.
            if (!selected.empty()) {
                context.Calendar.FirstSelected = *std::min_element(selected.begin(), selected.end());
                context.Calendar.LastSelected = *std::max_element(selected.begin(), selected.end());
            }
            context.Calendar.FirstShown = firstShown;
            context.Calendar.LastShown = lastShown;
        }
    }
    const TSignedInUser& user = Module.CurrentUser;
    context.Administrator = user.IsAdministrator;
    context.ResourceID = user.ResourceID;
    context.MailGroup = user.EmailGroup;
    context.HasPermission = [&Module](int Permission) { return Module.HasPermission(Permission); };
    context.AllowedFolders = user.FolderList;
    context.Storage = Module.SchedulerDBStorage();
    context.FlagImage = [&Module](int FlagId) { return Module.GetFlagImageIndex(FlagId); };
    // The first entry of this type with a positive id wins. An entry with id 0 is passed over, and
    // when none fits the module is asked for the folder by its type.
    const auto special = [&Module](int Type) {
        for (const auto& [type, id] : Module.SpecialFolderIds)
            if (type == Type && id > 0)
                return id;
        return Module.GetFolderIdByType(Type);
    };
    context.DeletedItemsFolderId = special(1350);
    context.SpamFolderId = special(1360);
    context.RecentZtNotes = Module.Options.MRUZtNotes.Items();
    // Plain theme colours; RebuildDashboard makes the text colours opaque when it fills the lines.
    context.Colors.Text = ThemePalette.WindowText;
    context.Colors.Link = ThemePalette.Hyperlink;
    context.Colors.Grey = ThemePalette.GrayText;
    context.Colors.Red = ThemePalette.Warning;
    context.Colors.DarkShadow = ThemePalette.DkShadow3D;
    return context;
}

// Empties the grid and fills it from freshly built cards. Without a grid or a signed-in user it
// returns before touching anything, so the cards shown stay as they are.
void THomeForm::RebuildDashboard()
{
    if (!FGrid || !dm || !dm->SignedIn())
        return;
    FGrid->ClearCells();
    // Columns and width are taken again because the option or the window's size may have changed
    // since the grid was made.
    FGrid->ColumnCount = homeColumns();
    FGrid->DefCellWidth = std::max(20, FGrid->width() / FGrid->ColumnCount - 10);
    ApplyGridColors();
    loadBackPicture();
    // Emptied before the build, so a failed one leaves no cards of the previous run: the message
    // is shown and the grid stays blank.
    FCards.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FCards = home::BuildDashboard(DashboardContext(*dm));
    } catch (const std::exception& e) {
        // The wait cursor is lifted while the message is open, then set again so that the restore
        // at the end has its partner; Qt keeps override cursors on a stack.
        QApplication::restoreOverrideCursor();
        DynaMessOK(mkError, QStringLiteral("The home page could not read its panels.\n\n") + QString::fromUtf8(e.what()));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    const TColor32 window = opaque(ThemePalette.Window);
    // Keeps the colour and sets the alpha to 0x80, about half: 0xFFF0F0F0 becomes 0x80F0F0F0.
    const TColor32 halfWindow = (window & 0x00FFFFFFu) | 0x80000000u;
    for (const home::THomeCard& card : FCards) {
        TcgCellObject* cell = FGrid->AddCell(-1, -1);
        cell->Caption = card.Title;
        cell->BodyColor = halfWindow;
        cell->CaptionFont = InterfaceFont();
        // Set after the font is assigned, as the assignment would overwrite the colour.
        cell->CaptionFont.Color = ThemePalette.WindowText;
        cell->HeaderImages = dm->ImageListSectionsMedium;
        cell->HeaderImageIndex = card.SectionImage;
        cell->LineImages = dm->ImageListSmall;
        // Line keys start again at 1 in each card.
        int key = 0;
        for (const home::THomeLine& line : card.Lines) {
            TcgCellData* data = cell->AddCellData(++key);
            data->Kind = line.Kind;
            data->Text = line.Text;
            data->Name = line.Link;
            // A red line takes the warning colour whatever its own text colour is.
            data->TextColor = opaque(line.Red ? ThemePalette.Warning : line.TextColor);
            data->BackColor = line.BackColor == clNone ? clNone : line.BackColor;
            // List and index must agree: a line without pictures gets a null list here and -1
            // below.
            data->Images = line.Pictures == home::TLinePictures::Small         ? dm->ImageListSmall
                           : line.Pictures == home::TLinePictures::FlagMarkers ? dm->ImageListFlagMarkers
                                                                               : nullptr;
            data->ImageIndex = line.Pictures == home::TLinePictures::None ? -1 : line.Picture;
            data->Separator = line.Rule;
            data->SeparatorColor = opaque(ThemePalette.BtnShadow);
            data->SingleLine = true;
        }
        // A card without items is hidden, not left out, so it remains in the grid's Cells and in
        // FCards.
        if (dm->DatabaseState.HideHomePanelsIfZeroItems && card.Items == 0)
            cell->Visible = false;
    }
    // Arranged only now, when all lines are in and the hidden cards are known.
    FGrid->ArrangeCells(true);
    FGrid->UpdateScrollBars();
    FGrid->show();
    FGrid->Refresh();
    QApplication::restoreOverrideCursor();
    // The cells were replaced, so commands that depend on the focused one must be checked again.
    UpdateDashboardActions();
}

void THomeForm::CollapseAllPanels(bool Collapse)
{
    if (!FGrid)
        return;
    // ToggleExpanded only flips, so just the cards in the wrong state are touched: with Collapse
    // true the expanded ones, with false the collapsed ones.
    for (auto& card : FGrid->Cells)
        if (card->Expanded == Collapse)
            card->ToggleExpanded();
    FGrid->ArrangeCells(true);
    FGrid->UpdateScrollBars();
    FGrid->Refresh();
}

// Flips the focused card alone and arranges the rest around its new height; without a focused card
// nothing happens.
void THomeForm::TogglePanelRollup()
{
    if (!FGrid || !FGrid->FocusedCell)
        return;
    FGrid->FocusedCell->ToggleExpanded();
    FGrid->ArrangeCells(true);
    FGrid->UpdateScrollBars();
    FGrid->Refresh();
}

// The roll-up commands need the grid on show, while printing needs only that it exists, so the
// summary can be printed from behind another page.
void THomeForm::UpdateDashboardActions()
{
    const bool connected = dm && dm->Connected();
    const bool gridShown = connected && CardGrid() != nullptr;
    FActCollapseAll->setEnabled(gridShown);
    FActExpandAll->setEnabled(gridShown);
    // gridShown already implies a grid, so FocusedCell is read only when there is one.
    const bool toggle = gridShown && FGrid->FocusedCell != nullptr;
    FActToggleRollup->setEnabled(toggle);
    FActToggleRollup->setVisible(toggle);
    FActPrintPreview->setEnabled(connected && FGrid != nullptr);
    FActPrintHome->setEnabled(connected && FGrid != nullptr);
}

// The whole summary as one picture, also the part outside the window. A null image means there is
// no grid, no cards, or a picture that cannot be made; PrintHomePage looks at the bounds to word
// its message.
QImage THomeForm::DashboardPicture()
{
    if (!FGrid)
        return {};
    // Scrolled back to the start so that the picture begins at the first card; the view stays
    // there afterwards.
    FGrid->SetHorzPosition(0);
    FGrid->SetVertPosition(0);
    const TcgRect bounds = FGrid->GetCellsBounds();
    if (bounds.IsEmpty())
        return {};
    const int width = bounds.Right + FGrid->MarginRight;
    const int height = bounds.Bottom + FGrid->MarginBottom;
    // An image of Format_Invalid is null, so the caller's isNull check catches this case too.
    if (width <= 0 || height <= 0 || width > kLargestSummarySide || height > kLargestSummarySide)
        return QImage(QSize(width, height), QImage::Format_Invalid);
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    // A new QImage holds undefined pixels, so it is filled before the grid is painted over it.
    picture.fill(Qt::white);
    PaintTo(*FGrid, picture, false);
    return picture;
}

// Mode 0 opens the preview for the user; another value goes straight to the preview's TBItem8Click
// without showing the dialog.
void THomeForm::PrintHomePage(int Mode)
{
    if (!dm || !dm->Connected() || !FGrid)
        return;
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                           "on setting up a default printer."));
        return;
    }
    // Declared before the preview, so it outlives it and ends on each way out of the method,
    // including the early return below.
    TPrintPreviewOpenMark printing(*dm);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage picture = DashboardPicture();
    if (picture.isNull()) {
        QApplication::restoreOverrideCursor();
        // An empty summary, or one past what a picture may hold, is said
        // rather than printed as nothing.
        const TcgRect bounds = FGrid->GetCellsBounds();
        DynaMessOK(mkInformation,
                   bounds.IsEmpty()
                       ? QStringLiteral("The home page summary is empty: there is nothing to print.")
                       : QStringLiteral("The home page summary is too large to print (more than %1 pixels a side). "
                                        "Collapse some of its panels and print it again.")
                             .arg(kLargestSummarySide));
        return;
    }
    TPrintPrev preview(this, *dm);
    // Both sides must be below the limit: 1200 x 3000 goes into the document as one picture, while
    // 1200 x 5000, or a side of exactly 4000, takes the other branch.
    if (picture.width() < kOnePictureSide && picture.height() < kOnePictureSide) {
        RichDocument& document = preview.prve->document();
        document.clear();
        QByteArray png;
        // The buffer writes into png, which holds the complete file once save returns. PNG loses
        // nothing, so text and lines stay sharp.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        RichItem item = RichItem::makePicture(Picture{QStringLiteral("png"), png}, picture.width(), picture.height());
        item.name = QStringLiteral("HomePage");
        document.items.append(std::move(item));
        preview.PreparePages();
    } else {
        // The large picture is handed over as it is, without the PNG step and the document item of
        // the other branch.
        preview.SetMarginsFromPageSettings();
        preview.PreviewPicture(picture);
        preview.FormatPages();
        preview.BindPreview();
        preview.TBItem1Click();
    }
    // Before exec, which runs until the dialog is closed and would otherwise keep the wait cursor
    // over it.
    QApplication::restoreOverrideCursor();
    if (Mode == 0)
        preview.exec();
    else
        preview.TBItem8Click();
}
