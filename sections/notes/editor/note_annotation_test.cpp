// Annotation markers in the editor: inserted from the Insert menu with the
// title of the item at the caret, typed into, stored with the document and
// opened again; old and damaged stored markers; undo; the marker's icon menu
// and what the window shows.
#include "sections/notes/editor/note_annotation.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/editor_window_test_support.h"
#include "sections/notes/editor/rich_edit_commands.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QtEndian>

namespace {

// Drives annotation markers through a real editor window: the fixture builds the form, catches
// message dialogs in a list and offers helpers that find the marker both as a document item and as
// a live widget. The tests change the marker as a user would, then compare the widget's state with
// the properties stored in the document. Helpers without a form argument work on the member form,
// so a test that opens a second window must pass it or swap the two. Setup installs the dialog
// presenter before the form, and teardown removes them in the opposite order.
class EditorAnnotations : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // Answers a message dialog with 1 instead of waiting for a user and keeps its text for the
        // tests to compare.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            return 1;
        });
        form = makeForm();
    }
    void TearDown() override
    {
        // The form goes first, so a message raised while it closes still reaches the presenter.
        delete form;
        presenter.reset();
        EditorWindowTest::TearDown();
    }
    static TBaseRichEditForm* makeForm()
    {
        auto* made = new TBaseRichEditForm(nullptr);
        made->resize(700, 400);
        made->show();
        QApplication::processEvents();
        return made;
    }
    RichEdit& edit() { return *form->rve; }
    void setText(const QString& Text)
    {
        // The items are replaced behind the editor's back, so documentLoaded has to follow before
        // the caret is placed. The caret at 0 makes this paragraph the item that gives a new
        // annotation its title.
        edit().document().items.clear();
        edit().document().items.addParagraph(Text, 0);
        edit().documentLoaded();
        edit().setCaret(EditPlace{{}, 0});
    }
    // The top-level annotation items.
    std::vector<const RichItem*> annotations(TBaseRichEditForm* Form = nullptr)
    {
        // The result points into the document's own items, so fetch it again after a step that
        // changes the document.
        std::vector<const RichItem*> found;
        for (const RichItem& item : (Form ? Form : form)->rve->document().items.items())
            if (item.kind == ItemKind::Control && item.control.className == QLatin1String(kAnnotationClass))
                found.push_back(&item);
        return found;
    }
    TVelmRVAnnotate* marker(TBaseRichEditForm* Form = nullptr)
    {
        // Pending events are run before the search, so that the widgets match the document.
        QApplication::processEvents();
        // TVelmRVAnnotate has no Q_OBJECT macro, which findChildren needs to tell a class apart,
        // so plain widgets are collected and cast.
        for (QWidget* child : (Form ? Form : form)->rve->viewport()->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<TVelmRVAnnotate*>(child))
                return found;
        return nullptr;
    }
    static QByteArray property(const RichItem& Item, const char* Name)
    {
        // A missing property and an empty one both come back as an empty array.
        for (const auto& [name, value] : Item.control.properties())
            if (name == QLatin1String(Name))
                return value;
        return {};
    }
    // False means the action was disabled and was not triggered. True tells that it was triggered,
    // not that a marker appeared, so the tests count the annotations as well.
    bool insert() { return TRichEditCommands::Of(form)->Action(QStringLiteral("tnaInsertAnnotation"))->isEnabled() &&
                           (TRichEditCommands::Of(form)->Action(QStringLiteral("tnaInsertAnnotation"))->trigger(), true); }
    // A document holding one marker with these stored properties, loaded.
    void loadMarker(const ControlProperties& Properties)
    {
        // The marker is saved to the native form and inserted from there, so the properties pass
        // through the reading code as a stored document's would.
        RichDocument document;
        document.items.addParagraph(QStringLiteral("before"), 0);
        document.items.append(RichItem::makeControl(QString::fromLatin1(kAnnotationClass), QStringLiteral("VelmRVAnnotate"),
                                                    10, 16, Properties),
                              false);
        ASSERT_TRUE(edit().insertStored(saveRichNative(document), StoredForm::Native));
        QApplication::processEvents();
    }
    int markerItem()
    {
        const RichItems& items = edit().document().items;
        // Finds the first control of whatever class, which is enough for documents holding a
        // single marker; -1 when there is none.
        for (int n = 0; n < items.count(); ++n)
            if (items[n].kind == ItemKind::Control)
                return n;
        return -1;
    }
    void altEnterOnMarker()
    {
        const int n = markerItem();
        ASSERT_GE(n, 0);
        // Moves the caret along the first paragraph until the marker is the current item. The
        // bound of 40 ends the search, and the check after it then fails instead of the key going
        // to the wrong item.
        for (int pos = 0; pos < 40 && edit().currentItemNo() != n; ++pos)
            edit().setCaret(EditPlace{{}, pos});
        ASSERT_EQ(edit().currentItemNo(), n);
        QTest::keyClick(&edit(), Qt::Key_Return, Qt::AltModifier);
    }

    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    QStringList messages;
    TBaseRichEditForm* form = nullptr;
};

