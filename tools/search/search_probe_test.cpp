// search_probe over the fixture's closed database file: the statement and
// rows of a field search, as the administrator and as a user who may see
// one contacts folder, a body search, and the SQL tab's answers.
#include "app/choosers/chooser_fixture.h"

#include <QtEndian>

using TSearchProbe = TChooserFixture;

namespace {

QString searchProbe(const std::vector<std::string>& Arguments)
{
    std::vector<std::string> command = {ZT_SEARCH_PROBE};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const ProgramResult result = RunProgram(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QString::fromStdString(result.output);
}

void writeBlob(TVelmDBTable& Table, const char* Column, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    stream->Write(Bytes.constData(), Bytes.size());
    Table.StoreBlobStream(Column, stream.get());
}

} // namespace

TEST_F(TSearchProbe, FieldBodyAndSqlFromTheFile)
{
    // A user of status 3 with the contacts right who may see Friends.
    const int user = AddRow(*module->Resources, {{"Caption", "Uma"}, {"ResourceID", "uma"}, {"Status", 3}});
    ASSERT_TRUE(module->Resources->Locate("id", TVariant::FromInteger(user)));
    module->Resources->Edit();
    QByteArray rights(308, '\0');
    rights[3 + 2] = 1;
    writeBlob(*module->Resources, "ItemSettings", rights);
    QByteArray folders(8, '\0');
    qToLittleEndian<qint32>(friends, folders.data());
    qToLittleEndian<qint32>(-1, folders.data() + 4);
    writeBlob(*module->Resources, "FolderSettings", folders);
    ASSERT_TRUE(module->Resources->Post());
    module->AddFolder(Top(200, "Notes"), 202, "Off to Berlin", 1, 0, 0, "Trip");
    module->CloseDatabase();

    const QString all = searchProbe({"field", file, "1", "FileAs", "ANN"});
    const QStringList lines = all.split('\n');
    EXPECT_EQ(lines.value(0), "SELECT FileAs, FullName, JobTitle, CompanyName, PrimaryTelephoneNumber, "
                              "PrimaryEmailAddress, PrimaryURL, BusinessAddressStreet, BusinessAddressCity, "
                              "BusinessAddressState, BusinessAddressPostalCode, BusinessAddressCountry, id FROM "
                              "Contacts WHERE LOWER(FileAs) LIKE LOWER('%ANN%')");
    EXPECT_EQ(lines.value(1), "found 2");
    EXPECT_TRUE(lines.value(2).startsWith("FileAs\tFullName"));
    EXPECT_EQ(searchProbe({"field", file, "1", "FileAs", "ANN", "--case"}).split('\n').value(1), "found 0");
    EXPECT_EQ(searchProbe({"field", file, "1", "FileAs", "W", "--case", "--mode", "starts"}).split('\n').value(1),
              "found 1");
    // The restricted user sees only the contacts of Friends.
    EXPECT_EQ(searchProbe({"field", file, "1", "FileAs", "", "--user", std::to_string(user)}).split('\n').value(1),
              "found 3");
    EXPECT_EQ(searchProbe({"field", file, "1", "FileAs", ""}).split('\n').value(1), "found 4");
    const QStringList body = searchProbe({"body", file, "4", "BERLIN"}).split('\n');
    EXPECT_EQ(body.value(0), "found 1");
    EXPECT_TRUE(body.value(2).startsWith("Trip\t")) << body.value(2).toStdString();
    EXPECT_TRUE(searchProbe({"sql", file, "UPDATE Contacts SET FileAs = 'x'", "--user", std::to_string(user)})
                    .startsWith("Error executing SQL: Only an administrator may run statements that change the "
                                "database."));
    EXPECT_TRUE(searchProbe({"sql", file, "SELECT FileAs FROM Contacts ORDER BY FileAs"})
                    .startsWith("Found: 4 matching records in "));
    EXPECT_TRUE(searchProbe({"sql", file, "SELECT nothing FROM nowhere"}).startsWith("Error in SQL: "));
}

namespace {

// What a statement could have changed, read by the engine's SQL tool on the
// closed file: the contacts, the users' status and which tables exist.
std::string databaseState(const std::string& File)
{
    std::string state;
    for (const char* sql : {"SELECT id, FileAs FROM Contacts ORDER BY id", "SELECT ResourceID, Status FROM Resources",
                            "SELECT COUNT(*) AS N FROM Junk", "SELECT COUNT(*) AS N FROM Junk2"}) {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, File});
        state += std::to_string(result.exitCode) + ":" + result.output + "\n";
    }
    return state;
}

}  // namespace

