// The contact editor's commands on a local database, offscreen: smart paste
// of a full name as a table; address paste of lines from elsewhere, copy
// between pages, and text copied elsewhere afterwards winning; the picture
// added from a PNG and stored as a BMP file that Python PIL reads, refused
// files, remove, paste and capture; the flag marker and the card colour as
// they load and save; and the screenshot of the General page.
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_query.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/temp_dir.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "sections/contacts/editor/contact_picture.h"
#include "sections/contacts/editor/contacts_editor_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace Qt::StringLiterals;

// The messages shown, answered from Answers in turn (then the first button).
struct CommandMessages {
    QStringList Texts;
    std::vector<int> Answers;
    TScopedDynaMessPresenter Presenter{[this](TteDynaMess& Dialog) {
        Texts << Dialog.MessageLabel->text();
        if (Answers.empty())
            return int(mrYesSlot);
        const int answer = Answers.front();
        Answers.erase(Answers.begin());
        return answer;
    }};
};

class ContactEditorCommands : public ContactEditorsTest {
protected:
    void SetUp() override
    {
        ContactEditorsTest::SetUp();
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        SetDesktopAreaChooser({});
        ContactEditorsTest::TearDown();
    }
    int positions_ = 0;
    // A saved contact named Name; its id.
    int savedContact(const QString& Name)
    {
        TContactEditorForm* editor = newEditor();
        editor->TeSEdit1->setText(Name);
        EXPECT_TRUE(editor->SaveContact());
        return editor->ContactId;
    }
    QVariant column(int Id, const char* Name)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM Contacts WHERE id = " + std::to_string(Id));
        query.Open();
        if (query.GetEof())
            return {};
        if (std::string_view(Name) == "ContactImage") {
            std::unique_ptr<TStream> stream = query.CreateBlobStream(Name, TBlobStreamMode::bmRead);
            QByteArray bytes(stream ? qsizetype(stream->Size()) : 0, Qt::Uninitialized);
            if (stream && !bytes.isEmpty()) {
                stream->Seek(0, TSeekOrigin::soBeginning);
                stream->Read(bytes.data(), bytes.size());
            }
            return bytes;
        }
        return query.GetAsInteger(Name);
    }
    int addFlagMarker(const QString& Name, bool HomePage)
    {
        module_->FlagMarkers->Append();
        module_->FlagMarkers->SetAsWideString("Name", Name);
        module_->FlagMarkers->SetAsBoolean("ShowOnHomePage", HomePage);
        module_->FlagMarkers->SetAsInteger("Position", ++positions_);
        EXPECT_TRUE(module_->FlagMarkers->Post());
        module_->FillFlagCache();
        return int(module_->FlagMarkers->GetLastAutoIncValue("id"));
    }
    static QStringList names(TContactEditorForm& Editor)
    {
        return {Editor.TeSEdit8->text(), Editor.TeSEdit1->text(), Editor.TeSEdit2->text(), Editor.TeSEdit3->text(),
                Editor.TeSEdit9->text()};
    }
    static QStringList address(TContactEditorForm& Editor, int Page)
    {
        const auto& a = Editor.Address[size_t(Page)];
        return {a.Street->toPlainText(), a.City->text(), a.State->text(), a.PostalCode->text(), a.Country->text()};
    }
};

