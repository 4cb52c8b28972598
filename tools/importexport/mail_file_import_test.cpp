// Mail files through the wizard's import page: messages written by
// Python's email package stored byte for byte (read back with ztsql),
// mailbox files written by Python's mailbox.mbox as one table of cases,
// Outlook Express folder files written by the layout writer of
// sections/mail/dbx (damaged chains and loops included), each stored
// message raising the folder's count, the probe, and the screenshot of the
// mail import page.
#include "tools/importexport/importexport_test_support.h"

#include "data/front/velm_db_query.h"
#include "platform/mime/mbox.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/import/mail_file_import.h"
#include "tools/importexport/import_export_form.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <set>
#include <sstream>

namespace {

// Writes the messages of the "eml" cases: a plain one, a multipart one
// with an attachment, and one with non-ASCII headers, each as the SMTP
// policy writes it (CR LF).
const char kWriteMessages[] = R"PY(
import sys
from email.message import EmailMessage
from email import policy
folder = sys.argv[1]
plain = EmailMessage()
plain['From'] = 'Ann <ann@example.org>'
plain['To'] = 'bob@example.org'
plain['Subject'] = 'Plain words'
plain.set_content('First line.\n.A line that starts with a dot.\nLast line.\n')
multi = EmailMessage()
multi['From'] = 'carl@example.org'
multi['To'] = 'dora@example.org'
multi['Subject'] = 'With a file'
multi.set_content('See the attachment.\n')
multi.add_attachment(bytes(range(256)) * 4, maintype='application', subtype='octet-stream', filename='data.bin')
wide = EmailMessage()
wide['From'] = 'Jürgen Groß <juergen@example.org>'
wide['To'] = 'Зоя <zoya@example.org>'
wide['Subject'] = 'Grüße aus Köln – 東京'
wide.set_content('Hallo Zoya.\n')
for name, message in [('plain', plain), ('multi', multi), ('wide', wide)]:
    open('%s/%s.eml' % (folder, name), 'wb').write(message.as_bytes(policy=policy.SMTP))
)PY";

// Writes a mailbox of the messages given as texts (one an argument, "\n"
// line ends) with mailbox.mbox and prints each message's bytes as the
// module reads them back, in hex, one a line.
const char kWriteMailbox[] = R"PY(
import sys, mailbox, email
path = sys.argv[1]
box = mailbox.mbox(path, create=True)
for text in sys.argv[2:]:
    box.add(email.message_from_string(text))
box.flush()
box.close()
box = mailbox.mbox(path)
for key in box.keys():
    print(box.get_bytes(key).hex())
)PY";

QByteArray fromHex(const std::string& Line) { return QByteArray::fromHex(QByteArray::fromStdString(Line)); }

}  // namespace

