// What the wizard's tests share: the link tests' data module (template
// database open, a signed-in user, a recorder of the message dialogs) with
// contacts in two folders whose values hold quotes, commas, line breaks and
// Cyrillic letters, appointments of two resources, resources with sign-in
// secrets, and three mail messages (one with a body line "From here on");
// the probe, and Python on the files it writes.
#pragma once

#include "app/datamodule/dm_links_test_support.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "testing/support/temp_dir.h"
#include "base/dataset/streams.h"

#include <QByteArray>
#include <QFile>

#include <fstream>

// Fills a fresh database for the wizard's tests and gives them ways to run the probe and to check
// its files with Python. SetUp builds on the base fixture's module and stores the ids of the new
// rows in the fields, so a test names records through these and not through fixed numbers. Top and
// AddMessage are the building steps SetUp uses; Probe, Python and FileBytes serve the tests
// afterwards. Files go to the scratch directory, which belongs to the fixture.
class TImportExportFixture : public TdmItemLinks {
protected:
    void SetUp() override
    {
        // The base must come first, since the lines below work on the module it prepares.
        TdmItemLinks::SetUp();
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Permissions[3 + 14] = 1;
        contactsTop = Top(600, "Contacts");
        friends = module->AddFolder(contactsTop, 601, QString(), 1, 0, 0, "Friends");
        work = module->AddFolder(contactsTop, 601, QString(), 1, 0, 0, "Work");
        ann = AddRow(*module->Contacts, {{"FileAs", "Ann \"the\" Quote"}, {"Folder", friends},
                                         {"CompanyName", "Comma, Inc."}});
        // Edit changes the row the table stands on, so the contact is located first; the ASSERT
        // ends the set-up if it is not found, before another row could be altered.
        ASSERT_TRUE(module->Contacts->Locate("id", TVariant::FromInteger(ann)));
        module->Contacts->Edit();
        // A line break inside a value means one CSV record spans two lines of the file, so such an
        // export cannot be split at line ends alone.
        module->Contacts->SetWideMemo("Body", "first line\r\nsecond line");
        ASSERT_TRUE(module->Contacts->Post());
        boris = AddRow(*module->Contacts, {{"FileAs", QString::fromUtf8("Борис Пастернак")}, {"Folder", friends},
                                           {"CompanyName", QString::fromUtf8("Переделкино")}});
        walter = AddRow(*module->Contacts, {{"FileAs", "Walter"}, {"Folder", work}});
        // The fraction is the time of day: 0.375 of 24 hours is 9:00, and 0.5 in the next
        // appointment is noon.
        AddRow(*module->DayViewEvents, {{"Subject", "Ann's meeting"}, {"ResourceID", "ann"},
                                        {"StartDate", EncodeDate(2026, 12, 21) + 0.375}});
        AddRow(*module->DayViewEvents, {{"Subject", "Bob's call"}, {"ResourceID", "bob"},
                                        {"StartDate", EncodeDate(2026, 12, 22) + 0.5}});
        AddRow(*module->Resources, {{"Caption", "Room"}, {"ResourceID", "room"}, {"Username", "keeper"},
                                    {"Password", "pbkdf2-sha256$600000$c2FsdA$aGFzaA"}});
        mailFolder = module->AddFolder(Top(1300, "Mail"), 1301, QString(), 1, 0, 0, "Inbox");
        // Top finds the mail folder made for the Inbox above, so both folders share one parent.
        otherMailFolder = module->AddFolder(Top(1300, "Mail"), 1301, QString(), 1, 0, 0, "Archive");
        // The second message has a line starting "From " and another already starting ">From ", so
        // a test can tell whether quoting keeps the two apart.
        raws = {"From: a@example.org\r\nSubject: One\r\n\r\nHello.\r\n",
                "From: b@example.org\r\nSubject: Two\r\n\r\nFrom here on, we quote.\r\n>From the past.\r\nEnd.\r\n",
                "From: c@example.org\r\nSubject: Three\r\n\r\nBye.\r\n"};
        // The last message goes to the Archive and the first two to the Inbox, at noon on 10, 11
        // and 12 December. messages[i] is the id of the mail whose bytes are raws[i].
        for (int i = 0; i < 3; ++i)
            messages.push_back(AddMessage(i == 2 ? otherMailFolder : mailFolder, raws[i],
                                          EncodeDate(2026, 12, 10 + i) + 0.5));
    }

    // Returns the folder of this type if there is one and creates it at the root otherwise, so
    // repeated calls do not pile up top folders.
    int Top(int Type, const char* Name)
    {
        const int id = module->GetFolderIdByType(Type);
        return id > 0 ? id : module->AddFolder(0, Type, QString(), 0, 0, 0, Name);
    }

    // Posts the body before the list row, which needs its id, and returns the list row's id. The
    // list's subject is the fixed text "mail" and not the one in Raw.
    int AddMessage(int FolderId, const QByteArray& Raw, double Received)
    {
        TVelmDBTable& body = *module->EmailBody;
        body.Append();
        {
            std::unique_ptr<TStream> stream = body.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
            stream->Write(Raw.constData(), Raw.size());
            body.StoreBlobStream("Body", stream.get());
        }
        body.SetAsInteger("SizeOfEmail", int(Raw.size()));
        EXPECT_TRUE(body.Post());
        const int bodyId = int(body.GetLastAutoIncValue("id"));
        return AddRow(*module->EmailList, {{"FolderId", FolderId}, {"BodyId", bodyId}, {"Subject", "mail"},
                                           {"EmailRecdDate", Received}});
    }

    // Runs the probe; its output.
    ProgramResult Probe(const std::vector<std::string>& Arguments)
    {
        // The exit code is not checked here; the caller gets it with the output, so a test can
        // also expect a failure.
        std::vector<std::string> command = {ZT_IMPORTEXPORT_PROBE};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return RunProgram(command);
    }

    // Debian's Python (its python3-* modules) on Script with Arguments.
    std::string Python(const std::string& Script, const std::vector<std::string>& Arguments)
    {
        const std::string path = scratch.file("check.py");
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before Python starts. A later call overwrites the same file.
        std::ofstream(path) << Script;
        std::vector<std::string> command = {"/usr/bin/python3", path};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        const ProgramResult result = RunProgram(command);
        // A script that ends with an error fails the test and shows its output, yet the output is
        // still returned.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // A file that cannot be opened gives an empty array, just as an empty file does.
    static QByteArray FileBytes(const std::string& Path)
    {
        QFile file(QString::fromStdString(Path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TestTempDir scratch;
    // Row ids, zero until SetUp has filled them.
    int contactsTop = 0, friends = 0, work = 0, ann = 0, boris = 0, walter = 0;
    int mailFolder = 0, otherMailFolder = 0;
    std::vector<QByteArray> raws;
    std::vector<int> messages;
};