TEST_F(ContactEditorCommands, SmartPasteSplitsTheClipboardsFullName)
{
    TContactEditorForm* editor = newEditor();
    editor->actSmartPasteFullNameUpdate();
    EXPECT_FALSE(editor->actSmartPasteFullName->isEnabled());
    struct Case {
        const char* Clipboard;
        QStringList Names;  // title, first, middle, last, suffix
        const char* FullName;
    } cases[] = {
        {"Dr John Paul Smith Jr", {"Dr.", "John", "Paul", "Smith", "Jr."}, "Dr. John Paul Smith Jr."},
        {"  Madonna  ", {"", "Madonna", "", "", ""}, "Madonna"},
        {"John  Smith", {"", "John", "", "Smith", ""}, "John Smith"},
        {"mrs. Ann Lee Roe Tee esq", {"Mrs.", "Ann", "Lee", "Tee", "Esq."}, "Mrs. Ann Lee Tee Esq."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Clipboard);
        editor->TeSEdit8->setText(u"Prof."_s);
        editor->TeSEdit2->setText(u"Old"_s);
        editor->TeSEdit9->setText(u"III"_s);
        editor->SetModified(false);
        QApplication::clipboard()->setText(QString::fromLatin1(c.Clipboard));
        QApplication::processEvents();
        EXPECT_TRUE(editor->actSmartPasteFullName->isEnabled());
        editor->actSmartPasteFullName->trigger();
        EXPECT_EQ(names(*editor), c.Names);
        EXPECT_EQ(editor->edtFullname->text(), QString::fromLatin1(c.FullName));
        EXPECT_EQ(editor->windowTitle(), QString::fromLatin1(c.FullName) + u" - Contact Details"_s);
        EXPECT_TRUE(editor->Modified());
    }
    // Blanks only: nothing changes.
    QApplication::clipboard()->setText(u"   "_s);
    editor->SetModified(false);
    editor->actSmartPasteFullNameExecute();
    EXPECT_EQ(editor->TeSEdit1->text(), "Ann");
    EXPECT_FALSE(editor->Modified());
}

TEST_F(ContactEditorCommands, AddressesPasteFromLinesAndCopyBetweenPages)
{
    TContactEditorForm* editor = newEditor();
    QApplication::clipboard()->setText(u"1 High Street\r\nFlat 2\r\nSpringfield\r\nKent\r\nAB1 2CD\r\nUnited Kingdom"_s);
    editor->bBusinessAddressPasteClick();
    EXPECT_EQ(address(*editor, 0),
              (QStringList{"1 High Street\nFlat 2", "Springfield", "Kent", "AB1 2CD", "United Kingdom"}));
    EXPECT_TRUE(editor->Modified());
    // Copy on the business page, paste on the home page: the five fields.
    editor->Address[0].City->setText(u"Spring, Field"_s);
    editor->findChild<QPushButton*>(u"bBusinessAddressCopy"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"1 High Street\r\nFlat 2\r\nSpring, Field\r\nKent\r\nAB1 2CD\r\nUnited Kingdom"_s);
    EXPECT_EQ(module_->CopiedAddress[1], u"Spring, Field"_s);
    editor->findChild<QPushButton*>(u"TeButton13"_s)->click();
    EXPECT_EQ(address(*editor, 1), address(*editor, 0));
    // Another editor sees the same copy.
    TContactEditorForm* second = newEditor();
    second->TeButton15Click();
    EXPECT_EQ(address(*second, 2), address(*editor, 0));
    // Text copied elsewhere afterwards is what Paste Address takes.
    QApplication::clipboard()->setText(u"Elm Road 5\n\nOslo\n0150\nNorway\n"_s);
    editor->TeButton15Click();
    EXPECT_EQ(address(*editor, 2), (QStringList{"", "Elm Road 5", "Oslo", "0150", "Norway"}));
    QApplication::clipboard()->setText(u"Top\r\n\r\nStreet\r\nCity\r\nState\r\nCode\r\nLand"_s);
    editor->TeButton13Click();
    EXPECT_EQ(address(*editor, 1), (QStringList{"Top\n\nStreet", "City", "State", "Code", "Land"}));
}

