// Reading and writing MiniBar definition files.
#include "foundation/minibardef/minibar_definition.h"

#include "base/codepage/codepage.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/settings/ini_values.h"

#include <QFile>

#include <array>

namespace minibar {
namespace {

// Reads the text definition of a bar and its buttons into a TMiniBarDefinition and writes it back.
// The parser goes line by line and collects values in one pending button: an "oButton" line begins
// it, a "  end" line completes it, and ApplyNameTable then adds command, kind, images and state
// from the button's name. Lines it does not know are skipped, and unreadable numbers and colours
// get fallback values. Loading and saving wrap this in file access and report failures as
// EFileStreamError; a missing file only makes loading return false.
struct NameEntry {
  const char* name;
  uint32_t command;
  int32_t kind;
  // Image numbers; -1 means none of its own. ApplyNameTable then uses the normal image for the
  // other states.
  int32_t normal, hot, down, disabled;
  bool needsDatabase;
  bool miniBarOnly;
};

// The MiniBar knows every entry; the designer the first 21. sbURLsMenu needs
// a database in the MiniBar only (handled in ApplyNameTable).
constexpr std::array<NameEntry, 25> kNames = {{
    {"sbClose", 1, 0, 0, 3, 6, 0, false, false},
    {"sbMinimize", 2, 0, 2, 5, 8, 2, false, false},
    {"sbHideBar", 3, 0, 1, 4, 7, 1, false, false},
    {"sbCalendar", 4, 0, 13, -1, -1, -1, true, false},
    {"sbContacts", 5, 0, 14, -1, -1, -1, true, false},
    {"sbTasks", 6, 0, 20, -1, -1, -1, true, false},
    {"sbNotes", 7, 0, 18, -1, -1, -1, true, false},
    {"sbJournal", 8, 0, 16, -1, -1, -1, true, false},
    {"sbMindscape", 9, 0, 17, -1, -1, -1, true, false},
    {"sbPlanner", 10, 0, 19, -1, -1, -1, true, false},
    {"sbEmail", 11, 0, 22, -1, -1, -1, true, false},
    {"sbTitle", 12, 1, -1, -1, -1, -1, false, false},
    {"sbHelp", 13, 0, -1, -1, -1, -1, false, false},
    {"sbSettings", 14, 0, -1, -1, -1, -1, true, false},
    {"sbMenu1", 15, 0, 11, -1, -1, -1, false, false},
    {"sbLayouts", 16, 0, 10, -1, -1, -1, false, false},
    {"sbHome", 17, 0, 15, -1, -1, -1, false, false},
    {"sbPasswords", 18, 0, 24, -1, -1, -1, true, false},
    {"sbURLs", 19, 0, 23, -1, -1, -1, true, false},
    {"sbURLsMenu", 20, 0, 12, -1, -1, -1, false, false},
    {"sbMove", 21, 2, 26, -1, -1, -1, false, false},
    {"sbTools", 22, 0, -1, -1, -1, -1, false, true},
    {"sbStickiesMenu", 23, 0, -1, -1, -1, -1, false, true},
    {"sbFinance", 41, 0, 27, -1, -1, -1, true, true},
    {"sbResources", 42, 0, 28, -1, -1, -1, true, true},
}};

// The pending values that a new "oButton" line resets.
void ResetPending(TvFormObj& pending) {
  // Width and height start at 0, so a button without these lines stays at 0, while one with an
  // unreadable number gets 10 from the parser.
  pending = TvFormObj();
  pending.Width = 0;
  pending.Height = 0;
}

int32_t NumberOr(const QString& value, int32_t fallback) {
  // Not initialised, so it may be read only when parsing succeeded.
  int32_t number;
  return ParseIniInteger(value, number) ? number : fallback;
}

// A button colour: "Auto", a colour, or (anything else) Auto as well.
TColor ButtonColorOf(const QString& value) {
  const QString text = value.trimmed();
  uint32_t color;
  // kNoColor stands for Auto, and the writer turns it back into that word.
  if (text == u"Auto" || !StringToColor(text, color)) return kNoColor;
  return color;
}

// The text of a caption or hint value: between the first and the last quote,
// doubled quotes made single; without two quotes the trimmed value.
QString QuotedTextOf(const QString& value) {
  const qsizetype first = value.indexOf(u'\'');
  const qsizetype last = value.lastIndexOf(u'\'');
  // No quote gives first = -1, a single one gives last == first. The value 'Don''t' becomes Don't.
  if (first < 0 || last == first) return value.trimmed();
  QString inner = value.mid(first + 1, last - first - 1);
  inner.replace(QStringLiteral("''"), QStringLiteral("'"));
  return inner;
}

// The reverse of QuotedTextOf: Don't becomes 'Don''t', so a caption with quotes survives writing
// and reading.
QString QuotedText(const QString& text) {
  QString doubled = text;
  doubled.replace(QStringLiteral("'"), QStringLiteral("''"));
  return u'\'' + doubled + u'\'';
}

}  // namespace

// Overwrites command, kind and images in every case, so an unknown name ends with command 0 and no
// images. NeedsDatabase is set only for a known name and Enabled is only ever cleared, so the
// caller must give both a starting value.
void ApplyNameTable(TNameTable table, TvFormObj& button) {
  button.Command = 0;
  button.Kind = 0;
  button.ImageNormal = button.ImageHot = button.ImageDown = button.ImageDisabled = -1;
  for (const NameEntry& entry : kNames) {
    if (button.Name != QLatin1StringView(entry.name)) continue;
    // The designer treats such a name like an unknown one.
    if (entry.miniBarOnly && table != TNameTable::MiniBar) break;
    button.Command = entry.command;
    button.Kind = entry.kind;
    button.NeedsDatabase = entry.needsDatabase || (entry.command == 20 && table == TNameTable::MiniBar);
    // These buttons start disabled: those that need a database and sbMove, the one entry of kind
    // 2.
    if (button.NeedsDatabase || entry.kind == 2) button.Enabled = 0;
    button.ImageNormal = entry.normal;
    button.ImageHot = entry.hot;
    button.ImageDown = entry.down;
    button.ImageDisabled = entry.disabled;
    break;
  }
  // Runs after the table values are in. sbCalendar (13, -1, -1, -1) gets 13 for all four states,
  // sbClose keeps 0, 3, 6, 0, and sbHelp stays at -1 throughout.
  if (button.ImageHot < 0) button.ImageHot = button.ImageNormal;
  if (button.ImageDown < 0) button.ImageDown = button.ImageNormal;
  if (button.ImageDisabled < 0) button.ImageDisabled = button.ImageNormal;
}

TMiniBarDefinition ParseMiniBarDefinition(const QByteArray& bytes, TNameTable table) {
  TMiniBarDefinition result;
  const QString text = QString::fromStdString(decodeUtf8OrAnsiToUtf8(std::string_view(bytes.constData(), bytes.size())));
  TvFormObj pending;
  ResetPending(pending);

  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    const QString line = text.mid(start, end - start);
    start = end;
    // CR LF counts as one line break, and so does a CR or LF alone. Each pass takes at least one
    // character, so the loop ends.
    if (start < text.size() && text[start] == u'\r') ++start;
    if (start < text.size() && text[start] == u'\n') ++start;

    // Splits at the first equals sign, so later ones stay part of the value.
    const qsizetype equals = line.indexOf(u'=');
    const QString value = equals < 0 ? QString() : line.mid(equals + 1);
    const QString trimmed = line.trimmed();
    // Captions and hints are free text and are dealt with before the other markers, which match
    // anywhere in a line. Without the continue, a caption such as 'Left = 5' would also set the
    // button's position.
    if (trimmed.startsWith(u"Caption =")) {
      pending.Caption = QuotedTextOf(value);
      continue;
    }
    if (trimmed.startsWith(u"Hint =")) {
      pending.Hint = QuotedTextOf(value);
      continue;
    }
    // Finds the marker anywhere in the line, case-sensitive, with exactly one space before the
    // equals sign. One line can match several: "MiniBarWidth = 500" also matches "Width =" and
    // sets pending.Width.
    const auto has = [&line](const char16_t* marker) { return line.contains(QStringView(marker)); };

    if (has(u"MiniBarColor =")) {
      uint32_t color;
      result.Bar.Color = StringToColor(value.trimmed(), color) ? color : kNoColor;
    }
    if (has(u"MiniBarWidth =")) result.Bar.Width = NumberOr(value, 500);
    if (has(u"MiniBarHeight =")) result.Bar.Height = NumberOr(value, 64);
    if (has(u"MiniBarBorderStyle =")) result.Bar.BorderStyle = value.trimmed();
    if (has(u"oButton")) {
      // Drops what the bar's own lines left in the pending button, such as that width.
      ResetPending(pending);
      // "  object sbClose: oButton" leaves sbClose.
      QString name = line;
      name.remove(QStringLiteral("object "), Qt::CaseInsensitive);
      name.remove(QStringLiteral(": oButton"), Qt::CaseInsensitive);
      pending.Name = name.trimmed();
    }
    if (has(u"BorderStyle =")) {
      const QString style = value.trimmed();
      // Another word changes nothing, so the value the button had before stays. Alignment and
      // DisplayMode work the same way.
      if (style == u"None") pending.Bordered = 0;
      if (style == u"Button") pending.Bordered = 1;
    }
    if (has(u"ButtonTextColor =")) pending.ButtonTextColor = ButtonColorOf(value);
    if (has(u"ButtonColor =")) pending.ButtonColor = ButtonColorOf(value);
    if (has(u"Alignment =")) {
      const QString alignment = value.trimmed();
      if (alignment == u"Left") pending.Alignment = 1;
      if (alignment == u"Center") pending.Alignment = 0;
    }
    if (has(u"DisplayMode =")) {
      const QString mode = value.trimmed();
      if (mode == u"None") pending.DisplayMode = -1;
      if (mode == u"CaptionOnly") pending.DisplayMode = 0;
      if (mode == u"IconOnly") pending.DisplayMode = 1;
      if (mode == u"CaptionAndIcon") pending.DisplayMode = 2;
    }
    if (has(u"Left =")) pending.Left = NumberOr(value, 0);
    if (has(u"Top =")) pending.Top = NumberOr(value, 0);
    if (has(u"Width =")) pending.Width = NumberOr(value, 10);
    if (has(u"Height =")) pending.Height = NumberOr(value, 10);
    if (has(u"Hint =")) pending.Hint = QuotedTextOf(value);
    if (has(u"Caption =")) pending.Caption = QuotedTextOf(value);
    // The two spaces tell a button's end from the "end" at the start of a line that closes the
    // whole definition.
    if (has(u"  end")) {
      // An end without a named button before it adds nothing.
      if (!pending.Name.isEmpty()) {
        TvFormObj button = pending;
        // The position in the list, from 0; it is taken before the button is added.
        button.Index = static_cast<int32_t>(result.Buttons.size());
        // Set before ApplyNameTable, which may only switch Enabled off and leaves NeedsDatabase
        // alone for unknown names.
        button.Enabled = 1;
        button.NeedsDatabase = 0;
        button.Hot = 0;
        button.Down = 0;
        ApplyNameTable(table, button);
        result.Buttons.push_back(std::move(button));
      }
      ResetPending(pending);
    }
  }
  // Applies to small, zero and negative sizes alike: a width of -5 becomes 8.
  if (result.Bar.Width < 8) result.Bar.Width = 8;
  if (result.Bar.Height < 8) result.Bar.Height = 8;
  return result;
}

