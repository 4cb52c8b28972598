// The reports window (see reports_form.h).
#include "tools/reports/window/reports_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/links/link_schemes.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/settings/app_settings.h"
#include "app/settings/database_state.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/settings/ini_values.h"
#include "foundation/settings/velm_registry.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_search.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "foundation/utils/text_utils.h"
#include "foundation/winutils/desktop_checks.h"
#include "tools/reports/report_program.h"
#include "tools/reports/report_statement.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kReportsSection = 8;
constexpr int kSplitterWidth = 5;
// The strip at the right edge of a cell that holds the drop-down arrow. The delegate's paint
// leaves it free of text and paramsClicked treats a click in it as a click on the arrow, so both
// must use the same width.
constexpr int kDropDownWidth = 16;
constexpr char kSettingsSection[] = "Reports";
constexpr char kExpandedNodesKey[] = "ReportsTreeExpandedNodes";

// Roles of the report tree's items beside kItemIdRole (the node number).
constexpr int kKindRole = Qt::UserRole + 40;
// Roles of the parameter tree's column-0 items.
enum {
    // A node's data sits on the item in column 0, and the value column reads it from there through
    // siblingAtColumn(0). setParamItemsFrom writes these roles and ParamNodeAt reads them back,
    // except kSuffixRole, which refreshParamTexts derives from the others for painting.
    kNodeKindRole = Qt::UserRole + 50,
    kEditorRole,
    kNumberRole,
    kKeyRole,
    kFieldRole,
    kOperatorRole,
    kOrderRole,
    kValueRole,
    kCaptionRole,
    kSuffixRole,
};

// A QPointer turns null by itself when the window is deleted. WA_DeleteOnClose frees the window as
// it closes, so ReportsWindow() then gives null instead of a dangling pointer.
QPointer<TReportsForm> reportsWindow;

// With WidgetWithChildrenShortcut the key works while a widget holding the action, or one of its
// children, has the focus. The action must therefore be added to a widget before its shortcut does
// anything; buildActions adds the ones with keys to the window itself. The tool tip is the caption
// without its accelerator mark.
QAction* newAction(QObject* Owner, const char* Name, const QString& Caption, const QString& Shortcut = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(QString(Caption).remove(QLatin1Char('&')));
    if (!Shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(Shortcut));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return action;
}

// An image number outside the list, or a run without the data module, gives an empty icon, so
// callers can pass a node's image unchecked.
QIcon folderIcon(int Image)
{
    if (dm && dm->ImageListFolders && Image >= 0 && Image < dm->ImageListFolders->Count())
        return dm->ImageListFolders->Icon(Image);
    return {};
}

// The report tree's expanded nodes under Key in the trees' section of the
// per-database state. Its groups and root are numbered below 0, which the
// folder trees' restore skips, so the window keeps the text itself.
QString treeStateSection()
{
    return dm ? TreeStateSection(dm->Options.CurrentDatabaseFileName, dm->DatabaseName(), dm->CurrentUserId())
              : QString();
}

// A missing section, a missing data module and a failed read all give an empty text. FirstShow
// then finds no nodes to expand and goes on, because no std::exception leaves this function.
QString readExpandedNodes(const QString& Key)
{
    const QString section = treeStateSection();
    if (section.isEmpty())
        return QString();
    try {
        TvelmRegistry registry(DatabaseStatesFile());
        return registry.OpenKey(section, false) ? registry.ReadString(Key) : QString();
    } catch (const std::exception& e) {
        qWarning("The report tree's expanded nodes were not read: %s", e.what());
        return QString();
    }
}

// closeEvent calls this outside any try block of its own, so a failed write must end here as a
// warning. An exception passing through would stop the window from closing.
void writeExpandedNodes(const QString& Key, const QString& Text)
{
    const QString section = treeStateSection();
    if (section.isEmpty())
        return;
    try {
        TvelmRegistry registry(DatabaseStatesFile());
        if (!registry.OpenKey(section, true))
            return;
        registry.WriteString(Key, Text);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        qWarning("The report tree's expanded nodes were not saved: %s", e.what());
    }
}

QString formatLastRun(TDateTime Moment) { return QString::fromStdString(FormatDateTime("t, dddddd", Moment)); }

