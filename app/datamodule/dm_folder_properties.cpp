// "Folder Item Properties" from the data module's side (see dm.h): the
// dialog (app/navigator/folder_properties_form.h) filled from a Folders row,
// and on "&Save" the rows of the nodes in its scope written and their nodes
// repainted, and the type's default style replaced when the user asks.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/settings/app_options.h"

#include "app/datamodule/tool_windows.h"
#include "app/folders/folder_rows.h"
#include "app/navigator/folder_properties_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/utils/date_texts.h"

#include <QDialog>

namespace {

// A row whose ImageIndex is at least this value is read as carrying its own picture in
// customfoldericon. A row with 60 opens with the default icon choice, and a row with 61 makes the
// dialog try the blob.
constexpr int kCustomIconImageIndex = 61;
constexpr int kDefaultFontSize = 8;

// The dialog's services from the data module.
class TdmFolderPropertiesHost : public TFolderPropertiesHost {
public:
    // Keeps a reference, so the module has to outlive the host. ShowFolderProperties makes one on
    // its stack for a single run of the dialog.
    explicit TdmFolderPropertiesHost(Tdm& Module) : FModule(Module) {}

    // Lists the flags in Position order, in two passes: ids and names come from the query, picture
    // indexes after it is closed, so GetFlagImageIndex is not called while this cursor is open. A
    // module that is not connected gives an empty list.
    std::vector<TFlagChoice> PropertiesFlagChoices() override
    {
        std::vector<TFlagChoice> flags;
        if (!FModule.Connected())
            return flags;
        TVelmDBQuery query(FModule.Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            flags.push_back({query.GetAsInteger("id"), query.GetAsWideString("Name"), 0});
        query.Close();
        for (TFlagChoice& flag : flags)
            flag.ImageIndex = FModule.GetFlagImageIndex(flag.Id);
        return flags;
    }
    QString PropertiesFlagName(int FlagId) override
    {
        QString name;
        FModule.GetFlagName(FlagId, true, name);
        return name;
    }
    int PropertiesFlagImage(int FlagId) override { return FModule.GetFlagImageIndex(FlagId); }
    TVelmPngImageList* PropertiesFlagImages() override { return FModule.ImageListFlagMarkers; }
    TVelmPngImageList* PropertiesSmallImages() override { return FModule.ImageListSmall; }
    // Does nothing when the FlagMarkers table is missing or closed, and shows a message when no
    // editor is registered under this name.
    void PropertiesEditFlagMarkers() override
    {
        const QString editor = QStringLiteral("TFlagMarkersForm");
        if (!FModule.FlagMarkers || !FModule.FlagMarkers->GetActive())
            return;
        if (!IsToolWindowRegistered(editor)) {
            DynaMessOK(mkInformation,
                       QStringLiteral("The flag markers editor is not available in this version of Zentavo yet."));
            return;
        }
        FModule.RunToolDialog(editor);
        // The editor may have changed the table, so the cache is filled again before the dialog
        // asks for names and pictures.
        FModule.FillFlagCache();
    }
    bool PropertiesChooseColor(int32_t& Color, QWidget* Parent) override
    {
        return FModule.ExecuteColorDialog(Color, Parent);
    }
    void PropertiesHelp(const QString& Topic) override
    {
        if (FModule.HelpOutlet)
            FModule.HelpOutlet(Topic);
    }
    // This has to be the name ShowFolderProperties compares the chosen face with, because a face
    // equal to it is stored as an empty string.
    QString PropertiesBaseFontName() override { return ThemePalette.UIFontName; }

private:
    Tdm& FModule;
};

// Reads the icon of the current record, so the caller must have located the row first. A missing
// stream, an empty blob and bytes Qt cannot decode all give a null image, which the caller takes
// as no custom icon.
QImage blobIcon(TVelmDBTable& Folders)
{
    std::unique_ptr<TStream> stream = Folders.CreateBlobStream("customfoldericon", TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    const std::vector<uint8_t> bytes = stream->ReadAll();
    QImage icon;
    if (bytes.empty() || !icon.loadFromData(bytes.data(), int(bytes.size())))
        return {};
    return icon;
}

// Node, then every node below it in tree order, children read from the
// database where the tree has not read them yet.
std::vector<TNavNode*> nodeAndDescendants(TNavigatorTree& Tree, TNavNode* Node)
{
    std::vector<TNavNode*> nodes;
    // A std::function rather than a plain lambda, because the walk calls itself by name. A node is
    // added before its children, so the selected node comes first in the result.
    std::function<void(TNavNode*)> walk = [&](TNavNode* node) {
        nodes.push_back(node);
        // Must come before Count(): a folder that was not expanded yet would otherwise seem to
        // have no children, and its notes would be left out of the save.
        Tree.Model()->LoadChildren(node);
        for (int i = 0; i < node->Count(); ++i)
            walk(node->ChildAt(i));
    };
    walk(Node);
    return nodes;
}

}  // namespace

// Works in three steps: the row is copied into values for the form, the dialog runs, and the
// accepted values go to the rows in scope and to their nodes' data. The node data is written by
// hand beside the row, so a new property has to be added in both places, and in the style block at
// the end if it belongs to the type's defaults.
void Tdm::ShowFolderProperties(TNavigatorTree* Tree, TNavNode* Node)
{
    TNavNodeData* selected = Node ? Node->Data() : nullptr;
    if (!Folders || !Folders->GetActive() || !Tree || !selected)
        return;
    TNavNodeData row;
    if (!ReadFolderNodeData(*Folders, selected->Id, row))
        return;
    const TFolderType type = row.FolderType;
    // The field reads below take the current record of the shared Folders table, so the cursor is
    // put on the selected row first.
    if (!Folders->Locate("id", TVariant::FromInteger(selected->Id)))
        return;
    TFolderPropertiesValues values;
    values.Name = Folders->GetAsWideString("Name");
    values.NameEditable = FolderNameEditableInProperties(type);
    values.Author = Folders->GetAsWideString("Author");
    values.Comments = Folders->GetWideMemo("Notes");
    values.CreatedOn = DateTimeToDisplayText(Folders->GetAsDateTime("CreationDate"));
    values.TypeText = FolderItemTypeText(type);
    values.FlagId = Folders->GetAsInteger("flag1");
    if (Folders->GetAsInteger("ImageIndex") >= kCustomIconImageIndex) {
        values.CustomIcon = blobIcon(*Folders);
        // A row marked as custom whose blob gives no picture opens with the default icon choice
        // instead of an empty custom one.
        values.UseCustomIcon = !values.CustomIcon.isNull();
    }
    values.UseCustomFont = row.UseCustomFont;
    // An empty face in the row stands for the base font; storedFont further down turns it back
    // into an empty string.
    values.FontName = row.FontName.isEmpty() ? ThemePalette.UIFontName : row.FontName;
    // Sizes of 2 and below count as not set, so a stored 0 is shown as 8.
    values.FontSize = row.FontSize <= 2 ? kDefaultFontSize : row.FontSize;
    values.FontColor = row.FontColor;
    values.Bold = row.Bold;
    values.Italic = row.Italic;
    values.Underline = row.Underline;
    values.StrikeOut = row.Strikeout;
    values.Divider = DecodeDividerStyle(row.DividerType);
    values.DividerColor = row.DividerColor;
    values.DividerHeight = row.DividerHeight;
    values.BackColor = row.BackColor;
    values.SubItemsOffered = Tree->Model()->hasChildren(Tree->IndexOf(Node));
    QString singular, plural;
    GetFolderTypeCaption(type, false, singular);
    GetFolderTypeCaption(type, true, plural);
    SetSubItemCaptions(values, singular, plural);

    // The form takes the host by reference, so the host is declared first and destroyed last.
    TdmFolderPropertiesHost host(*this);
    TFolderPropertiesForm form(host);
    form.SetValues(values);
    // Restyling, renaming and flagging need the section's edit right.
    form.SetReadOnly(!navMayEdit(type));
    // A copy runs, so a runner may withdraw itself while it answers.
    const std::function<int(QDialog&)> runner = RunFolderPropertiesDialog;
    // With no runner set the form runs modally; a runner answers in its place with a QDialog
    // result code.
    const int result = runner ? runner(form) : form.exec();
    // The right is tested again after the dialog, so an accepted answer writes nothing without it,
    // even if a runner accepted a read-only form.
    if (result != QDialog::Accepted || !navMayEdit(type))
        return;
    const TFolderPropertiesValues chosen = form.Values();

    const TFolderType selectedType = type;
    const QString baseFont = ThemePalette.UIFontName;
    // The base font is stored as an empty face, so the row follows the base font in use when it is
    // next shown.
    const QString storedFont = chosen.FontName == baseFont ? QString() : chosen.FontName;
    // A size outside 1 to 1000, such as 0 or 1001, leaves the size in the row, the node and the
    // type's defaults as it was.
    const bool sizeValid = chosen.FontSize >= 1 && chosen.FontSize <= 1000;
    const int styleCode = EncodeDividerStyle(chosen.Divider);
    const int flag = chosen.FlagId < 1 ? 0 : chosen.FlagId;
    // The list is built once before the first pass, so the whole subtree is loaded before a row is
    // edited, whatever scope was chosen.
    for (TNavNode* node : nodeAndDescendants(*Tree, Node)) {
        TNavNodeData* data = node->Data();
        const bool isSelected = node == Node;
        if (!data || !NodeInPropertiesScope(chosen.Scope, isSelected, data->FolderType, selectedType))
            continue;
        if (!Folders->Locate("id", TVariant::FromInteger(data->Id)))
            continue;  // a sub-item whose row is gone
        Folders->Edit();
        // Name, author and notes belong to the selected item; sub-items in scope take the style,
        // icon and flag but keep their own texts.
        if (isSelected) {
            if (chosen.NameEditable)
                Folders->SetAsWideString("Name", chosen.Name);
            Folders->SetAsWideString("Author", chosen.Author);
            Folders->SetWideMemo("Notes", chosen.Comments);
        }
        // The numbered columns carry the look of the item: flag1 the flag marker, flag2 the
        // divider code, flag3 its colour, flag4 its height and flag5 the background.
        Folders->SetAsInteger("flag3", chosen.DividerColor);
        Folders->SetAsInteger("flag4", chosen.DividerHeight);
        Folders->SetAsInteger("flag5", chosen.BackColor);
        Folders->SetAsInteger("flag2", styleCode);
        Folders->SetAsBoolean("fldrUseCustomColor", chosen.UseCustomFont);
        Folders->SetAsBoolean("fldrusecustomfont", chosen.UseCustomFont);
        Folders->SetAsWideString("fldrfontname", storedFont);
        Folders->SetAsInteger("fldrfontcolor", chosen.FontColor);
        if (sizeValid)
            Folders->SetAsInteger("fldrfontsize", chosen.FontSize);
        Folders->SetAsBoolean("fldrfontbold", chosen.Bold);
        Folders->SetAsBoolean("fldrfontitalic", chosen.Italic);
        Folders->SetAsBoolean("fldrfontunderline", chosen.Underline);
        Folders->SetAsBoolean("fldrfontstrikeout", chosen.StrikeOut);
        if (chosen.UseCustomIcon) {
            // Called between Edit and Post, while this row is the current record. This branch sets
            // no ImageIndex itself and leaves that to the call.
            storeCustomFolderIcon(*data, chosen.CustomIcon, false);
        } else {
            // The picture is that of the selected item's type, not of each row's own type: a note
            // (202) below a restyled folder (201) takes the folder picture.
            Folders->SetAsInteger("ImageIndex", GetFolderTypeImageIndex(selectedType));
            data->ImageIndex = GetFolderTypeImageIndex(selectedType);
        }
        Folders->SetAsInteger("flag1", flag);
        Folders->Post();

        if (isSelected && chosen.NameEditable)
            data->Name = chosen.Name;
        data->Flag1 = flag;
        data->UseCustomColor = data->UseCustomFont = chosen.UseCustomFont;
        // The node gets the real face name while the row may hold an empty one, so the two differ
        // for the base font.
        data->FontName = chosen.FontName;
        data->FontColor = chosen.FontColor;
        if (sizeValid)
            data->FontSize = chosen.FontSize;
        data->Bold = chosen.Bold;
        data->Italic = chosen.Italic;
        data->Underline = chosen.Underline;
        data->Strikeout = chosen.StrikeOut;
        data->BackColor = chosen.BackColor;
        data->DividerType = styleCode;
        data->DividerColor = chosen.DividerColor;
        data->DividerHeight = chosen.DividerHeight;
        // The new icon may have another size than the old one, so no earlier measure is left in
        // the node.
        data->ImageWidth = data->ImageHeight = 0;
        Tree->Model()->NodeChanged(node);
    }
    // Changes the one slot of the selected type, even when the scope covered items of other types.
    // The options change in memory here; SaveSettings writes them to the settings file.
    if (chosen.KeepAsDefaults) {
        const int slot = GetFolderStyleSlot(selectedType);
        if (slot >= 0 && slot < kFolderStyleSlotCount) {
            TFolderStyle& style = Options.FolderStyles[size_t(slot)];
            style.UseCustomColor = style.UseCustomFont = chosen.UseCustomFont;
            style.FontName = storedFont;
            style.FontColor = chosen.FontColor;
            if (sizeValid)
                style.FontSize = chosen.FontSize;
            style.Bold = chosen.Bold;
            style.Italic = chosen.Italic;
            style.Underline = chosen.Underline;
            style.StrikeOut = chosen.StrikeOut;
            style.BackColor = chosen.BackColor;
            style.DividerStyle = styleCode;
            style.DividerColor = chosen.DividerColor;
            style.DividerHeight = chosen.DividerHeight;
        }
    }
    // A new font size or divider height can change row heights, so the rows are laid out again
    // before the repaint.
    Tree->doItemsLayout();
    Tree->viewport()->update();
}