TEST_F(ContactEditorCommands, APngIsStoredAsABmpFileAtTheFittedSize)
{
    CommandMessages messages;
    TestTempDir scratch;
    const QString png = QString::fromStdString(scratch.file("face.png"));
    QImage picture(110, 40, QImage::Format_ARGB32);
    picture.fill(QColor(30, 144, 255));
    ASSERT_TRUE(picture.save(png, "PNG"));
    TContactEditorForm* editor = newEditor();
    EXPECT_FALSE(editor->actRemoveImage->isEnabled());
    editor->TeSEdit1->setText(u"Pictured"_s);
    ASSERT_TRUE(editor->AddImageFile(png));
    EXPECT_TRUE(editor->HasImage);
    EXPECT_TRUE(editor->actRemoveImage->isEnabled());
    EXPECT_EQ(editor->Image2->pixmap().size(), QSize(55, 20));
    ASSERT_TRUE(editor->SaveContact());
    const int id = editor->ContactId;
    const QByteArray stored = column(id, "ContactImage").toByteArray();
    ASSERT_TRUE(stored.startsWith("BM"));
    const std::string bmp = scratch.file("stored.bmp");
    WriteTestFile(bmp, stored.toStdString());
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s, u"import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                           "print(i.format, i.size[0], i.size[1], i.convert('RGB').getpixel((27, 10)))"_s,
                  QString::fromStdString(bmp)});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "BMP 55 20 (30, 144, 255)")
        << python.readAllStandardError().toStdString();

    // Loaded again it shows; removed and saved, ContactImage is empty and
    // the next load shows the placeholder.
    TContactEditorForm* again = openEditor(id);
    EXPECT_TRUE(again->HasImage);
    EXPECT_EQ(again->Image2->pixmap().size(), QSize(55, 20));
    again->actRemoveImage->trigger();
    EXPECT_FALSE(again->HasImage);
    EXPECT_TRUE(again->Modified());
    ASSERT_TRUE(again->SaveContact());
    EXPECT_TRUE(column(id, "ContactImage").toByteArray().isEmpty());
    TContactEditorForm* third = openEditor(id);
    EXPECT_FALSE(third->HasImage);
    EXPECT_FALSE(third->actRemoveImage->isEnabled());
    EXPECT_EQ(third->Image2->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
              ContactPicturePlaceholder().convertToFormat(QImage::Format_RGB32));

    // A file that is no picture is refused and changes nothing.
    const QString fake = QString::fromStdString(scratch.file("fake.png"));
    WriteTestFile(fake.toStdString(), "this is text");
    third->SetModified(false);
    EXPECT_FALSE(third->AddImageFile(fake));
    EXPECT_EQ(messages.Texts, QStringList{"This file is not a picture that can be used."});
    EXPECT_FALSE(third->HasImage);
    EXPECT_FALSE(third->Modified());
    EXPECT_TRUE(messages.Texts.size() == 1);
}