// The sample the quick search tries a regular expression on first.
bool expressionReads(const QString& Pattern)
{
    // An expression that does not compile, such as a lone "(", is refused, and searchFrom then
    // tells the user. An empty pattern, which is what "regex:" alone leaves, is a valid expression
    // and passes.
    const QRegularExpression expression(Pattern, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return false;
    // Run once on the sample: what it matches does not matter here.
    static_cast<void>(expression.match(QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789.")));
    return true;
}

// The two text exports: Windows-1252, or UTF-16 little-endian after a
// byte-order mark, in lines of 80.
QByteArray unicodeText(const RichDocument& Document)
{
    // Each 16-bit unit is split by hand, low byte first, so the result does not depend on the
    // machine's own byte order. "A" (U+0041) becomes 41 00 and the euro sign (U+20AC) becomes AC
    // 20. A character outside the basic plane is two units in a QString, and both are written in
    // turn.
    const QString text = wrappedText(Document.items, 80);
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

bool writeFile(const QString& Path, const QByteArray& Bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(). If
    // opening, writing or committing fails, the chain stops with false and a file already at Path
    // keeps its old content.
    QSaveFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size() && file.commit();
}

QString withSuffix(QString File, const char* Suffix)
{
    // Replaces the last extension and keeps earlier dots: "/tmp/sales.north.ztn" with ".rtf"
    // becomes "/tmp/sales.north.rtf". A name without a folder comes back with "./" in front, since
    // QFileInfo gives "." as its path.
    const QFileInfo info(File);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(Suffix);
}

// The report as a browser shows it well: the Windows dialog faces in this
// desktop's face and nothing below a browser's normal text size.
constexpr int kBrowserTextPoints = 11;

RichDocument browserDocument(const RichDocument& Document)
{
    // Works on a copy, because the document passed in is the one on show in the window and must
    // keep its own fonts. A style of 8 points is raised to 11, while one of 14 points stays as it
    // is.
    RichDocument document = Document;
    for (TextStyle& style : document.style.textStyles) {
        if (IsDialogFontFace(style.fontName))
            style.fontName = MapFontFamily(style.fontName);
        style.size = std::max(style.size, kBrowserTextPoints);
    }
    return document;
}

// Links that lead outside (web, mail, files) stay; those to the program's
// own records and commands mean nothing outside it and are left out.
HtmlHooks browserLinks()
{
    HtmlHooks hooks;
    hooks.hyperlinkTarget = [](const RichItem& Item) {
        // An item without a tag carries its address in its visible text, so the text is tried
        // instead. An empty result leaves the link out of the page.
        const QString target = Item.tag.isEmpty() ? Item.text : Item.tag;
        switch (MatchLink(target).kind) {
        case TLinkKind::Launch:
        case TLinkKind::MailTo:
        case TLinkKind::MailAddress:
        case TLinkKind::Other: return target;
        default: return QString();
        }
    };
    return hooks;
}

}  // namespace

// ---- Export

QString ReportExportPath(int Filter, const QString& File)
{
    // For native, RTF, text and PDF output the filter decides the extension, whatever was typed:
    // "sales.ztn" with the PDF filter becomes "sales.pdf". WriteReportExport and ExportReport both
    // take the final name from here, so the name can differ from the one picked in the dialog.
    switch (Filter) {
    case refNative: return withSuffix(File, ".ztn");
    case refRtf: return withSuffix(File, ".rtf");
    case refAnsiText:
    case refUnicodeText: return withSuffix(File, ".txt");
    case refPdf: return withSuffix(File, ".pdf");
    case refHtml:
    case refHtmlCss:
        // The dialog gives a name typed without an extension the default
        // one; as with the other filters, the chosen filter's counts then.
        if (QFileInfo(File).suffix().compare(QLatin1String("ztn"), Qt::CaseInsensitive) == 0)
            return withSuffix(File, ".htm");
        // The test also accepts ".html", since that contains ".htm". "sales.html" is kept, "sales"
        // becomes "sales.htm", and "sales.txt" becomes "sales.txt.htm" because a foreign extension
        // is added to, not replaced.
        if (!QFileInfo(File).fileName().contains(QLatin1String(".htm"), Qt::CaseInsensitive))
            return File + QStringLiteral(".htm");
        return File;
    default: return File;
    }
}

// Turns the document into bytes for the chosen filter, then writes them in one go. The return
// value is the path really written, or an empty string on failure, and callers test it with
// isEmpty(). PDF is not among the cases and so gives an empty string; ExportReport sends it to
// WriteReportPdf instead.
QString WriteReportExport(const RichDocument& Document, int Filter, const QString& File, const QString& Title)
{
    const QString path = ReportExportPath(Filter, File);
    QByteArray bytes;
    switch (Filter) {
    case refNative: bytes = saveRichNative(Document); break;
    case refRtf: bytes = saveRichRtf(Document); break;
    case refAnsiText: bytes = wrappedText8Bit(Document.items, 80); break;
    case refUnicodeText: bytes = unicodeText(Document); break;
    case refHtml:
    case refHtmlCss: {
        HtmlOptions options;
        options.css = Filter == refHtmlCss;
        options.title = Title;
        // The folder is taken from the final path, not from the name as typed, and made absolute,
        // so it belongs to the same place the page itself is written to.
        options.folder = QFileInfo(path).absolutePath();
        options.imagePrefix = QStringLiteral("img");
        const HtmlResult html = writeHtml(browserDocument(Document), options, browserLinks());
        if (!html.ok)
            return QString();
        bytes = html.html;
        break;
    }
    default:
        return QString();
    }
    return writeFile(path, bytes) ? path : QString();
}

// ---- The run's questions and status, through the window

class TReportsForm::TWindowHost : public TProgramReportHost {
public:
    // CompileReport makes this host on its stack for one run. It keeps a plain reference to the
    // window, so it must not be kept beyond that call.
    TWindowHost(Tdm& Module, TReportsForm& Form) : TProgramReportHost(Module), FForm(Form) {}
    // Going through the window's AddColumn, not the settings file directly, puts the new column
    // into the file and the parameter tree together. The window's checks on rights and on the
    // number of columns apply here as well.
    void AddDataColumn() override { FForm.AddColumn(); }
    void SetStatus(const QString& Text) override
    {
        if (FForm.StatusBarCaption())
            FForm.StatusBarCaption()->setText(Text);
    }

private:
    TReportsForm& FForm;
};

// ---- The parameter tree's painting and in-place editor

class TReportsForm::TParamDelegate : public QStyledItemDelegate {
public:
    // A view does not take ownership of its delegate. The parent given here, the parameter tree,
    // is what deletes it, so vstRepParams must exist before the delegate is made.
    TParamDelegate(TReportsForm& Form) : QStyledItemDelegate(Form.vstRepParams), FForm(Form) {}

    // Draws one cell from the roles of its row's column-0 item. Group rows, whose kind is below 0,
    // get a filled bold band; colour values get a swatch instead of text; column 0 may get a
    // suffix after its caption; and cells with a menu or dialog behind them get an arrow.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QModelIndex first = Index.siblingAtColumn(0);
        const int kind = first.data(kNodeKindRole).toInt();
        const bool group = kind < 0;
        QStyleOptionViewItem option(Option);
        initStyleOption(&option, Index);
        if (group) {
            // The band is filled before the rectangle is narrowed for an arrow, so it covers the
            // whole cell. The background brush is then cleared so that the style does not paint
            // another background over it.
            Painter->fillRect(option.rect, ToQColor(ThemePalette.BtnFace));
            option.font.setBold(true);
            option.backgroundBrush = Qt::NoBrush;
        }
        const TParamNode node = FForm.ParamNodeAt(first);
        const bool dropDown = (Index.column() == 1 && ParamHasDropDown(node)) ||
                              (Index.column() == 0 && kind == pnkCondition);
        // Narrowing the rectangle keeps long text from running under the arrow. With a right edge
        // at 199 the text ends at 183 and the arrow starts at 186, 10 pixels wide. In a row 20
        // pixels high it sits 5 pixels below the top.
        if (dropDown)
            option.rect.setRight(option.rect.right() - kDropDownWidth);
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        if (Index.column() == 1 && node.Editor == pedColor) {
            // The value's text is cleared but the item is still drawn, so selection and focus look
            // as in other cells. The swatch follows, 3 pixels inside the cell; a value that gives
            // no colour leaves the cell blank.
            option.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
            if (const std::optional<int> color = ParamColor(node))
                Painter->fillRect(option.rect.adjusted(3, 3, -3, -3), ToQColor(TColor(*color)));
        } else {
            style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
            const QString suffix = first.data(kSuffixRole).toString();
            if (Index.column() == 0 && !suffix.isEmpty()) {
                const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
                // The suffix starts where the caption ends, measured in the font the caption is
                // drawn with. The bold flag of group rows has to be set before this point, or the
                // suffix would overlap the wider bold caption.
                const int width = QFontMetrics(option.font).horizontalAdvance(option.text + QLatin1Char(' '));
                Painter->save();
                Painter->setFont(option.font);
                if (group)
                    Painter->setPen(QColor(0, 0, 128));
                Painter->drawText(text.adjusted(width + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, suffix);
                Painter->restore();
            }
        }
        if (dropDown) {
            QStyleOption arrow;
            arrow.rect = QRect(option.rect.right() + 3, option.rect.top() + (option.rect.height() - 10) / 2, 10, 10);
            arrow.palette = option.palette;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, Painter);
        }
    }

    // setEditorData and setModelData cast the editor to QLineEdit without a check. Another editor
    // type here means changing both of them.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return new QLineEdit(Parent);
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
    {
        // Editing starts from the stored value and not from the text the cell shows, because
        // ParamValueText may word a value differently for display.
        static_cast<QLineEdit*>(Editor)->setText(Index.siblingAtColumn(0).data(kValueRole).toString());
    }
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override
    {
        // The model is not written here. ParamNewText checks the text, writes the settings file
        // and updates the node only after that succeeded, so a refused entry leaves the old value
        // on show.
        FForm.ParamNewText(Index.siblingAtColumn(0), static_cast<QLineEdit*>(Editor)->text());
    }

private:
    TReportsForm& FForm;
};

// ---- Making the window

TReportsForm* ReportsWindow() { return reportsWindow.data(); }

// Registers the maker of the window for its section. Each call makes a new window, since a closed
// one has deleted itself; the number passed to the maker is not used.
void RegisterReportsWindow()
{
    RegisterSectionWindow(kReportsSection, [](int) -> TBaseSubForm* { return new TReportsForm; });
}

// The order of these calls matters. The actions and menus refer to widgets made in buildBody.
// LoadWindowState then sets panel sizes, the last report's number and the groups' states, which
// placeBody and LoadReportSettings use. Loading the reports before the state would open the window
// without its last report.
TReportsForm::TReportsForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TReportsForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Reports"));
    setAttribute(Qt::WA_DeleteOnClose);
    reportsWindow = this;
    buildBody();
    buildActions();
    buildMenus();
    LoadWindowState();
    placeBody();
    LoadReportSettings();
}

TReportsForm::~TReportsForm() = default;

void TReportsForm::buildBody()
{
    QWidget* body = AddSectionBody(*this, QStringLiteral("ReportsBody"), this);
    PanelReports = new QWidget(body);
    PanelReports->setObjectName(QStringLiteral("PanelReports"));
    // PanelReports has no layout. Its resize events reach eventFilter, which calls placeLeft to
    // arrange the tree, the splitter and the parameters.
    PanelReports->installEventFilter(this);
    SplitterReport = new TVelmSplitter(body);
    SplitterReport->setObjectName(QStringLiteral("SplitterReport"));
    SplitterReport->SetAlign(alLeft);
    // A shrunken panel is one pixel wide. Remembering that width would lose the size to come back
    // to, so FLeftWidth takes a new value only while the panel is open and wider than a pixel.
    SplitterReport->OnMoved = [this] {
        if (!SplitterReport->Shrunken() && PanelReports->width() > 1)
            FLeftWidth = PanelReports->width();
        placeBody();
    };
    PanelReportRight = new QWidget(body);
    PanelReportRight->setObjectName(QStringLiteral("PanelReportRight"));

    // The tree of reports with its toolbar.
    PanelReportNav = new QWidget(PanelReports);
    PanelReportNav->setObjectName(QStringLiteral("PanelReportNav"));
    auto* navLayout = new QVBoxLayout(PanelReportNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    tbReports = new QToolBar(PanelReportNav);
    tbReports->setObjectName(QStringLiteral("tbReports"));
    tbReports->setWindowTitle(QStringLiteral("Available Reports Toolbar"));
    // The three report commands keep their captions beside their pictures.
    tbReports->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    navLayout->addWidget(tbReports);
    vstReps = new QTreeView(PanelReportNav);
    vstReps->setObjectName(QStringLiteral("vstReps"));
    vstReps->setHeaderHidden(true);
    vstReps->setContextMenuPolicy(Qt::CustomContextMenu);
    // Double-click is left out of the edit triggers because it runs the report. Renaming starts
    // with the edit key or from RenameReport.
    vstReps->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FRepsModel = new QStandardItemModel(vstReps);
    vstReps->setModel(FRepsModel);
    navLayout->addWidget(vstReps, 1);
    // setModel gives the view a new selection model, so this connection has to come after it.
    // Calling setModel again later would leave the handler tied to the old one.
    connect(vstReps->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { treeSelectionChanged(); });
    connect(FRepsModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* Item) { repsItemChanged(Item); });
    // Reports are numbered above 0. A double-click on the root or a group therefore runs nothing
    // and keeps its usual effect of opening or closing the node.
    connect(vstReps, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) {
        if (Index.data(kItemIdRole).toInt() > 0)
            CompileReport();
    });

    SplitterReportDet = new TVelmSplitter(PanelReports);
    SplitterReportDet->setObjectName(QStringLiteral("SplitterReportDet"));
    SplitterReportDet->SetAlign(alTop);
    // The same rule as for the upright splitter: the height is remembered only while the tree is
    // open, so that the splitter can bring it back.
    SplitterReportDet->OnMoved = [this] {
        if (!SplitterReportDet->Shrunken() && PanelReportNav->height() > 1)
            FNavHeight = PanelReportNav->height();
        placeLeft();
    };

    // The parameter editor with its toolbar.
    PanelParams = new QWidget(PanelReports);
    PanelParams->setObjectName(QStringLiteral("PanelParams"));
    auto* paramsLayout = new QVBoxLayout(PanelParams);
    paramsLayout->setContentsMargins(0, 0, 0, 0);
    paramsLayout->setSpacing(0);
    tbParameters = new QToolBar(PanelParams);
    tbParameters->setObjectName(QStringLiteral("tbParameters"));
    tbParameters->setWindowTitle(QStringLiteral("Report Parameters Toolbar"));
    tbParameters->setToolButtonStyle(Qt::ToolButtonTextOnly);
    paramsLayout->addWidget(tbParameters);
    vstRepParams = new QTreeView(PanelParams);
    vstRepParams->setObjectName(QStringLiteral("vstRepParams"));
    vstRepParams->setContextMenuPolicy(Qt::CustomContextMenu);
    vstRepParams->setEditTriggers(QAbstractItemView::EditKeyPressed);
    FParamsModel = new QStandardItemModel(0, 2, vstRepParams);
    FParamsModel->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    vstRepParams->setModel(FParamsModel);
    vstRepParams->setItemDelegate(new TParamDelegate(*this));
    // Mouse events in an item view go to its viewport, not to the view itself, so the filter that
    // opens menus and editors has to sit there.
    vstRepParams->viewport()->installEventFilter(this);
    paramsLayout->addWidget(vstRepParams, 1);

    // The right side: the report toolbar, then the document with the quick
    // search bar, or the overview.
    auto* right = new QVBoxLayout(PanelReportRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    tbReport = new QToolBar(PanelReportRight);
    tbReport->setObjectName(QStringLiteral("tbReport"));
    tbReport->setWindowTitle(QStringLiteral("Report Toolbar"));
    tbReport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    right->addWidget(tbReport);
    auto* front = new QWidget(PanelReportRight);
    // The stack shows one page at a time. BuildParameterTree and CompileReport bring the document
    // forward, and ShowReportOverview brings the overview.
    FRightStack = new QStackedLayout(front);
    right->addWidget(front, 1);
    FDocumentPanel = new QWidget(front);
    FDocumentPanel->setObjectName(QStringLiteral("PanelReportView"));
    auto* documentLayout = new QVBoxLayout(FDocumentPanel);
    documentLayout->setContentsMargins(0, 0, 0, 0);
    documentLayout->setSpacing(0);
    tmprve = new TvelmRichViewEdit(FDocumentPanel);
    tmprve->setObjectName(QStringLiteral("tmprve"));
    tmprve->setContextMenuPolicy(Qt::CustomContextMenu);
    tmprve->onJump = [this](const QString&, const ItemHit& Hit) {
        if (dm)
            dm->rveHomeJump(tmprve, Hit);
    };
    tmprve->onItemHint = [this](const ItemHit& Hit) { return dm ? dm->rveHomeItemHint(tmprve, Hit, QString()) : QString(); };
    documentLayout->addWidget(tmprve, 1);
    tbQuickSearch = new QToolBar(FDocumentPanel);
    tbQuickSearch->setObjectName(QStringLiteral("tbQuickSearch"));
    tbQuickSearch->setWindowTitle(QStringLiteral("Quick Search"));
    tbQuickSearch->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbQuickSearch->addWidget(new QLabel(QStringLiteral(" Quick Search: "), tbQuickSearch));
    edQuickSearchTerm = new QLineEdit(tbQuickSearch);
    edQuickSearchTerm->setObjectName(QStringLiteral("edQuickSearchTerm"));
    edQuickSearchTerm->setMinimumWidth(200);
    edQuickSearchTerm->installEventFilter(this);
    tbQuickSearch->addWidget(edQuickSearchTerm);
    documentLayout->addWidget(tbQuickSearch);
    FRightStack->addWidget(FDocumentPanel);

    PanelNotebook = new QWidget(front);
    PanelNotebook->setObjectName(QStringLiteral("PanelNotebook"));
    auto* notebookLayout = new QVBoxLayout(PanelNotebook);
    notebookLayout->setContentsMargins(0, 0, 0, 0);
    mmOverview = new TMindscape(PanelNotebook);
    mmOverview->setObjectName(QStringLiteral("mmOverview"));
    notebookLayout->addWidget(mmOverview);
    // The general block settings come first, so the values below win where both set the same
    // field. LoadWindowState later replaces the margins, the spacing and the cell width again if
    // the user's settings hold them.
    UseBlockViewSettings(*mmOverview);
    mmOverview->PageMarginLeft = mmOverview->PageMarginRight = mmOverview->PageMarginTop =
        mmOverview->PageMarginBottom = 10;
    mmOverview->CellSpacingH = mmOverview->CellSpacingV = 10;
    mmOverview->DefaultCell_Width = 250;
    mmOverview->DefaultCell_Height = 150;
    mmOverview->DefaultCell_TitleBackground = 0xFFFFFFAAu;
    mmOverview->DefaultCell_BodyBackground = 0xFFFFFFFFu;
    mmOverview->DefaultCell_BorderColor = 0xFF000000u;
    mmOverview->DefaultCell_BorderWidth = 1;
    mmOverview->DefaultCell_BorderVisible = true;
    mmOverview->DefaultCell_ShadowVisible = false;
    mmOverview->DefaultCell_ShadowColor = 0xFF7F7F7Fu;
    mmOverview->DefaultCell_ShadowOffsetX = mmOverview->DefaultCell_ShadowOffsetY = 5;
    mmOverview->DefaultCell_ShadowBlur = 10;
    mmOverview->DefaultCell_ShadowIntensity = 128;
    if (dm) {
        mmOverview->FlagImages = dm->ImageListFolders;
        mmOverview->CellImages = dm->ImageListFolders;
    }
    // ShowReportOverview stores the tree node's number in each block's InternalId. A double-click
    // therefore opens a report, or the next overview when the block stands for a group.
    mmOverview->OnDoubleClick = [this](TMindscape&) {
        if (mmOverview->FocusedCell)
            SelectReportNode(mmOverview->FocusedCell->InternalId);
    };
    FRightStack->addWidget(PanelNotebook);
    FRightStack->setCurrentWidget(FDocumentPanel);
}

// Creates the window's commands and ties each to its method. The methods check rights and
// selection themselves, so a command that is triggered while its enabled state is out of date
// still does nothing wrong by itself.
void TReportsForm::buildActions()
{
    actCompileReport = newAction(this, "actCompileReport", QStringLiteral("Run Report"), QStringLiteral("F9"));
    actPrintReport = newAction(this, "actPrintReport", QStringLiteral("Print Report"), QStringLiteral("Ctrl+P"));
    actPrintPreview = newAction(this, "actPrintPreview", QStringLiteral("Print Preview"));
    actExportReport = newAction(this, "actExportReport", QStringLiteral("Export Report..."));
    actAddReport = newAction(this, "actAddReport", QStringLiteral("Create a New Report"), QStringLiteral("Ctrl+N"));
    actDuplicateReport = newAction(this, "actDuplicateReport", QStringLiteral("Duplicate Report"));
    actRenameReport = newAction(this, "actRenameReport", QStringLiteral("Rename Report"), QStringLiteral("F2"));
    actRemoveReport = newAction(this, "actRemoveReport", QStringLiteral("Delete Report"));
    actAddColumn = newAction(this, "actAddColumn", QStringLiteral("Add a New Data Column"));
    actRemoveColumn = newAction(this, "actRemoveColumn", QStringLiteral("Remove Data Column"));
    actMoveColumnUp = newAction(this, "actMoveColumnUp", QStringLiteral("Move Data Column Up"));
    actMoveColumnDown = newAction(this, "actMoveColumnDown", QStringLiteral("Move Data Column Down"));
    actAddCondition = newAction(this, "actAddCondition", QStringLiteral("Add a New Condition"));
    actRemoveCondition = newAction(this, "actRemoveCondition", QStringLiteral("Remove Condition"));
    actEditWithZtNote = newAction(this, "actEditWithZtNote", QStringLiteral("Edit as ZtNote"));
    actCreateReportSettings =
        newAction(this, "actCreateReportSettings", QStringLiteral("Create a New Report Settings File..."));
    actOpenReportSettings =
        newAction(this, "actOpenReportSettings", QStringLiteral("Open an Existing Report Settings File..."));
    actSaveReportSettingsAs = newAction(this, "actSaveReportSettingsAs", QStringLiteral("Save Report Settings As..."));
    actUseLongDateFormat = newAction(this, "actUseLongDateFormat", QStringLiteral("Use Long Date Format"));
    actUseLongDateFormat->setCheckable(true);
    actShowDOWinDate = newAction(this, "actShowDOWinDate", QStringLiteral("Show Day of Week in Dates"));
    actShowDOWinDate->setCheckable(true);
    actCopySelectedText = newAction(this, "actCopySelectedText", QStringLiteral("Copy Selected Text To Clipboard"));
    actSelectAll = newAction(this, "actSelectAll", QStringLiteral("Select All"));
    actFindFirst = newAction(this, "actFindFirst", QStringLiteral("Find First"), QStringLiteral("Ctrl+F3"));
    actFindNextMatch = newAction(this, "actFindNextMatch", QStringLiteral("Find Next Match"), QStringLiteral("F3"));
    actPasteAndSearch = newAction(this, "actPasteAndSearch", QStringLiteral("Paste and Search"));
    actClearSearchHistory = newAction(this, "actClearSearchHistory", QStringLiteral("Clear Search History"));
    actShowQuickSearch = newAction(this, "actShowQuickSearch", QStringLiteral("Show and Focus Quick Search"));

    connect(actCompileReport, &QAction::triggered, this, [this] { CompileReport(); });
    connect(actPrintReport, &QAction::triggered, this, [this] { PrintReport(1); });
    connect(actPrintPreview, &QAction::triggered, this, [this] { PrintReport(0); });
    connect(actExportReport, &QAction::triggered, this, [this] { ExportReport(); });
    connect(actAddReport, &QAction::triggered, this, [this] { AddReport(); });
    connect(actDuplicateReport, &QAction::triggered, this, [this] { DuplicateReport(); });
    connect(actRenameReport, &QAction::triggered, this, [this] { RenameReport(); });
    connect(actRemoveReport, &QAction::triggered, this, [this] { RemoveReport(); });
    connect(actAddColumn, &QAction::triggered, this, [this] { AddColumn(); });
    connect(actRemoveColumn, &QAction::triggered, this, [this] { RemoveColumn(); });
    connect(actMoveColumnUp, &QAction::triggered, this, [this] { MoveColumn(true); });
    connect(actMoveColumnDown, &QAction::triggered, this, [this] { MoveColumn(false); });
    connect(actAddCondition, &QAction::triggered, this, [this] { AddCondition(); });
    connect(actRemoveCondition, &QAction::triggered, this, [this] { RemoveCondition(); });
    connect(actEditWithZtNote, &QAction::triggered, this, [this] { EditWithZtNote(); });
    connect(actCreateReportSettings, &QAction::triggered, this, [this] { CreateReportSettings(); });
    connect(actOpenReportSettings, &QAction::triggered, this, [this] { OpenReportSettings(); });
    connect(actSaveReportSettingsAs, &QAction::triggered, this, [this] { SaveReportSettingsAs(); });
    connect(actCopySelectedText, &QAction::triggered, this, [this] { tmprve->copy(); });
    // The repaint is asked for here, after the selection has been made.
    connect(actSelectAll, &QAction::triggered, this, [this] {
        tmprve->selectAll();
        tmprve->viewport()->update();
    });
    connect(actFindFirst, &QAction::triggered, this, [this] { FindFirst(); });
    connect(actFindNextMatch, &QAction::triggered, this, [this] { FindNextMatch(); });
    connect(actPasteAndSearch, &QAction::triggered, this, [this] { PasteAndSearch(); });
    connect(actClearSearchHistory, &QAction::triggered, this, [this] { ClearSearchHistory(); });
    connect(actShowQuickSearch, &QAction::triggered, this, [this] { ShowAndFocusQuickSearch(); });
    // The commands with shortcuts are added to the window itself. Their keys then work from every
    // child widget, even when the toolbar or menu that shows them is hidden.
    for (QAction* action : {actCompileReport, actPrintReport, actAddReport, actRenameReport, actFindFirst,
                            actFindNextMatch})
        addAction(action);
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TReportsForm>(this)] {
            if (window)
                window->UpdateReportActions();
        });
}

