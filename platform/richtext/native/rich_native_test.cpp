// Tests of the native binary form: an independent reader written from the
// format description, round trips (also through the XML form), ranges,
// pictures and controls, foreign data and damage.
#include "platform/richtext/native/rich_native.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>

// The largest single allocation while `trackAllocations` is on. Every heap
// request of the process (Qt's included) passes through malloc, so the
// reader's allocations are measured wherever they are made.
namespace {
// Switched on only around the loadRichNative call in the damage test, so building documents and
// reporting failures does not count towards the measured maximum.
std::atomic<bool> trackAllocations{false};
std::atomic<size_t> largestAllocation{0};
// Keeps a running maximum without a lock. When compare_exchange_weak fails it reloads `seen`, so
// the loop ends once this size is stored or another thread has stored one at least as large. It
// runs inside malloc and therefore must not allocate anything itself.
void noteAllocation(size_t size)
{
    if (!trackAllocations.load(std::memory_order_relaxed))
        return;
    size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc; its allocation hook sees the same requests.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
namespace {
void noteSanitizerAllocation(const volatile void*, size_t size)
{
    noteAllocation(size);
}
void noteSanitizerFree(const volatile void*) {}
// The constant exists for its initialiser, which registers the hooks during static initialisation,
// before the tests run.
const int allocationHooksInstalled = __sanitizer_install_malloc_and_free_hooks(noteSanitizerAllocation, noteSanitizerFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
// These definitions take the place of the C library's own and forward to its __libc_ entry points.
// Calling malloc, calloc or realloc from inside them would recurse.
void* malloc(size_t size)
{
    noteAllocation(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    noteAllocation(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    // The full new size is noted, not the growth, so a buffer enlarged in steps is measured by its
    // largest block.
    noteAllocation(size);
    return __libc_realloc(pointer, size);
}
}
#endif

namespace {

// EXPECT is used because the ASSERT macros need a function returning void. An unknown name marks
// the test as failed and yields an empty document, so the caller can still go on.
RichDocument sample(const char* name)
{
    std::optional<RichDocument> doc = makeSample(QLatin1String(name));
    EXPECT_TRUE(doc.has_value());
    return doc ? std::move(*doc) : RichDocument();
}

const QString kProbe = QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe");

// The walk the independent reader makes, from the model.
void expectedItems(const RichItems& items, int depth, QJsonArray& out)
{
    for (const RichItem& item : items.items()) {
        bool picture = item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture;
        // One row is depth, kind, text, tag, picture bytes, width and height. Fields that do not
        // apply to the kind stay empty or 0, and the script must print its rows in the same shape
        // because whole arrays are compared.
        out.append(QJsonArray{depth, QLatin1String(itemKindName(item.kind)),
                              item.kind == ItemKind::Text ? item.text : QString(), item.tag,
                              picture ? static_cast<int>(item.picture.data.size()) : 0, picture ? item.width : 0,
                              picture ? item.height : 0});
        // The table's own row comes first, then the contents of its cells row by row, one level
        // deeper. Covered cells are passed over because the writer stores no record for them.
        if (item.table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    if (!item.table->cell(r, c).covered)
                        expectedItems(item.table->cell(r, c).items, depth + 1, out);
    }
}

QString loadError(const QByteArray& data)
{
    // The target starts with content, so a failed load that had already changed part of it would
    // show up as a different dump. Callers get the error text back to compare.
    RichDocument target = sample("all");
    const QString before = dumpDocument(target);
    QString error;
    EXPECT_FALSE(loadRichNative(data, target, &error));
    EXPECT_EQ(dumpDocument(target), before);
    return error;
}

}  // namespace

// Checks the written bytes with two readers: the program's own, run in a separate process, and a
// Python script that shares no code with the writer. A mistake made alike in writer and reader
// would pass a round trip but not the script.
TEST(RichNative, IndependentReaderFindsStylesItemsAndPictures)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("all.ztn"));
    QProcess probe;
    probe.start(kProbe, {"sample", "all", file, "--to", "native"});
    // ASSERT stops the test here, since everything below needs the file the probe writes.
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(2) == "-8");

    // The probe's automatic form recognises the mark.
    QProcess dump, expected;
    dump.start(kProbe, {"dump", file});
    // The expected dump is made straight from the sample, without a file, so the comparison covers
    // both saving and loading.
    expected.start(kProbe, {"sample", "all", "--dump"});
    ASSERT_TRUE(dump.waitForFinished(30000) && expected.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0);
    EXPECT_EQ(dump.readAllStandardOutput(), expected.readAllStandardOutput());

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZT_TEST_DATA_DIR "/read_native.py"), file});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(result.value("mark").toString(), QStringLiteral("-8"));

