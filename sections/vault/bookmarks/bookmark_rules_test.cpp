// The bookmark record's plain rules: the status texts and the broken rule,
// the expiry remarks on the test day, the preview's escaping and
// placeholders, the stored password (an older plain value read as it is; a
// new one never stored without a keyring), and the defaults and marks of
// the one writer of new rows.
#include "sections/vault/passwords/vault_secrets.h"
#include "sections/vault/bookmarks/bookmark_entries.h"
#include "sections/vault/bookmarks/bookmark_preview.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/bookmarks_form_test_support.h"

#include "app/fulltext/index_tables.h"
#include "foundation/utils/date_texts.h"
#include "platform/secrets/protector.h"

#include <gtest/gtest.h>

namespace {

TEST(BookmarkRules, StatusTextsAndTheBrokenRule)
{
    const struct {
        int status;
        const char* text;
        bool broken;
    } cases[] = {{0, "Not Checked (0)", false},    {200, "OK (200)", false},
                 {399, "Unknown Response (399)", false}, {400, "Bad Request (400)", true},
                 {404, "Not Found (404)", true},   {-1, "No Connection (-1)", true},
                 {1000, "Unknown Error (1000)", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(BookmarkStatusText(c.status), QString::fromLatin1(c.text));
        EXPECT_EQ(IsBrokenBookmark(c.status), c.broken);
    }
}

TEST(BookmarkRules, ExpiryRemarksCountWholeDays)
{
    const TDateTime today = EncodeDate(2026, 3, 15) + 0.75;
    const struct {
        double date;
        const char* remark;
    } cases[] = {{EncodeDate(2026, 3, 15) + 0.1, " - Due today."}, {EncodeDate(2026, 3, 16), " - Due tomorrow."},
                 {EncodeDate(2026, 3, 20), " - Due in 5 days."},  {EncodeDate(2026, 3, 14) + 0.9, " - Due yesterday."},
                 {EncodeDate(2026, 3, 12), " - Overdue by 3 days."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remark);
        EXPECT_EQ(BookmarkExpiryText(c.date, today), DateTimeToDisplayText(c.date) + QString::fromLatin1(c.remark));
    }
    EXPECT_TRUE(BookmarkExpiryText(1, today).isEmpty());
    EXPECT_TRUE(BookmarkExpiryText(0, today).isEmpty());
}

TEST(BookmarkRules, PreviewTextIsEscapedAndPlaceholdersFilled)
{
    EXPECT_EQ(EscapePreviewText(QStringLiteral("a&b<c>\"d\"'e'\rf")),
              QStringLiteral("a&amp;b&lt;c&gt;&quot;d&quot;&#39;e&#39;<br>f"));
    const auto field = [](const QString& Column) {
        if (Column == QStringLiteral("Title"))
            return QStringLiteral("|~Field=Password|");  // a value never read as a placeholder
        return QStringLiteral("<%1>").arg(Column);
    };
    EXPECT_EQ(FillPreviewTemplate({QStringLiteral("[|~Field=Title|][|~Field=  URL|]"), QStringLiteral("x |~Field=Title")},
                                  field),
              QStringLiteral("[|~Field=Password|][&lt;URL&gt;]\nx |~Field=Title"));
    EXPECT_EQ(FillPreviewTemplate({QStringLiteral("|~Field=a.b/c:d\\e_f-g|")}, field),
              QStringLiteral("&lt;a.b/c:d\\e_f-g&gt;"));
    EXPECT_EQ(PreviewPlaceholderPicture(QSize(31, 17)).size(), QSize(31, 17));
    EXPECT_TRUE(MissingPreviewTemplatePage(QStringLiteral("/x/<y>/Details.html")).contains(QStringLiteral("/x/&lt;y&gt;/Details.html")));
}

using BookmarkWriter = BookmarksWindowTest;

TEST_F(BookmarkWriter, PasswordsAreNeverStoredInTheClear)
{
    // An older plain value comes back as it is; a marked value that does not
    // open reads empty; without a keyring nothing new is stored, and the
    // message is the vault key's.
    ScopedEnvironment environment;
    QTemporaryDir dir;
    environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path().toStdString() + "/no-bus");
    vault::ForgetVaultKeys();
    TVelmDB& db = *module_->Zentv;
    EXPECT_EQ(DecipherBookmarkPassword(db, QStringLiteral("old plain")), QStringLiteral("old plain"));
    bool unreadable = false;
    EXPECT_TRUE(DecipherBookmarkPassword(db, QStringLiteral("ztps1:AAAA"), &unreadable).isEmpty());
    EXPECT_TRUE(unreadable);
    EXPECT_TRUE(EncipherBookmarkPassword(db, QString()).isEmpty());
    try {
        EncipherBookmarkPassword(db, QStringLiteral("secret"));
        ADD_FAILURE() << "a password was stored without a keyring";
    } catch (const vault::TVaultSecretNotStored& failure) {
        EXPECT_STREQ(failure.what(), vault::kVaultNotStoredMessage);
    }
    // Migration without a key at hand writes nothing.
    EXPECT_EQ(MigrateBookmarkPasswords(*module_), 0);
}

TEST_F(BookmarkWriter, NewRowsTakeTheirCreatorsDefaultsAndMarks)
{
    const int top = module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                                       QString::fromLatin1(kBookmarkTopFolderName));
    const int f = folder("Writers");
    (void)top;
    module_->Options.IndexBuildMode = 0;
    TNewBookmark pasted = NewBookmarkDefaults(TBookmarkCreator::Paste, f);
    pasted.Title = QStringLiteral("Pasted");
    pasted.URL = QStringLiteral("http://example.org/p");
    const int id = AddBookmarkRow(*module_, pasted);
    ASSERT_GT(id, 0);
    TVelmDBTable& row = *module_->Bookmarks;
    ASSERT_TRUE(row.Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(row.GetAsInteger("FolderId"), f);
    EXPECT_EQ(row.GetAsInteger("flag2"), 1);
    EXPECT_EQ(row.GetAsInteger("flag3"), 0);
    EXPECT_EQ(row.GetAsDateTime("SubmitDate"), BookmarkTestDay());
    EXPECT_EQ(row.GetAsDateTime("CreationDate"), BookmarkTestDay());
    EXPECT_EQ(row.GetAsDateTime("LastModificationTime"), BookmarkTestDay());
    EXPECT_EQ(row.GetAsWideString("EntryID").size(), 36);
    TNewBookmark csv = NewBookmarkDefaults(TBookmarkCreator::CsvImport, f);
    csv.Title = QStringLiteral("From a file");
    csv.Flag5 = 0x123456;  // only the Tidelo import keeps a colour
    const int second = AddBookmarkRow(*module_, csv);
    ASSERT_TRUE(row.Locate("id", TVariant::FromInteger(second)));
    EXPECT_TRUE(row.GetAsWideString("EntryID").isEmpty());
    EXPECT_EQ(row.GetAsInteger("flag2"), 0);
    EXPECT_EQ(row.GetAsInteger("flag5"), 0);
    TNewBookmark tidelo = NewBookmarkDefaults(TBookmarkCreator::TideloImport, f);
    tidelo.Flag5 = 0x123456;
    tidelo.Rating = 40;
    const int third = AddBookmarkRow(*module_, tidelo);
    ASSERT_TRUE(row.Locate("id", TVariant::FromInteger(third)));
    EXPECT_EQ(row.GetAsInteger("flag5"), 0x123456);
    EXPECT_EQ(row.GetAsInteger("flag2"), 40);
    // The table's full-text change is marked at the moment of the write.
    QString marker;
    module_->ReadDBValue(1, LastChangeKey(QStringLiteral("Bookmarks")), marker);
    EXPECT_FALSE(marker.isEmpty());
    // The status check: an address without a scheme gets "http://".
    QString asked;
    EXPECT_EQ(CheckBookmarkStatus(*module_, id, QStringLiteral("example.org/x"),
                                  [&](const QString& URL) {
                                      asked = URL;
                                      return 404;
                                  }),
              404);
    EXPECT_EQ(asked, QStringLiteral("http://example.org/x"));
    ASSERT_TRUE(row.Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(row.GetAsInteger("Status"), 404);
    EXPECT_EQ(row.GetAsDateTime("LastCheck"), BookmarkTestDay());
    EXPECT_EQ(CheckBookmarkStatus(*module_, 99999, QStringLiteral("x"), [](const QString&) { return 200; }), -2);
}

}  // namespace
