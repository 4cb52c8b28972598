// The message window's templates panel (see mail_msg_form.h): at the right
// of the tab pages, a navigator tree over the Drafts folder with its
// sub-folders and their messages (the data module's navigator handlers with
// the mail-message tag, the selection kept to this window), the chosen
// draft previewed below it, and the commands that put the preview into the
// message or the message in its place. Drafts serve as the templates.
#include "sections/mail/window/mail_msg_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/locate.h"
#include "app/links/link_schemes.h"
#include "app/navigator/navigator_handlers.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_body_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>

using namespace mail;

namespace {

// Serves twice: as the tag given to the navigator tree and as the FolderType by which
// focusedTemplate() and vstChange() tell a message node from a folder node.
constexpr int kTemplateMessageKind = 1400;
const QString kTemplatesSection = QStringLiteral("MailMsg");

// The data module's navigator handlers for everything a node shows and
// loads; the selection goes to the window, never to the mail section.
class TTemplateTreeHandlers : public TNavigatorHandlers {
public:
    // Holds plain references and owns neither side, so the data module and the window must both
    // outlive this object. The window owns it through FTemplateHandlers.
    TTemplateTreeHandlers(TNavigatorHandlers& Shared, TMailMsgForm& Window) : FShared(Shared), FWindow(Window) {}
    void vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node) override
    {
        FShared.vstPlannersTreeInitNode(Tree, Node);
    }
    void vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node) override
    {
        FShared.vstPlannersTreeInitChildren(Tree, Node);
    }
    void vstPlannersTreeGetText(TNavigatorTree* Tree, TNavNode* Node, bool Static, QString& Text) override
    {
        FShared.vstPlannersTreeGetText(Tree, Node, Static, Text);
    }
    void vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                  QColor& Color) override
    {
        FShared.vstPlannersTreePaintText(Tree, Node, Static, Selected, Font, Color);
    }
    int vstPlannersTreeMeasureItem(TNavigatorTree* Tree, TNavNode* Node, const QFont& Font) override
    {
        return FShared.vstPlannersTreeMeasureItem(Tree, Node, Font);
    }
    int vstPlannersTreeGetImageIndex(TNavigatorTree* Tree, TNavNode* Node, TNavImageKind Kind) override
    {
        return FShared.vstPlannersTreeGetImageIndex(Tree, Node, Kind);
    }
    void vstPlannersTreeBeforeCellPaint(TNavigatorTree* Tree, TNavNode* Node, QPainter& Painter,
                                        const QRect& CellRect) override
    {
        FShared.vstPlannersTreeBeforeCellPaint(Tree, Node, Painter, CellRect);
    }
    int vstPlannersTreeCompareNodes(TNavigatorTree* Tree, const TNavNode* A, const TNavNode* B) override
    {
        return FShared.vstPlannersTreeCompareNodes(Tree, A, B);
    }
    void vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node) override
    {
        FShared.vstPlannersTreeCollapsed(Tree, Node);
    }
    // The one handler not passed to the shared set. Forwarding it as well would let a choice made
    // in this panel reach the shared selection handling, so the node goes to the window's
    // vstChange() instead.
    void vstPlannersTreeChange(TNavigatorTree*, TNavNode* Node) override { FWindow.vstChange(Node); }

private:
    TNavigatorHandlers& FShared;
    TMailMsgForm& FWindow;
};

TMailMsgForm::TLinkOpener& linkOpener()
{
    // A function-local static gives a single opener shared by all message windows, made on first
    // use. It starts empty, and actLocateTemplateExecute() tests for that before calling it.
    static TMailMsgForm::TLinkOpener opener;
    return opener;
}

// The window is both parent and owner widget of the action. Adding it to the window, and not just
// to a toolbar or menu, is what lets a shortcut on the action work while the focus is anywhere
// inside the window.
QAction* templateAction(TMailMsgForm* Owner, const char* Name, const QString& Caption)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    Owner->addAction(action);
    return action;
}

}  // namespace

// Replaces the opener for every window at once. Passing an empty one brings back the data module's
// own OpenLink().
void TMailMsgForm::SetLinkOpener(TLinkOpener Opener)
{
    linkOpener() = std::move(Opener);
}