TEST(AnnotationTitles, FollowTheItemAtTheCaret)
{
    struct Case {
        RichItem item;
        QString title;
    };
    RichItem table;
    // Setting the kind is enough for these items, since NewAnnotationTitle looks at the text of
    // text items alone.
    table.kind = ItemKind::Table;
    RichItem picture;
    picture.kind = ItemKind::Picture;
    RichItem hot;
    hot.kind = ItemKind::HotPicture;
    RichItem hotspot;
    hotspot.kind = ItemKind::Hotspot;
    std::vector<Case> cases;
    // Trimming comes before the cut to 30 characters, so the leading spaces do not count, while
    // the space after "goes", the 30th character, stays in the title.
    cases.push_back({RichItem::makeText(QStringLiteral("   a long line of text that goes on and on   "), 0),
                     QStringLiteral("a long line of text that goes ")});
    // Blank text trims to nothing and falls back to the general title.
    cases.push_back({RichItem::makeText(QStringLiteral("  "), 0), QStringLiteral("Annotation")});
    cases.push_back({std::move(table), QStringLiteral("Table Annotation")});
    cases.push_back({std::move(picture), QStringLiteral("Image Annotation")});
    cases.push_back({std::move(hot), QStringLiteral("Image Annotation")});
    cases.push_back({RichItem::makeBullet(QStringLiteral("b"), 0), QStringLiteral("Bullet Annotation")});
    cases.push_back({std::move(hotspot), QStringLiteral("Bullet Annotation")});
    cases.push_back({RichItem::makeControl(QStringLiteral("TOther"), QStringLiteral("x"), 5, 5, {}),
                     QStringLiteral("Object Annotation")});
    // A line has no title of its own and takes the default branch.
    cases.push_back({RichItem::makeLine(clNone, 1, LineStyle::Plain), QStringLiteral("Annotation")});
    for (const Case& c : cases)
        EXPECT_EQ(NewAnnotationTitle(&c.item), c.title) << itemKindName(c.item.kind);
    EXPECT_EQ(NewAnnotationTitle(nullptr), QStringLiteral("Annotation"));
}

TEST_F(EditorAnnotations, TheInsertMenuOffersItWhileAnnotationsAreAllowed)
{
    auto* commands = TRichEditCommands::Of(form);
    QMenu* insertMenu = form->findChild<QMenu*>(QStringLiteral("smInsert"));
    ASSERT_NE(insertMenu, nullptr);
    QStringList captions;
    for (QAction* action : insertMenu->actions())
        captions << action->text();
    const qsizetype note = captions.indexOf(QStringLiteral("Embedded Note"));
    ASSERT_GE(note, 0);
    // value() gives an empty string past the end of the list, so a missing entry fails the
    // comparison rather than the program.
    EXPECT_EQ(captions.value(note + 1), QStringLiteral("Annotation"));
    commands->UpdateActions();
    EXPECT_TRUE(commands->Action(QStringLiteral("tnaInsertAnnotation"))->isEnabled());
    // Switching annotations off hides the action and also makes a direct call to InsertAnnotation
    // refuse, so the rule does not rest on the menu alone.
    form->AllowAnnotations = false;
    commands->UpdateActions();
    EXPECT_FALSE(commands->Action(QStringLiteral("tnaInsertAnnotation"))->isVisible());
    EXPECT_FALSE(commands->InsertAnnotation());
    form->AllowAnnotations = true;
    // With annotations allowed again, a read-only document by itself must disable the action.
    edit().setReadOnly(true);
    commands->UpdateActions();
    EXPECT_FALSE(commands->Action(QStringLiteral("tnaInsertAnnotation"))->isEnabled());
}

