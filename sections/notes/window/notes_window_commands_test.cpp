// The notes window's own commands on a database: the quick-search bar and
// its messages, export through the save dialog, printing a note and its
// selection through the print preview into PDF files (pdfinfo counts the
// pages), files imported as notes under the focused node, and the older
// product's files under the current notes folder.
#include "sections/notes/window/notes_window_fixture.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/dialogs/passwd_form.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "data/front/velm_db_query.h"
#include "sections/notes/window/note_export.h"
#include "sections/notes/window/note_file_import.h"
#include "sections/notes/window/older_notes_database.h"
#include "sections/notes/window/older_notes_import.h"
#include "app/folders/folder_rows.h"
#include "base/datetime/datetime.h"
#include "app/printing/print_prev.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPrinter>
#include <QToolBar>

#include <map>
#include <set>
#include <string>

namespace {

// Runs the window's commands against a live database while presenters stand in for the user:
// message texts land in messages_, and each file dialog is recorded in asked_ and answered from
// the queue answers_. A test opens or focuses a node, queues its answers if a file dialog will
// come, runs the command, then compares rows, written files and messages. The row helpers read
// through queries of their own, so they leave the module's open tables where they stand, while
// body() of the base class moves NoteProperties to the note it reads.
class NotesWindowCommands : public NotesWindow {
protected:
    QString olderBook();
    // The columns of the row of Table whose Key is Id, as text, but those
    // named in Skipped.
    std::map<std::string, std::string> rowOf(const std::string& Table, const std::string& Key, int Id,
                                             const std::set<std::string>& Skipped)
    {
        // Table and Key are joined into the statement as they are, so they must be plain
        // identifiers given by the test; only Id is bound. A missing row fails the test here,
        // because two empty maps would otherwise compare as equal.
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM " + Table + " WHERE " + Key + " = :Id");
        query.ParamByName("Id").SetAsInteger(Id);
        query.Open();
        std::map<std::string, std::string> row;
        EXPECT_FALSE(query.GetEof()) << Table << " " << Id;
        if (query.GetEof())
            return row;
        const TFields& fields = *query.GetFields();
        // A null is written as "(null)" so that it differs from an empty text when two rows are
        // compared.
        for (int n = 0; n < fields.Count(); ++n)
            if (!Skipped.contains(fields[n]->FieldName()))
                row[fields[n]->FieldName()] = fields[n]->IsNull() ? "(null)" : fields[n]->AsString();
        return row;
    }
    void SetUp() override
    {
        // The base comes first, since it makes the window and adds the rows straight through the
        // tables; the refresh then brings the tree up to them.
        NotesWindow::SetUp();
        window_->RefreshTree();
        SetDynaMessPresenter([this](TteDynaMess& Dialog) {
            messages_ << Dialog.MessageLabel->text();
            return 6;
        });
        // The dialog is copied before the answer is filled in, so asked_ holds what the command
        // proposed and not what was chosen. Answers are used up in the order they were queued, and
        // an empty queue counts as a cancelled dialog.
        SetFileDialogPresenter([this](TFileDialog& Dialog) {
            asked_.push_back(Dialog);
            if (answers_.empty())
                return false;
            const auto [files, filter] = answers_.front();
            answers_.erase(answers_.begin());
            // value(0) gives an empty name for an empty list, where an index would be out of
            // range.
            Dialog.FileName = files.value(0);
            Dialog.Files = files;
            Dialog.FilterIndex = filter;
            return true;
        });
    }
    void TearDown() override
    {
        // Both presenters hold this test object, so they are taken away before it is destroyed.
        SetDynaMessPresenter({});
        SetFileDialogPresenter({});
        NotesWindow::TearDown();
    }
    void openNote(int Id, const QString& Text)
    {
        // Focusing loads the stored note into the editor, so it has to come before the text is
        // replaced. The new text goes into the editor's document alone; nothing here writes it to
        // the database.
        focus(Id);
        RichEdit& editor = *window_->GetEditor();
        editor.document().items.clear();
        appendPlainText(editor.document().items, Text);
        editor.documentLoaded();
    }
    void answer(const QStringList& Files, int Filter) { answers_.emplace_back(Files, Filter); }
    QString file(const QString& Name) const { return dir_.filePath(Name); }
    // Every folder row's id, parent and name.
    struct TRow {
        int Id, Parent;
        QString Name;
    };
    std::vector<TRow> rows()
    {
        // A new query runs on each call, so the result shows the table as it is after the last
        // command. There is no ORDER BY, and callers must not count on an order.
        std::vector<TRow> found;
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->Add("SELECT id, ParentId, Name FROM Folders");
        query.Open();
        for (; !query.GetEof(); query.Next())
            found.push_back({query.GetAsInteger("id"), query.GetAsInteger("ParentId"), query.GetAsWideString("Name")});
        return found;
    }
    int childCount(int Id)
    {
        // Counts direct children only: a note inside a new notebook under Trips does not add to
        // the count of Trips.
        int count = 0;
        for (const TRow& row : rows())
            count += row.Parent == Id;
        return count;
    }
    int idNamed(const QString& Name)
    {
        // Gives 0 when no row has the name, which no stored row uses as its id here. When a name
        // occurs twice, either row may be returned, so ids are fetched while names are still
        // unique.
        for (const TRow& row : rows())
            if (row.Name == Name)
                return row.Id;
        return 0;
    }