class TMailFileImport : public TImportExportFixture {
protected:
    std::unique_ptr<TImportExportForm> ImportPage(int Step, const std::string& File, int Folder)
    {
        auto form = std::make_unique<TImportExportForm>(*module);
        form->ShowStep(Step);
        form->edFile->setText(QString::fromStdString(File));
        form->eb_ItemFolder->setProperty("Tag", Folder);
        return form;
    }
    // Start on the mail page with File into Folder; the messages shown.
    std::vector<QString> Import(const std::string& File, int Folder)
    {
        asked.clear();
        auto form = ImportPage(47, File, Folder);
        form->velmButton2->click();
        EXPECT_EQ(form->CurrentStep, 1);
        std::vector<QString> shown;
        for (const TLinkAsked& message : asked)
            shown.push_back(message.Message);
        return shown;
    }
    // The stored bytes of Folder's messages in the order they were stored.
    std::vector<QByteArray> Stored(int Folder)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM EmailList WHERE FolderId = " + std::to_string(Folder) + " ORDER BY id");
        query.Open();
        std::vector<int> ids;
        for (query.First(); !query.GetEof(); query.Next())
            ids.push_back(query.GetAsInteger("id"));
        std::vector<QByteArray> bodies;
        for (int id : ids)
            bodies.push_back(mail::StoredMessageBytes(*module, id));
        return bodies;
    }
    int ItemCount(int Folder)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(Folder));
        query.Open();
        return query.GetAsInteger("NumOfItems");
    }
    int NewFolder(const char* Name) { return module->AddFolder(Top(1300, "Mail"), 1301, QString(), 1, 0, 0, Name); }
    // A mailbox written by mailbox.mbox; the bytes it reads back.
    std::vector<QByteArray> Mailbox(const std::string& Path, const std::vector<std::string>& Texts)
    {
        std::vector<std::string> arguments = {Path};
        arguments.insert(arguments.end(), Texts.begin(), Texts.end());
        std::istringstream lines(Python(kWriteMailbox, arguments));
        std::vector<QByteArray> read;
        for (std::string line; std::getline(lines, line);)
            read.push_back(fromHex(line));
        return read;
    }
    // Folder's list rows in the order they were stored, without the columns
    // a store makes anew (ids, folder, dates of the store).
    std::vector<QStringList> ListRows(int Folder)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM EmailList WHERE FolderId = " + std::to_string(Folder) + " ORDER BY id");
        query.Open();
        const std::set<std::string> made = {"id",           "FolderId",     "EntryID", "MsgId", "CreationDate",
                                            "EmailRecdDate", "LastModificationTime", "BodyId"};
        std::vector<std::string> columns;
        for (int i = 0; i < query.GetFieldCount(); ++i)
            if (!made.count(query.GetFieldName(i)))
                columns.push_back(query.GetFieldName(i));
        std::vector<QStringList> rows;
        for (query.First(); !query.GetEof(); query.Next()) {
            QStringList row;
            for (const std::string& column : columns)
                row << query.GetAsWideString(column);
            rows.push_back(row);
        }
        return rows;
    }
    int RowCount(const char* Table)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT COUNT(*) AS n FROM ") + Table);
        query.Open();
        return query.GetAsInteger("n");
    }
    // A folder file written from Layout; the bytes each chain holds.
    std::vector<QByteArray> Dbx(const std::string& Path, const std::string& Layout)
    {
        const std::string json = scratch.file("layout.json");
        std::ofstream(json) << Layout;
        const ProgramResult made =
            RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/sections/mail/dbx/testdata/makedbx.py", Path, json});
        EXPECT_EQ(made.exitCode, 0);
        std::istringstream lines(made.output);
        std::vector<QByteArray> held;
        for (std::string line; std::getline(lines, line);)
            held.push_back(fromHex(line));
        return held;
    }
};

TEST_F(TMailFileImport, MessagesOfPythonsEmailPackageAreStoredByteForByte)
{
    Python(kWriteMessages, {scratch.path()});
    const int folder = NewFolder("Imported");
    std::vector<std::string> names = {"plain", "multi", "wide"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<QString> shown = Import(scratch.file(name + ".eml"), folder);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], "1 message was imported.");
    }
    const std::vector<QByteArray> stored = Stored(folder);
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(stored[i], FileBytes(scratch.file(names[i] + ".eml"))) << names[i];
    EXPECT_TRUE(stored[0].contains("\r\n.A line that starts with a dot.\r\n"));
    EXPECT_FALSE(stored[0].endsWith("\r\n.\r\n"));
    EXPECT_EQ(ItemCount(folder), 3);
    TVelmDBQuery list(module->Zentv.get());
    list.GetSQL()->SetText("SELECT Subject, HasRead FROM EmailList WHERE FolderId = " + std::to_string(folder) +
                           " ORDER BY id");
    list.Open();
    QStringList subjects;
    for (list.First(); !list.GetEof(); list.Next()) {
        subjects << list.GetAsWideString("Subject");
        EXPECT_FALSE(list.GetAsBoolean("HasRead"));
    }
    EXPECT_EQ(subjects, (QStringList{"Plain words", "With a file", QString::fromUtf8("Grüße aus Köln – 東京")}));

    // The engine's own SQL tool reads the same bytes from the closed file.
    module->CloseDatabase();
    const ProgramResult rows = RunProgram(
        {ZT_ZTSQL, "-c",
         "SELECT b.Body FROM EmailList l, EmailBody b WHERE b.id = l.BodyId AND l.FolderId = " +
             std::to_string(folder) + " ORDER BY l.id",
         file});
    ASSERT_EQ(rows.exitCode, 0) << rows.output;
    QByteArray expected = "Body\n";
    for (const std::string& name : names)
        expected += FileBytes(scratch.file(name + ".eml")).replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t") + "\n";
    EXPECT_EQ(QByteArray::fromStdString(rows.output), expected);
}