TEST_F(EditorAnnotations, TypedNoteIsStoredAndOpensAgainAfterReopening)
{
    setText(QStringLiteral("Shopping list"));
    ASSERT_TRUE(insert());
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_TRUE(form->IsModified());
    TVelmRVAnnotate* shown = marker();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->TitleCaption(), QStringLiteral("Shopping list"));
    // A new marker is closed and has picture 0, so nothing is added to its index.
    EXPECT_EQ(shown->ShownImageIndex(), 0);
    EXPECT_EQ(shown->size(), QSize(10, 16));

    // A click opens the note; its text starts as the title.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_TRUE(shown->IsOpen());
    ASSERT_NE(shown->Editor(), nullptr);
    EXPECT_TRUE(shown->Popup()->isVisible());
    EXPECT_EQ(plainText(shown->Editor()->document()).trimmed(), QStringLiteral("Shopping list"));
    // "Shopping list" has 13 characters, so position 13 is its end and the typing continues the
    // text.
    shown->Editor()->setCaret(EditPlace{{}, 13});
    QTest::keyClicks(shown->Editor(), QStringLiteral(": milk, bread"));
    // clear() emits no textEdited, so the marker's title changes with the first key typed after
    // it.
    shown->TitleEdit()->clear();
    QTest::keyClicks(shown->TitleEdit(), QStringLiteral("Groceries "));
    // The accented letter is sent as a key event carrying its text, as it has no plain key to
    // press.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u00e9"));
    QApplication::sendEvent(shown->TitleEdit(), &accented);
    EXPECT_EQ(shown->TitleCaption(), QStringLiteral("Groceries \u00e9"));
    // The size differs from the default 200 x 200, so closing the note stores it.
    shown->Popup()->resize(260, 170);
    shown->Click();  // closing keeps the size
    EXPECT_FALSE(shown->IsOpen());
    // The note is closed but its editor still exists, and the hint is taken from that editor's
    // document.
    EXPECT_TRUE(shown->HintText().contains(QStringLiteral("milk, bread")));

    // Saved and read into another window.
    const QByteArray saved = form->Store().SaveToXMLBytes();
    TBaseRichEditForm* again = makeForm();
    again->LoadFromXMLStringClean(saved.toStdString());
    QApplication::processEvents();
    const std::vector<const RichItem*> read = annotations(again);
    ASSERT_EQ(read.size(), 1u);
    // The stored property: a 32-bit little-endian length, then exactly that
    // many bytes of the note in the native form.
    const QByteArray value = property(*read[0], kAnnotationProperty);
    ASSERT_GE(value.size(), 4);
    EXPECT_EQ(qFromLittleEndian<quint32>(value.constData()), quint32(value.size() - 4));
    RichDocument note;
    ASSERT_TRUE(loadRichNative(value.mid(4), note));
    EXPECT_EQ(plainText(note).trimmed(), QStringLiteral("Shopping list: milk, bread"));
    // Building the value again from the note just read must give the same bytes, so reading and
    // writing agree.
    EXPECT_EQ(value, AnnotationNoteValue(note));
    EXPECT_EQ(property(*read[0], "TitleCaption"), QStringLiteral("Groceries \u00e9").toUtf8());
    EXPECT_EQ(property(*read[0], "ImageIndexOpen"), QByteArray("\0\0\0\0", 4));
    // 260 is 0x104, stored low byte first as 04 01 00 00; the height 170 is 0xAA and fits in the
    // first byte.
    EXPECT_EQ(property(*read[0], "LastWidth"), QByteArray("\x04\x01\0\0", 4));
    EXPECT_EQ(property(*read[0], "LastHeight"), QByteArray("\xaa\0\0\0", 4));
    // Python reads the stored XML the same way: the property decodes to the
    // length and the note, whose text is there in UTF-16.
    const QString xmlFile = dir.path() + QStringLiteral("/note.xml");
    {
        // The inner block closes the file, and so flushes it, before Python opens it.
        QFile file(xmlFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saved);
    }
    // Checks the format without the program's own reader: the length prefix must equal the bytes
    // that follow, and the three numbers are read as signed 32-bit little-endian values.
    EXPECT_EQ(EditorPython(QStringLiteral(
                  "import sys, base64, struct, xml.etree.ElementTree as E\n"
                  "c = [e for e in E.parse(sys.argv[1]).iter('control') if e.get('class') == 'TVelmRVAnnotate'][0]\n"
                  "p = {q.get('name'): base64.b64decode(q.text) for q in c.iter('property')}\n"
                  "v = p['VelmRVAnnotate']\n"
                  "n = struct.unpack('<I', v[:4])[0]\n"
                  "print(n == len(v) - 4, 'milk, bread'.encode('utf-16-le') in v[4:], p['TitleCaption'].decode('utf-8'),"
                  " struct.unpack('<iii', p['ImageIndexOpen'] + p['LastWidth'] + p['LastHeight']))"),
                           {xmlFile}),
              QStringLiteral("True True Groceries \u00e9 (0, 260, 170)"));

    // Alt+Enter opens it there.
    std::swap(form, again);
    // After the swap form is the second window, which is where altEnterOnMarker and marker now
    // look.
    altEnterOnMarker();
    TVelmRVAnnotate* reopened = marker();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->IsOpen());
    // The popup here is a new one, so its size can come only from the stored LastWidth and
    // LastHeight.
    EXPECT_EQ(reopened->Popup()->size(), QSize(260, 170));
    EXPECT_EQ(plainText(reopened->Editor()->document()).trimmed(), QStringLiteral("Shopping list: milk, bread"));
    EXPECT_EQ(reopened->TitleEdit()->text(), QStringLiteral("Groceries \u00e9"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // This is the first window since the swap; TearDown deletes the second one through form.
    delete again;
}

TEST_F(EditorAnnotations, InsertingIsOneUndoStep)
{
    setText(QStringLiteral("text"));
    const QString before = plainText(edit().document());
    ASSERT_TRUE(insert());
    ASSERT_EQ(annotations().size(), 1u);
    // A single undo must remove the item, bring back the text and take the marker's widget out of
    // the viewport.
    ASSERT_TRUE(edit().undo());
    EXPECT_TRUE(annotations().empty());
    EXPECT_EQ(plainText(edit().document()), before);
    EXPECT_EQ(marker(), nullptr);
}

TEST_F(EditorAnnotations, AnOldStoredMarkerOpensWithItsSizeAndPicture)
{
    RichDocument note;
    note.items.addParagraph(QStringLiteral("Written years ago."), 0);
    // Numbers stored as text, as older documents hold them.
    loadMarker({{QStringLiteral("TitleCaption"), QByteArray("Old")},
                {QStringLiteral("ImageIndexOpen"), QByteArray("3")},
                {QStringLiteral("LastWidth"), QByteArray("240")},
                {QStringLiteral("LastHeight"), QByteArray("150")},
                {QString::fromLatin1(kAnnotationProperty), AnnotationNoteValue(note)}});
    TVelmRVAnnotate* shown = marker();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ShownImageIndex(), 3);
    altEnterOnMarker();
    ASSERT_TRUE(shown->IsOpen());
    // Opening adds 10 to the stored picture 3; the stored index itself does not change.
    EXPECT_EQ(shown->ShownImageIndex(), 13);
    EXPECT_EQ(shown->Popup()->size(), QSize(240, 150));
    EXPECT_EQ(plainText(shown->Editor()->document()).trimmed(), QStringLiteral("Written years ago."));
    EXPECT_EQ(shown->TitleEdit()->text(), QStringLiteral("Old"));
    // Closing through the note's frame acts as a click on the marker.
    shown->Popup()->close();
    // The close event ends in Click, which hides the popup without deleting it, so Popup() can
    // still be asked here.
    EXPECT_FALSE(shown->IsOpen());
    EXPECT_FALSE(shown->Popup()->isVisible());
}