// Builds the popups, the window's own menu and the toolbars out of the actions from buildActions.
// The same QAction objects are shared everywhere, so one call of UpdateReportActions changes a
// command's state in all of these places.
void TReportsForm::buildMenus()
{
    // The tree's (and the overview's) popup.
    pmReps = new QMenu(this);
    pmReps->setObjectName(QStringLiteral("pmReps"));
    for (QAction* action : {actAddReport, actDuplicateReport, actRenameReport, actRemoveReport})
        pmReps->addAction(action);
    pmReps->addSeparator();
    pmReps->addAction(actCompileReport);
    pmReps->addSeparator();
    // "Cancel" has no handler. Choosing it just closes the menu, as it does in the other popups
    // here.
    pmReps->addAction(QStringLiteral("Cancel"));
    mmOverview->SetPopupMenu(pmReps);
    // The actions are brought up to date before the popup shows, so that it matches the node now
    // selected. The position arrives in viewport coordinates, which is why the viewport does the
    // mapping.
    connect(vstReps, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateReportActions();
        pmReps->popup(vstReps->viewport()->mapToGlobal(At));
    });

    pmReportParams = new QMenu(this);
    pmReportParams->setObjectName(QStringLiteral("pmReportParams"));
    for (QAction* action : {actCompileReport, actPrintPreview, actPrintReport})
        pmReportParams->addAction(action);
    pmReportParams->addSeparator();
    for (QAction* action : {actAddColumn, actRemoveColumn, actMoveColumnUp, actMoveColumnDown})
        pmReportParams->addAction(action);
    pmReportParams->addSeparator();
    pmReportParams->addAction(actAddCondition);
    pmReportParams->addAction(actRemoveCondition);
    pmReportParams->addSeparator();
    pmReportParams->addAction(QStringLiteral("Cancel"));
    connect(vstRepParams, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateReportActions();
        pmReportParams->popup(vstRepParams->viewport()->mapToGlobal(At));
    });

    pmReport = new QMenu(this);
    pmReport->setObjectName(QStringLiteral("pmReport"));
    for (QAction* action : {actCompileReport, actPrintReport, actPrintPreview})
        pmReport->addAction(action);
    pmReport->addSeparator();
    pmReport->addAction(actCopySelectedText);
    pmReport->addAction(actSelectAll);
    pmReport->addSeparator();
    pmReport->addAction(actExportReport);
    pmReport->addAction(actEditWithZtNote);
    pmReport->addSeparator();
    pmReport->addAction(QStringLiteral("Cancel"));
    connect(tmprve, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateReportActions();
        pmReport->popup(tmprve->mapToGlobal(At));
    });

    // The window's own menu.
    smReports = new QMenu(QStringLiteral("&Reports"), this);
    smReports->setObjectName(QStringLiteral("smReports"));
    auto* reopen = new QMenu(QStringLiteral("Reopen Report Settings"), smReports);
    reopen->setObjectName(QStringLiteral("smReopenReportSettings"));
    reopen->addAction(actOpenReportSettings);
    reopen->addSeparator();
    reopen->addAction(QStringLiteral("Cancel"));
    for (QAction* action : {actCreateReportSettings, actOpenReportSettings, actSaveReportSettingsAs})
        smReports->addAction(action);
    smReports->addMenu(reopen);
    smReports->addSeparator();
    for (QAction* action : {actAddReport, actDuplicateReport, actRenameReport, actRemoveReport})
        smReports->addAction(action);
    smReports->addSeparator();
    for (QAction* action : {actCompileReport, actPrintPreview, actPrintReport, actExportReport, actEditWithZtNote})
        smReports->addAction(action);
    smReports->addSeparator();
    for (QAction* action : {actAddColumn, actRemoveColumn, actMoveColumnUp, actMoveColumnDown, actAddCondition,
                            actRemoveCondition})
        smReports->addAction(action);
    connect(smReports, &QMenu::aboutToShow, this, [this] { UpdateReportActions(); });
    tbMainMenu()->addMenu(smReports);

    // The shared menus are found by object name. In a window whose main menu has no such menu the
    // block is skipped, and the commands stay reachable through the other menus and bars.
    if (auto* edit = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smEdit"))) {
        edit->addSeparator();
        for (QAction* action : {actCopySelectedText, actSelectAll, actFindFirst, actFindNextMatch, actPasteAndSearch,
                                actClearSearchHistory, actShowQuickSearch})
            edit->addAction(action);
    }

    // The View menu's toggles of the window's bars and panels, and the two
    // date options.
    if (auto* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"))) {
        view->addSeparator();
        for (QToolBar* bar : {tbReports, tbParameters, tbReport, tbQuickSearch}) {
            QAction* toggle = bar->toggleViewAction();
            toggle->setText(bar->windowTitle());
            view->addAction(toggle);
        }
        // The check mark is refreshed each time the View menu opens, because the panels can also
        // be shown or hidden elsewhere. isVisibleTo(this) tells whether a panel would show with
        // the window, so it is right even while the window itself is hidden. Refreshing the mark
        // sets a panel to the state it already has.
        const auto panelToggle = [this, view](const QString& Caption, QWidget* Panel) {
            QAction* toggle = view->addAction(Caption);
            toggle->setCheckable(true);
            connect(view, &QMenu::aboutToShow, toggle, [this, toggle, Panel] { toggle->setChecked(Panel->isVisibleTo(this)); });
            connect(toggle, &QAction::toggled, Panel, [Panel](bool On) { Panel->setVisible(On); });
        };
        panelToggle(QStringLiteral("Status Bar"), tbStatusBar());
        panelToggle(QStringLiteral("Section Header"), PanelSectionHeader());
        view->addSeparator();
        view->addAction(actUseLongDateFormat);
        view->addAction(actShowDOWinDate);
    }

    // The toolbars.
    for (QAction* action : {actAddReport, actDuplicateReport, actRemoveReport})
        tbReports->addAction(action);
    for (QAction* action : {actAddColumn, actRemoveColumn, actMoveColumnUp, actMoveColumnDown, actAddCondition,
                            actRemoveCondition})
        tbParameters->addAction(action);

    smRunReportDropDown = new QMenu(this);
    smRunReportDropDown->setObjectName(QStringLiteral("smRunReportDropDown"));
    connect(smRunReportDropDown, &QMenu::aboutToShow, this, [this] {
        // The data module's "Run Report..." list, rebuilt as it opens.
        smRunReportDropDown->clear();
        if (!dm || !dm->smiToolsRunReport)
            return;
        dm->smiToolsRunReportPopup();
        for (QAction* group : dm->smiToolsRunReport->actions())
            if (group->menu() && group->isVisible())
                smRunReportDropDown->addMenu(group->menu());
    });
    btnRunReport = new QToolButton(tbReport);
    btnRunReport->setObjectName(QStringLiteral("btnRunReport"));
    // The button's main part runs the current report through the default action, and the arrow
    // beside it opens the list of reports.
    btnRunReport->setDefaultAction(actCompileReport);
    btnRunReport->setMenu(smRunReportDropDown);
    btnRunReport->setPopupMode(QToolButton::MenuButtonPopup);
    tbReport->addWidget(btnRunReport);
    for (QAction* action : {actPrintPreview, actPrintReport, actExportReport, actEditWithZtNote})
        tbReport->addAction(action);
    tbReport->addSeparator();
    lbLastRun = new QLabel(QStringLiteral("Last Run on:"), tbReport);
    lbLastRun->setObjectName(QStringLiteral("lbLastRun"));
    tbReport->addWidget(lbLastRun);

    smSearchHistory = new QMenu(this);
    smSearchHistory->setObjectName(QStringLiteral("smSearchHistory"));
    tbQuickSearch->addAction(actFindFirst);
    tbQuickSearch->addAction(actFindNextMatch);
    tbQuickSearch->addAction(actPasteAndSearch);
    tbQuickSearch->addAction(actClearSearchHistory);
    UpdateReportActions();
}