    RichDocument doc = sample("all");
    QJsonArray textStyles, paraStyles, listStyles, items;
    // Names are gathered in sheet order. The order matters because items refer to their styles by
    // number.
    for (const TextStyle& s : doc.style.textStyles) textStyles.append(s.name);
    for (const ParaStyle& s : doc.style.paraStyles) paraStyles.append(s.name);
    for (const ListStyle& s : doc.style.listStyles) listStyles.append(s.name);
    expectedItems(doc.items, 0, items);
    EXPECT_EQ(result.value("textstyles").toArray(), textStyles);
    EXPECT_EQ(result.value("parastyles").toArray(), paraStyles);
    EXPECT_EQ(result.value("liststyles").toArray(), listStyles);
    // The count is compared first, so a lost or extra item is reported briefly before the full
    // arrays are printed.
    EXPECT_EQ(result.value("items").toArray().size(), items.size());
    EXPECT_EQ(result.value("items").toArray(), items);
}

// Covers both sides of the properties field: lines that are stored must come back in order, and a
// fields record that ends before them must load with an empty list.
TEST(RichNative, PropertyLinesComeBackAndOlderDocumentsHaveNone)
{
    RichDocument doc = sample("all");
    doc.fields.properties = QStringList{"WL=10", "WT=20", "WW=498", "WH=398"};
    const QByteArray native = saveRichNative(doc);
    RichDocument loaded;
    QString error;
    ASSERT_TRUE(loadRichNative(native, loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded.fields.properties, doc.fields.properties);

    QTemporaryDir dir;
    const QString file = dir.filePath("place.ztn");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(native);
    out.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZT_TEST_DATA_DIR "/read_native.py"), file});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QJsonArray lines = QJsonDocument::fromJson(python.readAllStandardOutput()).object().value("properties").toArray();
    EXPECT_EQ(lines, (QJsonArray{"WL=10", "WT=20", "WW=498", "WH=398"}));

    // The form before the property lines: the fields record ends after the
    // margins.
    const QByteArray current = saveRichNative(sample("all"));
    // Reads a little-endian number. The cast to quint8 matters where char is signed: a byte FF
    // would otherwise widen to FFFFFFFF and spoil the upper bits.
    const auto u32At = [](const QByteArray& Data, qsizetype At) {
        return quint32(quint8(Data[At])) | quint32(quint8(Data[At + 1])) << 8 | quint32(quint8(Data[At + 2])) << 16 |
               quint32(quint8(Data[At + 3])) << 24;
    };
    // The header takes 10 bytes: six of mark and two 16-bit words. The style sheet's length stands
    // at offset 10, so skipping those 4 bytes and the sheet itself leads to the length of the
    // fields record.
    const qsizetype fieldsAt = 10 + 4 + u32At(current, 10);
    const quint32 fieldsLength = u32At(current, fieldsAt);
    QByteArray older = current.left(fieldsAt);
    // The 4 bytes dropped are the last of the record. With no property lines they are just the
    // line count, so the shortened record ends after the bottom margin.
    const quint32 shorter = fieldsLength - 4;
    for (int i = 0; i < 4; ++i)
        older.append(char((shorter >> (8 * i)) & 0xFF));
    // The payload is copied up to the new, shorter length. The next line resumes behind the full
    // old record, so the items follow unchanged.
    older += current.mid(fieldsAt + 4, shorter);
    older += current.mid(fieldsAt + 4 + fieldsLength);
    RichDocument old;
    ASSERT_TRUE(loadRichNative(older, old, &error)) << error.toStdString();
    EXPECT_TRUE(old.fields.properties.isEmpty());
    EXPECT_EQ(old.items.count(), sample("all").items.count());
}

