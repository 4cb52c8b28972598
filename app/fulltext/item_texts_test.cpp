// The texts of document bodies and stored mails, the mails made by Python's
// email module.
#include "app/fulltext/item_texts.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks the texts that document bodies and mails give to the index, and the blanking of angle
// brackets. Documents are built in memory by documentOf and saved in the XML or native form before
// they are read back; the mails are written by a Python script into a temporary folder, so that
// test needs a working Python.
RichDocument documentOf(const QString& Text)
{
    RichDocument document;
    document.reset();
    appendPlainText(document.items, Text);
    return document;
}

// Takes each way through DocumentBodyText: our XML, the native form, plain text and foreign
// markup.
TEST(ItemTexts, ADocumentBodyGivesItsTextWithoutTags)
{
    const QByteArray xml = saveRichXml(documentOf(QString::fromUtf8("Fjord cruise & Ålesund")));
    ASSERT_TRUE(xml.startsWith('<'));
    const QString fromXml = DocumentBodyText(xml);
    EXPECT_TRUE(fromXml.contains(QString::fromUtf8("Fjord cruise & Ålesund"))) << fromXml.toStdString();
    EXPECT_FALSE(fromXml.contains('<'));
    EXPECT_FALSE(fromXml.contains("rvxml"));

    const QByteArray native = saveRichNative(documentOf(QStringLiteral("Harbour walk at noon")));
    // A native body that began with "<" would go down the markup branch, and the next check would
    // no longer test the generic loader.
    ASSERT_FALSE(native.startsWith('<'));
    EXPECT_EQ(DocumentBodyText(native).trimmed(), "Harbour walk at noon");

    EXPECT_EQ(DocumentBodyText("plain words here"), "plain words here");
    // Ten bytes are not read at all; eleven are.
    EXPECT_EQ(DocumentBodyText("<b>ten</b>"), "");
    EXPECT_EQ(DocumentBodyText("0123456789"), "");
    // 3 + 6 + 4 = 13 bytes, past the limit, so the markup is read and its tags go.
    EXPECT_EQ(DocumentBodyText("<b>eleven</b>"), "eleven");
}

TEST(ItemTexts, AMailGivesThePartTheRulesChooseAndItsHeaders)
{
    TestTempDir dir;
    const std::string made = RunPython(dir, R"(
import sys, os
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.charset import Charset, QP
folder = sys.argv[1]
def save(name, message):
    message['Subject'] = 'Quarterly figures'
    message['From'] = 'Alice Archer <alice@example.com>'
    message['To'] = 'Bob <bob@example.org>, carol@example.net'
    message['Cc'] = 'Dora <dora@example.com>'
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(message.as_bytes())
plain_html = MIMEMultipart('alternative')
plain_html.attach(MIMEText('plainword only here', 'plain'))
plain_html.attach(MIMEText('<html><body><p>htmlword &amp; more</p></body></html>', 'html'))
save('plain_html.eml', plain_html)
html_plain = MIMEMultipart('alternative')
html_plain.attach(MIMEText('<html><body><p>htmlword</p></body></html>', 'html'))
html_plain.attach(MIMEText('plainword only here', 'plain'))
save('html_plain.eml', html_plain)
latin2 = Charset('iso-8859-2')
latin2.body_encoding = QP
qp = MIMEText('', 'plain')
qp.set_payload('Spotkanie w Łodzi, zażółć gęślą jaźń', latin2)
save('latin2.eml', qp)
deep = MIMEText('buried text', 'plain')
for _ in range(60):
    outer = MIMEMultipart()
    outer.attach(deep)
    deep = outer
save('damaged.eml', deep)
print('made')
)");
    // The script prints this as its last step, so a script that failed halfway stops the test
    // before any file is read.
    ASSERT_EQ(made, "made\n");
    const auto mail = [&](const char* name) {
        QFile file(QString::fromStdString(dir.file(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return MailBodyText(file.readAll());
    };
    const QString plainThenHtml = mail("plain_html.eml");
    EXPECT_TRUE(plainThenHtml.startsWith("htmlword & more Quarterly figures")) << plainThenHtml.toStdString();
    EXPECT_FALSE(plainThenHtml.contains("plainword"));
    // Two blanks follow each name: its own and the one put in place of "<". The empty Bcc list
    // leaves nothing at the end.
    EXPECT_EQ(plainThenHtml, "htmlword & more Quarterly figures Alice Archer  alice@example.com  Bob  bob@example.org , "
                             "carol@example.net Dora  dora@example.com");
    EXPECT_FALSE(plainThenHtml.contains('<'));

    // The same two parts the other way round: the last one found before looking stops wins, so now
    // it is the plain text.
    const QString htmlThenPlain = mail("html_plain.eml");
    EXPECT_TRUE(htmlThenPlain.startsWith("plainword only here Quarterly")) << htmlThenPlain.toStdString();
    EXPECT_FALSE(htmlThenPlain.contains("htmlword"));

    const QString latin2Text = mail("latin2.eml");
    EXPECT_TRUE(latin2Text.contains(QString::fromUtf8("Spotkanie w Łodzi, zażółć gęślą jaźń"))) << latin2Text.toStdString();

    // A plain text under 60 nested multiparts gives an empty text, not an exception.
    EXPECT_EQ(mail("damaged.eml"), "");
    // Ten bytes, one short of the smallest mail that is parsed.
    EXPECT_EQ(MailBodyText("Subject: x"), "");
}

TEST(ItemTexts, AngleBracketsBecomeBlanks)
{
    EXPECT_EQ(BlankAngleBrackets("Ann <ann@example.com>"), "Ann  ann@example.com ");
}

}  // namespace
