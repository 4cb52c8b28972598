// The contacts window's file commands through the driver, in the running
// program: two contacts of a new database exported as vCards (read by
// python3-vobject) and as the list (read by Python's csv module), the
// vCard file imported back into another folder and a tab-separated file
// imported through the CSV dialog, the rows read with ztsql.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveContactsTransfer, VCardsAndListsLeaveTheProgramAndCardsAndCsvComeBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/new.zt3";
    const QStringList folders = MakeDriveContactFolders(dir.path(), home, {"Friends", "Imported"});
    ASSERT_EQ(folders.size(), 2);
    const std::string friends = folders[0].toStdString(), imported = folders[1].toStdString();
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, FullName, LastName, FirstName, CompanyName, "
                   "BusinessAddressStreet, BusinessAddressCity, Birthday, flag5) VALUES (" + friends +
                       ", 'Lee, Ann', 'Ann Lee', 'Lee', 'Ann', 'Velm; Works', 'Harbour Road 1', 'Port Velm', "
                       "'03/05/1970 00:00:00', 536870911), (" + friends +
                       ", 'Орлова, Анна', 'Анна Орлова', 'Орлова', 'Анна', '', '', '', NULL, 536870911)");
    const QString vcf = dir.path() + "/friends.vcf", list = dir.path() + "/friends.csv",
                  tabs = dir.path() + "/more.csv";
    {
        QFile out(tabs);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Last\tFirst\r\nEk\tBo\r\n");
    }
    const TDriveRun second = RunDrive(
        home,
        "section 2\nselect " + QString::fromStdString(friends) + "\ncontacts select 1 2\ncontacts export-vcard " +
            vcf + "\ncontacts export-list " + list + "\nselect " + QString::fromStdString(imported) +
            "\ncontacts import 3 " + vcf + "\nwait 300\ncontacts list\ncontacts import 2 " + tabs +
            "\nwait 300\ncsvimport map 1 LastName\ncsvimport map 2 FirstName\ncsvimport begin\nwait 300\n"
            "contacts list\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("CONTACTS import"),
              (QStringList{"CONTACTS import closed", "CONTACTS import closed"}));
    EXPECT_EQ(second.LinesStartingWith("FILE: "),
              (QStringList{"FILE: Save as vCard File|" + vcf, "FILE: Velm Zentavo  - Export List as...|" + list,
                           "FILE: Velm Zentavo  - Import Contacts from File|" + vcf,
                           "FILE: Velm Zentavo  - Import Contacts from File|" + tabs}));
    EXPECT_TRUE(second.LinesStartingWith("DIALOG: ").isEmpty()) << second.Lines.join('\n').toStdString();

    const char* reader = R"PY(
import csv, sys, vobject
for c in vobject.readComponents(open(sys.argv[1], encoding='ascii', newline='').read(), allowQP=True):
    bday = c.bday.value if 'bday' in c.contents else '-'
    print('|'.join([c.n.value.family, c.fn.value, ','.join(c.org.value), c.adr.value.street, bday]))
for row in csv.reader(open(sys.argv[2], encoding='utf-8-sig', newline='')):
    print('%d %s' % (len(row), row[1]))
)PY";
    const ProgramResult read = RunProgram({"/usr/bin/python3", "-c", reader, vcf.toStdString(), list.toStdString()});
    ASSERT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "Lee|Ann Lee|Velm; Works|Harbour Road 1|19700305\n"
                           "Орлова|Анна Орлова|||-\n"
                           "43 File As\n43 Lee, Ann\n43 Орлова, Анна\n");
    // The cards have no sort string: each is filed by family and given
    // name, as the CSV import files the CSV row.
    EXPECT_EQ(DriveSql(file, "SELECT FileAs, LastName, FullName, CompanyName, Birthday FROM Contacts WHERE Folder = " +
                                 imported + " ORDER BY id"),
              "FileAs\tLastName\tFullName\tCompanyName\tBirthday\n"
              "Lee Ann\tLee\tAnn Lee\tVelm; Works\t3/5/1970\n"
              "Орлова Анна\tОрлова\tАнна Орлова\t\t12/30/1899\n"
              "Ek Bo\tEk\tBo Ek\t\t\n");
}

} // namespace
