// The hidden host: one program-wide form made on first use and forgotten
// when closed, and the plain text of a stored document in each stored form
// equal to plainText of the same bytes loaded directly.
#include "sections/notes/editor/rv_pocket_form.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/xml/rich_xml.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

namespace {

// Has to run before the other tests here: they call Instance and leave their form alive, which
// would break the first assertion.
TEST(RVPocketForm, OneFormMadeOnFirstUseAndForgottenWhenClosed)
{
    ASSERT_EQ(TRVPocketForm::Existing(), nullptr);
    TRVPocketForm* form = TRVPocketForm::Instance();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TRVPocketForm::Instance(), form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Viewer().DefaultFontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(form->Viewer().MarginWidth, 5);
    form->close();
    // Closing only schedules the deletion, and no event loop runs here, so the pending delete is
    // carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TRVPocketForm::Existing(), nullptr);
}

// One stored form under test: how to produce its bytes, and whether the XML loader or the generic
// one reads them for the expected text.
struct StoredForm {
    const char* name;
    QByteArray (*save)(const RichDocument&);
    bool xml;
};

// This and the next four functions bring the different savers to the one signature that the save
// pointer needs.
QByteArray asRtf(const RichDocument& document)
{
    return saveRichRtf(document);
}
QByteArray asXml(const RichDocument& document)
{
    return saveRichXml(document);
}
QByteArray asNative(const RichDocument& document)
{
    return saveRichNative(document);
}
QByteArray asText(const RichDocument& document)
{
    return plainText(document).toUtf8();
}
QByteArray asUtf16(const RichDocument& document)
{
    const QString text = plainText(document);
    // The two bytes are the little-endian byte order mark. utf16() gives units in the machine's
    // own order, so the mark fits on a little-endian machine. Each unit takes two bytes: "AB"
    // becomes 2 + 4 = 6 bytes.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

class StoredDocumentText : public ::testing::TestWithParam<StoredForm> {};

// The expected text comes from loading the same bytes again, not from the sample itself, so
// anything a form cannot store does not count as a difference. All runs share one hidden form,
// which means that text left over from an earlier document would show up here.
TEST_P(StoredDocumentText, EqualsTheTextOfTheDocumentLoadedDirectly)
{
    for (const char* sample : {"all", "big"}) {
        const std::optional<RichDocument> document = makeSample(QString::fromLatin1(sample));
        ASSERT_TRUE(document);
        const QByteArray bytes = GetParam().save(*document);
        RichDocument direct;
        if (GetParam().xml)
            ASSERT_TRUE(loadRichXml(bytes, direct));
        else
            ASSERT_TRUE(loadRichGeneric(bytes, direct, TextLoadMode::Detect));
        const QString expected = plainText(direct);
        // Two empty texts would be equal and prove nothing.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(TRVPocketForm::Instance()->StoredDocumentPlainText(bytes), expected) << sample;
    }
}

// The last argument names each run after its form, so a failure shows "Xml" or "Rtf" instead of a
// number; such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, StoredDocumentText,
                         ::testing::Values(StoredForm{"Xml", asXml, true}, StoredForm{"Native", asNative, false},
                                           StoredForm{"Rtf", asRtf, false}, StoredForm{"Text", asText, false},
                                           StoredForm{"Utf16Text", asUtf16, false}),
                         [](const ::testing::TestParamInfo<StoredForm>& info) { return std::string(info.param.name); });

// The leading "<" sends the body to the XML loader first. When that refuses it, the generic loader
// must receive the bytes unchanged.
TEST(RVPocketForm, TextStartingWithALessThanThatIsNoXmlIsReadAsText)
{
    EXPECT_EQ(TRVPocketForm::Instance()->StoredDocumentPlainText("<not xml> at all"), QStringLiteral("<not xml> at all"));
}

}  // namespace