TEST_F(TMailFileImport, MailboxFilesOfPythonsMailboxModule)
{
    const std::string one = "From: a@example.org\nSubject: One\n\nHello.\n";
    const std::string two = "From: b@example.org\nSubject: Two\n\n.hidden dot line\nFrom here on we quote.\n"
                            ">From the past.\nEnd.\n";
    const std::string three = "From: c@example.org\nSubject: Three\n\nBye.\n";
    struct Case {
        const char* Name;
        const char* File;
        std::vector<std::string> Messages;  // written by mailbox.mbox
        QByteArray Before;                  // text in front of the first "From " line
        QByteArray Whole;                   // or the file as it stands
    };
    const Case cases[] = {
        {"three messages, the last one included", "three.mbx", {one, two, three}, {}, {}},
        {"no From line at all", "single.txt", {}, {}, "From: z@example.org\nSubject: Alone\n\nOnly me.\n"},
        {"lines before the first From line", "before", {one}, "Subject: stray\n\nWritten before.\n", {}},
    };
    int firstFolder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = scratch.file(c.File);
        std::vector<QByteArray> expected;
        if (!c.Whole.isEmpty()) {
            std::ofstream(path, std::ios::binary) << c.Whole.toStdString();
            expected.push_back(c.Whole);
        } else {
            expected = Mailbox(path, c.Messages);
            if (!c.Before.isEmpty()) {
                const QByteArray rest = FileBytes(path);
                std::ofstream(path, std::ios::binary | std::ios::trunc) << (c.Before + rest).toStdString();
                expected.insert(expected.begin(), c.Before);
            }
        }
        const int folder = NewFolder(c.Name);
        if (!firstFolder)
            firstFolder = folder;
        // The import reads quoted "From " lines back with one ">" less.
        for (QByteArray& message : expected)
            message = QString::fromLatin1(message)
                          .replace(QRegularExpression(QStringLiteral("^>(>*From )"),
                                                      QRegularExpression::MultilineOption),
                                   QStringLiteral("\\1"))
                          .toLatin1();
        const std::vector<QString> shown = Import(path, folder);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], expected.size() == 1 ? QStringLiteral("1 message was imported.")
                                                 : QStringLiteral("%1 messages were imported.").arg(expected.size()));
        EXPECT_EQ(Stored(folder), expected);
        EXPECT_EQ(ItemCount(folder), int(expected.size()));
    }
    // Python quoted the body's "From here" line, which comes back as it was
    // written; its ">From the past." line, which Python left as it stood,
    // reads as quoted once (the mboxrd reading), and the dot line stays.
    ASSERT_EQ(Stored(firstFolder).size(), 3u);
    EXPECT_TRUE(Stored(firstFolder)[1].contains("\n.hidden dot line\nFrom here on we quote.\nFrom the past.\n"));
}