TEST(RichNative, RoundTripsOfEverySampleAndThroughXml)
{
    for (const QString& name : sampleNames()) {
        RichDocument original = sample(name.toLatin1().constData());
        QByteArray native = saveRichNative(original);
        RichDocument loaded;
        QString error;
        ASSERT_TRUE(loadRichNative(native, loaded, &error)) << error.toStdString();
        EXPECT_EQ(dumpDocument(loaded), dumpDocument(original)) << name.toStdString();
        // Saving again must give the same bytes, so a value the reader loses is noticed even if
        // the dump does not print it.
        EXPECT_EQ(saveRichNative(loaded), native);

        // XML -> native -> XML is byte-identical.
        QByteArray xml = saveRichXml(original);
        RichDocument fromXml;
        ASSERT_TRUE(loadRichXml(xml, fromXml));
        RichDocument viaNative;
        ASSERT_TRUE(loadRichNative(saveRichNative(fromXml), viaNative));
        EXPECT_EQ(saveRichXml(viaNative), xml) << name.toStdString();
    }
}

TEST(RichNative, PicturesAndControlsComeBackAsTheyWere)
{
    // The sample class has to be registered before loading, otherwise item 4 could not come back
    // as a real control.
    registerSampleControls();
    RichDocument doc;
    const Picture pictures[] = {samplePng(7, 5), sampleJpeg(), sampleGif(), samplePcx()};
    for (const Picture& p : pictures)
        doc.items.append(RichItem::makePicture(p, 3, 4), true, 0);
    // The byte arrays get explicit lengths because they hold zero bytes. Without the 3, "c\0a"
    // would end after the "c".
    doc.items.append(RichItem::makeControl(QLatin1String(kSampleControlClass), QStringLiteral("Zentavo"), 9, 9,
                                           {{QStringLiteral("Caption"), QByteArray("c\0a", 3)},
                                            {QStringLiteral("Value"), QByteArray(1000, '\x7F')}}),
                     true, 0);
    // A value with zero and high bytes, and a pair with empty name and empty value, must both
    // survive although nothing here understands them.
    const ControlProperties foreign = {{QStringLiteral("Movie"), QByteArray("FWS\x00\xFF", 5)}, {QString(), QByteArray()}};
    doc.items.append(RichItem::makeControl(QStringLiteral("OleContainer"), QStringLiteral("FlashMovie"), 1, 2, foreign),
                     false);

    RichDocument loaded;
    ASSERT_TRUE(loadRichNative(saveRichNative(doc), loaded));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.items[i].picture, pictures[i]) << i;
    EXPECT_FALSE(loaded.items[4].control.isPlaceholder());
    EXPECT_EQ(loaded.items[4].control.properties(), doc.items[4].control.properties());
    // A class that is not registered comes back as a placeholder, which keeps its class name and
    // its properties in order, so saving the document again loses nothing of them.
    EXPECT_TRUE(loaded.items[5].control.isPlaceholder());
    EXPECT_EQ(loaded.items[5].control.properties(), foreign);
    EXPECT_EQ(loaded.items[5].control.className, QStringLiteral("OleContainer"));
}