    QStringList messages_;
    // Copies of the dialogs as they were asked, oldest first.
    std::vector<TFileDialog> asked_;
    // Pairs of chosen files and filter index still to be given; the front one is next.
    std::vector<std::pair<QStringList, int>> answers_;
};

TEST_F(NotesWindowCommands, QuickSearchBarSearchesTheOpenNoteAndShowsTheMessages)
{
    // The expression a.c matches both "abc" at position 8 and "a.c" at 16, while a literal search
    // would find only the second. That is how the first result shows that the regex: prefix took
    // effect.
    openNote(oslo_, QStringLiteral("Harbour abc and a.c\nFish market"));
    EXPECT_EQ(window_->tbQuickSearch->windowTitle(), QStringLiteral("Quick Search Bar"));
    window_->edQuickSearchTerm->setText(QStringLiteral("regex:a.c"));
    // With 0 the search takes the first match, with 1 it goes on past the current one; the third
    // call has no match left and reports that through a message.
    EXPECT_EQ(window_->tbiFindQuickSearchClick(0), TQuickSearchResult::Found);
    EXPECT_EQ(window_->GetEditor()->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(window_->tbiFindQuickSearchClick(1), TQuickSearchResult::Found);
    EXPECT_EQ(window_->GetEditor()->selectedText(), QStringLiteral("a.c"));
    EXPECT_EQ(window_->tbiFindQuickSearchClick(1), TQuickSearchResult::NoMore);
    EXPECT_EQ(messages_, QStringList{QStringLiteral("No more results found.")});
    // Bergen is the name of the neighbouring note but is not in this text, so the search must stay
    // within the open document.
    window_->RunQuickSearch(QStringLiteral("Bergen"));
    EXPECT_EQ(messages_.last(), QStringLiteral("No results were found in this current document."));
    window_->edQuickSearchTerm->setText(QStringLiteral("regex:["));
    EXPECT_EQ(window_->tbiFindQuickSearchClick(0), TQuickSearchResult::BadExpression);
    EXPECT_EQ(messages_.last(), QStringLiteral("There is an error in the regular expression search syntax."));
    // The newest term stands first, a term run three times is kept once, and the term with the
    // broken expression is not kept.
    EXPECT_EQ(window_->MRUQuickSearch.Entries(), (QStringList{QStringLiteral("Bergen"), QStringLiteral("regex:a.c")}));
    window_->tbiQSClearSearchHistoryClick();
    EXPECT_TRUE(window_->MRUQuickSearch.Entries().isEmpty());
    EXPECT_EQ(window_->tbiFindFirst->shortcut(), QKeySequence(QStringLiteral("Ctrl+F3")));
    EXPECT_EQ(window_->tbiFindNext->shortcut(), QKeySequence(QStringLiteral("F3")));
    EXPECT_EQ(window_->tbiFocusQuickSearch->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
}

TEST_F(NotesWindowCommands, ExportAsksWithTheNotesNameAndSelectionOffersTwoForms)
{
    openNote(oslo_, QStringLiteral("Oslo harbour text"));
    // The chosen name has no extension: filter 2 must add .rtf to it, and filter 1 below must add
    // .ztn.
    answer({file(QStringLiteral("Oslo out"))}, 2);
    ASSERT_TRUE(window_->ExportNote(false));
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Title, QStringLiteral("Export Note Document as File"));
    EXPECT_EQ(asked_[0].DefaultExt, QStringLiteral("ztn"));
    EXPECT_EQ(asked_[0].FileName, QStringLiteral("Oslo"));
    EXPECT_EQ(asked_[0].Filter.count(QLatin1Char('|')), 12);
    QFile rtf(file(QStringLiteral("Oslo out.rtf")));
    ASSERT_TRUE(rtf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(rtf.readAll().startsWith("{\\rtf"));
    // Positions 0 to 4 cover "Oslo" of "Oslo harbour text", which is all the exported part may
    // contain.
    window_->GetEditor()->select(EditPlace{{}, 0}, EditPlace{{}, 4});
    answer({file(QStringLiteral("part"))}, 1);
    ASSERT_TRUE(window_->ExportNote(true));
    EXPECT_EQ(asked_[1].Filter, NoteExportFilter(true));
    QFile native(file(QStringLiteral("part.ztn")));
    ASSERT_TRUE(native.open(QIODevice::ReadOnly));
    RichDocument read;
    // Reading the file back with the native loader checks its form as well as its text.
    ASSERT_TRUE(loadRichNative(native.readAll(), read));
    EXPECT_EQ(plainText(read).trimmed(), QStringLiteral("Oslo"));
    // A notebook has nothing to export.
    focus(trips_);
    EXPECT_FALSE(window_->ExportNote(false));
}

TEST_F(NotesWindowCommands, SendNoteOverNetworkSendsTheOpenNoteUnderItsName)
{
    std::vector<std::pair<RichView*, QString>> sent;
    // Takes the place of the real sending and reports success. It holds the local list by
    // reference, which is why the outlet is emptied at the end of the test.
    module_->SendNetworkNoteOutlet = [&sent](RichView* View, const QString& Name) {
        sent.emplace_back(View, Name);
        return true;
    };
    openNote(oslo_, QStringLiteral("Oslo harbour text"));
    // The enabled state is worked out by this call, so it is repeated after the focus moves to the
    // notebook.
    window_->UpdateWindowActions();
    ASSERT_TRUE(window_->actSendNoteToNetwork->isEnabled());
    window_->actSendNoteToNetwork->trigger();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, static_cast<RichView*>(window_->GetEditor()));
    EXPECT_EQ(sent[0].second, QStringLiteral("Oslo"));
    // A notebook is nothing to send.
    focus(trips_);
    window_->UpdateWindowActions();
    EXPECT_FALSE(window_->actSendNoteToNetwork->isEnabled());
    // The command refuses by itself too, not only through its disabled action: the list still has
    // one entry afterwards.
    EXPECT_FALSE(window_->SendNote());
    EXPECT_EQ(sent.size(), 1u);
    module_->SendNetworkNoteOutlet = {};
}

TEST_F(NotesWindowCommands, PrintingANoteAndItsSelectionGivesTheirPages)
{
    // PrintNote goes through the print preview, which has to be installed in the module
    // beforehand.
    InstallPrintPreview(*module_);
    QString text;
    // With 170 lines, three pages come out as long as a page holds roughly 57 to 84 of them, which
    // leaves room for small differences in font metrics.
    for (int i = 0; i < 170; ++i)
        text += QStringLiteral("Line %1 of a note long enough for three pages\n").arg(i);
    openNote(oslo_, text);
    QString pdf;
    // Answers the print dialog by turning the printer to a PDF file. The name is held by
    // reference, so pdf must be set before each PrintNote call.
    TScopedPrintPresenters printing([&pdf](TPrintDialog&, QPrinter& Printer) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(pdf);
        return true;
    });
    auto pages = [](const QString& File) {
        // The count follows the 6 characters of "Pages:", and stoi skips the blanks between:
        // "Pages:   3" gives 3. Without that label the result is -1, which fails the comparison
        // instead of throwing.
        const std::string info = RunProgram({"pdfinfo", File.toStdString()}).output;
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    };
    pdf = file(QStringLiteral("whole.pdf"));
    ASSERT_TRUE(window_->PrintNote(true, false));
    EXPECT_EQ(pages(pdf), 3);
    window_->GetEditor()->select(EditPlace{{}, 0}, EditPlace{{}, 30});
    pdf = file(QStringLiteral("selection.pdf"));
    ASSERT_TRUE(window_->PrintNote(true, true));
    EXPECT_EQ(pages(pdf), 1);
}

TEST_F(NotesWindowCommands, ThreeRtfFilesMakeThreeNotesUnderTheFocusedNode)
{
    QStringList files;
    for (const char* name : {"Alesund", "Bodo", "Narvik"}) {
        RichDocument source;
        appendPlainText(source.items, QStringLiteral("Town of %1").arg(QString::fromLatin1(name)));
        const QString path = file(QString::fromLatin1(name) + ".rtf");
        // The file object ends with each pass of the loop, which closes it and puts its bytes on
        // disk before the import reads them.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(saveRichRtf(source));
        files << path;
    }
    focus(trips_);
    // Oslo and Bergen are already there, so the check is made on the difference.
    const int before = childCount(trips_);
    answer(files, nifRtf);
    window_->actImportOtherExecute();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].Title, QStringLiteral("Velm Zentavo  - Import File as New Note"));
    EXPECT_TRUE(asked_[0].AllowMultiSelect);
    EXPECT_EQ(childCount(trips_), before + 3);
    const int narvik = idNamed(QStringLiteral("Narvik"));
    ASSERT_GT(narvik, 0);
    // The last file of the list keeps the focus, and its name is not left open for editing in the
    // tree.
    EXPECT_EQ(focusedId(), narvik);
    EXPECT_EQ(tree().NodeEditor(), nullptr);
    EXPECT_TRUE(shown().contains(QStringLiteral("Town of Narvik")));
    RichDocument stored;
    // Narvik was checked through the editor; Bodo is not the focused note, so its stored body is
    // read instead.
    ASSERT_TRUE(loadRichNative(body(idNamed(QStringLiteral("Bodo"))), stored));
    EXPECT_EQ(plainText(stored).trimmed(), QStringLiteral("Town of Bodo"));
    // The call of body() two lines up has already put NoteProperties on Bodo's row, so the size is
    // read from that row whichever side is evaluated first.
    EXPECT_EQ(module_->NoteProperties->GetAsInteger("DocumentSize"), body(idNamed(QStringLiteral("Bodo"))).size());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('|').toStdString();
}