TEST_F(EditorAnnotations, ADamagedNoteOpensNothingSaysSoAndKeepsItsBytes)
{
    // The first four bytes read as a length of 65535, but only six bytes follow. The size 10 is
    // given because the array contains zero bytes, at which a plain string would end.
    const QByteArray damaged("\xff\xff\0\0broken", 10);
    loadMarker({{QStringLiteral("TitleCaption"), QByteArray("Hurt")},
                {QString::fromLatin1(kAnnotationProperty), damaged}});
    TVelmRVAnnotate* shown = marker();
    ASSERT_NE(shown, nullptr);
    altEnterOnMarker();
    EXPECT_FALSE(shown->IsOpen());
    // The refusal comes before the popup is built, so there is none.
    EXPECT_EQ(shown->Popup(), nullptr);
    EXPECT_EQ(messages, QStringList{"The note of this annotation is damaged and cannot be opened."});
    // A click says the same; the bytes are stored as they came.
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(5, 8));
    EXPECT_EQ(messages.size(), 2);
    // Two attempts to open the note must not have rewritten the property.
    EXPECT_EQ(property(*annotations()[0], kAnnotationProperty), damaged);
}

TEST_F(EditorAnnotations, ChangeAnnotationIconSetsThePictureAndTheHeight)
{
    setText(QStringLiteral("x"));
    ASSERT_TRUE(insert());
    TVelmRVAnnotate* shown = marker();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(form->pmAnnotation, nullptr);
    QMenu* icons = form->pmAnnotation->findChild<QMenu*>(QStringLiteral("ChangeAnnotationIcon"));
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->title(), QStringLiteral("Change Annotation Icon"));
    // Stands in for contextMenuEvent, which sets this property before showing the menu; the form
    // learns from it which marker is meant.
    form->pmAnnotation->setProperty("annotation", QVariant::fromValue<QObject*>(shown));
    // The first argument is the height and the second the picture, so this keeps 16 pixels and
    // changes the colour.
    form->ChangeAnnotationIcon(16, 4);
    EXPECT_EQ(shown->ShownImageIndex(), 4);
    EXPECT_EQ(annotations()[0]->control.height, 16);
    form->ChangeAnnotationIcon(10, 2);
    // Changing the height must leave one marker in the document, not add another.
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0]->control.height, 10);
    EXPECT_EQ(property(*annotations()[0], "ImageIndexOpen"), QByteArray("\2\0\0\0", 4));
}