// Builds the panel once, in an order that matters: the actions before the toolbar and menu that
// list them, and the handlers before the tree that takes their pointer. actShowTemplates must
// already exist, because it is connected here. The panel ends hidden with an empty preview, and
// the tree gets no nodes until SetShowTemplates() first asks for them.
void TMailMsgForm::buildTemplatesPanel()
{
    PanelTemplates = new QWidget(this);
    PanelTemplates->setObjectName(QStringLiteral("PanelTemplates"));
    auto* layout = new QVBoxLayout(PanelTemplates);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    actApplyTemplate = templateAction(this, "actApplyTemplate", QStringLiteral("Insert Template Content"));
    actReplaceMsgWithTemplate =
        templateAction(this, "actReplaceMsgWithTemplate", QStringLiteral("Replace Whole Message with Template Content"));
    actInsertSelectedText = templateAction(this, "actInsertSelectedText", QStringLiteral("Insert Selected Text"));
    actCopyTemplateText = templateAction(this, "actCopyTemplateText", QStringLiteral("Copy Template Text"));
    actSelectAllandCopy = templateAction(this, "actSelectAllandCopy", QStringLiteral("Select All and Copy"));
    actTemplateSelectAll = templateAction(this, "actTemplateSelectAll", QStringLiteral("Select All"));
    actEditTemplate = templateAction(this, "actEditTemplate", QStringLiteral("Open/Edit Template"));
    actLocateTemplate = templateAction(this, "actLocateTemplate", QStringLiteral("Locate Template"));
    // The new state comes from FShowTemplates and not from the action's checked state, so calls to
    // SetShowTemplates() from code and clicks on the action cannot drift apart.
    connect(actShowTemplates, &QAction::triggered, this, [this] { SetShowTemplates(!FShowTemplates); });
    connect(actApplyTemplate, &QAction::triggered, this, [this] { actApplyTemplateExecute(); });
    connect(actReplaceMsgWithTemplate, &QAction::triggered, this, [this] { actReplaceMsgWithTemplateExecute(); });
    connect(actInsertSelectedText, &QAction::triggered, this, [this] { actInsertSelectedTextExecute(); });
    connect(actCopyTemplateText, &QAction::triggered, this, [this] { actCopyTemplateTextExecute(); });
    connect(actSelectAllandCopy, &QAction::triggered, this, [this] { actSelectAllandCopyExecute(); });
    connect(actTemplateSelectAll, &QAction::triggered, this, [this] { actTemplateSelectAllExecute(); });
    connect(actEditTemplate, &QAction::triggered, this, [this] { actEditTemplateExecute(); });
    connect(actLocateTemplate, &QAction::triggered, this, [this] { actLocateTemplateExecute(); });

    auto* toolbar = new QToolBar(PanelTemplates);
    toolbar->setObjectName(QStringLiteral("tbTemplates"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar->addAction(actApplyTemplate);
    toolbar->addAction(actEditTemplate);
    toolbar->addAction(actLocateTemplate);
    layout->addWidget(toolbar);

    SplitterMailsDet = new QSplitter(Qt::Vertical, PanelTemplates);
    SplitterMailsDet->setObjectName(QStringLiteral("SplitterMailsDet"));
    if (dm)
        FTemplateHandlers = std::make_unique<TTemplateTreeHandlers>(*dm, *this);
    // Each half in a host of its own: the view's scroll wrapper puts helper
    // widgets beside itself, which a splitter would take for panes.
    auto* treeHost = new QWidget;
    auto* treeLayout = new QVBoxLayout(treeHost);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // The tree gets a raw pointer while FTemplateHandlers keeps ownership, so the handlers must
    // live as long as the tree can call them. Without a data module the pointer is null.
    vst = new TNavigatorTree(9, treeHost, FTemplateHandlers.get());
    vst->setObjectName(QStringLiteral("vst"));
    vst->SetTag(kTemplateMessageKind);
    vst->setDragDropMode(QAbstractItemView::NoDragDrop);
    if (dm)
        vst->SetImageLists(dm->ImageListFolders, dm->ImageListFlagMarkers);
    // The focused node is checked first because actApplyTemplateExecute() accepts any focused
    // node. Without the check, a double click that opens or closes a folder would also insert the
    // preview left from the last template.
    connect(vst, &QTreeView::doubleClicked, this, [this] {
        if (focusedTemplate())
            actApplyTemplateExecute();
    });
    treeLayout->addWidget(vst);
    auto* previewHost = new QWidget;
    auto* previewLayout = new QVBoxLayout(previewHost);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    rvMail = new TvelmRichView(previewHost);
    rvMail->setObjectName(QStringLiteral("rvMail"));
    previewLayout->addWidget(rvMail);
    SplitterMailsDet->addWidget(treeHost);
    SplitterMailsDet->addWidget(previewHost);
    SplitterMailsDet->setSizes({180, 220});
    layout->addWidget(SplitterMailsDet, 1);

    pmTemplates = new QMenu(this);
    pmTemplates->setObjectName(QStringLiteral("pmTemplates"));
    for (QAction* action : {actApplyTemplate, actReplaceMsgWithTemplate, actInsertSelectedText})
        pmTemplates->addAction(action);
    pmTemplates->addSeparator();
    for (QAction* action : {actCopyTemplateText, actSelectAllandCopy, actTemplateSelectAll})
        pmTemplates->addAction(action);
    pmTemplates->addSeparator();
    pmTemplates->addAction(actEditTemplate);
    pmTemplates->addAction(actLocateTemplate);
    actSelectAllandCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    // Keeps the shortcut to focus within the window that templateAction() added the action to, so
    // it does not fire from other windows.
    actSelectAllandCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Selecting text in the preview does not call updateTemplateActions() by any connection made
    // here, so the commands that depend on a selection are brought up to date just before the menu
    // opens.
    connect(pmTemplates, &QMenu::aboutToShow, this, [this] { updateTemplateActions(); });
    // The list type is spelled out because the tree and the preview are different classes, from
    // which no common element type could be deduced. Both open the same menu, and the position
    // arrives in the coordinates of the widget clicked, hence the mapping by that widget.
    for (QWidget* owner : std::initializer_list<QWidget*>{vst, rvMail}) {
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(owner, &QWidget::customContextMenuRequested, this,
                [this, owner](const QPoint& At) { pmTemplates->popup(owner->mapToGlobal(At)); });
    }
    // This width is what UpdateTemplatesPanel() reads when it opens a collapsed pane, so it acts
    // as the starting width of the panel.
    PanelTemplates->resize(240, PanelTemplates->height());
    PanelTemplates->hide();
    ResetTemplatePreview(true);
}

// Returns null without a tree, without a focused node, for a node without data and for a folder. A
// non-null result is therefore a message whose Id can be read from the store. The tree keeps the
// data, so the pointer should not be held across a refill.
TNavNodeData* TMailMsgForm::focusedTemplate() const
{
    TNavNode* node = vst ? vst->FocusedNode() : nullptr;
    TNavNodeData* data = node ? node->Data() : nullptr;
    return data && data->FolderType == kTemplateMessageKind ? data : nullptr;
}

// Insert and replace need only some focused node, even a folder, since the preview may still hold
// the last template. Open and locate need a message node, because they work on its id. The
// selection commands depend on the preview alone and stay available without a connection.
void TMailMsgForm::updateTemplateActions()
{
    // The actions, the tree and the preview are all made by buildTemplatesPanel(), so a missing
    // first action means that none of them can be used yet.
    if (!actApplyTemplate)
        return;
    const bool connected = dm && dm->Connected();
    const bool focused = vst->FocusedNode() != nullptr;
    const bool selection = rvMail->hasSelection();
    actApplyTemplate->setEnabled(compose() && connected && focused);
    actReplaceMsgWithTemplate->setEnabled(compose() && connected && focused);
    actInsertSelectedText->setEnabled(selection);
    actCopyTemplateText->setEnabled(selection);
    actEditTemplate->setEnabled(focusedTemplate() != nullptr);
    actLocateTemplate->setEnabled(focusedTemplate() != nullptr);
    if (dm && dm->ImageListSmall) {
        const int image = FShowTemplates ? 523 : 522;
        // The list may be shorter than the index. With 523 images, index 522 for the hidden state
        // is valid but 523 for the shown state is not, and the action then keeps the icon it had.
        if (image < dm->ImageListSmall->Count())
            actShowTemplates->setIcon(dm->ImageListSmall->Icon(image));
    }
}

// Filling waits for the first time the panel is shown in a compose window, so windows that never
// show it do not read the folder. Later toggles find FTemplatesFilled set and only change
// visibility, which keeps the tree's expansion and focus.
void TMailMsgForm::SetShowTemplates(bool Show)
{
    FShowTemplates = Show;
    actShowTemplates->setProperty("Tag", Show ? 1 : 0);
    if (Show && compose() && !FTemplatesFilled) {
        FTemplatesFilled = true;
        FillTemplatesTree();
    }
    UpdateTemplatesPanel();
}

void TMailMsgForm::UpdateTemplatesPanel()
{
    // The flag and the mode are separate: a window in read mode can have FShowTemplates set and
    // still hide the panel.
    const bool shown = compose() && FShowTemplates;
    PanelTemplates->setVisible(shown);
    if (shown) {
        const QList<int> sizes = ExSplitter1->sizes();
        // Only a pane of zero width is given room, so a width the user has dragged is kept. With
        // sizes 700 and 0 and a panel width of 240, the splitter is asked for 460 and 240. With
        // 300 and 0 the left side would get 60, so it is raised to 100.
        if (sizes.size() > 1 && sizes[1] == 0) {
            const int width = std::max(PanelTemplates->width(), 200);
            ExSplitter1->setSizes({std::max(100, sizes[0] - width), width});
        }
    }
    updateTemplateActions();
}

// Adds the Drafts root alone. Expanding it makes the tree ask its handlers for the sub-folders and
// messages. The connection is checked before the tree is cleared, so a call while disconnected
// leaves the nodes in place.
void TMailMsgForm::FillTemplatesTree()
{
    if (!dm || !dm->Connected())
        return;
    vst->Model()->Clear();
    TNavNodeData root;
    root.Id = dm->GetFolderIdByType(kMailDrafts);
    if (root.Id <= 0)
        return;
    dm->GetFolderTypeCaption(kMailDrafts, false, root.Name);
    root.ImageIndex = dm->GetFolderTypeImageIndex(kMailDrafts);
    root.FolderType = kMailDrafts;
    root.FontName = vst->font().family();
    root.FontSize = vst->font().pointSize();
    const QColor text = vst->palette().color(QPalette::Text);
    root.FontColor = int32_t(RGBColor(text.red(), text.green(), text.blue()));
    try {
        TNavNodeData stored;
        // Just the item count is taken from the stored folder. Caption, image and type were
        // already set from the folder type, and a failed load leaves the count at its default.
        if (dm->LoadFolderNodeData(root.Id, stored))
            root.NumOfItems = stored.NumOfItems;
        TNavNode* node = vst->Model()->AddChild(nullptr, root);
        vst->SetExpanded(node, true);
    } catch (const std::exception&) {
        // A tree that cannot be read stays empty.
    }
}

// Called by the tree's handlers whenever the chosen node changes. A null node takes the same path
// as a folder. The remembered header values are cleared there although the preview stays, so the
// values always belong to the message chosen now.
void TMailMsgForm::vstChange(TNavNode* Node)
{
    // The palette look comes with the next template's reset: the theme's
    // call empties the view, and a folder keeps the preview as it was.
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (data && data->FolderType == kTemplateMessageKind) {
        ShowTemplate(data->Id);
    } else {
        // A folder shows no template and leaves the preview as it was.
        FTemplateSubject.clear();
        FTemplateFrom.clear();
        FTemplateTo.clear();
        FTemplateCC.clear();
        FTemplateBCC.clear();
    }
    updateTemplateActions();
}

// Edits the document behind the view directly, which is why format() has to follow before the view
// matches it. Passing false leaves that call to the caller.
void TMailMsgForm::ResetTemplatePreview(bool Reformat)
{
    ApplyRichViewTheme(*rvMail);
    rvMail->setMargins(5, 5, 5, 5);
    RichDocument& document = rvMail->document();
    document.items.clear();
    ResetPreviewStyles(document);
    if (Reformat)
        rvMail->format();
}

// Empties the preview and the header values before anything can fail. Each early return, for an id
// of zero or less, an unreadable row or bytes that do not parse, then leaves an empty preview and
// not the previous template's text beside the new choice.
void TMailMsgForm::ShowTemplate(int MessageId)
{
    ResetTemplatePreview(true);
    FTemplateSubject.clear();
    FTemplateFrom.clear();
    FTemplateTo.clear();
    FTemplateCC.clear();
    FTemplateBCC.clear();
    if (!dm || MessageId <= 0)
        return;
    TStoredMessage row;
    try {
        if (!ReadStoredMessage(*dm, MessageId, row))
            return;
    } catch (const std::exception&) {
        return;
    }
    TBusyCursor busy;
    TComposedMessage message;
    if (!message.Load(row.Bytes))
        return;
    // Address fields are parsed from the raw header and written out again as one list, while From
    // and Subject are taken as header text. A template without a Cc line gives an empty string
    // here.
    auto list = [&message](const QByteArray& Name) {
        return ParseAddressList(message.Headers().rawValue(Name)).text();
    };
    FTemplateFrom = message.HeaderText("From").trimmed();
    FTemplateTo = list("To");
    FTemplateSubject = message.HeaderText("Subject");
    FTemplateCC = list("Cc");
    FTemplateBCC = list("Bcc");
    TPreviewOptions options;
    // The previewed document is also what the insert commands copy, so blank lines removed here
    // would be missing from the message too.
    options.RemoveBlankLines = 0;
    // Pictures come only from the template's own parts.
    const TMailPreview preview = BuildMailPreview(row.Bytes, 1, options);
    RichDocument& document = rvMail->document();
    AppendMessageBody(document, preview);
    document.items.normalize();
    rvMail->format();
}

namespace {

// The preview's selection, or its whole document without one.
RichDocument templateContent(TvelmRichView& Preview)
{
    // The selection wins whenever there is one. With "Zeta template body" in the preview and
    // "Zeta" selected, just "Zeta" is taken.
    return Preview.hasSelection() ? Preview.selectedDocument() : Preview.document();
}

// Follows the same rule as templateContent(), for a body that holds plain text.
QString templateText(TvelmRichView& Preview)
{
    return Preview.hasSelection() ? Preview.selectedText() : plainText(Preview.document());
}

}  // namespace

// Repeats the conditions of updateTemplateActions() because the double click calls it directly,
// past the disabled state of the action. A plain body is replaced as a whole, while a rich body
// receives the content at its caret. The header fields are left alone.
void TMailMsgForm::actApplyTemplateExecute()
{
    if (!compose() || !dm || !dm->Connected() || !vst->FocusedNode())
        return;
    if (FBodyFormat == 1)
        plaintexteditor->setPlainText(templateText(*rvMail));
    else
        rve->insertDocument(templateContent(*rvMail));
    SetIsModified(true);
}

void TMailMsgForm::actReplaceMsgWithTemplateExecute()
{
    if (!compose() || !dm || !dm->Connected() || !vst->FocusedNode())
        return;
    if (FBodyFormat == 1) {
        plaintexteditor->setPlainText(templateText(*rvMail));
    } else {
        // The editor's document is overwritten directly, so documentLoaded() must follow for the
        // editor to take up the new content.
        rve->document() = templateContent(*rvMail);
        rve->documentLoaded();
    }
    // FLoading is raised just around the field writes. Keep early returns out of this stretch, or
    // the window would stay in its loading state.
    FLoading = true;
    edFrom->setText(FTemplateFrom);
    edTo->setPlainText(FTemplateTo);
    // Empty values are written too, so an old Cc or Bcc does not survive when the template has
    // none.
    edCC->setText(FTemplateCC);
    edBCC->setText(FTemplateBCC);
    edSubject->setText(FTemplateSubject);
    FLoading = false;
    // A row is opened when it has something to show, but one already open is not closed for an
    // empty value.
    if (!FTemplateCC.isEmpty())
        SetShowCC(true);
    if (!FTemplateBCC.isEmpty())
        SetShowBCC(true);
    SetIsModified(true);
}

// Takes the selection and nothing else, without falling back to the whole template. It needs
// neither a connection nor a focused node, since the text is already in the preview.
void TMailMsgForm::actInsertSelectedTextExecute()
{
    if (!rvMail->hasSelection() || rve->isReadOnly())
        return;
    rve->insertDocument(rvMail->selectedDocument());
    SetIsModified(true);
}

void TMailMsgForm::actCopyTemplateTextExecute()
{
    // Without a selection the clipboard is left as it is.
    if (rvMail->hasSelection())
        rvMail->copy();
}

// The selection stays after the copy, so a following insert takes the whole preview. The update()
// call repaints the view with the new selection.
void TMailMsgForm::actSelectAllandCopyExecute()
{
    rvMail->selectAll();
    rvMail->copy();
    rvMail->update();
}

void TMailMsgForm::actTemplateSelectAllExecute()
{
    rvMail->selectAll();
    rvMail->update();
}

// Returns the window from OpenStoredMessage(), so a caller can go on with it, or null when the
// focus is not on a message.
TMailMsgForm* TMailMsgForm::actEditTemplateExecute()
{
    const TNavNodeData* data = focusedTemplate();
    if (!data)
        return nullptr;
    return OpenStoredMessage(data->Id, QStringLiteral("Zentavo - Edit Draft Message"),
                             QStringLiteral("Zentavo - Mailer Message"));
}

void TMailMsgForm::actLocateTemplateExecute()
{
    const TNavNodeData* data = focusedTemplate();
    if (!dm || !data)
        return;
    TStoredMessage row;
    int folder = 0;
    try {
        if (ReadStoredMessage(*dm, data->Id, row))
            folder = row.FolderId;
    } catch (const std::exception&) {
    }
    const QString link = QStringLiteral("emailer://~Folder~/~id~")
                             .replace(QLatin1String("~id~"), QString::number(data->Id))
                             .replace(QLatin1String("~Folder~"), QString::number(folder));
    // The opener set through SetLinkOpener() goes first, and the data module handles the link when
    // none is set.
    if (linkOpener())
        linkOpener()(link, true);
    else
        dm->OpenLink(link, true, TLinkSource::Program);
}