// A file that cannot be read under its filter makes no note and says so;
// the other files of the import still make theirs.
TEST_F(NotesWindowCommands, AFileThatCannotBeReadMakesNoNote)
{
    const auto write = [this](const QString& Name, const QByteArray& Bytes) {
        QFile out(file(Name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Bytes);
        return out.fileName();
    };
    // The bytes are the same on every run: they start 13, 151, 38 and repeat after 251 steps, so a
    // failure can be reproduced. They do not begin with an RTF header.
    QByteArray noise(3000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    // One text serves both readable files, so the names Tromso and Hammerfest can only come from
    // the file names.
    RichDocument town;
    appendPlainText(town.items, QStringLiteral("Town of Tromso"));
    const QString rtf = write(QStringLiteral("Tromso.rtf"), saveRichRtf(town));
    const QString junk = write(QStringLiteral("junk.eml"), QByteArray(300, '\x01'));
    const QString random = write(QStringLiteral("random.rtf"), noise);
    const QString good = write(QStringLiteral("Hammerfest.rtf"), saveRichRtf(town));
    // The cases share one database and their order counts: Tromso must be missing after the second
    // case, and the fourth then makes it.
    const struct {
        const char* name;
        QStringList files;
        int filter, made;
        QStringList missing, present;
        QString message;
    } cases[] = {
        {"a mail file that is none", {junk}, nifEml, 0, {"junk"}, {},
         "junk.eml\n\nThis file could not be recognized as a valid EML or MHT file.\n\nNo note was made for it."},
        {"an RTF file as a native note", {rtf}, nifNote, 0, {"Tromso"}, {}, rtf + "\n\nThe file could not be read: "},
        {"random bytes as RTF", {random}, nifRtf, 0, {"random"}, {}, random + "\n\nThe file could not be read: "},
        {"three files, one unreadable", {rtf, random, good}, nifRtf, 2, {"random"}, {"Tromso", "Hammerfest"},
         random + "\n\nThe file could not be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        focus(trips_);
        // All folder rows are counted, so a stray row anywhere in the tree would show up, not just
        // one under Trips.
        const size_t before = rows().size();
        EXPECT_EQ(window_->ImportFilesAsNotes(c.files, c.filter), c.made);
        EXPECT_EQ(rows().size(), before + size_t(c.made));
        for (const QString& name : c.missing)
            EXPECT_EQ(idNamed(name), 0) << name.toStdString();
        for (const QString& name : c.present)
            EXPECT_GT(idNamed(name), 0) << name.toStdString();
        // One message for each unreadable file, and none for the files that were read. The
        // assertion also guards the access to messages_[0] below.
        ASSERT_EQ(messages_.size(), 1) << messages_.join('|').toStdString();
        // The start and the end are checked apart, because the reason given between them may
        // differ by reader. The mail case gives its whole message, so it meets both checks.
        EXPECT_TRUE(messages_[0].startsWith(c.message)) << messages_[0].toStdString();
        EXPECT_TRUE(messages_[0].endsWith("\n\nNo note was made for it.")) << messages_[0].toStdString();
    }
}

// A file of the older product: a folder in Georgia, a note with an RTF
// body and a password, a note of plain text.
QString NotesWindowCommands::olderBook()
{
    // The rows become a JSON layout, from which a Python script builds the binary book. Level is
    // the depth in the outline: Rome and Paris at 1 lie under Old travel at 0.
    QJsonArray notes;
    const struct {
        int level, kind;
        const char* title;
        int contentKind;
        const char* content;
    } rows[] = {{0, 0, "Old travel", 0, ""}, {1, 2, "Rome", 35, "{\\rtf1\\ansi Roman {\\b forum}.}"},
                {1, 2, "Paris", 0, "-8"}};
    for (const auto& row : rows) {
        // The id repeats the level, so Rome and Paris both carry 1 and ids in this book are not
        // unique.
        QJsonObject object{{"level", row.level}, {"kind", row.kind}, {"title", row.title}, {"id", row.level},
                           {"content_kind", row.contentKind}, {"content_text", row.content}};
        // Only Rome has kind 35, the RTF body, so it is the one note with a password.
        if (row.contentKind == 35)
            object["password"] = "veni";
        // Only the folder carries a font. The four style values are read back by the test as bold,
        // italic, underline and strikeout, here all but underline.
        if (row.kind == 0) {
            object["font_name"] = "Georgia";
            object["font_size"] = 14;
            object["font_color"] = 0x0000C0;
            object["style"] = QJsonArray{1, 1, 0, 1};
        }
        notes.append(object);
    }
    const QString layout = file(QStringLiteral("old.json"));
    QFile json(layout);
    EXPECT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(QJsonObject{{"version", "3.6"}, {"notes", notes}}).toJson());
    // Closed by hand, since another process reads the layout next and must find all of it on disk.
    json.close();
    const QString book = file(QStringLiteral("old.plx"));
    EXPECT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book", book.toStdString(),
                          "--layout", layout.toStdString()})
                  .exitCode,
              0);
    return book;
}

