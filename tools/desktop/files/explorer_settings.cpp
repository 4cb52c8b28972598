// The Files Explorer's settings (see explorer_settings.h).
#include "tools/desktop/files/explorer_settings.h"

#include "foundation/settings/velm_registry.h"
#include "tools/desktop/files/explorer_rules.h"

#include <algorithm>

namespace {

// Loads and saves the explorer's settings as named values in two registry sections, a main one and
// a toolbar section below it. Reading starts from the defaults of TExplorerSettings, replaces only
// values that are present, and then bounds the panel sizes, view, sort and quality numbers.
// Writing stores these numbers as they stand and leaves the bounds to the next read. Each function
// opens its own registry on File, so the value names used in the two must match.
const QString kSection = QString::fromLatin1(kFilesExplorerSection);
// This must stay below kSection: constants in one file are initialised from top to bottom, and
// this one is built from the other.
const QString kToolbarSection = kSection + QStringLiteral("\\ToolbarOptions");

int toolbarImageSize(int Stored)
{
    return Stored == 16 || Stored == 24 || Stored == 32 ? Stored : 24;
}

}  // namespace

TExplorerSettings ReadExplorerSettings(const QString& File)
{
    TExplorerSettings s;
    TvelmRegistry registry(File);
    if (registry.KeyExists(kSection) && registry.OpenKey(kSection, false)) {
        auto has = [&registry](const char* Name) { return registry.ValueExists(QString::fromLatin1(Name)); };
        // The read helpers leave Value alone when the name is absent, which is how the struct's
        // defaults survive.
        auto readBool = [&](const char* Name, bool& Value) {
            if (has(Name))
                Value = registry.ReadBool(QString::fromLatin1(Name));
        };
        auto readInt = [&](const char* Name, int& Value) {
            if (has(Name))
                Value = registry.ReadInteger(QString::fromLatin1(Name));
        };
        // Colours are stored as signed integers; the cast brings the bits back, so -1 becomes
        // 0xFFFFFFFF, opaque white.
        auto readColor = [&](const char* Name, uint32_t& Value) {
            if (has(Name))
                Value = uint32_t(registry.ReadInteger(QString::fromLatin1(Name)));
        };
        readBool("Maximized", s.Maximized);
        // Width and height must both be stored, and be positive, before a placement counts. A
        // missing top or left becomes 0, and negative positions are kept.
        if (has("Width") && has("Height")) {
            int top = 0, left = 0, width = 0, height = 0;
            readInt("Top", top);
            readInt("Left", left);
            readInt("Width", width);
            readInt("Height", height);
            if (width > 0 && height > 0)
                s.Placement = QRect(left, top, width, height);
        }
        readBool("ExSplitter1.shrunken", s.LeftPanel.Shrunken);
        readInt("Panel1.width", s.LeftPanel.Size);
        readBool("ExSplitter2.shrunken", s.FolderTree.Shrunken);
        readInt("ctlTreeview.height", s.FolderTree.Size);
        // A negative size becomes 0, which the writer treats as nothing to save.
        s.LeftPanel.Size = std::max(0, s.LeftPanel.Size);
        s.FolderTree.Size = std::max(0, s.FolderTree.Size);
        readBool("ConfirmLaunchFile", s.ConfirmLaunchFile);
        readBool("AlwaysFitToWindow", s.FitToWindow);
        if (has("LastOpenPath"))
            s.LastOpenPath = registry.ReadString(QStringLiteral("LastOpenPath"));
        readBool("ShowOnlyKnownFiles", s.ShowOnlyKnownFiles);
        readBool("ShowFoldersInListing", s.ShowFoldersInListing);
        readInt("Explorer.View", s.ViewStyle);
        s.ViewStyle = NormalExplorerViewStyle(s.ViewStyle);
        readInt("Explorer.ThumbSize", s.ThumbSize);
        // The range is wider than the menu's three heights, 82 to 274: a stored 100 is kept, while
        // 10 becomes 32.
        s.ThumbSize = std::clamp(s.ThumbSize, 32, 512);
        readInt("Explorer.SortColumn", s.SortColumn);
        s.SortColumn = std::clamp(s.SortColumn, 0, 3);
        readBool("Explorer.SortDescending", s.SortDescending);
        if (has("Explorer.Columns"))
            s.Columns = QByteArray::fromBase64(registry.ReadString(QStringLiteral("Explorer.Columns")).toLatin1());
        readInt("ResizeQuality", s.ResizeQuality);
        s.ResizeQuality = std::clamp(s.ResizeQuality, 0, 2);
        readColor("PreviewImageBorderColor", s.BorderColor);
        readColor("PreviewCheckeredBackColor1", s.BackColor1);
        readColor("PreviewCheckeredBackColor2", s.BackColor2);
        readBool("ShowImageBorder", s.ShowImageBorder);
        readBool("ShowCheckeredBack", s.ShowCheckeredBack);
        readBool("ShowImageDimensions", s.ShowImageDimensions);
        registry.CloseKey();
    }
    // The toolbar section is read even when the main one is absent.
    if (registry.KeyExists(kToolbarSection) && registry.OpenKey(kToolbarSection, false)) {
        if (registry.ValueExists(QStringLiteral("tbMainToolbar_ImageSize")))
            s.MainToolbarImageSize = registry.ReadInteger(QStringLiteral("tbMainToolbar_ImageSize"));
        if (registry.ValueExists(QStringLiteral("tbView_ImageSize")))
            s.ViewToolbarImageSize = registry.ReadInteger(QStringLiteral("tbView_ImageSize"));
    }
    // Done outside the condition, so a default passes the same check as a stored number; 20
    // becomes 24.
    s.MainToolbarImageSize = toolbarImageSize(s.MainToolbarImageSize);
    s.ViewToolbarImageSize = toolbarImageSize(s.ViewToolbarImageSize);
    return s;
}