TEST_F(ContactEditorCommands, PasteAndCaptureTakeTheClipboardsPicture)
{
    CommandMessages messages;
    TContactEditorForm* editor = newEditor();
    editor->actPasteImageUpdate();
    EXPECT_FALSE(editor->actPasteImage->isEnabled());
    QImage pasted(30, 90, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    QApplication::clipboard()->setImage(pasted);
    QApplication::processEvents();
    EXPECT_TRUE(editor->actPasteImage->isEnabled());
    editor->actPasteImage->trigger();
    EXPECT_TRUE(editor->HasImage);
    EXPECT_EQ(editor->Picture().size(), QSize(30, 90));  // not wider than 55: kept

    // Capture answered "Do Not Capture" or "Cancel": nothing happens.
    for (int answer : {int(mrNoSlot), int(mrCancelSlot)}) {
        messages.Answers = {answer};
        editor->actCaptureExecute();
        EXPECT_FALSE(editor->isMinimized());
        EXPECT_EQ(editor->Picture().size(), QSize(30, 90));
    }
    ASSERT_EQ(messages.Texts.size(), 2);
    EXPECT_TRUE(messages.Texts[0].startsWith(u"Click on \"Capture\" button below, to mark and take a section"_s));
    EXPECT_TRUE(messages.Texts[0].contains(u"Zentavo will minimize and a small cross will appear."_s));
    messages.Texts.clear();

    QRect asked;
    SetDesktopAreaChooser([&asked](const QImage&, QRect& Area) {
        Area = QRect(0, 0, 110, 40);
        asked = Area;
        return true;
    });
    messages.Answers = {int(mrYesSlot)};
    editor->actCaptureExecute();
    if (GrabDesktop().isNull()) {
        EXPECT_EQ(messages.Texts.last(), u"Capturing part of the screen is not available on this system."_s);
        EXPECT_EQ(editor->Picture().size(), QSize(30, 90));
        return;
    }
    EXPECT_EQ(asked, QRect(0, 0, 110, 40));
    EXPECT_EQ(editor->Picture().size(), QSize(55, 20));
    EXPECT_FALSE(editor->isMinimized());
}

TEST_F(ContactEditorCommands, TheFlagMarkerAndTheCardColourLoadAndSave)
{
    const int rd = addFlagMarker(u"R&D"_s, true);
    const int later = addFlagMarker(u"Later"_s, false);
    const int id = savedContact(u"Flagged"_s);
    // flag5 stored as 0 reads as no colour and is written back as none.
    {
        TVelmDBQuery update(module_->Zentv.get());
        update.GetSQL()->SetText("UPDATE Contacts SET flag5 = 0, flag1 = " + std::to_string(later) +
                                 " WHERE id = " + std::to_string(id));
        update.ExecSQL();
    }
    TContactEditorForm* editor = openEditor(id);
    EXPECT_EQ(editor->CardColor, kContactNoColor);
    EXPECT_TRUE(editor->ColorPicker->IsAutomatic());
    EXPECT_EQ(editor->tbiFlagMarker->text(), "Later");
    emit editor->FlagMarkerMenu->aboutToShow();
    QStringList captions;
    for (QAction* item : editor->FlagMarkerMenu->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Edit Flag Markers", "", "Clear All Flags", "", "R&&D [On Home Page]", "Later",
                                     "", "Cancel"}));
    ASSERT_NE(editor->FlagMarkerMenu->defaultAction(), nullptr);
    EXPECT_EQ(editor->FlagMarkerMenu->defaultAction()->text(), "Later");
    editor->FlagMarkerMenu->actions()[4]->trigger();
    EXPECT_EQ(editor->FlagMarkerId, rd);
    EXPECT_EQ(editor->tbiFlagMarker->text(), "R&&D");  // shown as R&D
    EXPECT_TRUE(editor->Modified());
    editor->TeSEdit3->setText(u"Touched"_s);
    ASSERT_TRUE(editor->SaveContact());
    EXPECT_EQ(column(id, "flag5").toInt(), 536870911);
    EXPECT_EQ(column(id, "flag1").toInt(), rd);

    // A colour from the palette; then the button's own dialog.
    TContactEditorForm* colours = openEditor(id);
    EXPECT_EQ(colours->tbiFlagMarker->text(), "R&&D");
    colours->ColorPicker->ChoosePalette(3);
    EXPECT_TRUE(colours->Modified());
    const int32_t palette = int32_t(TColorChoiceButton::PaletteColors()[3]);
    EXPECT_EQ(colours->CardColor, palette);
    module_->RunColorDialog = [](int32_t& Color) {
        Color = 0x00336699;
        return true;
    };
    colours->ColorPickerClick();
    EXPECT_EQ(colours->CardColor, 0x00336699);
    // "Clear All Flags" and Save: flag1 = 0 and "Not Flagged".
    emit colours->FlagMarkerMenu->aboutToShow();
    colours->FlagMarkerMenu->actions()[2]->trigger();
    EXPECT_EQ(colours->tbiFlagMarker->text(), "Not Flagged");
    ASSERT_TRUE(colours->SaveContact());
    EXPECT_EQ(column(id, "flag1").toInt(), 0);
    EXPECT_EQ(column(id, "flag5").toInt(), 0x00336699);
    TContactEditorForm* none = openEditor(id);
    EXPECT_EQ(none->tbiFlagMarker->text(), "Not Flagged");
    EXPECT_EQ(none->CardColor, 0x00336699);
    none->ColorPicker->ChooseAutomatic();
    EXPECT_EQ(none->CardColor, kContactNoColor);
    ASSERT_TRUE(none->SaveContact());
    EXPECT_EQ(column(id, "flag5").toInt(), 536870911);
}

