// Messages handed to the rest of the program, as a user does it: the senders
// of three selected messages made contacts (one is a contact already and is
// skipped), read back with ztsql; their rows marked as known contacts;
// "Locate Contact..." on a known sender and on an unknown one; the list and
// three messages printed to PDF through the print preview and read back
// with pdftotext (with and without the header); the list and the messages
// exported, the ".eml" files read by Python's email.
#include "program/drive/drive_test_support.h"
#include "testing/support/outside_reference.h"


#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DriveMailOut : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/office.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file_));
        ASSERT_TRUE(MakeQuietDriveHome(dir_.path() + "/home"));
        const char* messages[][2] = {{"Ann Example <ann@example.org>", "Alpha"},
                                     {"Bob <bob@example.net>", "Beta"},
                                     {"dora@example.org", "Gamma"},
                                     {"Ann Example <ann@example.org>", "Delta"},
                                     {"Eve <eve@example.org>", "Epsilon"}};
        int hour = 1;
        for (const auto& [from, subject] : messages) {
            const QString eml = dir_.path() + "/" + subject + ".eml";
            ASSERT_TRUE(AddSampleMail(stores_, eml, from, subject, SampleMailDate(hour++),
                                      QByteArray("Body of ") + subject));
        }
    }
    // The contacts folder "People" (id 2 of a fresh database, below the top
    // folder the contacts section makes) and the messages in the Inbox.
    QString Start() const
    {
        return QStringLiteral("section 2\ncontacts add-folder People\nsection 9\nmailbox automark 0\n") + stores_ +
               QStringLiteral("mailbox show Inbox\n");
    }
    TDriveRun Run(const QString& Script)
    {
        const TDriveRun run = RunDrive(dir_.path() + "/home", Script, {file_, "-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
        return run;
    }
    QString Path(const QString& Name) const { return dir_.path() + "/" + Name; }

    QTemporaryDir dir_;
    QString file_;
    QString stores_;
};

TEST_F(DriveMailOut, SendersBecomeContactsAndAKnownSenderIsLocated)
{
    // Bob is a contact already.
    DriveSql(file_, "INSERT INTO Contacts (Folder, FileAs, PrimaryEmailAddress) VALUES (2, 'Bob Known', "
                    "'bob@example.net')");
    const TDriveRun run = Run(Start() +
                              "choosefolder 2\nanswer 6\nanswer 6\nanswer 6\n"
                              "mailout contacts Alpha|Beta|Gamma\n"
                              "mailout contactswindow\n"
                              "section 9\n"
                              "mailout marks\n"
                              "mailout locate Beta\n"
                              "mailout contactswindow\n"
                              "section 9\n"
                              // Eve has none: "Add to &Contacts", then "&Go to Contact".
                              "answer 7\nchoosefolder 2\nanswer 6\n"
                              "mailout locate Epsilon\n"
                              "mailout contactswindow\n"
                              "quit\n");
    const QString all = run.Lines.join('\n');
    EXPECT_TRUE(run.Lines.contains("FOLDER 2")) << all.toStdString();
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(dialogs.size(), 5) << all.toStdString();
    EXPECT_EQ(dialogs[0].toStdString(), "DIALOG: Velm Zentavo  - Confirmation|Are you sure you want to add the Sender(s) of the "
                          "selected messages to the Contacts.");
    EXPECT_EQ(dialogs[1].toStdString(), "DIALOG: Velm Zentavo  - Warning|bob@example.net\r\\n\r\\nA Contact has been found already in "
                          "the Contacts section with this primary email address.");
    EXPECT_EQ(dialogs[2].toStdString(), "DIALOG: Velm Zentavo  - Information|2 new Contact(s) have been added.");
    EXPECT_EQ(dialogs[3].toStdString(), "DIALOG: Velm Zentavo  - Warning|eve@example.org\r\\n\r\\nA Contact cannot be found in the "
                          "Contacts section with this primary email address.");
    EXPECT_EQ(dialogs[4].toStdString(), "DIALOG: Velm Zentavo  - Information|New Contact has been added.");
    // "&Skip this one" added nothing for Bob: two rows beside his, with the
    // name, the address and its one "Mail 1" entry; Dora's bare address has
    // empty names.
    EXPECT_EQ(DriveSql(file_, "SELECT id, Folder, FileAs, FullName, LastName, PrimaryEmailAddress, EmailAddresses "
                              "FROM Contacts ORDER BY id"),
              "id\tFolder\tFileAs\tFullName\tLastName\tPrimaryEmailAddress\tEmailAddresses\n"
              "1\t2\tBob Known\t\t\tbob@example.net\t\n"
              "2\t2\tAnn Example\tAnn Example\tAnn Example\tann@example.org\tMail 1\\tann@example.org\\r\\n\n"
              "3\t2\t\t\t\tdora@example.org\tMail 1\\tdora@example.org\\r\\n\n"
              "4\t2\tEve\tEve\tEve\teve@example.org\tMail 1\\teve@example.org\\r\\n\n");
    // "&Go to Contacts" shows the folder with the new contacts selected;
    // "Locate Contact..." shows Bob's row focused, then Eve's new one.
    EXPECT_EQ(run.LinesStartingWith("CONTACTSWINDOW "),
              (QStringList{"CONTACTSWINDOW section=2 folder=2 focused=2 selected=2,3",
                           "CONTACTSWINDOW section=2 folder=2 focused=1 selected=1",
                           "CONTACTSWINDOW section=2 folder=2 focused=4 selected=4"}))
        << all.toStdString();
    // Every row of those senders carries the mark, Delta (Ann again) too.
    EXPECT_EQ(run.LinesStartingWith("MARK "),
              (QStringList{"MARK Alpha known=1", "MARK Beta known=1", "MARK Gamma known=1", "MARK Delta known=1",
                           "MARK Epsilon known=0"}))
        << all.toStdString();
}

TEST_F(DriveMailOut, TheListAndThreeMessagesPrintToPdfEachMessageFromANewPage)
{
    if (RunProgram({"pdftotext", "-v"}).exitCode < 0)
        return MissingReference("pdftotext (poppler-utils) is not installed");
    const TDriveRun run = Run(Start() +
                              "printto " + Path("list.pdf") + "\npreview status|print\n"
                              "mailout print list preview\n"
                              "printto " + Path("three.pdf") + "\npreview status|print\n"
                              "mailout print messages preview Alpha|Beta|Gamma\n"
                              "mailout header off\n"
                              "printto " + Path("bodies.pdf") + "\npreview status|print\n"
                              "mailout print messages preview Alpha|Beta|Gamma\n"
                              "quit\n");
    const QString all = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("PREVIEW "),
              (QStringList{"PREVIEW Page 1 of 1|Zoom: 100% ", "PREVIEW Page 1 of 3|Zoom: 100% ",
                           "PREVIEW Page 1 of 3|Zoom: 100% "}))
        << all.toStdString();
    const auto pageText = [this](const char* Name, int Page) {
        return QString::fromStdString(RunProgram({"pdftotext", "-f", std::to_string(Page), "-l", std::to_string(Page),
                                                  Path(Name).toStdString(), "-"})
                                          .output);
    };
    const QString list = pageText("list.pdf", 1);
    for (const char* subject : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"})
        EXPECT_TRUE(list.contains(subject)) << subject << list.toStdString();
    const char* subjects[] = {"Alpha", "Beta", "Gamma"};
    for (int page = 1; page <= 3; ++page) {
        const QString withHeader = pageText("three.pdf", page);
        const QString bodyOnly = pageText("bodies.pdf", page);
        const QString subject = QString::fromLatin1(subjects[page - 1]);
        EXPECT_TRUE(withHeader.contains("Body of " + subject)) << page << withHeader.toStdString();
        EXPECT_TRUE(withHeader.contains("Subject:")) << page << withHeader.toStdString();
        EXPECT_TRUE(bodyOnly.contains("Body of " + subject)) << page << bodyOnly.toStdString();
        EXPECT_FALSE(bodyOnly.contains("Subject:")) << page << bodyOnly.toStdString();
        for (const char* other : subjects)
            if (subject != QLatin1String(other)) {
                EXPECT_FALSE(withHeader.contains(QStringLiteral("Body of ") + other)) << page;
            }
    }
    for (const char* name : {"three.pdf", "bodies.pdf"})
        EXPECT_NE(RunProgram({"pdfinfo", Path(name).toStdString()}).output.find("Pages:           3"),
                  std::string::npos)
            << name;
}

TEST_F(DriveMailOut, TheListAndTheMessagesAreExported)
{
    QDir().mkpath(Path("out"));
    {
        QFile taken(Path("out/Chosen (2).eml"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("somebody else's");
    }
    const TDriveRun run = Run(Start() + "mailout export list tab " + Path("list.csv") +
                              "\nmailout export messages eml " + Path("out/Chosen.eml") +
                              " Alpha|Beta|Gamma\nmailout export messages text " + Path("all.txt") +
                              " Alpha|Beta|Gamma\nquit\n");
    const QString all = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("FILE: ").size(), 3) << all.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty()) << all.toStdString();
    // Each file holds exactly the stored text, which is the message as it
    // was received.
    const char* check = R"(
import csv, email, email.policy, sys
source, folder, text, listing = sys.argv[1:5]
names = [folder + "/Chosen.eml", folder + "/Chosen (3).eml", folder + "/Chosen (4).eml"]
parts = []
for name, subject in zip(names, ["Alpha", "Beta", "Gamma"]):
    data = open(name, "rb").read()
    m = email.message_from_bytes(data, policy=email.policy.default)
    same = data == open(source + "/" + subject + ".eml", "rb").read()
    print(m["Subject"], len(m.defects), m.get_content().strip(), same)
    parts.append(data)
print(open(folder + "/Chosen (2).eml", "rb").read().decode())
print(open(text, "rb").read() == b"".join(p + b"\r\n" for p in parts))
with open(listing, newline="") as f:
    table = list(csv.reader(f, delimiter="\t"))
print(len(table), [r[3].strip() for r in table[1:]])
)";
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", "-c", check, dir_.path().toStdString(), Path("out").toStdString(),
                    Path("all.txt").toStdString(), Path("list.csv").toStdString()});
    EXPECT_EQ(result.output,
              "Alpha 0 Body of Alpha True\nBeta 0 Body of Beta True\nGamma 0 Body of Gamma True\nsomebody else's\n"
              "True\n6 ['Alpha', 'Beta', 'Gamma', 'Delta', 'Epsilon']\n")
        << all.toStdString();
}

}  // namespace