TEST_F(NotesWindowCommands, AnOlderProductFileLandsUnderTheCurrentNotesFolder)
{
    const QString book = olderBook();
    focus(trips_);
    // The import takes its parent from this entry, so focusing Trips must have set it.
    ASSERT_EQ(module_->CurrentFolders[4].Id, trips_);
    ASSERT_TRUE(window_->ImportPlennickFile(book));
    const int travel = idNamed(QStringLiteral("Old travel"));
    const int rome = idNamed(QStringLiteral("Rome"));
    ASSERT_GT(travel, 0);
    // Locate moves the table to the notebook's row, and the reads that follow apply to it until
    // the next Locate.
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(travel)));
    EXPECT_EQ(module_->Folders->GetAsInteger("ParentId"), trips_);
    EXPECT_EQ(module_->Folders->GetAsInteger("FolderType"), 201);
    EXPECT_EQ(module_->Folders->GetAsWideString("fldrfontname"), QStringLiteral("Georgia"));
    EXPECT_EQ(module_->Folders->GetAsInteger("fldrfontsize"), 14);
    EXPECT_EQ(module_->Folders->GetAsInteger("fldrfontcolor"), 0x0000C0);
    EXPECT_TRUE(module_->Folders->GetAsBoolean("fldrfontbold") && module_->Folders->GetAsBoolean("fldrfontitalic"));
    EXPECT_FALSE(module_->Folders->GetAsBoolean("fldrfontunderline"));
    EXPECT_TRUE(module_->Folders->GetAsBoolean("fldrfontstrikeout"));
    // The font is stored with the row, yet the row is not marked as using a custom font.
    EXPECT_FALSE(module_->Folders->GetAsBoolean("fldrusecustomfont"));
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(rome)));
    EXPECT_EQ(module_->Folders->GetAsInteger("ParentId"), travel);
    EXPECT_EQ(module_->Folders->GetAsInteger("order"), 1);
    // The RTF is kept byte for byte and not converted to the native form. Reading it also puts
    // NoteProperties on Rome, whose password is checked next.
    EXPECT_EQ(body(rome), QByteArray("{\\rtf1\\ansi Roman {\\b forum}.}"));
    EXPECT_TRUE(module_->NoteProperties->GetAsWideString("Passwd").isEmpty());
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("1 notes of this file were protected by a password")));
    // The RTF body opens in the note.
    focus(rome);
    EXPECT_TRUE(shown().contains(QStringLiteral("Roman forum"))) << shown().toStdString();
    // Twice: twice the rows.
    focus(trips_);
    ASSERT_TRUE(window_->ImportPlennickFile(book));
    // Oslo, Bergen and two notebooks named Old travel make 4; the imported notes lie one level
    // lower and are not counted.
    EXPECT_EQ(childCount(trips_), 4);
}

