// The marker's stored properties: read, written back unchanged or changed,
// damaged and deeply nested notes.
#include "platform/richtext/annotation/annotation_object.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"

namespace {

// Gives an empty array for a missing name, so it cannot tell that from an empty stored value.
QByteArray valueOf(const ControlProperties& Properties, const QString& Name)
{
    for (const auto& [name, value] : Properties)
        if (name == Name)
            return value;
    return {};
}

RichDocument noteOf(const QString& Text)
{
    RichDocument note;
    note.items.addParagraph(Text, 0);
    return note;
}

TEST(AnnotationObject, ReadsNumbersAsBytesOrTextAndTheNote)
{
    struct Case {
        QByteArray stored;
        int expected;
    };
    // The explicit length 4 is needed because the literals hold zero bytes, where the constructor
    // would otherwise stop. The two -1 cases take different ways: "x" falls back, while four ff
    // bytes are a stored -1.
    const Case cases[] = {{QByteArray("\x07\0\0\0", 4), 7}, {QByteArray("12"), 12}, {QByteArray(" 5 "), 5},
                          {QByteArray("x"), -1}, {QByteArray("\xff\xff\xff\xff", 4), -1}};
    for (const Case& c : cases) {
        AnnotationObject object;
        object.readProperties({{QStringLiteral("ImageIndexOpen"), c.stored}});
        EXPECT_EQ(object.ImageIndexOpen, c.expected) << c.stored.toHex().toStdString();
    }
    AnnotationObject object;
    object.readProperties({{QString::fromLatin1(kAnnotationProperty), AnnotationNoteValue(noteOf(QStringLiteral("hi")))},
                           {QStringLiteral("TitleCaption"), QStringLiteral("T\u00fctel").toUtf8()}});
    EXPECT_TRUE(object.NoteRead);
    EXPECT_FALSE(object.NoteDamaged);
    // Trimmed so that the comparison does not depend on white space around the paragraph.
    EXPECT_EQ(plainText(object.Note).trimmed(), QStringLiteral("hi"));
    EXPECT_EQ(object.TitleCaption, QStringLiteral("T\u00fctel"));
    // Neither size was stored, so the member defaults must have survived the read.
    EXPECT_EQ(object.LastWidth, 200);
    EXPECT_EQ(object.LastHeight, 200);
}

TEST(AnnotationObject, UnchangedGivesBackTheBytesAsReadChangedWritesTheFormat)
{
    // "Color" is a name readProperties does not handle, and "3" is a number in text form.
    // Rewriting the number as four bytes, or dropping the unknown entry, would make the comparison
    // below fail.
    const ControlProperties stored = {{QStringLiteral("Color"), QByteArray("clInfoBk")},
                                      {QStringLiteral("ImageIndexOpen"), QByteArray("3")},
                                      {QString::fromLatin1(kAnnotationProperty), AnnotationNoteValue(noteOf("a"))}};
    AnnotationObject object;
    object.readProperties(stored);
    EXPECT_EQ(object.writeProperties(), stored);

    object.TitleCaption = QStringLiteral("New");
    object.LastWidth = 300;
    // SetNote also marks the object changed, so the title and width assigned directly above are
    // written without a call of MarkChanged.
    object.SetNote(noteOf(QStringLiteral("typed")));
    const ControlProperties written = object.writeProperties();
    EXPECT_EQ(written.front(), stored.front());  // what the marker does not know stays in place
    EXPECT_EQ(valueOf(written, "ImageIndexOpen"), QByteArray("\3\0\0\0", 4));
    // 300 is 0x012c, so its low byte 2c comes first.
    EXPECT_EQ(valueOf(written, "LastWidth"), QByteArray("\x2c\x01\0\0", 4));
    // LastHeight was never stored; a changed object adds it with its default 200, which is c8.
    EXPECT_EQ(valueOf(written, "LastHeight"), QByteArray("\xc8\0\0\0", 4));
    EXPECT_EQ(valueOf(written, "TitleCaption"), QByteArray("New"));
    const QByteArray note = valueOf(written, kAnnotationProperty);
    // An assertion that ends the test, because the next line reads four bytes.
    ASSERT_GE(note.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(note.constData()), quint32(note.size() - 4));
    EXPECT_EQ(note.mid(4), saveRichNative(object.Note));

    // Reads the written form with a fresh object, which shows that the four-byte numbers and the
    // length before the note suit the reader as well.
    AnnotationObject again;
    again.readProperties(written);
    EXPECT_EQ(plainText(again.Note).trimmed(), QStringLiteral("typed"));
    EXPECT_EQ(again.LastWidth, 300);
    EXPECT_EQ(again.ImageIndexOpen, 3);
}

TEST(AnnotationObject, ADamagedNoteIsMarkedAndKeptThroughOtherChanges)
{
    // Three ways to fail: too short for the length itself, a length of 9 with three bytes present,
    // and a right length around bytes that are not the native form.
    const QByteArray cases[] = {QByteArray("\x01\0", 2), QByteArray("\x09\0\0\0abc", 7),
                                QByteArray("\x03\0\0\0abc", 7)};
    for (const QByteArray& damaged : cases) {
        AnnotationObject object;
        object.readProperties({{QString::fromLatin1(kAnnotationProperty), damaged}});
        EXPECT_TRUE(object.NoteDamaged) << damaged.toHex().toStdString();
        EXPECT_FALSE(object.NoteRead);
        object.TitleCaption = QStringLiteral("t");
        // Without this writeProperties would return the list as read, and the test would pass
        // without trying the branch that spares a damaged note.
        object.MarkChanged();
        EXPECT_EQ(valueOf(object.writeProperties(), kAnnotationProperty), damaged);
    }
}

TEST(AnnotationObject, DeeplyNestedNotesStayUnreadInsteadOfExhaustingTheStack)
{
    // Lets the markers inside a note be made as AnnotationObject, whose readProperties goes on to
    // the next note within.
    RegisterAnnotationClass();
    QByteArray value = AnnotationNoteValue(noteOf(QStringLiteral("innermost")));
    // Builds from the inside out, each round wrapping the value so far in a marker of a new note.
    // The 200 rounds go far beyond the 8 levels that are read.
    for (int depth = 0; depth < 200; ++depth) {
        RichDocument outer;
        outer.items.append(RichItem::makeControl(QString::fromLatin1(kAnnotationClass), QStringLiteral("m"), 10, 16,
                                                 {{QString::fromLatin1(kAnnotationProperty), value}}));
        value = AnnotationNoteValue(outer);
    }
    AnnotationObject object;
    object.readProperties({{QString::fromLatin1(kAnnotationProperty), value}});
    // Refusing a note deep inside does not make the notes around it fail.
    EXPECT_TRUE(object.NoteRead);
    // Given back unchanged, the inner bytes are all there.
    EXPECT_EQ(valueOf(object.writeProperties(), kAnnotationProperty), value);
}

TEST(AnnotationObject, HintTextIsTrimmedWrappedAndEnded)
{
    // The trailing line break goes with the trimming, so no empty line comes before the dots.
    EXPECT_EQ(AnnotationHintText(QStringLiteral("  short note \r\n")), QStringLiteral("short note..."));
    // 300 characters are cut to 250, and without a break character they stay on one line although
    // that exceeds 50 columns.
    EXPECT_EQ(AnnotationHintText(QString(300, QLatin1Char('x'))), QString(250, QLatin1Char('x')) + QStringLiteral("..."));
}

}  // namespace
