// The mail merge on a local file and on a MariaDB server: the same contacts
// give the same labels, read back from the PDF file by poppler, on both.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "tools/merge/merge_test_support.h"
#include "tools/merge/merge_values.h"
#include "base/datetime/datetime_format.h"

#include <QTemporaryDir>

namespace {

// Runs the same work against both engines through RunOnBothEngines, which leaves one list of
// strings per engine. Each test first compares the two lists with each other and then one of them
// with fixed expectations, so an error common to both engines is caught as well. The first test
// takes the whole path from window to PDF file; the second calls MergeFieldValue directly on
// located rows, without any window or printing.
TEST(MergeOnBothEngines, LabelsOfThreeContactsComeOutAlikeOneLabelPerPage)
{
    QStringList local, server;
    RunOnBothEngines(
        [](Tdm& Module) {
            // Template, settings file and PDF all live here and go when the lambda returns, so the
            // result has to be plain strings read beforehand.
            QTemporaryDir dir;
            return RunLabelMerge(Module, dir.path());
        },
        local, server);
    EXPECT_EQ(local, server);
    // An ASSERT, because the indexes below would otherwise run past the end. Nine is copies, pages
    // and size plus a text line and an origin line for each of three pages; messages shown during
    // the run would come after them.
    ASSERT_GE(local.size(), 9) << local.join('\n').toStdString();
    EXPECT_EQ(local[0], "copies 3");
    EXPECT_EQ(local[1], "pages 3");
    EXPECT_EQ(local[2], "size 297 x 420 pts");
    // Ann was added last but heads the list window, and the merge follows the list. Page p has its
    // text at index 3 + 2 * (p - 1), hence 3, 5 and 7.
    EXPECT_EQ(local[3], "page 1: Ann Smith");
    EXPECT_EQ(local[5], QString::fromUtf8("page 2: Zoë Ångström|Flat 2|Rue de l'Église 5|FRANCE"));
    EXPECT_EQ(local[7], QString::fromUtf8("page 3: Łukasz Nowak|Nowak & Syn|Poland"));
}

TEST(MergeOnBothEngines, FieldValuesOfDatesMemosAndMissingValuesAgree)
{
    const TDateTime birthday = EncodeDate(1990, 5, 17);
    // 14.5 / 24 of a day is half past two in the afternoon, so this value prints a time while the
    // birthday, a whole day, prints none.
    const TDateTime anniversary = EncodeDate(2020, 6, 1) + 14.5 / 24;
    QStringList local, server;
    RunOnBothEngines(
        [&](Tdm& Module) {
            const std::vector<int> ids = AddMergeContacts(Module, MergeSampleContacts());
            TVelmDBTable& contacts = *Module.Contacts;
            EXPECT_TRUE(contacts.Locate("id", TVariant::FromInteger(ids[0])));
            contacts.Edit();
            contacts.SetAsDateTime("Birthday", birthday);
            contacts.SetAsDateTime("Anniversary", anniversary);
            contacts.SetWideMemo("Body", QString::fromUtf8("Première ligne\r\nZweite Zeile"));
            EXPECT_TRUE(contacts.Post());
            QStringList values;
            for (int id : ids) {
                EXPECT_TRUE(contacts.Locate("id", TVariant::FromInteger(id)));
                for (const char* field : {"FirstName", "Birthday", "Anniversary", "Body", "Folder", "Nonsense",
                                          "firstname", "Sys.LongDate"})
                    values << QString::fromLatin1(field) + "=" +
                                  MergeFieldValue(&contacts, QString::fromLatin1(field), EncodeDate(2026, 12, 21) + 0.5);
            }
            return values;
        },
        local, server);
    EXPECT_EQ(local, server);
    const QString longDate = QString::fromStdString(FormatDateTime("dddddd", EncodeDate(2026, 12, 21)));
    const QString bornOn = QString::fromStdString(FormatDateTime("ddddd", birthday));
    const QString married = QString::fromStdString(FormatDateTime("ddddd", anniversary) + " " +
                                                   FormatDateTime("t", anniversary));
    // Eight names for each of three contacts, so contact n starts at index 8 * n.
    ASSERT_EQ(local.size(), 24);
    EXPECT_EQ(local.mid(0, 8), (QStringList{QString::fromUtf8("FirstName=Zoë"), "Birthday=" + bornOn,
                                            "Anniversary=" + married,
                                            QString::fromUtf8("Body=Première ligne\r\nZweite Zeile"), "Folder=1",
                                            "Nonsense=", QString::fromUtf8("firstname=Zoë"), "Sys.LongDate=" + longDate}));
    // A contact without dates prints nothing for them.
    EXPECT_EQ(local[17], "Birthday=");
    // Ann is the third contact and starts at 16; 16 + 2 is her Anniversary.
    EXPECT_EQ(local[18], "Anniversary=");
    EXPECT_EQ(local[19], "Body=");
}

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowTestsWithMariaDbServer(argc, argv);
}