bool LoadMiniBarDefinition(const QString& fileName, TNameTable table, TMiniBarDefinition& definition) {
  // Cleared first, so the caller holds an empty definition, not an old one, when this returns
  // false or throws.
  definition = TMiniBarDefinition();
  if (!QFile::exists(fileName)) return false;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EFileStreamError("Cannot open file \"" + fileName.toStdString() + "\". " + file.errorString().toStdString());
  }
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got, so a failed read would otherwise be parsed as a shorter file.
  if (file.error() != QFileDevice::NoError) {
    throw EFileStreamError("Cannot read file \"" + fileName.toStdString() + "\". " + file.errorString().toStdString());
  }
  definition = ParseMiniBarDefinition(bytes, table);
  return true;
}

QByteArray WriteMiniBarDefinition(const TMiniBarDefinition& definition) {
  QString out;
  // Every line, the last one included, ends in CR LF.
  const auto line = [&out](const QString& text) { out += text + QStringLiteral("\r\n"); };
  const auto colorText = [](TColor color) { return color == kNoColor ? QStringLiteral("Auto") : ColorToString(color); };
  line(QStringLiteral("object MiniBarWin: mbDef"));
  line(QStringLiteral("\tMiniBarWidth = %1").arg(definition.Bar.Width));
  line(QStringLiteral("\tMiniBarHeight = %1").arg(definition.Bar.Height));
  line(QStringLiteral("\tMiniBarBackgroundImage = 0"));
  line(QStringLiteral("\tMiniBarBorderStyle = Raised3D"));
  line(QStringLiteral("\tMiniBarColor = ") + ColorToString(definition.Bar.Color));
  for (const TvFormObj& button : definition.Buttons) {
    // The parser removes "object " and ": oButton" from this line to get the name back, so the
    // wording must match there.
    line(QStringLiteral("  object ") + button.Name + QStringLiteral(": oButton"));
    line(QStringLiteral("    Left = %1").arg(button.Left));
    line(QStringLiteral("    Top = %1").arg(button.Top));
    line(QStringLiteral("    Width = %1").arg(button.Width));
    line(QStringLiteral("    Height = %1").arg(button.Height));
    line(QStringLiteral("    Caption = ") + QuotedText(button.Caption));
    line(QStringLiteral("    Hint = ") + QuotedText(button.Hint));
    // Any value but 0 is written as Button.
    line(button.Bordered == 0 ? QStringLiteral("    BorderStyle = None") : QStringLiteral("    BorderStyle = Button"));
    line(button.Alignment == 1 ? QStringLiteral("    Alignment = Left") : QStringLiteral("    Alignment = Center"));
    switch (button.DisplayMode) {
      case -1: line(QStringLiteral("    DisplayMode = None")); break;
      case 1: line(QStringLiteral("    DisplayMode = IconOnly")); break;
      case 2: line(QStringLiteral("    DisplayMode = CaptionAndIcon")); break;
      // Takes 0 and every value outside -1 to 2.
      default: line(QStringLiteral("    DisplayMode = CaptionOnly")); break;
    }
    line(QStringLiteral("    ButtonColor = ") + colorText(button.ButtonColor));
    line(QStringLiteral("    ButtonTextColor = ") + colorText(button.ButtonTextColor));
    line(QStringLiteral("    Action = Auto"));
    // Keep the two leading spaces: the parser completes a button only on them.
    line(QStringLiteral("  end"));
  }
  line(QStringLiteral("end"));
  // The length is passed along, so the conversion does not depend on a terminator. The parser
  // accepts ANSI as well as UTF-8, so it can read these bytes.
  const std::string ansi = utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(out.utf16()), out.size()));
  return QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size()));
}

void SaveMiniBarDefinition(const QString& fileName, const TMiniBarDefinition& definition) {
  // The whole content is built before the file is touched.
  const QByteArray bytes = WriteMiniBarDefinition(definition);
  const FileSaveResult saved = writeFileAtomically(fileName, bytes);
  // Failure is reported only by the exception, so a normal return means the definition was saved.
  if (!saved.saved()) {
    // The reason as a sentence of its own, as the stream errors give it.
    const QString reason = saved.cutShort ? saved.reason.left(1).toUpper() + saved.reason.mid(1) + u'.' : saved.reason;
    throw EFileStreamError("Cannot write file \"" + fileName.toStdString() + "\". " + reason.toStdString());
  }
}

}  // namespace minibar