// A flag markers editor that renames the first marker and closes.
class RenamingFlagMarkersDialog : public QDialog {
public:
    RenamingFlagMarkersDialog(Tdm& Module, int FlagId) : FModule(Module), FFlagId(FlagId) {}
    int exec() override
    {
        if (!FModule.FlagMarkers->Locate("id", TVariant::FromInteger(FFlagId)))
            return 2;
        FModule.FlagMarkers->Edit();
        FModule.FlagMarkers->SetAsWideString("Name", u"Renamed"_s);
        FModule.FlagMarkers->Post();
        FModule.FillFlagCache();
        return 6;
    }

private:
    Tdm& FModule;
    int FFlagId;
};

TEST_F(ContactEditorCommands, EditFlagMarkersShowsTheMarkersNewName)
{
    CommandMessages messages;
    const int flag = addFlagMarker(u"First"_s, false);
    TContactEditorForm* editor = newEditor();
    editor->FlagMarkerClick(flag);
    EXPECT_EQ(editor->tbiFlagMarker->text(), "First");
    // No editor registered: the user is told.
    RegisterToolWindow(u"TFlagMarkersForm"_s, {});
    editor->SpTBXItem1Click();
    EXPECT_EQ(messages.Texts, QStringList{"The flag markers editor is not available in this version of Zentavo yet."});
    RegisterToolWindow(u"TFlagMarkersForm"_s, [this, flag] { return new RenamingFlagMarkersDialog(*module_, flag); });
    editor->SpTBXItem1->click();
    RegisterToolWindow(u"TFlagMarkersForm"_s, {});
    EXPECT_EQ(editor->tbiFlagMarker->text(), "Renamed");
    EXPECT_EQ(messages.Texts.size(), 1);
}

TEST_F(ContactEditorCommands, TheGeneralPageWithAPictureAFlagAndAColour)
{
    const int flag = addFlagMarker(u"Follow up"_s, false);
    TContactEditorForm* editor = newEditor();
    editor->resize(712, 520);
    editor->TeSEdit8->setText(u"Dr."_s);
    editor->TeSEdit1->setText(u"Ada"_s);
    editor->TeSEdit3->setText(u"Lovelace"_s);
    editor->edtCompany->setText(u"Analytical Engines Ltd"_s);
    editor->edtTitle->setText(u"Programmer"_s);
    QApplication::clipboard()->setText(u"12 St James's Square\r\nLondon\r\nGreater London\r\nSW1Y 4JH\r\nUnited Kingdom"_s);
    editor->bBusinessAddressPasteClick();
    QImage face(110, 150, QImage::Format_ARGB32);
    face.fill(QColor(250, 220, 180));
    {
        QPainter painter(&face);
        painter.setBrush(QColor(90, 60, 40));
        painter.drawEllipse(QRect(20, 10, 70, 60));
        painter.setBrush(QColor(60, 90, 160));
        painter.drawRect(QRect(10, 100, 90, 50));
    }
    editor->TakePicture(face);
    editor->FlagMarkerClick(flag);
    editor->ColorPicker->ChoosePalette(5);
    QApplication::processEvents();
    EXPECT_EQ(editor->tbiFlagMarker->text(), "Follow up");
    EXPECT_FALSE(editor->ColorPicker->IsAutomatic());
    EXPECT_EQ(editor->Picture().size(), QSize(54, 75));
    EXPECT_EQ(editor->Address[0].City->text(), "London");
    const QImage shot = editor->grab().toImage();
    EXPECT_TRUE(shot.save(shotPath("contact-editor-picture")));
    // The picture is on the page where Image2 stands.
    const QPoint at = editor->Image2->mapTo(editor, QPoint(27, 30));
    EXPECT_EQ(shot.pixelColor(at), editor->Picture().pixelColor(27, 30));
}

}  // namespace