TEST(RichNative, RangeInsertedIntoAnotherDocumentMergesStyles)
{
    RichDocument source = sample("all");
    // Items 1..3 of the second paragraph: "text, ", "fancy text", " a link".
    QByteArray part = saveRichNative(source, DocumentRange{1, 6, 3, 7});

    RichDocument target;
    TextStyle link = source.style.textStyles[3];
    link.name = QStringLiteral("Our link");  // equal but for the name
    int linkNo = target.style.addTextStyle(link);
    target.items.addParagraph(QStringLiteral("before"), 0, 0);
    target.items.addParagraph(QStringLiteral("after"), 0, 0);
    QString error;
    // Index 0 puts the three items behind item 0, between "before" and "after", which makes 2 + 3
    // = 5 items.
    ASSERT_TRUE(insertRichNative(part, target, 0, &error)) << error.toStdString();
    ASSERT_EQ(target.items.count(), 5);
    EXPECT_EQ(target.items[1].text, QStringLiteral("text, "));
    EXPECT_TRUE(target.items[1].newParagraph);
    EXPECT_EQ(target.items[2].text, QStringLiteral("fancy text"));
    EXPECT_EQ(target.style.textStyle(target.items[2].styleNo).name, source.style.textStyles[2].name);
    // Styles are matched by their formatting and not by name, so the incoming link style maps to
    // the renamed one instead of adding a duplicate.
    EXPECT_EQ(target.items[3].styleNo, linkNo);  // the equal style reused
    EXPECT_EQ(target.items[3].tag, source.items[3].tag);
    EXPECT_EQ(target.items[4].text, QStringLiteral("after"));
    // Normal text and the link reused; Heading, Fancy and Subscript added.
    EXPECT_EQ(target.style.textStyles.size(), 5u);
}

TEST(RichNative, DataInAnotherFormIsRefusedWithAClearError)
{
    // This text begins with "-8" and so passes the short mark test, but lacks the "ZTRD" that must
    // follow. It therefore gets a different message from data without the mark.
    EXPECT_EQ(loadError("-8 1 3 0 0 0 0 0\r\n"), QStringLiteral("Not a Zentavo native document (documents of other programs cannot be read)"));
    EXPECT_EQ(loadError("<?xml version=\"1.0\"?><rvxml/>"), QStringLiteral("Not a native document"));
    EXPECT_EQ(loadError(""), QStringLiteral("Not a native document"));
    QByteArray later = saveRichNative(sample("all"));
    // Byte 6 is the low byte of the first word after the six mark bytes. The writer puts 1 there,
    // so 2 stands for a later version.
    later[6] = 2;
    EXPECT_EQ(loadError(later), QStringLiteral("Native document of a later version"));
}