// The older product's notes are written one row each, with their bodies:
// the rows are, column by column, those a note made first and given its
// body afterwards has.
TEST_F(NotesWindowCommands, AnOlderProductFileGivesTheRowsOfNotesGivenTheirBodiesAfterwards)
{
    const QString book = olderBook();
    focus(trips_);
    ASSERT_TRUE(window_->ImportPlennickFile(book));
    // The ids are taken before the second import, after which each of these names belongs to two
    // rows.
    const std::map<QString, int> made = {{QStringLiteral("Old travel"), idNamed(QStringLiteral("Old travel"))},
                                         {QStringLiteral("Rome"), idNamed(QStringLiteral("Rome"))},
                                         {QStringLiteral("Paris"), idNamed(QStringLiteral("Paris"))}};
    // A store that writes the folder row first and the body in a second step. The same reader
    // fills it, so differences in the rows can only come from the way they are written.
    class TTwoWrites : public TOlderNotesStore {
    public:
        explicit TTwoWrites(Tdm& Module) : FModule(Module) {}
        int AddFolder(int ParentId, int FolderType, const QString& Name, int Order, const TOlderFolderFont* Font) override
        {
            // The style of the folder type is the base; a font from the file replaces its font
            // fields and switches both custom flags off.
            TFolderStyle style = FModule.GetTypeStyle(FolderType);
            if (Font) {
                style.UseCustomColor = style.UseCustomFont = false;
                style.FontName = Font->Name;
                style.FontColor = Font->Color;
                style.FontSize = Font->Size;
                style.Bold = Font->Bold;
                style.Italic = Font->Italic;
                style.Underline = Font->Underline;
                style.StrikeOut = Font->StrikeOut;
            }
            const int id = AddFolderRow(FModule.FolderTables(),
                                        TNewFolder{ParentId, FolderType, QString(), 0, 0, -1, Name, std::nullopt}, style,
                                        TPlannerDefaults(), Now(), Order);
            Made[Name] = id;
            return id;
        }
        void SetNoteBody(int Id, const QByteArray& Body) override { StoreNoteBody(FModule, Id, Body); }
        std::map<QString, int> Made;

    private:
        Tdm& FModule;
    } twoWrites(*module_);
    ASSERT_EQ(ImportOlderNotesFile(book, trips_, twoWrites, TOlderNotesOptions()).Records, 3);
    for (const auto& [name, id] : made) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_GT(id, 0);
        // A name the store never received gives 0 here and stops the test before rows are
        // compared.
        ASSERT_GT(twoWrites.Made[name], 0);
        // These columns differ by nature: each import has its own ids and its own Old travel as
        // parent, and the dates come from the clock.
        const std::set<std::string> ids = {"id", "ParentId", "CreationDate", "ModifiedDate"};
        EXPECT_EQ(rowOf("Folders", "id", id, ids), rowOf("Folders", "id", twoWrites.Made[name], ids));
        // A notebook is compared by its folder row alone; the properties and the body are compared
        // for the two notes.
        if (name == QLatin1String("Old travel"))
            continue;
        const std::set<std::string> noteIds = {"id", "NoteId", "FolderId"};
        EXPECT_EQ(rowOf("NoteProperties", "NoteId", id, noteIds),
                  rowOf("NoteProperties", "NoteId", twoWrites.Made[name], noteIds));
        EXPECT_EQ(body(id), body(twoWrites.Made[name]));
    }
}

}  // namespace