TEST_F(TMailFileImport, AManyMessageMailboxStoresWhatOneMessageAtATimeStores)
{
    const int kCount = 130;  // three runs of 50, the last one short
    SetMailImportRunLength(50);
    const std::string path = scratch.file("many.mbx");
    std::vector<std::string> texts;
    for (int n = 0; n < kCount; ++n) {
        std::string text = "From: sender" + std::to_string(n % 37) + "@example.org\nTo: me@example.org\nSubject: Message " +
                           std::to_string(n) + "\n\n";
        for (int line = 0; line <= n % 7; ++line)
            text += "Line " + std::to_string(line) + " of message " + std::to_string(n) + ".\n";
        texts.push_back(text);
    }
    const std::vector<QByteArray> messages = Mailbox(path, texts);
    ASSERT_EQ(messages.size(), size_t(kCount));
    // Stored one at a time, as a single message is.
    const int alone = NewFolder("One at a time");
    for (const QByteArray& message : messages)
        ASSERT_TRUE(StoreImportedMessageBytes(*module, alone, message));
    const std::vector<QStringList> aloneRows = ListRows(alone);
    ASSERT_EQ(aloneRows.size(), size_t(kCount));
    struct Case {
        const char* Name;
        int FailListRow;  // the store's list row refused once (0: none)
        int StopAtReport;  // Progress says stop at this call (0: never)
        int Stored;
    };
    const Case cases[] = {
        {"every message", 0, 0, kCount},
        // The run is undone and its messages stored one at a time, so each
        // is stored once and no body stays without its list row.
        {"a list row refused in the second run", 70, 0, kCount},
        {"a list row refused in the short last run", 120, 0, kCount},
        {"cancelled at the first report", 0, 1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int folder = NewFolder(c.Name);
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int reports = 0;
        bool uncommitted = false;
        mail::FailListRowAfter(c.FailListRow);
        const TMailImportCount count =
            ImportMailboxMessages(*module, folder, file, [&](int64_t Done, int64_t Total) {
                EXPECT_LE(Done, Total);
                uncommitted = uncommitted || module->Zentv->InTransaction();
                return ++reports != c.StopAtReport;
            });
        mail::FailListRowAfter(0);
        EXPECT_EQ(count.Stored, c.Stored);
        EXPECT_EQ(count.Skipped, 0);
        EXPECT_EQ(count.Cancelled, c.StopAtReport > 0);
        EXPECT_FALSE(uncommitted) << "Progress was told inside a run's transaction";
        EXPECT_FALSE(module->Zentv->InTransaction());
        EXPECT_EQ(Stored(folder), std::vector<QByteArray>(messages.begin(), messages.begin() + c.Stored));
        EXPECT_EQ(ListRows(folder), std::vector<QStringList>(aloneRows.begin(), aloneRows.begin() + c.Stored));
        EXPECT_EQ(ItemCount(folder), c.Stored);
        EXPECT_EQ(RowCount("EmailBody"), RowCount("EmailList"));
    }
    SetMailImportRunLength(0);
}

TEST_F(TMailFileImport, AMailboxThisProgramWroteImportsAsTheSameMessages)
{
    const std::vector<QByteArray> messages = {
        "From: a@example.org\r\nSubject: Quoted\r\n\r\nFrom here on.\r\n>From before.\r\n>>From long ago.\r\nEnd.\r\n",
        "From: b@example.org\nSubject: Plain\n\nNo separator lines at all.\n",
        "From: c@example.org\nSubject: Last\n\nFrom the last line",
    };
    const std::string path = scratch.file("ours.mbx");
    {
        QFile out(QString::fromStdString(path));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        MboxWriter writer(out);
        for (const QByteArray& message : messages)
            ASSERT_TRUE(writer.write(message, 1767225600, "a@example.org"));
    }
    ASSERT_TRUE(FileBytes(path).contains("\r\n>From here on.\r\n>>From before.\r\n>>>From long ago."));
    const int folder = NewFolder("Round trip");
    ASSERT_EQ(Import(path, folder), std::vector<QString>{QStringLiteral("3 messages were imported.")});
    std::vector<QByteArray> expected = messages;
    expected.back() += '\n';  // the writer ends the last line
    EXPECT_EQ(Stored(folder), expected);
}

TEST_F(TMailFileImport, FolderFilesOfTheOlderMailProgram)
{
    const std::string big = [] {
        std::string text = "From: long@example.org\r\nSubject: Long\r\n\r\n";
        while (text.size() < 1500)
            text += std::string(70, 'x') + "\r\n";
        return text;
    }();
    const std::string bigFile = scratch.file("long.eml");
    std::ofstream(bigFile, std::ios::binary) << big;
    const std::string three = R"({"messages": [{"text": "From: a@example.org\r\nSubject: A\r\n\r\nA.\r\n.dot\r\n"},
        {"text": "From: b@example.org\r\nSubject: B\r\n\r\nB.\r\n"}, {"text_file": ")" + bigFile + R"("}]})";
    struct Case {
        const char* Name;
        std::string Layout;
        size_t Stored;
    };
    const Case cases[] = {
        {"three messages", three, 3},
        {"a message count of 0", R"({"count": 0, "messages": [{"text": "Subject: A\r\n\r\nA\r\n"}]})", 0},
        {"links back to visited nodes",
         R"({"index": "loops", "messages": [{"text": "Subject: A\r\n\r\nA\r\n"}, {"text": "Subject: B\r\n\r\nB\r\n"},
             {"text": "Subject: C\r\n\r\nC\r\n"}]})",
         3},
        {"a chain that loops", R"({"messages": [{"text_file": ")" + bigFile + R"(", "chain": "loop"}]})", 1},
        {"a block count of 5000", R"({"messages": [{"text_file": ")" + bigFile + R"(", "chain": "count5000"}]})", 1},
        {"an offset past the end", R"({"messages": [{"text_file": ")" + bigFile + R"(", "chain": "past_end"}]})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = scratch.file("folder.dbx");
        std::vector<QByteArray> held = Dbx(path, c.Layout);
        const int folder = NewFolder(c.Name);
        const std::vector<QString> shown = Import(path, folder);
        std::vector<QByteArray> stored = Stored(folder);
        EXPECT_EQ(stored.size(), c.Stored);
        EXPECT_EQ(ItemCount(folder), int(c.Stored));
        if (c.Stored == 0) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        // Each message once, as its chain holds it, whatever order the
        // index gave.
        std::sort(stored.begin(), stored.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(stored, held);
    }
    // A file of another kind with the name of a folder file imports
    // nothing and says nothing.
    const std::string text = scratch.file("not.dbx");
    std::ofstream(text) << std::string(600, 'A');
    const int folder = NewFolder("Nothing");
    EXPECT_TRUE(Import(text, folder).empty());
    EXPECT_TRUE(Stored(folder).empty());
}

TEST_F(TMailFileImport, TheProbeImportsAMailboxAndCountsTheMessages)
{
    const std::string path = scratch.file("box.mbx");
    Mailbox(path, {"Subject: 1\n\none\n", "Subject: 2\n\ntwo\n"});
    const int folder = NewFolder("Probed");
    module->CloseDatabase();
    const ProgramResult result = Probe({"import", file, "47", path, "--folder", std::to_string(folder)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "message: 2 messages were imported.\n2\n");
}

TEST_F(TMailFileImport, ScreenshotOfTheMailImportPage)
{
    QDir().mkpath(ZT_SCREENSHOT_DIR);
    auto form = ImportPage(47, "/home/user/Mail/archive.mbx", mailFolder);
    QString name;
    module->GetFolderName(mailFolder, name);
    form->eb_ItemFolder->setText(name);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->PageControl1->currentWidget()->objectName(), "tsGenImportFile");
    EXPECT_EQ(form->eb_ItemFolder->text(), "Inbox");
    EXPECT_EQ(form->edFile->text(), "/home/user/Mail/archive.mbx");
    EXPECT_TRUE(form->grab().toImage().save(ZT_SCREENSHOT_DIR "/wizard-import.png"));
}
