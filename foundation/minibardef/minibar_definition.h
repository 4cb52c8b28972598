// MiniBar definition files (".mbd"): the bar's size, frame and colour and its
// buttons, as the bar designer writes them and both the designer and the
// MiniBar read them. One reader and one writer serve both programs; only the
// name table that turns a button's name into its command and images differs.
//
// The file is 8-bit text, one item a line, lines ended by CR LF. Lines are
// recognised by the marker texts they contain (see ParseMiniBarDefinition).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace minibar {

using TColor = std::uint32_t;
constexpr TColor kNoColor = 0x1FFFFFFF;  // "clNone"; a button's "Auto"

// Which program's name table a reader uses.
enum class TNameTable {
  Designer,  // the designer's 21 names
  MiniBar,   // the MiniBar's 25 names (images 27 and 28; sbURLsMenu needs a database)
};

// One button of the bar.
struct TvFormObj {
  int32_t Index = 0;  // position in the list, from 0
  int32_t Kind = 0;   // 0 button, 1 title (sbTitle), 2 move handle (sbMove)
  QString Name, Caption, Hint;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  uint8_t Enabled = 1;
  uint8_t NeedsDatabase = 0;
  uint8_t Hot = 0;
  uint8_t Down = 0;
  uint32_t Command = 0;
  int32_t ImageNormal = -1, ImageHot = -1, ImageDown = -1, ImageDisabled = -1;
  int32_t Bordered = 1;  // 1 drawn with a button face, 0 flat
  TColor ButtonColor = kNoColor;
  TColor ButtonTextColor = kNoColor;
  int32_t DisplayMode = 0;  // -1 None, 0 CaptionOnly, 1 IconOnly, 2 CaptionAndIcon
  int32_t Alignment = 0;    // 0 Center, 1 Left

  bool operator==(const TvFormObj&) const = default;
};

// The bar settings with their defaults.
struct TMiniBarSettings {
  int32_t Width = 750;
  int32_t Height = 30;
  QString BorderStyle = QStringLiteral("Raised3D");
  TColor Color = kNoColor;  // none: the theme's face colour

  bool operator==(const TMiniBarSettings&) const = default;
};

// A whole definition; the list owns its buttons, in file order.
struct TMiniBarDefinition {
  TMiniBarSettings Bar;
  std::vector<TvFormObj> Buttons;

  bool operator==(const TMiniBarDefinition&) const = default;
};

// The entry of the name table for Name, applied to Button: Command, Kind,
// Enabled, NeedsDatabase and the four images (an image the table leaves out
// takes ImageNormal). A name outside the table gives command 0, kind 0 and no
// image.
void ApplyNameTable(TNameTable table, TvFormObj& button);

// Reads a definition from the file's bytes (UTF-8 when they are valid UTF-8,
// else Windows-1252). Never throws; any bytes give some definition. Each line
// acts on every marker it holds, in a fixed order, on the text after its first
// "="; a line whose trimmed text starts with "Caption =" or "Hint =" acts only
// as that line. A caption or hint is the text between the first and the last
// single quote with doubled quotes made single (a value without two quotes is
// taken trimmed). Numbers that do not parse take their defaults (bar width 500,
// bar height 64, button width and height 10, left and top 0); bar sizes below
// 8 become 8; a colour that is no colour reads as none/Auto; buttons with an
// empty name are dropped.
TMiniBarDefinition ParseMiniBarDefinition(const QByteArray& bytes, TNameTable table);

// Reads the file into definition. Returns false (definition emptied, default
// bar settings) when the file does not exist. Throws EFileStreamError when it
// exists but cannot be read.
bool LoadMiniBarDefinition(const QString& fileName, TNameTable table, TMiniBarDefinition& definition);

// The file's bytes: the fixed line layout in Windows-1252 with CR LF line
// ends; the frame style is always written as "Raised3D".
QByteArray WriteMiniBarDefinition(const TMiniBarDefinition& definition);

// Writes the file atomically. Throws EFileStreamError when it cannot be
// written; the old file is then left as it was.
void SaveMiniBarDefinition(const QString& fileName, const TMiniBarDefinition& definition);

}  // namespace minibar
