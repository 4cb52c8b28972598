// The rules of the preview's web pictures without a window: the addresses
// fetched, the cache names (checked against Python's hashlib), freshness,
// the gate as one table of cases and the warning's wording; and the
// attachment names proposed and refused.
#include "sections/mail/window/mail_attachment_rules.h"
#include "sections/mail/window/mail_flag_balloon.h"
#include "sections/mail/window/mail_picture_cache.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Gives the expected hash from a second implementation, so the cache names are not checked against
// themselves. It needs /usr/bin/python3. When that cannot run, the output is empty and the
// comparisons using it fail.
QString pythonSha256(const QString& Text)
{
    QProcess python;
    // The address travels as an argument of its own, with no shell between, so "?", "#" and "&"
    // reach Python unchanged.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import hashlib,sys; print(hashlib.sha256(sys.argv[1].encode()).hexdigest())"),
                  Text});
    python.waitForFinished(30000);
    return QString::fromLatin1(python.readAllStandardOutput().trimmed());
}

TEST(MailPictureRules, HttpAndHttpsAddressesAreFetchedNothingElse)
{
    EXPECT_TRUE(mail::IsRemotePictureAddress(QStringLiteral("http://example.org/a.png")));
    // The scheme is matched whatever its case.
    EXPECT_TRUE(mail::IsRemotePictureAddress(QStringLiteral("HTTPS://example.org/a.png")));
    EXPECT_FALSE(mail::IsRemotePictureAddress(QStringLiteral("cid:logo@example")));
    EXPECT_FALSE(mail::IsRemotePictureAddress(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(mail::IsRemotePictureAddress(QStringLiteral("ftp://example.org/a.png")));
    // The scheme has to open the string. An address further in does not count.
    EXPECT_FALSE(mail::IsRemotePictureAddress(QStringLiteral("x http://example.org/a.png")));
}

TEST(MailPictureRules, CacheNamesHashTheWholeAddressAndKeepTheExtension)
{
    // Both addresses end in logo.png, so their names can differ only if the host is hashed too.
    const QString a = QStringLiteral("http://one.example/logo.png");
    const QString b = QStringLiteral("http://two.example/logo.png");
    EXPECT_EQ(mail::MakeCacheFileName(a), pythonSha256(a) + QStringLiteral(".png"));
    EXPECT_NE(mail::MakeCacheFileName(a), mail::MakeCacheFileName(b));
    // Query and fragment go into the hash but not into the extension: "Photo.JPEG?size=2#top" ends
    // as ".jpeg", in lower case.
    EXPECT_EQ(mail::MakeCacheFileName(QStringLiteral("https://x.example/p/Photo.JPEG?size=2#top")),
              pythonSha256(QStringLiteral("https://x.example/p/Photo.JPEG?size=2#top")) + QStringLiteral(".jpeg"));
    // No extension, or one that is no plain word: the hash alone.
    EXPECT_EQ(mail::MakeCacheFileName(QStringLiteral("http://x.example/pixel")).size(), 64);
    // 64 is the length of a SHA-256 in hex digits (32 bytes, two digits each), so this size means
    // that nothing was appended.
    EXPECT_EQ(mail::MakeCacheFileName(QStringLiteral("http://x.example/a.p$g")).size(), 64);
    EXPECT_EQ(mail::MakeCacheFileName(QStringLiteral("http://x.example/a.toolongext")).size(), 64);
    // A last part of forbidden characters only: never queued.
    EXPECT_TRUE(mail::MakeCacheFileName(QStringLiteral("http://x.example/?*")).isEmpty());
    EXPECT_EQ(mail::ExtractUrlFileName(QStringLiteral("http://x/a/b.gif")), QStringLiteral("b.gif"));
    // Forbidden characters are dropped, not replaced, so the letters on both sides of them join
    // up.
    EXPECT_EQ(mail::RemoveFileNameChars(QStringLiteral("a/|\\<>?*:\"b")), QStringLiteral("ab"));
}

TEST(MailPictureRules, ACachedPictureIsFreshForATenthOfADay)
{
    // One moment serves as both the base of the file times and the "now" argument, which makes the
    // one-second boundary below exact.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(mail::CacheFileIsFresh(now.addSecs(-3600), now));
    // A tenth of a day is 86400 / 10 = 8640 seconds. The limit itself is already stale: 8639 is
    // fresh, 8640 is not.
    EXPECT_TRUE(mail::CacheFileIsFresh(now.addSecs(-8639), now));
    EXPECT_FALSE(mail::CacheFileIsFresh(now.addSecs(-8640), now));
    EXPECT_FALSE(mail::CacheFileIsFresh(now.addSecs(-3 * 3600), now));
    // An invalid time, as for a file without one, counts as stale.
    EXPECT_FALSE(mail::CacheFileIsFresh(QDateTime(), now));
}

TEST(MailPictureRules, TheGateInItsOrder)
{
    using R = mail::TPictureGateReason;
    // contactAsked is the expected answer to whether the contact callback ran. It is true just in
    // the rows with ifContact on, so a lookup made with the setting off fails the test.
    struct Case {
        const char* what;
        bool always, ifContact, ifWhitelist;
        int mailType;
        bool contact, whitelisted;
        R expected;
        bool contactAsked;
    };
    const Case cases[] = {
        {"always", true, false, false, 0, false, false, R::Always, false},
        {"a feed item", false, false, false, 2, false, false, R::Feed, false},
        {"a contact", false, true, false, 0, true, false, R::Contact, true},
        {"a contact, setting off", false, false, false, 0, true, false, R::None, false},
        {"whitelisted", false, false, true, 0, false, true, R::Whitelist, false},
        {"whitelisted, setting off", false, true, false, 0, false, true, R::None, true},
        {"none of these", false, true, true, 0, false, false, R::None, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool contactAsked = false;
        const R reason = mail::PictureGate(
            {c.always, c.ifContact, c.ifWhitelist}, c.mailType,
            [&] {
                // Records the call itself, since the returned reason alone cannot show that the
                // lookup was made.
                contactAsked = true;
                return c.contact;
            },
            [&] { return c.whitelisted; });
        EXPECT_EQ(reason, c.expected);
        EXPECT_EQ(contactAsked, c.contactAsked);
    }
    // One picture has a wording of its own without a number. Larger counts are written into the
    // sentence.
    EXPECT_EQ(mail::PictureWarningText(1), QStringLiteral("For your security, the web image is not shown."));
    EXPECT_EQ(mail::PictureWarningText(7), QStringLiteral("For your security, the 7 web images are not shown."));
}

TEST(MailAttachmentRules, TheSavedNameIsASafeBaseName)
{
    struct Case {
        const char* name;
        const char* proposed;
    };
    // The literal "a\x01" "b.txt" is split because b is a hex digit and would otherwise be read as
    // part of the escape. Backslashes and the colon are removed rather than taken as folder
    // separators, hence "ctempx.doc". An empty proposal is a valid result when nothing usable
    // remains.
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"a\x01" "b.txt", "ab.txt"},
        {"c:\\temp\\x.doc", "ctempx.doc"},
        {"?*:\"", ""},
        {" .. ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mail::ProposedAttachmentSaveName(QString::fromLatin1(c.name)), QString::fromLatin1(c.proposed));
    }
}

TEST(MailAttachmentRules, ProgramsScriptsAndDesktopEntriesByName)
{
    // The extension decides, in either case. "shell" in the list below has none and passes
    // although it begins with "sh".
    for (const char* name : {"run.sh", "setup.desktop", "SETUP.EXE", "a.com", "x.scr", "y.js", "z.bat", "k.ps1"})
        EXPECT_TRUE(mail::IsProgramAttachmentName(QString::fromLatin1(name))) << name;
    for (const char* name : {"photo.jpg", "report.pdf", "notes.txt", "shell", "archive.zip"})
        EXPECT_FALSE(mail::IsProgramAttachmentName(QString::fromLatin1(name))) << name;
}

TEST(MailFlagBalloon, FlagLineOpeningTextAndWrapping)
{
    // The run of 120 letters is longer than the 90 characters allowed for a line, and the entity
    // checks that "&amp;" comes out as "and".
    const QString opening = QStringLiteral("Tom &amp; Jerry met again. ") + QString(120, QLatin1Char('w')) +
                            QStringLiteral(" and the rest of a rather long opening line that goes on and on for a "
                                           "while before it stops.");
    const QString text = mail::MailFlagBalloonText(QStringLiteral("Urgent"), opening);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Flagged as Urgent\r\n\r\nTom and Jerry met again.")));
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (!line.contains(QLatin1Char('w'))) {  // a run with no break stays whole
            EXPECT_LE(line.size(), 90) << line.toStdString(); }
    // Without a flag name the heading is left out. With a blank opening as well, the whole text is
    // empty.
    EXPECT_FALSE(mail::MailFlagBalloonText(QString(), QStringLiteral("Just text")).contains(QStringLiteral("Flagged")));
    EXPECT_TRUE(mail::MailFlagBalloonText(QString(), QStringLiteral("  ")).isEmpty());
}

}  // namespace
