// TNavNodeData: the record behind every node of a navigator tree and of the
// folder chooser, filled from a Folders row (folder_rows.h reads it). The
// default display styles of new folders (TFolderStyle, app_options.h) share
// the style part of its layout, UseCustomColor to DividerHeight.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct TNavNodeData {
    int32_t Id = 0;  // Folders id; for a mail-message tree's item nodes the EmailList id
    int32_t Order = 0;
    bool OpenInEditor = false;  // set by a section while the node's item is open in an editor
    int32_t FolderType = 0;
    QString Name;  // the subject for a mail message node
    int32_t Level = 0;
    // A custom icon's index in the folder image list (above 60), else any
    // value up to 60 (the tree then draws the type's default picture).
    int32_t ImageIndex = 0;
    int32_t ImageWidth = 0;  // filled by the tree on first paint
    int32_t ImageHeight = 0;
    int32_t NumOfItems = 0;
    int32_t Flag1 = 0;
    std::array<int32_t, 9> Flags02To10{};  // flag02 .. flag10
    std::array<int32_t, 10> NumOfReadUser{};  // numofread_user1 .. numofread_user10
    bool UseCustomColor = false;
    bool UseCustomFont = false;
    QString FontName;
    int32_t FontColor = 0;
    int32_t FontSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;
    int32_t BackColor = 0;    // flag5
    int32_t DividerType = 0;  // flag2
    int32_t DividerColor = 0; // flag3
    int32_t DividerHeight = 0; // flag4
    double CreationDate = 0;
};
