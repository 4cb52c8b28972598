// booktool FILE [--password-file F]            lists an e-book
// booktool --appended FILE [--password-file F] lists the book appended to a program file
//
// Prints one JSON line for the book, then one per note in tree order. The
// password, when the book has one, is the first line of F (UTF-8); without
// it a protected book counts as a cancelled prompt.
// Exit status: 0 listed (also a damaged book: its line says "damaged"),
// 2 not a book, 3 wrong or missing password, 4 the book's settings are cut
// short, 1 wrong usage or an unreadable password file.
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

#include "foundation/ebook/appended_book.h"
#include "foundation/ebook/ebook_stream.h"

namespace {

using namespace zt::ebook;

// Parses the command line, loads a book through the e-book library and dumps it as JSON text on
// stdout. main() turns each load status other than Loaded into a message on stderr and an exit
// code. After a successful load it prints one object for the book and then one for each node, both
// through the same line writer. The builders only read the loaded book, and they turn its internal
// node indexes into note ids, so the output can be understood without knowing the node order.
void printLine(const QJsonObject& object) {
  const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
}

// Empty input gives an empty text instead of the digest of zero bytes, so a note without content
// stands out in the output.
QString sha256Text(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QJsonObject bookLine(const Book& book) {
  const PublicationOptions& options = book.options;
  // The options go out as a bare array, so a reader knows each value only by its position.
  // Inserting or reordering entries changes the meaning of the output.
  QJsonArray optionValues{options.logoClickAction,  options.mainToolbarShown,     options.navigatorOpen,
                          options.selectionAllowed, options.printingAllowed,      options.navigatorButtonShown,
                          options.pageSearchAllowed, options.bookmarksAllowed,    options.fontSizeChangeAllowed,
                          options.splashFadesIn};
  QJsonArray bookmarks;
  for (const Bookmark& bookmark : book.bookmarks) {
    QJsonArray values;
    for (int32_t value : bookmark.values) values.append(value);
    bookmarks.append(QJsonObject{{"marker", bookmark.marker},
                                 {"owner", bookmark.owner},
                                 {"note_id", bookmark.noteId},
                                 {"name", bookmark.name},
                                 {"values", values}});
  }
  QJsonArray flags;
  for (const TvFlags& flag : book.flags) {
    flags.append(QJsonObject{{"a", flag.valueA}, {"b", flag.valueB}, {"text", flag.text}});
  }
  const TreeFont& font = book.treeFont;
  // book.selected is an index into book.nodes, negative when nothing is selected, while the output
  // wants the note's id. With selected = 2 the line shows nodes[2].data.id; with a negative value
  // it shows -1. The index must be below nodes.size(), as it isn't checked here.
  const int selectedId = book.selected >= 0 ? book.nodes[static_cast<size_t>(book.selected)].data.id : -1;
  // QJsonObject keeps its keys sorted, so the printed order is alphabetical and not the order
  // written here. Pictures are given by size only, which keeps the line short.
  return QJsonObject{
      {"level", book.level},
      {"start_id", book.startNoteId},
      {"title", options.title},
      {"author", options.author},
      {"copyright", options.copyright},
      {"web", options.webAddress},
      {"email", options.emailAddress},
      {"options", book.optionsPresent},
      {"option_values", optionValues},
      {"splash_size", book.splashPicture.size()},
      {"logo_size", book.logoPicture.size()},
      {"background_size", book.treeBackground.size()},
      {"tree_font", QJsonObject{{"name", font.name},
                                {"size", font.size},
                                {"color", font.color},
                                {"background", font.backgroundColor},
                                {"bold", font.bold},
                                {"italic", font.italic},
                                {"underline", font.underline},
                                {"strikeout", font.strikeOut}}},
      {"bookmarks", bookmarks},
      {"flags", flags},
      {"notes", static_cast<int>(book.nodes.size())},
      {"selected", selectedId},
      {"damaged", book.damaged},
  };
}

// node must come from book.nodes of the same book, because its parent index is looked up there.
QJsonObject noteLine(const Book& book, const BookNode& node) {
  const TNodeDataV4& note = node.data;
  // A negative parent marks a note without a parent and is printed as -1; otherwise the index
  // becomes the parent's id, as with the selected note.
  const int parentId = node.parent >= 0 ? book.nodes[static_cast<size_t>(node.parent)].data.id : -1;
  // Another array read by position. The colours are cast to qint64 because QJsonValue has a
  // constructor for that type but none for unsigned integers.
  QJsonArray cell{note.cellWidth,
                  note.cellHeight,
                  static_cast<qint64>(note.cellTitleBackground),
                  static_cast<qint64>(note.cellBodyBackground),
                  static_cast<qint64>(note.cellBorderColor),
                  note.cellBorderWidth,
                  note.cellBorderVisible,
                  note.cellShadowVisible,
                  static_cast<qint64>(note.cellShadowColor),
                  note.cellShadowOffsetX,
                  note.cellShadowOffsetY,
                  note.cellShadowBlur,
                  note.cellShadowIntensity};
  // The content is shown as size and SHA-256, so two dumps can be compared without printing it.
  // The note password is raw bytes and goes out as hex, since JSON text could not carry arbitrary
  // bytes unchanged.
  return QJsonObject{
      {"id", note.id},
      {"parent", parentId},
      {"level", node.level},
      {"title", note.title},
      {"kind", note.kind},
      {"content_kind", note.contentKind},
      {"picture_type", note.pictureType},
      {"content_size", note.content.size()},
      {"content_sha256", sha256Text(note.content)},
      {"expanded", note.expanded},
      {"image_index", note.imageIndex},
      {"font_name", note.fontName},
      {"font_size", note.fontSize},
      {"font_color", note.fontColor},
      {"style", QJsonArray{note.bold, note.italic, note.underline, note.strikeOut}},
      {"note_password", QString::fromLatin1(note.password.toHex())},
      {"date2", note.date2},
      {"text_a", note.textA},
      {"text2", note.text2},
      {"text3", note.text3},
      {"description", note.description},
      {"icon_size", note.icon.size()},
      {"picture_size", note.picture.size()},
      {"ordinal", note.ordinal},
      {"cell", cell},
  };
}

// Returns the exit status, so that main() can write "return usage()".
int usage() {
  std::fputs("usage: booktool [--appended] FILE [--password-file F]\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool appended = false;
  QString fileName;
  // Stays without a value unless a password file is read. That differs from an empty password,
  // which an empty file gives.
  std::optional<QString> password;
  for (int i = 1; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    if (argument == "--appended") {
      // The options may stand before or after FILE, as each argument is judged by itself.
      appended = true;
    } else if (argument == "--password-file" && i + 1 < argc) {
      // ++i takes the file name along with the option, so the loop doesn't see it again as FILE.
      // When the option is the last argument, the i + 1 < argc test fails and the argument ends in
      // usage().
      QFile file(QString::fromLocal8Bit(argv[++i]));
      if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "booktool: cannot read %s\n", argv[i]);
        return 1;
      }
      // readLine() keeps the line ending, which must not become part of the password: "abc\r\n" is
      // cut to "abc". Spaces are kept.
      QByteArray text = file.readLine();
      while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
      password = QString::fromUtf8(text);
    } else if (fileName.isEmpty() && !argument.startsWith("--")) {
      // Only the first plain argument is taken; a second one finds fileName filled and ends in
      // usage().
      fileName = QString::fromLocal8Bit(argument);
    } else {
      return usage();
    }
  }
  if (fileName.isEmpty()) return usage();

  LoadOptions options;
  // Captures password by reference, which is sound because it outlives the load call below. Every
  // request gets the same answer.
  options.askPassword = [&](const PasswordRequest&) { return password; };
  const LoadResult result = appended ? LoadAppendedBook(fileName, options).result : LoadFromFile(fileName, options);
  // Every case except Loaded returns, so the printing below runs only with a loaded book.
  switch (result.status) {
    case LoadStatus::Loaded:
      break;
    case LoadStatus::NotABook:
      std::fputs("booktool: not a book\n", stderr);
      return 2;
    case LoadStatus::Cancelled:
      std::fputs("booktool: the book has a password\n", stderr);
      return 3;
    case LoadStatus::WrongPassword:
      std::fprintf(stderr, "booktool: %s\n", qPrintable(WrongPasswordMessage()));
      return 3;
    case LoadStatus::ReadError:
      std::fprintf(stderr, "booktool: %s\n", qPrintable(result.error));
      return 4;
  }
  printLine(bookLine(result.book));
  for (const BookNode& node : result.book.nodes) printLine(noteLine(result.book, node));
  // The damage text goes to stderr, so stdout holds nothing but JSON lines.
  if (result.book.damaged) std::fprintf(stderr, "booktool: damaged book: %s\n", qPrintable(result.book.damage));
  return 0;
}