TEST_F(EditorAnnotations, TheMarkerShowsInTheNote)
{
    setText(QStringLiteral("Look here"));
    // "Look here" has 9 characters, so the marker is inserted at the end of the text.
    edit().setCaret(EditPlace{{}, 9});
    ASSERT_TRUE(insert());
    TVelmRVAnnotate* shown = marker();
    ASSERT_NE(shown, nullptr);
    QApplication::processEvents();
    const QImage shot = form->grab().toImage();
    // The marker's corner is mapped to the form because the grabbed picture starts at the form's
    // corner.
    const QRect place(shown->mapTo(form, QPoint(0, 0)), shown->size());
    // Keeps the pixel loops inside the picture.
    ASSERT_TRUE(shot.rect().contains(place));
    // Picture 0 is a yellow sheet.
    int yellow = 0;
    // bottom() and right() are the last pixels inside a QRect, hence the <= in both loops.
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            yellow += shot.pixelColor(x, y) == QColor(255, 230, 90);
    // The marker covers 10 x 16 = 160 pixels, of which the outline, the fold and the cut corner
    // are not yellow.
    EXPECT_GE(yellow, 40);
    // And the marker stands after the text.
    const QRect text(QPoint(0, place.top()), QPoint(place.left() - 1, place.bottom()));
    EXPECT_GT(DarkPixels(shot, text), 0);
}

}  // namespace
