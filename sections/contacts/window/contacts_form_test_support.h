// A data module with a database for the contacts window's tests: the
// program's pictures, a private settings folder, the administrator session,
// rows of Folders and Contacts made directly, and the window wired to the
// data module as ShowSection wires it.
#pragma once

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contacts_form.h"

#include "base/dataset/streams.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Answers the message dialogs: each shown text is kept, the queued slots
// are returned in turn (then the Yes slot).
class DialogAnswers {
public:
    // The callback captures this, so the object must stay where it was built for as long as
    // dialogs can appear. With Answers empty it still records the text and answers Yes, which lets
    // a test assert on Texts without queueing anything.
    DialogAnswers()
        : FPresenter([this](TteDynaMess& Dialog) {
              // The text is kept before an answer is chosen, so Texts also counts the dialogs
              // answered by the fallback.
              Texts.push_back(Dialog.MessageLabel->text());
              if (Answers.empty())
                  return int(mrYesSlot);
              // Queued answers are used up from the front: with two queued, the third dialog
              // already gets mrYesSlot.
              const int answer = Answers.front();
              Answers.erase(Answers.begin());
              return answer;
          })
    {
    }
    std::vector<QString> Texts;
    std::vector<int> Answers;

private:
    // Declared last, so it is built after the vectors its callback uses and destroyed before them.
    TScopedDynaMessPresenter FPresenter;
};

class ContactsWindowTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs and must
    // cope with a window and module that were not made.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        // Set before Tdm is constructed, so the data module meets the temporary folder from its
        // first moment.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/contacts.zt3").toStdString();
        // The schema has to be in the file before the data module opens it below.
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module_, file_));
        module_->Options.ConfirmDeleteItem = true;
    }
    void TearDown() override
    {
        // The window is wired to the data module and so goes first. Deleting null is harmless,
        // which covers tests that opened none or closed it themselves.
        delete window_;
        module_.reset();
        ClearTestClock();
        ruv::StopDatabaseEngine();
    }
    // A window as the data module makes one, shown.
    TContactsForm* open()
    {
        // A second call replaces the window, so pointers kept from an earlier open(), its model
        // included, are dead afterwards.
        delete window_;
        window_ = new TContactsForm;
        ShowTestSectionWindow(*module_, 2, window_, QSize(1100, 720), true);
        return window_;
    }
    // The contacts top folder, made as the window makes it when there is none.
    int topFolder()
    {
        // An id of 0 means no folder of type 600 exists. The row is made only then, so tests can
        // call this repeatedly.
        const int id = module_->GetFolderIdByType(600);
        return id ? id : module_->AddFolder(0, 600, QString(), 0, 0, 11, QStringLiteral("Contacts"));
    }
    int folder(int Parent, const char* Name, int Order = 0)
    {
        // The ordinary contacts folders have type 601, against 600 for the top folder.
        return AddTestFolder(*module_, 601, Parent, Name, Order);
    }
    // A contact row; More sets further columns before the post.
    int contact(int Folder, const QString& FileAs, const std::function<void(TVelmDBTable&)>& More = {})
    {
        // Works on the data module's shared Contacts table, so the table's position moves with
        // each call.
        TVelmDBTable& contacts = *module_->Contacts;
        contacts.Append();
        contacts.SetAsInteger("Folder", Folder);
        contacts.SetAsWideString("FileAs", FileAs);
        // FullName starts as a copy of FileAs; a test that needs them to differ overwrites it in
        // More.
        contacts.SetAsWideString("FullName", FileAs);
        contacts.SetAsInteger("flag5", int(0x1FFFFFFF));
        // Runs after the defaults and before Post, so More can replace a default and its columns
        // are written with the same insert.
        if (More)
            More(contacts);
        contacts.Post();
        // Read after Post, since the id exists only once the row is inserted.
        return int(contacts.GetLastAutoIncValue("id"));
    }
    // The contacts named "" get a NULL name, then the first contact an
    // empty one.
    void makeNullAndEmptyNames()
    {
        // The order of the two statements matters. With names 'Adams', '' and '' on ids 1 to 3,
        // the first makes 2 and 3 NULL and the second empties 1. The other way round, the freshly
        // emptied name would become NULL too.
        TVelmDBQuery nulls(module_->Zentv.get());
        nulls.GetSQL()->SetText("UPDATE Contacts SET FileAs = NULL WHERE FileAs = ''");
        nulls.ExecSQL();
        TVelmDBQuery empties(module_->Zentv.get());
        empties.GetSQL()->SetText("UPDATE Contacts SET FileAs = '' WHERE id IN (SELECT MIN(id) FROM Contacts)");
        empties.ExecSQL();
    }
    void show(int FolderId)
    {
        // Needs open() first. Selecting the node makes the folder current, and the event round
        // lets queued work finish before a test looks at the list.
        module_->SelectNodeById(window_->vstContactsTree, FolderId);
        QApplication::processEvents();
    }
    // Dereferences the window, so it is valid only between open() and the window's deletion.
    TContactEntriesModel& model() { return *window_->ListModel(); }
    static void writeBlob(TVelmDBTable& Table, const char* Field, const QByteArray& Bytes)
    {
        // The row must already be in an append or edit. The stream belongs to this function, and
        // its bytes reach the field through StoreBlobStream before it is freed.
        std::unique_ptr<TStream> stream = Table.CreateBlobStream(Field, TBlobStreamMode::bmWrite);
        stream->Write(Bytes.constData(), Bytes.size());
        Table.StoreBlobStream(Field, stream.get());
    }
    // A picture file of Size pixels in Colour with Text on it.
    static QByteArray pictureFile(QRgb Colour, const QString& Text, int Size, const char* Format)
    {
        QImage image(Size, Size, QImage::Format_ARGB32);
        image.fill(Colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, Text);
        // Ends painting before the image is saved, rather than at the painter's destruction after
        // the return.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(image.save(&buffer, Format));
        return bytes;
    }
    int flagMarker(const QString& Name, int Position, QRgb Colour)
    {
        // The icon is a plain 16 pixel square, as the text passed is empty. The blob is written
        // before Post so that it belongs to the same insert.
        TVelmDBTable& flags = *module_->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.SetAsInteger("Position", Position);
        writeBlob(flags, "customicon", pictureFile(Colour, QString(), 16, "ICO"));
        flags.Post();
        return int(flags.GetLastAutoIncValue("id"));
    }
    // 30 sample contacts in three folders under the top folder, with
    // pictures, flag markers and card colours; the folders' ids.
    std::vector<int> sampleContacts()
    {
        const int top = topFolder();
        // A braced list is evaluated left to right, so the folders are created in this order and
        // index 0 is Friends.
        const std::vector<int> folders{folder(top, "Friends", 1), folder(top, "Work", 2), folder(top, "Family", 3)};
        // Indexed by n % 3 like the folders: contacts in Friends carry no marker, those in Work
        // "Call back", those in Family "Waiting".
        const int flags[] = {0, flagMarker(QStringLiteral("Call back"), 1, qRgb(220, 40, 40)),
                             flagMarker(QStringLiteral("Waiting"), 2, qRgb(40, 120, 220))};
        const char* first[] = {"Ada", "Ben", "Cleo", "Dan", "Eva", "Finn", "Gwen", "Hugo", "Ines", "Jon"};
        const char* last[] = {"Moreau", "Novak", "Okafor"};
        const char* companies[] = {"Velm Works", "Lectoria Press", "Barwright Tools"};
        const int colours[] = {0x1FFFFFFF, int(RGBColor(0xFF, 0xF0, 0xC0)), int(RGBColor(0xD8, 0xF0, 0xD8)), 0};
        for (int n = 0; n < 30; ++n) {
            // Ten given names and three family names have no common factor, so the 30 contacts get
            // 30 different pairs: n = 0 is "Moreau, Ada", n = 10 is "Novak, Ada". Mail addresses
            // use the given name alone and therefore repeat three times.
            const QString given = QString::fromLatin1(first[n % 10]);
            const QString family = QString::fromLatin1(last[n % 3]);
            // Captures by reference are fine, since contact() calls the function before it
            // returns.
            contact(folders[size_t(n % 3)], family + QStringLiteral(", ") + given, [&, n](TVelmDBTable& Row) {
                Row.SetAsWideString("FirstName", given);
                Row.SetAsWideString("LastName", family);
                Row.SetAsWideString("JobTitle", n % 2 ? QStringLiteral("Engineer") : QStringLiteral("Designer"));
                Row.SetAsWideString("CompanyName", QString::fromLatin1(companies[n % 3]));
                Row.SetAsWideString("BusinessAddressStreet", QStringLiteral("%1 Harbour Road").arg(n + 1));
                Row.SetAsWideString("BusinessAddressCity", QStringLiteral("Port Velm"));
                Row.SetAsWideString("PrimaryEmailAddress", given.toLower() + QStringLiteral("@example.org"));
                Row.SetAsWideString("PrimaryURL", QStringLiteral("https://example.org/") + given.toLower());
                // Padded to two digits: n = 7 gives "555 0107".
                Row.SetAsWideString("PrimaryTelephoneNumber", QStringLiteral("555 01%1").arg(n, 2, 10, QLatin1Char('0')));
                Row.SetAsInteger("flag1", flags[n % 3]);
                Row.SetAsInteger("flag5", colours[n % 4]);
                // The day stays within 1 to 27, so each month accepts it: n = 29 gives 3 June
                // 1999.
                Row.SetAsDateTime("Birthday", EncodeDate(1970 + n, 1 + n % 12, 1 + n % 27));
                // Contacts 4, 9, 14 and so on have no picture, so the sample covers both forms.
                // The colour parts stay in range up to n = 29, with red at 234 and blue at 73.
                if (n % 5 != 4)
                    writeBlob(Row, "ContactImage",
                              pictureFile(qRgb(60 + 6 * n, 90, 160 - 3 * n), given.left(1) + family.left(1), 40,
                                          n % 2 ? "PNG" : "JPG"));
            });
        }
        return folders;
    }
    // The ids in list order.
    std::vector<int> listed()
    {
        // Follows the model's rows, so the result reflects the current sorting and folder.
        std::vector<int> ids;
        for (int row = 0; row < model().Count(); ++row)
            ids.push_back(model().EntryAt(row)->Id);
        return ids;
    }

    // Declared first and so destroyed last, after the members that work inside the folder.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    // Kept as a member so that tests can open the file again once the data module is gone.
    std::string file_;
    std::unique_ptr<Tdm> module_;
    // Owned, though a plain pointer: open() and TearDown delete it. A test that deletes it must
    // set it to null.
    TContactsForm* window_ = nullptr;
};