// ---- Layout

bool TReportsForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        // PanelReports gets its filter before PanelParams and PanelReportRight exist. A resize
        // that arrives during buildBody must not reach placeLeft or placeBody, which use both.
        if (!PanelParams || !PanelReportRight)
            return TBaseSubForm::eventFilter(Watched, Event);
        if (Watched == PanelReports)
            placeLeft();
        else if (Watched == PanelReports->parentWidget())
            placeBody();
    } else if (vstRepParams && Watched == vstRepParams->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // The event is not swallowed: the tree still receives the release below and can finish its
        // own handling of the click.
        if (mouse->button() == Qt::LeftButton)
            paramsClicked(mouse->position().toPoint(), true);
    } else if (edQuickSearchTerm && Watched == edQuickSearchTerm && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // The keys handled here return true, so the line edit does not see them. Enter searches
        // from the start, F3 goes on from the caret, and Down opens the earlier terms just below
        // the field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FindFirst();
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            FindNextMatch();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            fillHistoryMenu();
            smSearchHistory->popup(edQuickSearchTerm->mapToGlobal(QPoint(0, edQuickSearchTerm->height())));
            return true;
        }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// Lays out tree side, splitter and report side by hand. The left part keeps its remembered width
// but leaves 100 pixels: a width of 300 in an area of 800 gives the right side 495 from x 305,
// while an area of 350 cuts the left part to 250. The inner max keeps the upper bound at 1 or
// more, since std::clamp needs bounds in order.
void TReportsForm::placeBody()
{
    QWidget* body = PanelReports->parentWidget();
    const QRect area = body->rect();
    const int left = SplitterReport->Shrunken() ? 1 : std::clamp(FLeftWidth, 1, std::max(1, area.width() - 100));
    PanelReports->setGeometry(0, 0, left, area.height());
    SplitterReport->setGeometry(left, 0, kSplitterWidth, area.height());
    const int rightX = left + kSplitterWidth;
    PanelReportRight->setGeometry(rightX, 0, std::max(0, area.width() - rightX), area.height());
    // Called directly although a resize of PanelReports leads there too. Qt holds back the resize
    // event of a hidden widget until it is shown, and sends none when the size has not changed.
    placeLeft();
}

// Stacks the report tree, the splitter and the parameters. The tree leaves at least 60 pixels
// where there is room: with a height of 400 and a remembered 380 it gets 340, the splitter 5, and
// the parameters the last 55 from y 345. FNavHeight itself is not changed, so a taller window
// gives the wish back.
void TReportsForm::placeLeft()
{
    const QRect area = PanelReports->rect();
    const int nav =
        SplitterReportDet->Shrunken() ? 1 : std::clamp(FNavHeight, 1, std::max(1, area.height() - 60));
    PanelReportNav->setGeometry(0, 0, area.width(), nav);
    SplitterReportDet->setGeometry(0, nav, area.width(), kSplitterWidth);
    const int paramsTop = nav + kSplitterWidth;
    PanelParams->setGeometry(0, paramsTop, area.width(), std::max(0, area.height() - paramsTop));
}

void TReportsForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    // The overview canvas holds its colour as a value of its own, so it has to be set again
    // whenever the palette changes.
    if (mmOverview) {
        mmOverview->CanvasColor = TMindscapeModel::PaletteWindowColor();
        mmOverview->UpdateView();
    }
}

// ---- Settings file and rights

QString TReportsForm::DataFolder() const { return FDataFolder.isEmpty() ? DataFilesFolder() : FDataFolder; }

QString TReportsForm::SettingsFileName() const
{
    return CurrentReportsFileName(dm ? dm->ReportSettingsFileName() : QString(), DataFolder());
}

// Made afresh on each call from the current file name, so the next call after opening or creating
// another settings file works on that one. A caller that makes several changes keeps one object in
// a local variable.
TReportSettings TReportsForm::settings() const { return TReportSettings(SettingsFileName(), DataFolder()); }

// An override, when set, replaces everything else. Otherwise the rights come from the user's
// permissions, with one exception: Run is decided by MayRunReports and overwrites what From gave.
TReportRights TReportsForm::Rights() const
{
    if (FRightsOverride)
        return *FRightsOverride;
    if (!dm)
        return {};
    TReportRights rights = TReportRights::From([](int Permission) { return dm->HasPermission(Permission); });
    rights.Run = MayRunReports(*dm);
    return rights;
}

// ---- The report tree

void TReportsForm::LoadReportSettings()
{
    // While FLoading is set, treeSelectionChanged and repsItemChanged return at once. Without it,
    // clearing and filling the model would load documents and take each new caption for a rename.
    FLoading = true;
    FRepsModel->clear();
    const TReportSettings file = settings();
    // Without the data module there are no permissions to ask for, and every kind of report is
    // listed.
    const auto maySee = [](int Permission) { return !dm || dm->HasPermission(Permission); };
    const std::vector<TReportListEntry> reports = file.LoadReportSettings(maySee);
    // Reading the list leaves the kind of the last report read.
    if (!reports.empty())
        FCurrentKind = reports.back().Kind;
    const TReportTreeNode tree = BuildReportTree(SettingsFileName(), reports, maySee);
    const bool mayRename = Rights().Change;
    std::function<QStandardItem*(const TReportTreeNode&)> make = [&](const TReportTreeNode& Node) {
        auto* item = new QStandardItem(folderIcon(Node.Image), Node.Caption);
        item->setData(Node.Number, kItemIdRole);
        item->setData(Node.Kind, kKindRole);
        // Only reports can be renamed in place, and only with the right to change them. The root
        // and the groups stay fixed.
        item->setEditable(Node.IsReport() && mayRename);
        for (const TReportTreeNode& child : Node.Children)
            item->appendRow(make(child));
        return item;
    };
    FRepsModel->appendRow(make(tree));
    vstReps->expand(FRepsModel->index(0, 0));
    FLoading = false;
    // FLoading has to be off by now, or the selection made here would be ignored. SelectReportNode
    // leads to treeSelectionChanged, which builds the parameters and loads the document. If the
    // report is no longer in the tree, the number is reset to 0 and the overview appears instead.
    if (FCurrentReport > 0 && SelectReportNode(FCurrentReport))
        return;
    FCurrentReport = 0;
    BuildParameterTree();
    LoadReportDocument();
}

bool TReportsForm::SelectReportNode(int Number)
{
    const QModelIndex index = FindItemById(*FRepsModel, Number, false);
    if (!index.isValid())
        return false;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        vstReps->expand(parent);
    vstReps->scrollTo(index);
    // setCurrentIndex sends no signal when the node is already current. The handler is called
    // directly then, so the parameters and the document are loaded again either way.
    if (vstReps->currentIndex() == index)
        treeSelectionChanged();
    else
        vstReps->setCurrentIndex(index);
    return true;
}

// The hub of the window: from the node in focus it sets the current report, then refreshes the
// parameters, the document and the commands. FCurrentReport also takes the numbers of the root and
// the groups, which is why the other methods test for a value above 0.
void TReportsForm::treeSelectionChanged()
{
    if (FLoading)
        return;
    const QModelIndex index = vstReps->currentIndex();
    if (!index.isValid())
        return;
    FCurrentReport = index.data(kItemIdRole).toInt();
    // A group gives its own kind, so that AddReport creates a report of that kind. For a report
    // BuildParameterTree finds the kind from the report's table.
    if (FCurrentReport <= 0)
        FCurrentKind = index.data(kKindRole).toInt();
    BuildParameterTree();
    LoadReportDocument();
    UpdateReportActions();
}

QString TReportsForm::ReportCaption(int Number) const
{
    const QModelIndex index = FindItemById(*FRepsModel, Number, false);
    return index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
}

QStringList TReportsForm::TreeCaptions(int Number) const
{
    QStringList captions;
    const QModelIndex parent = FindItemById(*FRepsModel, Number, false);
    if (!parent.isValid())
        return captions;
    for (int row = 0; row < FRepsModel->rowCount(parent); ++row)
        captions << FRepsModel->index(row, 0, parent).data(Qt::DisplayRole).toString();
    return captions;
}

// Receives the new text after an in-place edit, but also every other change of an item, such as
// those made in RenameReportTo. The FLoading test tells the two apart. If "Sales" is overwritten
// with blanks, the node shows "Sales" again and RenameReportTo then refuses the blank name.
void TReportsForm::repsItemChanged(QStandardItem* Item)
{
    if (FLoading || !Item)
        return;
    const int number = Item->data(kItemIdRole).toInt();
    if (number <= 0)
        return;
    const QString text = Item->text();
    // The stored name comes back before the rule decides, so a refused
    // rename leaves the node as it was.
    FLoading = true;
    Item->setText(settings().ReadDefinition(number).ReportName);
    FLoading = false;
    RenameReportTo(number, text);
}

// Blank names and missing rights are refused here, for renames made in the tree as well. The file
// is written first, and the node changes only if that worked. The siblings are then sorted again,
// under FLoading, so that setting the text is not taken for another rename.
bool TReportsForm::RenameReportTo(int Number, const QString& Text)
{
    if (Number <= 0 || Text.trimmed().isEmpty() || !Rights().Change)
        return false;
    TReportSettings file = settings();
    if (!file.WriteReportValue(Number, QStringLiteral("ReportName"), Text))
        return false;
    if (QStandardItem* item = FRepsModel->itemFromIndex(FindItemById(*FRepsModel, Number, false))) {
        FLoading = true;
        item->setText(Text);
        if (QStandardItem* parent = item->parent())
            parent->sortChildren(0);
        FLoading = false;
    }
    return true;
}

// ---- The parameter tree

QStandardItem* TReportsForm::paramGroupItem(int Kind) const
{
    for (int row = 0; row < FParamsModel->rowCount(); ++row)
        if (QStandardItem* item = FParamsModel->item(row, 0); item && item->data(kNodeKindRole).toInt() == Kind)
            return item;
    return nullptr;
}

// The counterpart of ParamNodeAt: a field added to one has to be added to the other. A node's
// Hidden flag and its suffix are not stored here.
void TReportsForm::setParamItemsFrom(QStandardItem* Item, const TParamNode& Node)
{
    Item->setData(Node.Kind, kNodeKindRole);
    Item->setData(Node.Editor, kEditorRole);
    Item->setData(Node.Number, kNumberRole);
    Item->setData(Node.Key, kKeyRole);
    Item->setData(Node.Field, kFieldRole);
    Item->setData(Node.Operator, kOperatorRole);
    Item->setData(Node.Order, kOrderRole);
    Item->setData(Node.Value, kValueRole);
    Item->setData(Node.Caption, kCaptionRole);
}