TEST(RichNative, DamageGivesErrorsWithoutLargeAllocations)
{
    registerSampleControls();
    // A small document with text, a picture with a checkpoint, a table and a control. It keeps the
    // loops over every byte position short while still reaching many kinds of length and count.
    RichDocument small;
    small.items.addParagraph(QStringLiteral("Hello"), 0, 0);
    int i = small.items.append(RichItem::makePicture(samplePng(2, 2)), false);
    small.items[i].checkpoint = QStringLiteral("c");
    RichItem table = RichItem::makeTable(2, 2);
    // The merge leaves one cell covered, so the 2 x 2 table is written with three cell records.
    table.table->mergeCells(0, 0, 1, 2);
    small.items.append(std::move(table), true, 0);
    small.items.append(RichItem::makeControl(QStringLiteral("X"), QStringLiteral("y"), 1, 1, {{"p", "q"}}), true, 0);
    const QByteArray data = saveRichNative(small);

    // Loads one damaged copy and checks what must hold whether or not the load succeeds: no single
    // allocation out of proportion to the input, and an error text with each refusal.
    auto attempt = [](const QByteArray& damaged) {
        RichDocument doc;
        QString error;
        largestAllocation = 0;
        trackAllocations = true;
        bool ok = loadRichNative(damaged, doc, &error);
        trackAllocations = false;
        // The limit grows with the input: 1000 bytes allow 64 * 1000 + 65536 = 129536. A reader
        // that reserved memory from a stored length before comparing it with the bytes left would
        // exceed it.
        EXPECT_LE(largestAllocation.load(), static_cast<size_t>(64 * damaged.size() + 65536));
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
        }
        return ok;
    };

    // Truncation at every length.
    for (qsizetype length = 0; length < data.size(); ++length)
        EXPECT_FALSE(attempt(data.left(length))) << length;
    // The whole data must load, or a reader that refuses everything would pass the truncation
    // loop.
    EXPECT_TRUE(attempt(data));
    EXPECT_GT(largestAllocation.load(), 0u);  // the allocations were seen

    // Lengths near 2^32 at every position.
    for (qsizetype at = 6; at + 4 <= data.size(); ++at) {
        // Read as signed these are -1, -16, the lowest and the highest int. Adding 16 to
        // 0xFFFFFFF0 wraps to 0 in 32 bits, which would slip past a bounds check made by addition.
        for (quint32 huge : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x80000000u, 0x7FFFFFFFu}) {
            QByteArray damaged = data;
            for (int k = 0; k < 4; ++k)
                damaged[at + k] = static_cast<char>((huge >> (8 * k)) & 0xFF);
            // The result is ignored because the four bytes may fall on a field that accepts any
            // value, such as a colour. The checks inside attempt still apply.
            attempt(damaged);
        }
    }

    // Random flips of the "all" sample.
    const QByteArray all = saveRichNative(sample("all"));
    // The fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = all;
        // Rounds change 1 to 8 bytes in turn: round 0 one, round 7 eight, round 8 one again.
        // Offsets start at 6, which leaves the mark intact so that the damage reaches the reader
        // proper.
        for (int k = 0; k < 1 + round % 8; ++k)
            damaged[6 + random() % (damaged.size() - 6)] = static_cast<char>(random() & 0xFF);
        attempt(damaged);
    }
}

// A table's rows and columns count against the document's cells even when
// the other one is 0 (a table of no columns and two billion rows took
// minutes to refuse).
TEST(RichNative, TableSizesCountAgainstTheDocumentsCells)
{
    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("Before"), 0, 0);
    doc.items.append(RichItem::makeTable(3, 5), true, 0);
    const QByteArray data = saveRichNative(doc);
    // The writer stores rows and columns as neighbouring 32-bit numbers, so this is the 3 x 5
    // table's size as it stands in the data.
    const QByteArray size("\x03\x00\x00\x00\x05\x00\x00\x00", 8);
    const qsizetype at = data.indexOf(size);
    ASSERT_GE(at, 0);
    // The pattern must occur once only, or the patch might hit some other field.
    ASSERT_EQ(data.indexOf(size, at + 1), -1);
    const auto withSize = [&](quint32 rows, quint32 cols) {
        QByteArray damaged = data;
        for (int k = 0; k < 4; ++k) {
            damaged[at + k] = static_cast<char>((rows >> (8 * k)) & 0xFF);
            damaged[at + 4 + k] = static_cast<char>((cols >> (8 * k)) & 0xFF);
        }
        return damaged;
    };
    // 0x72000000 is 1912602624, still positive as an int, so a check for negative sizes does not
    // catch it. The last two cases come to 1000001 and 1001000 cells, a little over a million.
    for (const auto& [rows, cols] : std::vector<std::pair<quint32, quint32>>{
             {0x72000000u, 0u}, {0u, 0x72000000u}, {1'000'001u, 1u}, {1001u, 1000u}}) {
        RichDocument read;
        QString error;
        EXPECT_FALSE(loadRichNative(withSize(rows, cols), read, &error)) << rows << " x " << cols;
        // The wording is checked so that a refusal for another reason, such as missing cell
        // records, does not count.
        EXPECT_TRUE(error.contains(QStringLiteral("table size"))) << error.toStdString();
    }
    // The undamaged data loads, which shows that the refusals above come from the changed sizes
    // alone.
    RichDocument read;
    QString error;
    EXPECT_TRUE(loadRichNative(data, read, &error)) << error.toStdString();
}
