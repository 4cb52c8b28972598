// The generic loader (see rich_formats.h).
#include "platform/richtext/formats/rich_formats.h"

#include "platform/richtext/document/document_reading.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"

#include <algorithm>

namespace {

// How many bytes the UTF-16 test looks at.
constexpr qsizetype kDetectBytes = 500;

// Joins byte pairs from start on. An odd last byte is dropped: five bytes from 0 give two
// characters. Surrogate halves are added one by one and form their pair in the string.
QString fromUtf16Bytes(const QByteArray& bytes, qsizetype start, bool bigEndian)
{
    QString text;
    text.reserve((bytes.size() - start) / 2);
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        // Read as unsigned, since a negative char such as 0xE9 would spoil the other half when the
        // two are combined.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8)));
    }
    return text;
}

// UTF-16 without a mark: most characters of a text are below U+0100, so one
// byte of most pairs is zero, and the same one; 8-bit text has few zero bytes.
// Returns 1 for little-endian, 2 for big-endian, 0 for not UTF-16.
int detectUtf16(const QByteArray& data)
{
    // Rounded down to an even count, so that i + 1 stays inside the data: seven bytes are tested
    // as six.
    const qsizetype length = std::min(data.size(), kDetectBytes) & ~qsizetype(1);
    if (length < 2)
        return 0;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < length; i += 2) {
        evenZeros += data[i] == '\0';
        oddZeros += data[i + 1] == '\0';
    }
    const qsizetype pairs = length / 2;
    // For "ab" as 61 00 62 00 there are two pairs, oddZeros 2 and evenZeros 0: 4 >= 2 and 0 < 2,
    // so little-endian. Zeros spread over both places fail the second condition. Text with few
    // characters below U+0100 is not recognised and ends up as 8-bit.
    if (oddZeros * 2 >= pairs && evenZeros * 4 < pairs)
        return 1;
    if (evenZeros * 2 >= pairs && oddZeros * 4 < pairs)
        return 2;
    return 0;
}

QString fromEightBit(const QByteArray& data)
{
    // The length is passed along because the data may contain zero bytes, which are kept as
    // characters.
    const std::u16string wide = ansiToUtf16(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// Also true for no bytes at all, which is how empty input becomes GenericForm::Empty.
bool onlyZeroBytes(const QByteArray& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c == '\0'; });
}

RichDocument textDocument(const QByteArray& data, TextLoadMode mode)
{
    RichDocument document;
    appendPlainText(document.items, decodeLoadedText(data, mode));
    return document;
}

}  // namespace

GenericForm genericFormOf(const QByteArray& data)
{
    // Must come first, or empty data would end up as text. Native is judged by looksLikeNative
    // alone, so data reported as Native can still fail to load.
    if (onlyZeroBytes(data))
        return GenericForm::Empty;
    if (looksLikeNative(data))
        return GenericForm::Native;
    if (looksLikeRtf(data))
        return GenericForm::Rtf;
    return GenericForm::Text;
}

QString decodeLoadedText(const QByteArray& data, TextLoadMode mode)
{
    if (onlyZeroBytes(data))
        return QString();
    const bool littleMark = data.startsWith("\xFF\xFE");
    const bool bigMark = data.startsWith("\xFE\xFF");
    switch (mode) {
    case TextLoadMode::EightBit:
        return fromEightBit(data);
    case TextLoadMode::Utf16:
        // A mark sets the byte order and is skipped. Without one bigMark is false, so the bytes
        // are read as little-endian.
        return fromUtf16Bytes(data, littleMark || bigMark ? 2 : 0, bigMark);
    case TextLoadMode::Detect:
        break;
    }
    if (littleMark || bigMark)
        return fromUtf16Bytes(data, 2, bigMark);
    // UTF-8 is recognised by its mark only; without it the bytes go on to the tests below and may
    // be read as 8-bit text.
    if (data.startsWith("\xEF\xBB\xBF")) {
        const std::u16string wide = CodePageStringToWide(std::string_view(data.constData() + 3, static_cast<size_t>(data.size() - 3)), kUtf8CodePage);
        return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
    }
    if (const int order = detectUtf16(data))
        return fromUtf16Bytes(data, 0, order == 2);
    return fromEightBit(data);
}

// The native attempt passes no error pointer, because its failure is not final: the data is tried
// as RTF and then as text, and only those steps report.
bool loadRichGeneric(const QByteArray& data, RichDocument& target, TextLoadMode mode, QString* error, const RtfReadOptions& rtf)
{
    // A damaged native document falls through to the tests that follow, as
    // the loader's order says; damaged RTF is an error.
    if (genericFormOf(data) == GenericForm::Native && loadRichNative(data, target, nullptr))
        return true;
    // Asks looksLikeRtf directly, since genericFormOf would still answer Native for a native
    // document that failed to load.
    if (looksLikeRtf(data))
        return loadRichRtf(data, target, error, rtf);
    // Zero bytes and empty data also come this way: decodeLoadedText gives an empty string, and
    // the empty document replaces target.
    return loadRichDocument([&](RichDocument& out) { out = textDocument(data, mode); }, target, error);
}

bool insertRichGeneric(const QByteArray& data, RichDocument& target, int after, TextLoadMode mode, QString* error,
                       const RtfReadOptions& rtf)
{
    if (genericFormOf(data) == GenericForm::Native && insertRichNative(data, target, after, nullptr))
        return true;
    if (looksLikeRtf(data))
        return insertRichRtf(data, target, after, error, rtf);
    // Nothing to insert counts as success and leaves target alone. Loading has no such exit,
    // because there the old content must go.
    if (onlyZeroBytes(data))
        return true;
    return insertRichDocument([&](RichDocument& out) { out = textDocument(data, mode); }, target, after, error);
}