// Adds a node and, by recursion, its children, and returns the column-0 item, which the model owns
// from then on. A Row below 0 appends. The items have no text yet, so the caller has to run
// refreshParamTexts afterwards.
QStandardItem* TReportsForm::appendParamNode(QStandardItem* Parent, const TParamNode& Node, int Row)
{
    auto* first = new QStandardItem;
    first->setEditable(false);
    setParamItemsFrom(first, Node);
    auto* second = new QStandardItem;
    second->setEditable(ParamEditableInPlace(Node));
    QList<QStandardItem*> row{first, second};
    QStandardItem* parent = Parent ? Parent : FParamsModel->invisibleRootItem();
    if (Row < 0)
        parent->appendRow(row);
    else
        parent->insertRow(Row, row);
    for (const TParamNode& child : Node.Children)
        appendParamNode(first, child);
    return first;
}

TParamNode TReportsForm::ParamNodeAt(const QModelIndex& Index) const
{
    TParamNode node;
    const QModelIndex first = Index.siblingAtColumn(0);
    if (!first.isValid())
        return node;
    node.Kind = first.data(kNodeKindRole).toInt();
    node.Editor = first.data(kEditorRole).toInt();
    node.Number = first.data(kNumberRole).toInt();
    node.Key = first.data(kKeyRole).toString();
    node.Field = first.data(kFieldRole).toString();
    node.Operator = first.data(kOperatorRole).toInt();
    node.Order = first.data(kOrderRole).toInt();
    node.Value = first.data(kValueRole).toString();
    node.Caption = first.data(kCaptionRole).toString();
    // The children are empty placeholders. Their number is right, their content is not, so code
    // that needs a child's data has to ask for that child's own index.
    node.Children.resize(size_t(FParamsModel->rowCount(first)));
    return node;
}

// Works out all captions, suffixes and values again from the roles and FFields. The whole tree is
// walked because moving or removing one column changes the position of others. FFields must
// already fit the current kind of report.
void TReportsForm::refreshParamTexts()
{
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& Parent) {
        for (int row = 0; row < FParamsModel->rowCount(Parent); ++row) {
            const QModelIndex index = FParamsModel->index(row, 0, Parent);
            const TParamNode node = ParamNodeAt(index);
            QStandardItem* first = FParamsModel->itemFromIndex(index);
            // Counts the data columns before this one under the same parent, so the first column
            // has position 0 and the third has position 2. Nodes of other kinds are not counted.
            int position = 0;
            if (node.Kind == pnkDataField)
                for (int before = 0; before < row; ++before)
                    if (FParamsModel->index(before, 0, Parent).data(kNodeKindRole).toInt() == pnkDataField)
                        ++position;
            first->setData(ParamCaptionSuffix(node, position), kSuffixRole);
            first->setText(ParamCaptionText(node, FFields));
            if (QStandardItem* second = FParamsModel->itemFromIndex(index.siblingAtColumn(1)))
                second->setText(ParamValueText(node, FFields));
            walk(index);
        }
    };
    walk(QModelIndex());
}

bool TReportsForm::ParamGroupShown(int Kind) const
{
    QStandardItem* item = paramGroupItem(Kind);
    return item && !vstRepParams->isRowHidden(item->row(), QModelIndex());
}

void TReportsForm::BuildParameterTree()
{
    // The groups' states survive the rebuild.
    for (int row = 0; row < FParamsModel->rowCount(); ++row) {
        const QModelIndex index = FParamsModel->index(row, 0);
        const int kind = index.data(kNodeKindRole).toInt();
        auto state = std::find_if(FGroupStates.begin(), FGroupStates.end(),
                                  [kind](const auto& Entry) { return Entry.first == kind; });
        if (state == FGroupStates.end())
            FGroupStates.emplace_back(kind, vstRepParams->isExpanded(index));
        else
            state->second = vstRepParams->isExpanded(index);
    }
    FParamsModel->removeRows(0, FParamsModel->rowCount());
    showLastRun(0);
    // The root and the groups have no parameters. The tree stays empty and the right side shows
    // the overview of the node's children.
    if (FCurrentReport <= 0) {
        FFields.clear();
        ShowReportOverview();
        return;
    }
    const TReportSettings file = settings();
    TReportDefinition definition;
    // Without a settings file the definition keeps its default values, and the groups are built
    // from those. A table that belongs to no known kind leaves FCurrentKind as it was.
    if (file.Exists()) {
        definition = file.ReadDefinition(FCurrentReport);
        showLastRun(definition.LastRun);
        if (const TReportKindInfo* kind = ReportKindOfTable(definition.ReportTable))
            FCurrentKind = kind->Kind;
    }
    const TReportRights rights = Rights();
    // The leading :: calls the free function of the same name, which works out the nodes from the
    // definition; without it the method would be meant.
    const std::vector<TParamNode> groups = ::BuildParameterTree(definition, DefaultWindowFontText(), rights);
    for (const TParamNode& group : groups)
        appendParamNode(nullptr, group);
    // The model was emptied before, so row n belongs to groups[n]; this is how Hidden, which the
    // items do not store, finds its row. A group with no remembered state starts expanded.
    for (int row = 0; row < FParamsModel->rowCount(); ++row) {
        const QModelIndex index = FParamsModel->index(row, 0);
        const int kind = index.data(kNodeKindRole).toInt();
        const auto state = std::find_if(FGroupStates.begin(), FGroupStates.end(),
                                        [kind](const auto& Entry) { return Entry.first == kind; });
        vstRepParams->setExpanded(index, state == FGroupStates.end() || state->second);
        vstRepParams->setRowHidden(row, QModelIndex(), groups[size_t(row)].Hidden);
    }
    // The field list depends on FCurrentKind, which may just have changed, and the texts depend on
    // the field list. The three steps have to stay in this order.
    FFields = ReportFieldList(FCurrentKind);
    refreshParamTexts();
    FRightStack->setCurrentWidget(FDocumentPanel);
}

// Searches depth first and counts from 0: Nth 1 with pnkDataField finds the second data column.
// seen goes up only on a matching kind, since the right side of && is not evaluated otherwise. Too
// few matches give an invalid index.
QModelIndex TReportsForm::ParamIndex(int Kind, int Nth) const
{
    QModelIndex found;
    int seen = 0;
    std::function<bool(const QModelIndex&)> walk = [&](const QModelIndex& Parent) {
        for (int row = 0; row < FParamsModel->rowCount(Parent); ++row) {
            const QModelIndex index = FParamsModel->index(row, 0, Parent);
            if (index.data(kNodeKindRole).toInt() == Kind && seen++ == Nth) {
                found = index;
                return true;
            }
            if (walk(index))
                return true;
        }
        return false;
    };
    walk(QModelIndex());
    return found;
}

// In-place edits, menu choices, fonts and colours all reach the settings file through here. The
// nodes are not touched, so the caller updates them after a true result.
bool TReportsForm::applyWrite(const TParamWrite& Write)
{
    if (FCurrentReport <= 0)
        return false;
    TReportSettings file = settings();
    return ApplyParamWrite(file, FCurrentReport, Write);
}

void TReportsForm::setCurrentValue(const QModelIndex& Index, const QString& Value)
{
    if (QStandardItem* item = FParamsModel->itemFromIndex(Index.siblingAtColumn(0)))
        item->setData(Value, kValueRole);
}

// ParamNewTextWrite judges the text and gives no value when it is refused. The node then takes the
// value that went into the file, which need not be the text as typed. The return value tells
// whether anything was written.
bool TReportsForm::ParamNewText(const QModelIndex& Index, const QString& Text)
{
    if (FCurrentReport <= 0 || !Index.isValid())
        return false;
    const TParamNode node = ParamNodeAt(Index);
    const std::optional<TParamWrite> write =
        ParamNewTextWrite(node, Text, FFields, TReportMoments::At(Now()));
    if (!write || !applyWrite(*write))
        return false;
    setCurrentValue(Index, write->Value);
    refreshParamTexts();
    return true;
}

QMenu* TReportsForm::BuildParamMenu(const QModelIndex& Index, TParamMenu Menu)
{
    // The menu's actions fire after this method has returned, when the tree may have changed. A
    // persistent index follows its row, or becomes invalid when the row is gone, and the handler
    // tests for that.
    const QPersistentModelIndex target(Index.siblingAtColumn(0));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmParamValues"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Submenus are filled by recursion. fill lives only during this call, so each choice copies
    // the index, the menu kind and its caption instead of referring to local variables.
    std::function<void(QMenu*, const std::vector<TParamMenuItem>&)> fill = [&](QMenu* Into,
                                                                               const std::vector<TParamMenuItem>& Items) {
        for (const TParamMenuItem& item : Items) {
            switch (item.Kind) {
            case TParamMenuItem::Separator:
                Into->addSeparator();
                break;
            case TParamMenuItem::More:
                fill(Into->addMenu(item.Caption), item.Items);
                break;
            case TParamMenuItem::Cancel:
                Into->addAction(item.Caption);
                break;
            case TParamMenuItem::Choice: {
                QAction* action = Into->addAction(item.Caption);
                action->setToolTip(item.Hint);
                connect(action, &QAction::triggered, this, [this, target, Menu, caption = item.Caption] {
                    if (target.isValid())
                        ChooseParamMenuItem(target, Menu, caption);
                });
                break;
            }
            }
        }
    };
    fill(menu, ParamMenuItems(Menu, ParamNodeAt(Index), FFields));
    return menu;
}

// Applies the choice with this caption. The items are built again and searched depth first,
// submenus included, so with equal captions the first one counts. The file is written first; the
// node's roles then follow the writes, and the texts are refreshed at the end.
bool TReportsForm::ChooseParamMenuItem(const QModelIndex& Index, TParamMenu Menu, const QString& Caption)
{
    if (FCurrentReport <= 0 || !Index.isValid())
        return false;
    const QModelIndex first = Index.siblingAtColumn(0);
    const TParamNode node = ParamNodeAt(first);
    std::function<const TParamMenuItem*(const std::vector<TParamMenuItem>&)> find =
        [&](const std::vector<TParamMenuItem>& Items) -> const TParamMenuItem* {
        for (const TParamMenuItem& item : Items) {
            if (item.Kind == TParamMenuItem::Choice && item.Caption == Caption)
                return &item;
            if (const TParamMenuItem* inner = find(item.Items))
                return inner;
        }
        return nullptr;
    };
    const std::vector<TParamMenuItem> items = ParamMenuItems(Menu, node, FFields);
    const TParamMenuItem* item = find(items);
    if (!item)
        return false;
    const std::vector<TParamWrite> writes = ParamMenuChoiceWrites(Menu, node, *item);
    bool written = false;
    // applyWrite has to stand on the left of ||. The other way round, the first success would end
    // the evaluation and the remaining writes of the same choice would be skipped.
    for (const TParamWrite& write : writes)
        written = applyWrite(write) || written;
    if (!written)
        return false;
    QStandardItem* own = FParamsModel->itemFromIndex(first);
    for (const TParamWrite& write : writes) {
        // These keys name a field. In most nodes the field is also the value, so both roles are
        // set. A condition keeps its value, because that is the text it compares with, and
        // changing the field must not replace it.
        if (write.Key == QLatin1String("DataField") || write.Key == QLatin1String("FieldName") ||
            write.Key == QLatin1String("ReportSortColumn")) {
            own->setData(write.Value, kFieldRole);
            if (node.Kind != pnkCondition)
                own->setData(write.Value, kValueRole);
        } else if (write.Key == QLatin1String("ConditionOperator")) {
            own->setData(write.Value.toInt(), kOperatorRole);
        } else if (write.Key == QLatin1String("ColumnTitle")) {
            // The column's own "Column Label" node takes the caption.
            for (int row = 0; row < own->rowCount(); ++row)
                if (own->child(row)->data(kNodeKindRole).toInt() == pnkColumnLabel)
                    own->child(row)->setData(write.Value, kValueRole);
        } else {
            own->setData(write.Value, kValueRole);
        }
    }
    refreshParamTexts();
    return true;
}

void TReportsForm::EditParamFont(const QModelIndex& Index)
{
    const TParamNode node = ParamNodeAt(Index);
    if (node.Editor != pedFont || FCurrentReport <= 0)
        return;
    QFont initial;
    // An empty or "Default" value names no font, so the dialog opens with the application's
    // default.
    if (!node.Value.isEmpty() && node.Value != QLatin1String("Default")) {
        const TFontDescription font = StringToFont(node.Value, TFontDescription());
        initial = QFont(font.Name, font.Size);
        initial.setBold(font.Style & fsBold);
        initial.setItalic(font.Style & fsItalic);
        initial.setUnderline(font.Style & fsUnderline);
        initial.setStrikeOut(font.Style & fsStrikeOut);
    }
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this);
    if (!ok)
        return;
    // Starts again from the stored description, so that whatever is not overwritten below keeps
    // its value.
    TFontDescription font = StringToFont(node.Value, TFontDescription());
    font.Name = chosen.family();
    // pointSize() is -1 for a font whose size is given in pixels; the earlier size is kept then.
    font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : font.Size;
    font.Style = uint8_t((chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
                         (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0));
    const TParamWrite write{node.Section(), node.Number, node.Key, FontToString(font)};
    if (applyWrite(write)) {
        setCurrentValue(Index, write.Value);
        refreshParamTexts();
    }
}