// The SQL tab as a user of status 3: a text runs only when it is one query
// that writes nothing, however the rest is hidden; an administrator's text
// runs whole and its status says what happened.
TEST_F(TSearchProbe, OnlyOneReadOnlyQueryRunsForAUserWithoutTheAdministrationRight)
{
    const int user = AddRow(*module->Resources, {{"Caption", "Uma"}, {"ResourceID", "uma"}, {"Status", 3}});
    module->CloseDatabase();
    ASSERT_EQ(RunProgram({ZT_ZTSQL, "-c", "CREATE TABLE Junk (a INTEGER)", file}).exitCode, 0);
    const std::string before = databaseState(file);
    const std::string uma = std::to_string(user);
    const std::string refused =
        "Error executing SQL: Only an administrator may run statements that change the database.";
    for (const char* sql : {
             "select id from Folders where id=1; delete from Contacts where FileAs='Ann'",
             "select id from Folders where id=1; drop table Junk",
             "select id from Folders where id=1; update Resources set Status=1 where ResourceID='uma'",
             "select * into Junk2 from Folders",
             "select id from Folders /* ; */ where id=1; delete from Contacts where FileAs='Ann'",
             "select id from Folders -- ;\n; drop table Junk",
             "select id from Folders where id=1\n;\nupdate Resources set Status=1 where ResourceID='uma'",
             "SeLeCt id FrOm Folders; DrOp TaBlE Junk",
             "(select id from Folders); delete from Contacts where FileAs='Ann'",
             "SELECT id INTO Junk2 FROM Folders",
         }) {
        EXPECT_EQ(searchProbe({"sql", file, sql, "--user", uma}).split('\n').value(0).toStdString(), refused) << sql;
        EXPECT_EQ(databaseState(file), before) << sql;
    }
    // A ";" inside a literal, a trailing ";" and a UNION run and fill the grid.
    for (const auto& [sql, found] :
         {std::pair{"select FileAs from Contacts where FileAs <> 'a;b'", 4},
          std::pair{"select FileAs from Contacts where FileAs = 'Ann';", 1},
          std::pair{"select FileAs from Contacts where FileAs = 'Ann' union select Name from Folders where id = -1", 1}}) {
        const QStringList lines = searchProbe({"sql", file, sql, "--user", uma}).split('\n');
        EXPECT_TRUE(lines.value(0).startsWith("Found: " + QString::number(found) + " matching records in "))
            << sql << " " << lines.value(0).toStdString();
        EXPECT_EQ(lines.value(1), "found " + QString::number(found)) << sql;
    }
    EXPECT_EQ(databaseState(file), before);

    // The administrator's text runs as written; its status tells the truth.
    EXPECT_TRUE(searchProbe({"sql", file, "select id from Folders where id=1; delete from Contacts where FileAs='Ann'"})
                    .startsWith("Query has finished. ("));
    const ProgramResult ann = RunProgram({ZT_ZTSQL, "-c", "SELECT COUNT(*) AS N FROM Contacts WHERE FileAs='Ann'", file});
    EXPECT_NE(ann.output.find("\n0"), std::string::npos) << ann.output;
    EXPECT_TRUE(searchProbe({"sql", file, "delete from Contacts where FileAs='Nobody'; select FileAs from Contacts"})
                    .startsWith("Found: 3 matching records in "));
}
