// The full search end to end through search_probe: the fixture database
// closed, its index built by "search_probe index", then searched by words
// as the administrator and as a user who may see one contacts folder.
#include "app/choosers/chooser_fixture.h"

#include <QtEndian>

namespace {

// Runs the search program as a separate process on the fixture's database file and checks the
// lines it prints. The fixture adds records of several kinds whose texts hold "alpha" and "beta"
// at different places, and keeps their ids for the expected lines. Each test first completes its
// data, closes the database, has the program build the index, and then searches. probeLines
// returns the raw lines, and shortForm reduces them to what stays the same from run to run.
QStringList probeLines(const std::vector<std::string>& Arguments)
{
    std::vector<std::string> command = {ZT_SEARCH_PROBE};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const ProgramResult result = RunProgram(command);
    // A failure is recorded but the lines are still returned; ASSERT_EQ cannot be used in a
    // function that returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    QStringList lines = QString::fromStdString(result.output).split('\n');
    // The newline at the end of the output gives an empty last element, which would upset
    // comparisons with whole lists.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The status without its time, and "kind id" of each result.
QStringList shortForm(const QStringList& Lines)
{
    // A result line has its kind in cell 1 and its id in cell 2. A status line has no tabs and is
    // cut at the two spaces before the bracket, so "Found 3 matching results.  (1.50 mseconds)"
    // loses its time.
    QStringList out;
    for (const QString& line : Lines) {
        const QStringList cells = line.split('\t');
        out << (cells.size() > 2 ? cells[1] + " " + cells[2] : line.section("  (", 0, 0));
    }
    return out;
}

// The caller must have put the row into edit or append before and must post it afterwards.
void writeUserBlob(TVelmDBTable& Table, const char* Column, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    stream->Write(Bytes.constData(), Bytes.size());
    Table.StoreBlobStream(Column, stream.get());
}

class FullSearchProbe : public TChooserFixture {
protected:
    void SetUp() override
    {
        TChooserFixture::SetUp();
        // "alpha" is the first word here, the second in workContact and the third in the task,
        // which gives the tests an order to check.
        contact = AddRow(*module->Contacts, {{"FileAs", "alpha beta"}, {"Folder", friends}});
        AddRow(*module->Contacts, {{"FileAs", "alpha only"}, {"Folder", friends}});
        workContact = AddRow(*module->Contacts, {{"FileAs", "the alpha beta"}, {"Folder", work}});
        task = AddRow(*module->TaskEvents, {{"Subject", "first second alpha beta"}, {"FolderId", taskFolder}});
        bookmark = AddRow(*module->Bookmarks, {{"Title", "alpha beta site"}, {"FolderId", 31}, {"URL", "https://a.example"}});
        const int mailTop = Top(1300, "Mail");
        // renderPair drops mail lying in the special folder of type 1360, so spamMail matches both
        // words and must still not appear.
        const int spam = module->AddFolder(mailTop, 1360, QString(), 1, 0, 0, "Spam");
        const int inbox = module->AddFolder(mailTop, 1310, QString(), 1, 0, 0, "Inbox");
        mail = AddRow(*module->EmailList, {{"Subject", "one alpha beta"}, {"FolderId", inbox}});
        spamMail = AddRow(*module->EmailList, {{"Subject", "alpha beta offer"}, {"FolderId", spam}});
        note = module->AddFolder(Top(200, "Notes"), 202, QString(), 1, 0, 0, "two three alpha beta");
    }
    int contact = 0, workContact = 0, task = 0, bookmark = 0, mail = 0, spamMail = 0, note = 0;
};

TEST_F(FullSearchProbe, WordsFindTheRecordsHoldingAllOfThemAsTheUserMaySee)
{
    // A user of status 3 with every section right who may see Friends only.
    const int user = AddRow(*module->Resources, {{"Caption", "Uma"}, {"ResourceID", "uma"}, {"Status", 3}});
    ASSERT_TRUE(module->Resources->Locate("id", TVariant::FromInteger(user)));
    module->Resources->Edit();
    // The loop sets bytes 4 to 15, for the rights 1 to 12.
    QByteArray rights(308, '\0');
    for (int p = 1; p <= 12; ++p)
        rights[3 + p] = 1;
    writeUserBlob(*module->Resources, "ItemSettings", rights);
    // Two 32-bit values, the Friends folder's id and then -1, written in little-endian order
    // whatever the machine.
    QByteArray folders(8, '\0');
    qToLittleEndian<qint32>(friends, folders.data());
    qToLittleEndian<qint32>(-1, folders.data() + 4);
    writeUserBlob(*module->Resources, "FolderSettings", folders);
    ASSERT_TRUE(module->Resources->Post());
    // More matches than kMostShownResults, for the cap test at the end.
    for (int i = 0; i < 120; ++i)
        AddRow(*module->Contacts, {{"FileAs", QString("omega %1").arg(i)}, {"Folder", work}});
    module->CloseDatabase();

    // The lexicon is still empty, so the search stops before it looks at the word.
    EXPECT_EQ(probeLines({"full", file, "alpha"}), QStringList{"INDEX NEEDED"});
    ASSERT_TRUE(probeLines({"index", file}).value(0).startsWith("INDEXED "));

    const std::string u = std::to_string(user);
    const auto c = [](int Kind, int Id) { return QString("%1 %2").arg(Kind).arg(Id); };
    // The third and fourth words, of 2 and 33 characters, lie just outside the indexed lengths 3
    // to 32. The last case repeats the Contacts search as the limited user, for whom the contact
    // in the work folder drops out.
    const struct {
        std::vector<std::string> Args;
        QStringList Expected;
    } cases[] = {
        {{"alpha", "nowhere"}, {"No items found for [alpha nowhere]. Consider trying [alpha]"}},
        {{"qqqzz", "nowhere"}, {"Found no matching words for qqqzz nowhere"}},
        {{"al"}, {"Found no matching words for al"}},
        {{std::string(33, 'a')}, {"Found no matching words for " + QString(33, 'a')}},
        {{"alpha", "beta", "--sections", "Contacts,Tasks"},
         {"Found 3 matching results.", c(602, contact), c(602, workContact), c(302, task)}},
        {{"alpha", "beta", "--sections", "Contacts", "--user", u}, {"Found 1 matching result.", c(602, contact)}},
    };
    for (const auto& one : cases) {
        std::vector<std::string> args = {"full", file};
        args.insert(args.end(), one.Args.begin(), one.Args.end());
        const QStringList got = shortForm(probeLines(args));
        EXPECT_EQ(got, one.Expected) << one.Args[0];
    }
    // Both words: six results, the spam mail and "alpha only" left out, the
    // records where alpha stands earliest first; two spaces change nothing.
    const QStringList order = shortForm(probeLines({"full", file, "alpha", "beta"}));
    EXPECT_EQ(order.value(0), "Found 6 matching results.");
    // Tested by presence, not by place: contact and bookmark both begin with "alpha", and the
    // statement leaves the order of such ties open.
    for (const QString& one : {c(602, contact), c(602, workContact), c(302, task), c(1102, bookmark), c(1400, mail),
                               c(202, note)})
        EXPECT_TRUE(order.contains(one)) << one.toStdString();
    EXPECT_FALSE(order.contains(c(1400, spamMail)));
    // The status line and six results.
    EXPECT_EQ(order.size(), 7);
    EXPECT_EQ(shortForm(probeLines({"full", file, "alpha  beta"})), order);
    // indexOf would give -1 for an absent line and pass too easily; the contains checks above rule
    // that out.
    EXPECT_LT(order.indexOf(c(602, contact)), order.indexOf(c(302, task)));
    EXPECT_LT(order.indexOf(c(602, workContact)), order.indexOf(c(202, note)));

    // Twenty words search nothing and say nothing.
    std::vector<std::string> twenty = {"full", file};
    // The limit itself is already refused, as the search compares with >=.
    for (int i = 0; i < 20; ++i)
        twenty.push_back("alpha");
    EXPECT_EQ(probeLines(twenty), QStringList{"NO SEARCH"});
    // More than 100 matches: exactly 100.
    const QStringList many = probeLines({"full", file, "omega"});
    // The status line and 100 results. It is an ASSERT because many[0] is read next.
    ASSERT_EQ(many.size(), 101);
    // The status counts the results shown, not the 120 matches.
    EXPECT_TRUE(many[0].startsWith("Found 100 matching results.  (")) << many[0].toStdString();
}

TEST_F(FullSearchProbe, LinksCarryTheWordsAndBookmarksTheirAddress)
{
    // The note's stored body (plain text) gives its extract.
    const QString body = QString("filler ").repeated(10) + "the alpha and beta body text";
    // The note may or may not have its properties row by now, so the body goes into a new row or
    // the existing one.
    if (!module->NoteProperties->Locate("NoteId", TVariant::FromInteger(note))) {
        module->NoteProperties->Append();
        module->NoteProperties->SetAsInteger("NoteId", note);
    } else {
        module->NoteProperties->Edit();
    }
    writeUserBlob(*module->NoteProperties, "DocumentBody", body.toUtf8());
    ASSERT_TRUE(module->NoteProperties->Post());
    module->CloseDatabase();
    // Run after the body is posted, so that the index covers it.
    probeLines({"index", file});
    // Gives the cells of the first line of a kind. The status line has no cell 1 and is passed
    // over; with no match the list is empty, and value() then answers an empty string.
    const auto resultOf = [&](const std::vector<std::string>& Args, int Kind) {
        std::vector<std::string> args = {"full", file};
        args.insert(args.end(), Args.begin(), Args.end());
        for (const QString& line : probeLines(args))
            if (line.section('\t', 1, 1) == QString::number(Kind))
                return line.split('\t');
        return QStringList();
    };
    EXPECT_EQ(resultOf({"alpha"}, 202).value(3), QString("plennick://id.%1&q=alpha").arg(note));
    EXPECT_EQ(resultOf({"alpha", "beta"}, 202).value(3), QString("plennick://id.%1&q=regex:(alpha|beta)").arg(note));
    const QStringList site = resultOf({"alpha", "beta"}, 1102);
    EXPECT_EQ(site.value(4), "alpha beta site");
    EXPECT_EQ(site.value(6), "https://a.example");
    // A contact's link carries no words; the suffix is for notes alone.
    EXPECT_EQ(resultOf({"alpha", "beta"}, 602).value(3), QString("contact://%1/%2").arg(friends).arg(contact));
    // "alpha" first stands at position 75: "..." + the text from 20 before it
    // + "...".
    const QString extract = resultOf({"alpha", "--extract"}, 202).value(5);
    // The body has 98 characters, so 44 remain from index 54. With the dots that makes 50, well
    // under the 200 at which TextExtract would cut again.
    EXPECT_EQ(extract, "..." + body.mid(74 - 20) + "...") << extract.toStdString();
    EXPECT_EQ(resultOf({"alpha"}, 202).value(5), "");
}

}  // namespace