bool WriteExplorerSettings(const QString& File, const TExplorerSettings& s)
{
    TvelmRegistry registry(File);
    if (!registry.OpenKey(kSection, true))
        return false;
    registry.WriteBool(QStringLiteral("Maximized"), s.Maximized);
    // A maximized window's rectangle is not written, and nothing here removes the values stored
    // earlier, so they still describe the last normal placement. An empty rectangle is skipped
    // too, since the reader accepts only positive sizes.
    if (!s.Maximized && !s.Placement.isEmpty()) {
        registry.WriteInteger(QStringLiteral("Top"), s.Placement.top());
        registry.WriteInteger(QStringLiteral("Left"), s.Placement.left());
        registry.WriteInteger(QStringLiteral("Width"), s.Placement.width());
        registry.WriteInteger(QStringLiteral("Height"), s.Placement.height());
    }
    registry.WriteBool(QStringLiteral("ExSplitter1.shrunken"), s.LeftPanel.Shrunken);
    // A shrunken panel's size is likewise not written, so the width stored before it was shrunk is
    // not replaced.
    if (!s.LeftPanel.Shrunken && s.LeftPanel.Size > 0)
        registry.WriteInteger(QStringLiteral("Panel1.width"), s.LeftPanel.Size);
    registry.WriteBool(QStringLiteral("ExSplitter2.shrunken"), s.FolderTree.Shrunken);
    if (!s.FolderTree.Shrunken && s.FolderTree.Size > 0)
        registry.WriteInteger(QStringLiteral("ctlTreeview.height"), s.FolderTree.Size);
    registry.WriteBool(QStringLiteral("ConfirmLaunchFile"), s.ConfirmLaunchFile);
    registry.WriteBool(QStringLiteral("AlwaysFitToWindow"), s.FitToWindow);
    registry.WriteString(QStringLiteral("LastOpenPath"), s.LastOpenPath);
    registry.WriteBool(QStringLiteral("ShowOnlyKnownFiles"), s.ShowOnlyKnownFiles);
    registry.WriteBool(QStringLiteral("ShowFoldersInListing"), s.ShowFoldersInListing);
    registry.WriteInteger(QStringLiteral("Explorer.View"), s.ViewStyle);
    registry.WriteInteger(QStringLiteral("Explorer.ThumbSize"), s.ThumbSize);
    registry.WriteInteger(QStringLiteral("Explorer.SortColumn"), s.SortColumn);
    registry.WriteBool(QStringLiteral("Explorer.SortDescending"), s.SortDescending);
    // Columns holds raw bytes; Base64 turns them into plain text that a string value can hold, and
    // the reader decodes it.
    registry.WriteString(QStringLiteral("Explorer.Columns"), QString::fromLatin1(s.Columns.toBase64()));
    registry.WriteInteger(QStringLiteral("ResizeQuality"), s.ResizeQuality);
    // The reverse of the reader's cast: opaque black, 0xFF000000, is written as -16777216.
    registry.WriteInteger(QStringLiteral("PreviewImageBorderColor"), int32_t(s.BorderColor));
    registry.WriteInteger(QStringLiteral("PreviewCheckeredBackColor1"), int32_t(s.BackColor1));
    registry.WriteInteger(QStringLiteral("PreviewCheckeredBackColor2"), int32_t(s.BackColor2));
    registry.WriteBool(QStringLiteral("ShowImageBorder"), s.ShowImageBorder);
    registry.WriteBool(QStringLiteral("ShowCheckeredBack"), s.ShowCheckeredBack);
    registry.WriteBool(QStringLiteral("ShowImageDimensions"), s.ShowImageDimensions);
    registry.CloseKey();
    if (!registry.OpenKey(kToolbarSection, true))
        return false;
    registry.WriteInteger(QStringLiteral("tbMainToolbar_ImageSize"), s.MainToolbarImageSize);
    registry.WriteInteger(QStringLiteral("tbView_ImageSize"), s.ViewToolbarImageSize);
    registry.CloseKey();
    // Reached only after both sections were written; a section that cannot be opened returns false
    // before this call.
    registry.UpdateFile();
    return true;
}
