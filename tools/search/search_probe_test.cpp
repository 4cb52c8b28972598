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
