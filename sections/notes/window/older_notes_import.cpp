// The older note product's files as notebooks and notes (see
// older_notes_import.h).
#include "sections/notes/window/older_notes_import.h"

#include "foundation/blockstream/blockstream.h"
#include "foundation/ebook/ebook_stream.h"

#include <QFileInfo>

#include <vector>

namespace {

// Any other kind becomes a notebook, so an unknown kind still gives a row that can hold children.
constexpr int32_t kNoteKind = 2;
// Only bodies of this content kind are expanded; the others go to the store byte for byte.
constexpr int32_t kCompressedContent = 25;

// Expands a whole body in memory, with one copy into the source stream and one out of the target.
// It may throw, and the record loop handles that for the note concerned.
QByteArray expanded(const QByteArray& Content)
{
    zt::blockstream::MemoryStream source(std::vector<std::uint8_t>(Content.begin(), Content.end()));
    zt::blockstream::MemoryStream target;
    zt::blockstream::DecompressIfNeeded(source, target);
    const std::vector<std::uint8_t>& bytes = target.bytes();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Builds the end message from the counts alone, so it must run after they are final. Each
// condition adds a paragraph of its own: a damaged file with one adjusted record gives two, and a
// plain import gives an empty text, which callers take as nothing to tell.
QString endMessage(const TOlderImportResult& Result)
{
    QStringList lines;
    if (Result.Status == TOlderImportStatus::Damaged)
        lines << QStringLiteral("This file is damaged; %1 notes were imported.").arg(Result.Records);
    if (Result.Status == TOlderImportStatus::Cancelled)
        lines << QStringLiteral("The import was cancelled; %1 notes were imported.").arg(Result.Records);
    if (Result.Adjusted > 0)
        lines << QStringLiteral("%1 notes stood at a level their place in the file does not allow; each was placed "
                                "under the note before it or at the top of the import.")
                     .arg(Result.Adjusted);
    if (Result.Protected > 0)
        lines << QStringLiteral("%1 notes of this file were protected by a password. Their passwords were not "
                                "imported: their text is now open to everyone who can open this database.")
                     .arg(Result.Protected);
    return lines.join(QStringLiteral("\n\n"));
}

}  // namespace

QString OlderFilePasswordCaption(int Level)
{
    // Level 4.0 and above take the Pro caption, everything below it the plain one.
    return Level >= zt::ebook::kLevel40 ? QStringLiteral("Enter the Plennick Pro Data File Password")
                                        : QStringLiteral("Enter the Plennick Data File Password");
}

TOlderImportResult ImportOlderNotesFile(const QString& FileName, int RootId, TOlderNotesStore& Store,
                                        const TOlderNotesOptions& Options)
{
    TOlderImportResult result;
    // A missing file ends here with the default result, NotImported and no message, before the
    // loader is called.
    if (!QFileInfo::exists(FileName))
        return result;
    zt::ebook::LoadOptions load;
    load.passwordKey = Options.PasswordKey;
    load.keepOldContent = true;
    const QString shortName = QFileInfo(FileName).fileName();
    // The loader knows only the file's level. This wrapper turns it into a caption and adds the
    // short file name. Both captures are references, which is enough because the loader runs
    // within this call.
    load.askPassword = [&Options, &shortName](const zt::ebook::PasswordRequest& Request) -> std::optional<QString> {
        if (!Options.AskPassword)
            return std::nullopt;
        return Options.AskPassword(OlderFilePasswordCaption(Request.level), shortName);
    };
    const zt::ebook::LoadResult loaded = zt::ebook::LoadFromFile(FileName, load);
    // Each status but Loaded returns before Store.Begin, so these outcomes open no transaction and
    // make no rows.
    switch (loaded.status) {
    case zt::ebook::LoadStatus::NotABook:
    // Not a book and a cancelled password share the default result: NotImported, without a
    // message.
    case zt::ebook::LoadStatus::Cancelled:
        return result;
    case zt::ebook::LoadStatus::WrongPassword:
        result.Status = TOlderImportStatus::WrongPassword;
        result.Message = zt::ebook::WrongPasswordMessage();
        return result;
    case zt::ebook::LoadStatus::ReadError:
        result.Status = TOlderImportStatus::Damaged;
        // The counts are still 0 here, so the text reads "This file is damaged; 0 notes were
        // imported."
        result.Message = endMessage(result);
        return result;
    case zt::ebook::LoadStatus::Loaded:
        break;
    }
    const zt::ebook::Book& book = loaded.book;
    // Only files from level 2.1 to 3.6 pass a font on. For the others the store gets a null font
    // and uses the style of the folder type.
    const bool keepsFonts = book.level >= zt::ebook::kLevel21 && book.level <= zt::ebook::kLevel36;
    const int total = static_cast<int>(book.nodes.size());
    // The rows made for the nodes, by node index (0: none).
    std::vector<int> made(book.nodes.size(), 0);
    // A damaged book still has the records before the damage, so it goes through the same loop.
    // Only the status differs, and a cancel may replace it.
    result.Status = book.damaged ? TOlderImportStatus::Damaged : TOlderImportStatus::Imported;
    Store.Begin();
    try {
        for (int i = 0; i < total; ++i) {
            const zt::ebook::BookNode& node = book.nodes[static_cast<size_t>(i)];
            const zt::ebook::TNodeDataV4& data = node.data;
            // The parent's row must already be made, so this relies on parents standing before
            // their children in the node list. If the parent got no row its entry is 0, both
            // branches below are skipped, and the whole subtree under it is left out.
            const int parent = node.parent >= 0 ? made[static_cast<size_t>(node.parent)] : RootId;
            // A level below 0, or more than one below the record before.
            if (node.recordLevel < 0 ||
                (i > 0 && node.recordLevel > book.nodes[static_cast<size_t>(i - 1)].recordLevel + 1))
                ++result.Adjusted;
            const bool note = data.kind == kNoteKind;
            TOlderFolderFont font;
            if (keepsFonts) {
                font.Name = data.fontName;
                font.Color = data.fontColor;
                font.Size = data.fontSize;
                font.Bold = data.bold != 0;
                font.Italic = data.italic != 0;
                font.Underline = data.underline != 0;
                font.StrikeOut = data.strikeOut != 0;
            }
            const TOlderFolderFont* kept = keepsFonts ? &font : nullptr;
            int id = 0;
            if (parent > 0 && note) {
                // The body is read first, so the note's rows are written
                // once; a body that cannot be read still leaves the note.
                QByteArray body;
                try {
                    body = data.contentKind == kCompressedContent && !data.content.isEmpty() ? expanded(data.content)
                                                                                             : data.content;
                } catch (...) {
                    // The row is made without a body at the same place and order, then the error
                    // goes on to the outer catch, which ends the transaction. The records after
                    // this one are not imported.
                    Store.AddFolder(parent, 202, data.title, i, kept);
                    throw;
                }
                // The order is the record's index in the whole file. Siblings may get 1 and 4 with
                // gaps between, but they keep the file's order.
                id = Store.AddNote(parent, data.title, i, kept, body);
            } else if (parent > 0) {
                id = Store.AddFolder(parent, 201, data.title, i, kept);
            }
            if (id > 0) {
                // The new id is kept by node index, so later records that name this node as parent
                // find their row.
                made[static_cast<size_t>(i)] = id;
                ++result.Records;
                if (note) {
                    ++result.Notes;
                    if (!data.password.isEmpty())
                        ++result.Protected;
                }
            }
            // Progress is called for the last record too, so the bar can reach its end. A cancel
            // at that point is ignored: with 3 of 3 records done the import is complete and keeps
            // its status.
            if (Options.Progress && !Options.Progress(i + 1, total) && i + 1 < total) {
                result.Status = TOlderImportStatus::Cancelled;
                break;
            }
        }
    } catch (...) {
        // The transaction is closed before the error leaves, so the store is not left inside it.
        // The rows made so far stay.
        Store.End();
        throw;
    }
    Store.End();
    result.Message = endMessage(result);
    return result;
}