void TReportsForm::EditParamColor(const QModelIndex& Index)
{
    const TParamNode node = ParamNodeAt(Index);
    if (node.Editor != pedColor || FCurrentReport <= 0 || !dm)
        return;
    int32_t color = ParamColor(node).value_or(kWhiteColor);
    if (!dm->ExecuteColorDialog(color, this))
        return;
    const TParamWrite write{node.Section(), node.Number, node.Key, ParamColorText(color)};
    if (applyWrite(write)) {
        setCurrentValue(Index, write.Value);
        // A repaint is enough here. The delegate reads the colour from the value role and shows no
        // text, so refreshParamTexts has nothing to add.
        vstRepParams->viewport()->update();
    }
}

// Decides from the column and the position what a left click opens: a menu, a font or colour
// dialog, or the in-place editor. Group rows and clicks beside the rows do nothing.
void TReportsForm::paramsClicked(const QPoint& At, bool)
{
    const QModelIndex index = vstRepParams->indexAt(At);
    if (!index.isValid() || FCurrentReport <= 0)
        return;
    const TParamNode node = ParamNodeAt(index);
    if (node.IsGroup())
        return;
    const QRect cell = vstRepParams->visualRect(index);
    // The same strip in which the delegate draws the arrow: in a cell with its right edge at 299,
    // clicks from x 283 on count.
    const bool onImage = At.x() >= cell.right() - kDropDownWidth;
    const QPoint global = vstRepParams->viewport()->mapToGlobal(At);
    // A condition holds three settings in one row, so it is handled apart. The arrow in column 0
    // picks the field, the arrow in column 1 the operator, and the rest of column 1 edits the
    // value.
    if (node.Kind == pnkCondition) {
        if (onImage) {
            BuildParamMenu(index, index.column() == 0 ? pmnField : pmnOperator)->popup(global);
        } else if (index.column() == 1) {
            vstRepParams->edit(index);
        }
        return;
    }
    if (index.column() != 1)
        return;
    if (onImage && ParamHasDropDown(node)) {
        switch (node.Editor) {
        case pedFieldMenu: BuildParamMenu(index, pmnField)->popup(global); return;
        case pedAlignMenu: BuildParamMenu(index, pmnAlign)->popup(global); return;
        case pedDirectionMenu: BuildParamMenu(index, pmnDirection)->popup(global); return;
        case pedLayoutMenu: BuildParamMenu(index, pmnLayout)->popup(global); return;
        case pedAfterRecordMenu: BuildParamMenu(index, pmnAfterRecord)->popup(global); return;
        case pedFont: EditParamFont(index); return;
        case pedColor: EditParamColor(index); return;
        default: break;
        }
    }
    // Reached by clicks beside the arrow and by values that have none. A value that can only be
    // picked from a menu or dialog does not open an editor.
    if (ParamEditableInPlace(node))
        vstRepParams->edit(index);
}

// ---- Columns and conditions

QModelIndex TReportsForm::focusedParam() const { return vstRepParams->currentIndex().siblingAtColumn(0); }

QModelIndex TReportsForm::focusedReportIndex() const { return vstReps->currentIndex(); }

int TReportsForm::dataFieldCount() const
{
    QStandardItem* group = paramGroupItem(pnkColumns);
    return group ? group->rowCount() : 0;
}

// Used by the command and, through TWindowHost, by a running report. The settings file assigns the
// column's number first, and a result of 0 or less means nothing was added. The new node is then
// opened, scrolled to and focused, ready for its field to be chosen.
void TReportsForm::AddColumn()
{
    if (FCurrentReport <= 0 || !Rights().Change || dataFieldCount() >= kMaxReportColumns)
        return;
    QStandardItem* group = paramGroupItem(pnkColumns);
    if (!group)
        return;
    TReportSettings file = settings();
    const int number = file.AddColumn(FCurrentReport);
    if (number <= 0)
        return;
    QStandardItem* item = appendParamNode(group, NewColumnNode(number, DefaultWindowFontText()));
    refreshParamTexts();
    vstRepParams->expand(group->index());
    vstRepParams->expand(item->index());
    vstRepParams->scrollTo(item->index());
    vstRepParams->setCurrentIndex(item->index());
    UpdateReportActions();
}

void TReportsForm::RemoveColumn()
{
    const QModelIndex index = focusedParam();
    if (!Rights().Change || index.data(kNodeKindRole).toInt() != pnkDataField)
        return;
    if (!confirmDelete(QStringLiteral("Are you sure you want to remove this data column from the report?"),
                       QStringLiteral("&Remove"), QStringLiteral("Do &Not Remove")))
        return;
    TReportSettings file = settings();
    file.DeleteColumn(FCurrentReport, index.data(kNumberRole).toInt());
    // The row and the parent are taken before the removal, because index is no longer valid after
    // it. The focus goes to the column before, or to the group when the first column was removed.
    const int row = index.row();
    const QModelIndex parent = index.parent();
    FParamsModel->removeRow(row, parent);
    const QModelIndex before = row > 0 ? FParamsModel->index(row - 1, 0, parent) : parent;
    vstRepParams->scrollTo(before);
    vstRepParams->setCurrentIndex(before);
    // Closes the gap in the stored order: after the second of three columns is removed, the
    // remaining two are numbered 1 and 2.
    RenumberColumnOrder();
    refreshParamTexts();
    UpdateReportActions();
}

// Moves the focused column by one place. target is the row the column has afterwards: moving row 0
// down takes it out, the old row 1 becomes row 0, and inserting at 1 puts the column behind it. At
// either end nothing happens.
void TReportsForm::MoveColumn(bool Up)
{
    const QModelIndex index = focusedParam();
    if (!Rights().Change || index.data(kNodeKindRole).toInt() != pnkDataField)
        return;
    QStandardItem* group = FParamsModel->itemFromIndex(index.parent());
    const int row = index.row();
    const int target = Up ? row - 1 : row + 1;
    if (!group || target < 0 || target >= group->rowCount())
        return;
    const bool expanded = vstRepParams->isExpanded(index);
    // takeRow hands over the items with their children, and insertRow gives them back to the
    // model. The view forgets expansion and focus when the row leaves, so both are set again.
    QList<QStandardItem*> moved = group->takeRow(row);
    group->insertRow(target, moved);
    const QModelIndex now = moved.first()->index();
    vstRepParams->setExpanded(now, expanded);
    vstRepParams->setCurrentIndex(now);
    RenumberColumnOrder();
    refreshParamTexts();
    UpdateReportActions();
}

// Writes each column's place, counted from 1, to its node and to the file. The column's number is
// its identity and does not change: columns 4, 2 and 7 from top to bottom get DataFieldOrder 1, 2
// and 3.
void TReportsForm::RenumberColumnOrder()
{
    QStandardItem* group = paramGroupItem(pnkColumns);
    if (!group || FCurrentReport <= 0)
        return;
    TReportSettings file = settings();
    for (int row = 0; row < group->rowCount(); ++row) {
        QStandardItem* item = group->child(row);
        item->setData(row + 1, kOrderRole);
        file.WriteColumnValue(FCurrentReport, item->data(kNumberRole).toInt(), QStringLiteral("DataFieldOrder"),
                              QString::number(row + 1));
    }
}

// Follows AddColumn: the file assigns the number, then the node is added and focused. The limit is
// checked against the rows in the tree, so the group has to be there.
void TReportsForm::AddCondition()
{
    QStandardItem* group = paramGroupItem(pnkConditions);
    if (FCurrentReport <= 0 || !Rights().Change || !group || group->rowCount() >= kMaxReportConditions)
        return;
    TReportSettings file = settings();
    const int number = file.AddCondition(FCurrentReport);
    if (number <= 0)
        return;
    QStandardItem* item = appendParamNode(group, NewConditionNode(number));
    refreshParamTexts();
    vstRepParams->expand(group->index());
    vstRepParams->scrollTo(item->index());
    vstRepParams->setCurrentIndex(item->index());
    UpdateReportActions();
}

void TReportsForm::RemoveCondition()
{
    const QModelIndex index = focusedParam();
    if (!Rights().Change || index.data(kNodeKindRole).toInt() != pnkCondition)
        return;
    if (!confirmDelete(QStringLiteral("Are you sure you want to remove this condition?"), QStringLiteral("&Remove"),
                       QStringLiteral("Do &Not Remove")))
        return;
    TReportSettings file = settings();
    file.DeleteCondition(FCurrentReport, index.data(kNumberRole).toInt());
    // Unlike RemoveColumn this reads the whole tree again from the file, so the remaining
    // conditions show just what is stored there.
    BuildParameterTree();
    UpdateReportActions();
}

// Asks before a deletion unless the user has switched that off, in which case it answers true at
// once. The "don't show" box is stored whichever button was pressed. Without the data module there
// is no such option, and the question is always asked.
bool TReportsForm::confirmDelete(const QString& Message, const QString& Yes, const QString& No)
{
    if (!dm)
        return DynaMessCustom2(mkConfirmation, Message, QString(), Yes, No) == mrYesSlot;
    if (!dm->Options.ConfirmDeleteItem)
        return true;
    bool showAgain = true;
    const bool yes = DynaMessCustom2DontShow(showAgain, mkConfirmation, Message, QString(), Yes, No) == mrYesSlot;
    dm->Options.ConfirmDeleteItem = showAgain;
    return yes;
}

// ---- Reports

void TReportsForm::ReloadAll()
{
    // Keeps the report whose number is in FCurrentReport selected. Callers that want another
    // report, or none, set the number before they call this.
    LoadReportSettings();
    UpdateReportActions();
}

void TReportsForm::AddReport()
{
    // The new report takes the kind of the focused group, or of the focused report. A kind of 0
    // gives nothing to create.
    if (!Rights().Create || !focusedReportIndex().isValid() || FCurrentKind == 0)
        return;
    TReportSettings file = settings();
    const int number = file.NewReport(FCurrentKind);
    if (number <= 0)
        return;
    FCurrentReport = number;
    ReloadAll();
}

void TReportsForm::DuplicateReport()
{
    if (FCurrentReport <= 0 || !Rights().Create)
        return;
    TReportSettings file = settings();
    const int number = file.DuplicateReport(FCurrentReport);
    if (number <= 0)
        return;
    FCurrentReport = number;
    ReloadAll();
}

void TReportsForm::RenameReport()
{
    const QModelIndex index = focusedReportIndex();
    if (!Rights().Change || index.data(kItemIdRole).toInt() <= 0)
        return;
    // Only opens the editor in the tree. The new name arrives later through itemChanged in
    // repsItemChanged.
    vstReps->edit(index);
}

void TReportsForm::RemoveReport()
{
    if (FCurrentReport <= 0 || !Rights().Delete)
        return;
    if (!confirmDelete(QStringLiteral("Are you sure you want to delete this report?"),
                       QStringLiteral("&Delete Report"), QStringLiteral("Do &Not Delete")))
        return;
    TReportSettings file = settings();
    file.DeleteReport(FCurrentReport);
    // The number no longer names a report, so the reload ends with the overview instead of looking
    // for it.
    FCurrentReport = 0;
    ReloadAll();
}

void TReportsForm::CreateReportSettings()
{
    if (!dm)
        return;
    if (::CreateReportSettings(dm->sd, dm->Options.CurrentReportsFileName, dm->Options.LastOpenReportsPath)) {
        // Report numbers belong to one settings file. Kept across the change, the number could
        // select an unrelated report in the new file.
        FCurrentReport = 0;
        ReloadAll();
    }
}

void TReportsForm::OpenReportSettings()
{
    if (!dm)
        return;
    if (::OpenReportSettings(dm->od, dm->Options.CurrentReportsFileName, dm->Options.LastOpenReportsPath)) {
        FCurrentReport = 0;
        ReloadAll();
    }
}

void TReportsForm::SaveReportSettingsAs()
{
    if (!dm)
        return;
    // The current number is kept here, so the same report is selected again if the saved file
    // lists it.
    if (::SaveReportSettingsAs(dm->sd, dm->Options.CurrentReportsFileName, dm->Options.LastOpenReportsPath))
        ReloadAll();
}

// Runs the current report with the settings file and shows the result. The host passes the run's
// questions and status messages to this window. A run that ends as NotRun leaves the document, the
// page on show and the last-run date untouched.
void TReportsForm::CompileReport()
{
    if (FCurrentReport <= 0 || !Rights().Run || !dm || !dm->Zentv)
        return;
    TReportSettings file = settings();
    TWindowHost host(*dm, *this);
    TReportRunOptions options;
    options.UseLongDateFormat = actUseLongDateFormat->isChecked();
    options.ShowDayOfWeek = actShowDOWinDate->isChecked();
    TReportRunResult result = RunReport(*dm->Zentv, file, DataFolder(), FCurrentReport, host, options);
    if (result.Outcome == TReportRunResult::NotRun)
        return;
    FRightStack->setCurrentWidget(FDocumentPanel);
    // The document is moved in, not copied, so result must not be used for it afterwards.
    // documentLoaded() has to follow, as it tells the view that its content was replaced.
    tmprve->document() = std::move(result.Document);
    tmprve->documentLoaded();
    showLastRun(file.ReadDefinition(FCurrentReport).LastRun);
}

void TReportsForm::EditWithZtNote()
{
    const QString path = GetReportDocumentPath();
    // There must already be a document on disk to edit. A report that has none is left alone.
    if (!dm || FCurrentReport <= 0 || !Rights().Change || path.isEmpty() || !QFileInfo(path).isFile())
        return;
    dm->OpenNoteDocumentWindow(path);
}

// Sets the state of the commands from the rights, the current report and the focused parameter. In
// general a missing right hides a command and an unfitting selection greys it. It is called on
// selection changes, before popups open and from the data module's update list, so it should stay
// quick.
void TReportsForm::UpdateReportActions()
{
    const TReportRights rights = Rights();
    const bool report = FCurrentReport > 0;
    // An invalid index gives empty data, which reads as 0, and none of the column or condition
    // commands is then enabled.
    const int paramKind = focusedParam().data(kNodeKindRole).toInt();
    const QModelIndex param = focusedParam();
    const bool dataField = paramKind == pnkDataField;
    QStandardItem* columns = paramGroupItem(pnkColumns);
    actCompileReport->setEnabled(report && rights.Run);
    for (QAction* print : {actPrintReport, actPrintPreview}) {
        print->setEnabled(rights.Print);
        print->setVisible(rights.Print);
    }
    actExportReport->setEnabled(report && rights.Export);
    actExportReport->setVisible(rights.Export);
    actAddReport->setEnabled(rights.Create && focusedReportIndex().isValid() && FCurrentKind != 0);
    actAddReport->setVisible(rights.Create);
    actDuplicateReport->setEnabled(report && rights.Create);
    actDuplicateReport->setVisible(rights.Create);
    actRenameReport->setEnabled(rights.Change && focusedReportIndex().data(kItemIdRole).toInt() > 0);
    actRenameReport->setVisible(rights.Change);
    actRemoveReport->setEnabled(report && rights.Delete);
    actRemoveReport->setVisible(rights.Delete);
    actAddColumn->setEnabled(report && rights.Change);
    actRemoveColumn->setEnabled(dataField && rights.Change);
    // The first column cannot go up and the last cannot go down: of three columns, the one in row
    // 2 has 3 < 3 false, so only moving up is offered.
    actMoveColumnUp->setEnabled(dataField && rights.Change && param.row() > 0);
    actMoveColumnDown->setEnabled(dataField && rights.Change && columns && param.row() + 1 < columns->rowCount());
    actAddCondition->setEnabled(report && rights.Change);
    actRemoveCondition->setEnabled(paramKind == pnkCondition && rights.Change);
    for (QAction* action : {actAddColumn, actRemoveColumn, actMoveColumnUp, actMoveColumnDown, actAddCondition,
                            actRemoveCondition})
        action->setVisible(rights.Change);
    // The single-note window belongs to the notes section: offered once it is there.
    actEditWithZtNote->setEnabled(report && rights.Change &&
                                  IsToolWindowRegistered(QString::fromLatin1(kSingleNoteWindowClass)));
    actEditWithZtNote->setVisible(rights.Change);
}

// ---- The document

QString TReportsForm::GetReportDocumentPath() const
{
    if (FCurrentReport <= 0)
        return QString();
    // The path is formed from the data folder, the caption shown in the tree and the number. The
    // tree has to be filled before a document can be found.
    return ::GetReportDocumentPath(DataFolder(), ReportCaption(FCurrentReport), FCurrentReport);
}

void TReportsForm::LoadReportDocument()
{
    if (StatusBarCaption())
        StatusBarCaption()->clear();
    ApplyRichViewTheme(*tmprve);
    const QString path = GetReportDocumentPath();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QFile file(path);
        RichDocument document;
        // A document that does not read leaves the view empty.
        if (file.open(QIODevice::ReadOnly) && loadRichNative(file.readAll(), document))
            tmprve->document() = std::move(document);
    }
    // Called whether or not a document was read, so the view is refreshed in both cases.
    tmprve->documentLoaded();
}

void TReportsForm::SaveReportDocument()
{
    const QString path = GetReportDocumentPath();
    // The reports folder is made first if needed; without it there is nowhere to write, and the
    // document is not saved.
    if (path.isEmpty() || !settings().EnsureReportsFolder())
        return;
    writeFile(path, saveRichNative(tmprve->document()));
}

void TReportsForm::showLastRun(TDateTime LastRun)
{
    // A value of 1 or less counts as no run, and just the bare label is shown. BuildParameterTree
    // passes 0 to clear the date of the report shown before.
    lbLastRun->setText(LastRun > 1 ? QStringLiteral("Last Run: ") + formatLastRun(LastRun)
                                   : QStringLiteral("Last Run on:"));
}

bool TReportsForm::OverviewShown() const { return FRightStack->currentWidget() == PanelNotebook; }

void TReportsForm::ShowReportOverview()
{
    // Shows the children of the focused node as blocks, one for each report or group. With no node
    // in focus the overview is empty but still brought to the front.
    mmOverview->Clear();
    mmOverview->CanvasColor = TMindscapeModel::PaletteWindowColor();
    const QModelIndex parent = focusedReportIndex();
    if (parent.isValid()) {
        const TReportSettings file = settings();
        for (int row = 0; row < FRepsModel->rowCount(parent); ++row) {
            const QModelIndex child = FRepsModel->index(row, 0, parent);
            TmmObjectBase* cell = mmOverview->AddNoteBlock(-1, -1);
            if (!cell)
                continue;
            const int number = child.data(kItemIdRole).toInt();
            // The number ties the block to its node; the double-click handler set in buildBody
            // passes it to SelectReportNode.
            cell->InternalId = number;
            cell->TitleText = child.data(Qt::DisplayRole).toString();
            // A report has one picture for all, a group has the picture of its kind, and a kind
            // that is not known falls back to the root's picture.
            cell->ImageIndex = number > 0 ? kReportNodeImage
                                          : (ReportKindInfo(child.data(kKindRole).toInt())
                                                 ? ReportKindInfo(child.data(kKindRole).toInt())->GroupImage
                                                 : kReportTreeRootImage);
            TmmFont font;
            font.Name = QStringLiteral("MS Shell Dlg 2");
            font.Size = 8;
            font.Color = TMindscapeModel::PaletteColor(ThemePalette.WindowText);
            cell->DescriptionFont = font;
            cell->TitleBackground = TMindscapeModel::PaletteColor(ThemePalette.Window);
            cell->BodyBackground = TMindscapeModel::PaletteColor(ThemePalette.BtnFace);
            cell->BorderColor = TMindscapeModel::PaletteColor(ThemePalette.BtnShadow);
            // Only reports have a definition to read, so the blocks of groups show a title without
            // a description.
            if (number > 0)
                cell->DescriptionText = ReportOverviewText(file.ReadDefinition(number));
        }
    }
    // The blocks were added without a position of their own, so they are arranged after the last
    // one is there.
    if (mmOverview->AutoArrange)
        mmOverview->ArrangeCells();
    mmOverview->UpdateView();
    FRightStack->setCurrentWidget(PanelNotebook);
}

// ---- Printing and export

void TReportsForm::PrintReport(int Mode)
{
    // Mode 1 comes from Print Report and 0 from Print Preview; both take the same way and need the
    // same right. The printer is checked before the report, so a preview too ends with the message
    // when no printer is set up.
    if (!Rights().Print || !dm)
        return;
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                           "on setting up a default printer."));
        return;
    }
    if (!dm->DatabaseOpen || FCurrentReport <= 0)
        return;
    PreviewReportDocument(*dm, FCurrentReport, tmprve->document(), Mode);
}

void TReportsForm::ExportReport()
{
    if (!dm || !dm->DatabaseOpen || FCurrentReport <= 0 || !Rights().Export)
        return;
    // The data module's one save dialog also serves the settings-file commands. All the fields
    // used are therefore set again here, so that no title, filter or name is left over from
    // another use.
    TFileDialog& dialog = dm->sd;
    dialog.Title = QStringLiteral("Export Report to File");
    dialog.DefaultExt = QStringLiteral("ztn");
    dialog.FileName = RemoveFileNameChars(ReportCaption(FCurrentReport));
    // The order of the filters has to agree with the ref... constants: the dialog's FilterIndex is
    // compared with refPdf and passed on as the Filter of WriteReportExport. A new format has to
    // be added in both places.
    dialog.Filter = QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|Text (*.txt)|*.txt|"
                                   "Unicode Text (*.txt)|*.txt|HTML Plain (*.htm;*.html)|*.htm;*.html|"
                                   "HTML with stylesheet (*.htm;*.html)|*.htm;*.html|PDF Files (*.pdf)|*.pdf|");
    dialog.FilterIndex = 1;
    dialog.OverwritePrompt = true;
    dialog.FileMustExist = false;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    // The two writers report differently, one with a bool and one with the path it wrote, and an
    // empty path means failure. Both are brought to one flag for the message below.
    const bool written =
        dialog.FilterIndex == refPdf
            ? WriteReportPdf(*dm, FCurrentReport, tmprve->document(), ReportExportPath(refPdf, dialog.FileName))
            : !WriteReportExport(tmprve->document(), dialog.FilterIndex, dialog.FileName,
                                 ReportCaption(FCurrentReport))
                   .isEmpty();
    if (!written)
        DynaMessOK(mkError, QStringLiteral("The report could not be written to ") + dialog.FileName);
}

// ---- The quick search

void TReportsForm::addToHistory(const QString& Term)
{
    // Newest first, each term once, at most 20. With a, b, c in the list, searching for b again
    // gives b, a, c. Blank terms are not kept.
    if (Term.trimmed().isEmpty())
        return;
    FSearchHistory.removeAll(Term);
    FSearchHistory.prepend(Term);
    while (FSearchHistory.size() > 20)
        FSearchHistory.removeLast();
}

void TReportsForm::fillHistoryMenu()
{
    // Built again at each opening, so it follows the history. Each action copies its term, because
    // the list may change before the action is chosen.
    smSearchHistory->clear();
    for (const QString& term : std::as_const(FSearchHistory)) {
        QAction* item = smSearchHistory->addAction(term);
        connect(item, &QAction::triggered, this, [this, term] {
            edQuickSearchTerm->setText(term);
            FindFirst();
        });
    }
}

// Both searches end here. FromStart moves the caret to the beginning first; otherwise the search
// goes on from where the caret stands. The result tells whether a match was found, and the user
// gets a message if not.
bool TReportsForm::searchFrom(bool FromStart)
{
    QString text = edQuickSearchTerm->text();
    SearchOptions options;
    if (text.startsWith(QLatin1String("regex:"))) {
        // Removes the six characters of "regex:", so "regex:\d+" searches for \d+. A pattern that
        // does not read ends the search before the caret, the focus or the history changes.
        text = text.mid(6);
        if (!expressionReads(text)) {
            DynaMessOK(mkError, QStringLiteral("There is an error in the regular expression search syntax."));
            return false;
        }
        options.regularExpression = true;
    }
    tmprve->setFocus();
    // The history takes the field's whole text, prefix included, so that picking the term later
    // runs it as an expression again.
    addToHistory(edQuickSearchTerm->text());
    if (FromStart)
        tmprve->setCaret(EditPlace{});
    if (tmprve->find(text, options)) {
        tmprve->scrollToCaret();
        return true;
    }
    if (FromStart) {
        // Puts the caret back at the beginning after a search of the whole document without
        // result.
        tmprve->setCaret(EditPlace{});
        DynaMessOK(mkInformation, QStringLiteral("No results were found in this current report."));
    } else {
        DynaMessOK(mkInformation, QStringLiteral("No more results found."));
    }
    return false;
}

void TReportsForm::FindFirst() { searchFrom(true); }

void TReportsForm::FindNextMatch() { searchFrom(false); }

void TReportsForm::PasteAndSearch()
{
    // Whatever the clipboard holds as text replaces the term, so a "regex:" prefix in it counts as
    // if it had been typed.
    edQuickSearchTerm->setText(QApplication::clipboard()->text());
    FindFirst();
}

void TReportsForm::ClearSearchHistory() { FSearchHistory.clear(); }

void TReportsForm::ShowAndFocusQuickSearch()
{
    tbQuickSearch->show();
    edQuickSearchTerm->setFocus();
}

// ---- Window settings

void TReportsForm::LoadWindowState()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kSettingsSection);
        ReadToolbarVisibility(registry, section, {tbReports, tbParameters, tbReport, tbQuickSearch});
        if (!registry.OpenKey(section, false))
            return;
        const auto has = [&](const char* Key) { return registry.ValueExists(QString::fromLatin1(Key)); };
        const auto number = [&](const char* Key) { return registry.ReadInteger(QString::fromLatin1(Key)); };
        const auto flag = [&](const char* Key) { return registry.ReadBool(QString::fromLatin1(Key)); };
        // A frameless window does not place itself, so the stored size and position are left
        // alone, as they are when saving. Maximized takes precedence over the stored rectangle,
        // and a rectangle without width or height is ignored.
        const bool framed = !(windowFlags() & Qt::FramelessWindowHint);
        if (framed && has("Maximized") && flag("Maximized"))
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (framed && has("Width") && number("Width") > 0 && number("Height") > 0)
            setGeometry(number("Left"), number("Top"), number("Width"), number("Height"));
        if (has("PanelSectionHeader.visible"))
            PanelSectionHeader()->setVisible(flag("PanelSectionHeader.visible"));
        if (has("StatusBar.visible"))
            tbStatusBar()->setVisible(flag("StatusBar.visible"));
        // Only the number is set here. LoadReportSettings, which the constructor calls later,
        // selects the report or resets the number if the report is gone.
        if (has("CurrentReportNumber"))
            FCurrentReport = number("CurrentReportNumber");
        if (has("ShowDOWinDate"))
            actShowDOWinDate->setChecked(flag("ShowDOWinDate"));
        if (has("PanelReportNav.height"))
            FNavHeight = number("PanelReportNav.height");
        // The height is read before this, because the splitter needs it as the size to return to
        // when the user opens a shrunken panel again.
        if (has("SplitterReportDet.shrunken")) {
            SplitterReportDet->SetShrunken(flag("SplitterReportDet.shrunken"));
            SplitterReportDet->SetRestoreSize(FNavHeight);
        }
        if (has("PanelReports.width"))
            FLeftWidth = number("PanelReports.width");
        if (has("SplitterReport.shrunken")) {
            SplitterReport->SetShrunken(flag("SplitterReport.shrunken"));
            SplitterReport->SetRestoreSize(FLeftWidth);
        }
        for (size_t n = 0; n < FParamColumnWidths.size(); ++n) {
            const QString key = QStringLiteral("RepParams.ListViewColWid.%1").arg(n);
            if (registry.ValueExists(key) && registry.ReadInteger(key) > 0)
                FParamColumnWidths[n] = registry.ReadInteger(key);
        }
        static const std::pair<const char*, int> groups[] = {
            {"Node_FilterValues.expanded", pnkConditions},     {"Node_DataColumns.expanded", pnkColumns},
            {"Node_Sorting.expanded", pnkSorting},             {"Node_ReportSettings.expanded", pnkReportSettings},
            {"Node_PrintSettings.expanded", pnkPrintSettings},
        };
        // The parameter tree is still empty at this point, so the states are kept in FGroupStates
        // until BuildParameterTree applies them.
        for (const auto& [key, kind] : groups)
            if (has(key))
                FGroupStates.emplace_back(kind, flag(key));
        // Pointers to members let one loop fill the overview's layout fields. A further field
        // needs a line here and a matching write in SaveWindowState.
        const struct {
            const char* Key;
            int TMindscapeModel::*Field;
        } layout[] = {
            {"mmfolder.PageMarginLeft", &TMindscapeModel::PageMarginLeft},
            {"mmfolder.PageMarginRight", &TMindscapeModel::PageMarginRight},
            {"mmfolder.PageMarginTop", &TMindscapeModel::PageMarginTop},
            {"mmfolder.PageMarginBottom", &TMindscapeModel::PageMarginBottom},
            {"mmfolder.CellSpacingH", &TMindscapeModel::CellSpacingH},
            {"mmfolder.CellSpacingV", &TMindscapeModel::CellSpacingV},
            {"mmfolder.DefaultCell_Width", &TMindscapeModel::DefaultCell_Width},
        };
        for (const auto& entry : layout)
            if (has(entry.Key))
                (*mmOverview).*(entry.Field) = number(entry.Key);
        // Read from the last to the first, because addToHistory puts each term in front. Stored as
        // 0 = a, 1 = b, 2 = c, the terms are added c, b, a and the list is a, b, c again.
        if (has("MRUQuickSearchs.Count"))
            for (int n = number("MRUQuickSearchs.Count") - 1; n >= 0; --n) {
                const QString term = registry.ReadString(QStringLiteral("MRUQuickSearch%1").arg(n));
                if (!term.trimmed().isEmpty())
                    addToHistory(term);
            }
        if (has("GridFieldsSearchTerm.text"))
            edQuickSearchTerm->setText(registry.ReadString(QStringLiteral("GridFieldsSearchTerm.text")));
    } catch (const std::exception& e) {
        // The start-up told the user about the settings file: built-in values.
        qWarning("The reports window's settings could not be read: %s", e.what());
    }
    // Stands after the catch, so that the columns get their widths even when the reading broke
    // off; those not read yet have their initial values.
    for (size_t n = 0; n < FParamColumnWidths.size(); ++n)
        vstRepParams->setColumnWidth(int(n), FParamColumnWidths[n]);
}

// Saves what LoadWindowState reads. The toolbar layout has a try block of its own, so that a
// failure there does not cost the window's other settings.
void TReportsForm::SaveWindowState()
{
    if (dm) {
        try {
            dm->SaveToolbarLayout(this, QStringLiteral("ToolbarOptions"));
        } catch (const std::exception& e) {
            qWarning("The reports window's toolbar layout was not saved: %s", e.what());
        }
    }
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kSettingsSection);
        WriteToolbarVisibility(registry, section, {tbReports, tbParameters, tbReport, tbQuickSearch}, this);
        if (!registry.OpenKey(section, true))
            return;
        const auto write = [&](const char* Key, int Value) { registry.WriteInteger(QString::fromLatin1(Key), Value); };
        const auto writeFlag = [&](const char* Key, bool Value) { registry.WriteBool(QString::fromLatin1(Key), Value); };
        if (!(windowFlags() & Qt::FramelessWindowHint)) {
            writeFlag("Maximized", isMaximized());
            // The size of a maximized window is not written. The last normal rectangle stays in
            // the settings for the next time the window is not maximized.
            if (!isMaximized()) {
                write("Top", y());
                write("Left", x());
                write("Width", width());
                write("Height", height());
            }
        }
        writeFlag("PanelSectionHeader.visible", PanelSectionHeader()->isVisibleTo(this));
        writeFlag("StatusBar.visible", tbStatusBar()->isVisibleTo(this));
        write("CurrentReportNumber", FCurrentReport);
        writeFlag("ShowDOWinDate", actShowDOWinDate->isChecked());
        writeFlag("SplitterReportDet.shrunken", SplitterReportDet->Shrunken());
        // A shrunken panel measures one pixel, which must not replace the stored height. The same
        // goes for the width below.
        if (!SplitterReportDet->Shrunken())
            write("PanelReportNav.height", PanelReportNav->height());
        writeFlag("SplitterReport.shrunken", SplitterReport->Shrunken());
        if (!SplitterReport->Shrunken())
            write("PanelReports.width", PanelReports->width());
        for (int n = 0; n < FParamsModel->columnCount(); ++n)
            registry.WriteInteger(QStringLiteral("RepParams.ListViewColWid.%1").arg(n), vstRepParams->columnWidth(n));
        static const std::pair<const char*, int> groups[] = {
            {"Node_Sorting.expanded", pnkSorting},          {"Node_FilterValues.expanded", pnkConditions},
            {"Node_DataColumns.expanded", pnkColumns},      {"Node_ReportSettings.expanded", pnkReportSettings},
            {"Node_PrintSettings.expanded", pnkPrintSettings},
        };
        for (const auto& [key, kind] : groups) {
            // The groups are in the tree only while a report is selected. Otherwise the state
            // remembered from the last rebuild or the settings is used, and a group never seen
            // counts as expanded.
            QStandardItem* group = paramGroupItem(kind);
            bool expanded = true;
            if (group)
                expanded = vstRepParams->isExpanded(group->index());
            else if (const auto state = std::find_if(FGroupStates.begin(), FGroupStates.end(),
                                                     [kind = kind](const auto& Entry) { return Entry.first == kind; });
                     state != FGroupStates.end())
                expanded = state->second;
            writeFlag(key, expanded);
        }
        write("mmfolder.PageMarginLeft", mmOverview->PageMarginLeft);
        write("mmfolder.PageMarginRight", mmOverview->PageMarginRight);
        write("mmfolder.PageMarginTop", mmOverview->PageMarginTop);
        write("mmfolder.PageMarginBottom", mmOverview->PageMarginBottom);
        write("mmfolder.CellSpacingH", mmOverview->CellSpacingH);
        write("mmfolder.CellSpacingV", mmOverview->CellSpacingV);
        write("mmfolder.DefaultCell_Width", mmOverview->DefaultCell_Width);
        write("MRUQuickSearchs.Count", int(FSearchHistory.size()));
        // Index 0 is the newest term. LoadWindowState relies on this order when it reads the list
        // from its end.
        for (int n = 0; n < FSearchHistory.size(); ++n)
            registry.WriteString(QStringLiteral("MRUQuickSearch%1").arg(n), FSearchHistory.at(n));
        registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), edQuickSearchTerm->text());
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The reports window's settings were not saved: %s", e.what());
    }
}

// ---- Showing and closing

void TReportsForm::FirstShow()
{
    // Restores what has to wait for the filled tree: the toolbar layout and the expanded nodes of
    // this database. Numbers that are no longer in the tree are skipped.
    if (dm) {
        dm->LoadToolbarLayout(this, QStringLiteral("ToolbarOptions"));
        const QString text = readExpandedNodes(QString::fromLatin1(kExpandedNodesKey));
        for (const int number : ParseExpandedNodesText(text)) {
            const QModelIndex index = FindItemById(*FRepsModel, number, false);
            if (index.isValid())
                vstReps->expand(index);
        }
    }
    // The root is opened whatever was stored, so that the groups can be seen from the start.
    vstReps->expand(FRepsModel->index(0, 0));
    ApplyTheme();
}

void TReportsForm::closeEvent(QCloseEvent* Event)
{
    SaveWindowState();
    if (dm) {
        QStringList expanded;
        // Goes down only into expanded nodes. A node left open under a closed parent is therefore
        // not saved and comes back closed.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& Parent) {
            for (int row = 0; row < FRepsModel->rowCount(Parent); ++row) {
                const QModelIndex index = FRepsModel->index(row, 0, Parent);
                if (vstReps->isExpanded(index)) {
                    expanded << index.data(kItemIdRole).toString();
                    walk(index);
                }
            }
        };
        walk(QModelIndex());
        // The numbers are joined with a comma after each one, the last included: nodes -1 and -3
        // give "-1,-3,". With nothing expanded an empty text is written, which replaces the
        // earlier list.
        writeExpandedNodes(QString::fromLatin1(kExpandedNodesKey),
                                       expanded.isEmpty() ? QString() : expanded.join(QLatin1Char(',')) + QLatin1Char(','));
    }
    Event->accept();
}
