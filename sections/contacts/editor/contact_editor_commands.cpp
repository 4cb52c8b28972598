// The contact editor's commands that take values from elsewhere: a vCard,
// a full name on the clipboard, addresses copied between the address pages
// or from other programs, the picture (a file, the clipboard, a capture of
// the screen), the flag marker and the card colour (see
// contact_editor_form.h).
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/main_host.h"
#include "foundation/utils/text_utils.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/colorchoice/color_choice_button.h"
#include "foundation/folders/folders.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/editor/contact_address_copy.h"
#include "sections/contacts/editor/contact_picture.h"
#include "sections/contacts/editor/contact_vcard.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// More than any card the reader takes: the reader judges the card itself.
constexpr qint64 kMaxVCardStreamBytes = 64ll * 1024 * 1024;

const QString kCaptureQuestion =
    u"Click on \"Capture\" button below, to mark and take a section of your screen into your editor. \r\n\r\n"
    "Zentavo will minimize and a small cross will appear. \r\n"
    "Click and drag the mouse over the area of your screen you want to capture."_s;

// Gives a null image when the clipboard holds no picture, which callers test before taking it.
QImage clipboardBitmap()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return {};
    return QApplication::clipboard()->image();
}

// The same condition clipboardBitmap starts with, asked without fetching the picture.
bool clipboardHasBitmap()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace

// ---- vCard.

bool TContactEditorForm::LoadFromVCard(QIODevice& Stream)
{
    if (!Stream.isOpen() && !Stream.open(QIODevice::ReadOnly)) {
        DynaMessOK(mkError, u"The vCard could not be read."_s);
        return false;
    }
    // A stream that was read before is rewound so the card is read from its start; a sequential
    // device cannot seek and is read from where it stands.
    if (!Stream.isSequential())
        Stream.seek(0);
    const QByteArray bytes = Stream.read(kMaxVCardStreamBytes);
    TVCard card;
    QString error;
    // No control has been touched yet, so a card that cannot be read leaves the form as it was.
    if (!ReadVCard(bytes, card, error)) {
        DynaMessOK(mkError, error);
        return false;
    }
    TContactFromVCard contact = ContactFromVCard(card);
    // The card becomes a new contact, not a change to the one the editor showed: -1 is the id of a
    // contact without a row. It goes to the last used contact folder, or to the editor's own
    // folder when no such id above 0 is known.
    contact.Record.Id = -1;
    contact.Record.Folder = dm && dm->DatabaseState.LastContactFolderId > 0 ? dm->DatabaseState.LastContactFolderId
                                                                             : FolderId;
    FileAsIndex = 0;
    // Stays set while the controls and notes are filled and is cleared before setModified, so the
    // filling can be told from the user's edits while the imported card still counts as a change.
    Loading = true;
    // The File As text of a card without sort string is the first format
    // whose text for this name is empty (fillControls matches the empty
    // text); with one, format 0.
    fillControls(contact.Record);
    if (contact.HasSortString) {
        FileAsIndex = 0;
        RefreshFileAsCaption();
    }
    // Empties the notes first, as insertText adds to what is there and would otherwise leave the
    // former contact's notes in place.
    CommentsEditor->LoadFromXMLString(std::string());
    if (!contact.Comments.isEmpty()) {
        // Stored documents are ASCII; a note with other letters is text.
        bool ascii = true;
        // One character of 128 or above is enough for the plain text path: "é" is 233, so a note
        // with it is inserted as text.
        for (QChar c : std::as_const(contact.Comments))
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            CommentsEditor->LoadFromXMLString(contact.Comments.toStdString());
        else
            CommentsEditor->rve->insertText(contact.Comments);
    }
    Loading = false;
    setModified();
    return true;
}

// ---- Smart paste.

void TContactEditorForm::actSmartPasteFullNameUpdate() { actSmartPasteFullName->setEnabled(ClipboardHasText()); }

void TContactEditorForm::actSmartPasteFullNameExecute()
{
    // A clipboard with nothing but blanks leaves the name fields untouched.
    const QString text = TrimBlanks(QApplication::clipboard()->text());
    if (text.isEmpty())
        return;
    TvelmPersonName name;
    ParsePersonName(text, &PrefixList(), &SuffixList(), name);
    // All five fields are written, including parts the pasted name lacks, so nothing of the former
    // name is mixed in.
    TeSEdit8->setText(name.Prefix);
    TeSEdit1->setText(name.FirstName);
    TeSEdit3->setText(name.LastName);
    TeSEdit2->setText(name.MiddleName);
    TeSEdit9->setText(name.Suffix);
}

void TContactEditorForm::refreshClipboardCommands()
{
    actSmartPasteFullNameUpdate();
    actPasteImageUpdate();
}

// ---- Address copy and paste.

void TContactEditorForm::CopyFullAddress(int Page)
{
    // The page is an index into Address, so it is checked before the cast to size_t, which would
    // turn a negative number into a huge one.
    if (Page < 0 || Page > 2)
        return;
    memAddress->clear();
    const TAddressControls& a = Address[size_t(Page)];
    const TContactAddress address{a.Street->toPlainText(), a.City->text(), a.State->text(), a.PostalCode->text(),
                                  a.Country->text()};
    const QString text = AddressClipboardText(address);
    QApplication::clipboard()->setText(text);
    // The separate fields are kept beside the text because the text alone can be ambiguous: with
    // an empty state, AddressFromLines would read the city as the state. They live in the data
    // module, so another contact's editor can paste them too. PasteAddress reads them by index in
    // this same order.
    if (dm) {
        dm->CopiedAddress = {address.Street, address.City, address.State, address.PostalCode, address.Country};
        dm->CopiedAddressText = text;
    }
}

void TContactEditorForm::PasteAddress(int Page)
{
    if (Page < 0 || Page > 2)
        return;
    memAddress->setPlainText(QApplication::clipboard()->text());
    TAddressControls& a = Address[size_t(Page)];
    // The copied address only while the clipboard still holds what Copy Full
    // Address put there: text copied in another program since then wins.
    TContactAddress address;
    // The fields joined together are empty only if all five are, so a blank copied address is not
    // used here. Otherwise the clipboard must still match the copied text; if either condition
    // fails, the lines are read instead.
    if (dm && !(dm->CopiedAddress[0] + dm->CopiedAddress[1] + dm->CopiedAddress[2] + dm->CopiedAddress[3]
                + dm->CopiedAddress[4])
                   .isEmpty()
        && IsCopiedAddressText(QApplication::clipboard()->text(), dm->CopiedAddressText))
        address = {dm->CopiedAddress[0], dm->CopiedAddress[1], dm->CopiedAddress[2], dm->CopiedAddress[3],
                   dm->CopiedAddress[4]};
    else
        address = AddressFromLines(memAddress->toPlainText());
    // Every field is replaced, so an empty part of the pasted address clears what the page held.
    a.Street->setPlainText(address.Street);
    a.City->setText(address.City);
    a.State->setText(address.State);
    a.PostalCode->setText(address.PostalCode);
    a.Country->setText(address.Country);
}

// ---- The picture.

void TContactEditorForm::showPicture()
{
    // Both the flag and a picture are needed; otherwise Image3's pixmap is shown in its place. The
    // remove command is updated here too, so callers that change the picture need no separate
    // call.
    if (HasImage && !FPicture.isNull())
        Image2->setPixmap(QPixmap::fromImage(FPicture));
    else
        Image2->setPixmap(Image3->pixmap());
    actRemoveImageUpdate();
}

void TContactEditorForm::TakePicture(const QImage& Picture)
{
    // A picture that cannot be taken in leaves the current one, and the modified state, as they
    // were.
    const QImage taken = TakeInPicture(Picture);
    if (taken.isNull())
        return;
    FPicture = taken;
    // The stored form belongs to the former picture and must not outlive it.
    FStoredImage.clear();
    HasImage = true;
    showPicture();
    setModified();
}

bool TContactEditorForm::AddImageFile(const QString& FileName)
{
    QString error;
    const QImage picture = ReadContactPictureFile(FileName, error);
    if (picture.isNull()) {
        DynaMessOK(mkError, error);
        return false;
    }
    TakePicture(picture);
    return true;
}

void TContactEditorForm::actAddImageExecute()
{
    if (!dm)
        return;
    // The dialog is shared through the data module, so each setting used here is assigned again
    // and nothing from an earlier use carries over.
    TFileDialog& dialog = dm->od;
    dialog.Title = u"Open"_s;
    dialog.InitialDir = ProgramFolder() + u"/Art/Contact Images/"_s;
    dialog.Filter = u"All Image Files|*.bmp;*.png;*.jpg;*.jpeg|Windows BMP images|*.bmp|JPEG images|*.jpg;*.jpeg|"
                    "PNG images|*.png"_s;
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    AddImageFile(dialog.FileName);
}

void TContactEditorForm::actPasteImageUpdate() { actPasteImage->setEnabled(clipboardHasBitmap()); }

void TContactEditorForm::actPasteImageExecute()
{
    const QImage picture = clipboardBitmap();
    if (!picture.isNull())
        TakePicture(picture);
}

void TContactEditorForm::actCaptureExecute()
{
    // Both "Do Not Capture" and "Cancel" end here, since only the first button goes on.
    if (DynaMessThreeButtons(mkConfirmation, kCaptureQuestion, {}, u"&Capture"_s, u"Do &Not Capture"_s,
                             u"&Cancel"_s)
        != mrYesSlot)
        return;
    // A trial grab is made while the windows are still in place, so a system that cannot capture
    // gets the message without anything being minimized.
    if (GrabDesktop().isNull()) {
        DynaMessOK(mkInformation, u"Capturing part of the screen is not available on this system."_s);
        return;
    }
    // The main window could be destroyed while events are processed below; the QPointer then turns
    // null and is tested again before restoring.
    QPointer<QWidget> main = Main;
    // Remembers which windows are minimized by this command, so one that was already minimized
    // stays that way.
    const bool minimiseMain = main && !main->isMinimized();
    const bool minimiseEditor = !isMinimized();
    if (minimiseMain)
        main->showMinimized();
    if (minimiseEditor)
        showMinimized();
    // Lets the pending minimizing be handled before the capture starts, as the windows would
    // otherwise still cover the screen.
    QApplication::processEvents();
    // The capture arrives through the clipboard, replacing what was there, and is then taken the
    // same way as a pasted picture.
    if (CaptureDesktopAreaToClipboard()) {
        // A failure is caught here so that the windows below are still restored.
        try {
            const QImage picture = clipboardBitmap();
            if (!picture.isNull())
                TakePicture(picture);
        } catch (const std::exception& failure) {
            // The picture stays as it was.
            qWarning("The captured picture was not taken: %s", failure.what());
        }
    }
    // Checked again because the window may have been restored during the capture. The editor
    // follows after the main window, so it ends up in front.
    if (minimiseMain && main && main->isMinimized())
        main->showNormal();
    if (minimiseEditor && isMinimized()) {
        showNormal();
        raise();
        activateWindow();
    }
}

void TContactEditorForm::actRemoveImageUpdate() { actRemoveImage->setEnabled(HasImage); }

void TContactEditorForm::actRemoveImageExecute()
{
    FPicture = QImage();
    FStoredImage.clear();
    HasImage = false;
    showPicture();
    setModified();
}

// ---- The flag marker.

void TContactEditorForm::showFlagMarker()
{
    QString name;
    // Id 0 means no flag, so no name is looked up for it.
    if (dm && FlagMarkerId != 0)
        dm->GetFlagName(FlagMarkerId, true, name);
    tbiFlagMarker->setText(FlagMarkerId != 0 ? name : u"Not Flagged"_s);
    // Cleared first, so a contact without a flag, or a marker without a valid picture index, does
    // not keep the previous icon.
    tbiFlagMarker->setIcon({});
    if (dm && FlagMarkerId != 0 && dm->ImageListFlagMarkers) {
        const int image = dm->GetFlagImageIndex(FlagMarkerId);
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            tbiFlagMarker->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
}

void TContactEditorForm::tbiFlagMarkerPopup()
{
    // Filled anew at each popup, so it reflects the current markers and FlagMarkerId; a choice
    // comes back through FlagMarkerClick.
    FillFlagMarkerMenu(FlagMarkerMenu, true, FlagMarkerId, [this](int Id) { FlagMarkerClick(Id); },
                       u"Clear All Flags"_s);
}

void TContactEditorForm::FlagMarkerClick(int FlagId)
{
    FlagMarkerId = FlagId;
    showFlagMarker();
    setModified();
}

void TContactEditorForm::SpTBXItem1Click()
{
    if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() || !dm->actLaunchFlagMarkers)
        return;
    // Brings the action's enabled state up to date before it is read below.
    dm->UpdateToolActions();
    if (!dm->actLaunchFlagMarkers->isEnabled()) {
        DynaMessOK(mkInformation, u"The flag markers editor is not available in this version of Zentavo yet."_s);
        return;
    }
    dm->actLaunchFlagMarkers->trigger();
    // A marker's name or picture may have changed meanwhile.
    showFlagMarker();
}

// ---- The card colour.

void TContactEditorForm::ColorPickerChange()
{
    CardColor = int32_t(ColorPicker->Color());
    setModified();
}

void TContactEditorForm::ColorPickerDefaultSelect()
{
    // The record and the picker each have their own constant for no colour, so both are set.
    CardColor = kContactNoColor;
    ColorPicker->SetColor(clNone);
    setModified();
}

void TContactEditorForm::ColorPickerClick() { ColorPicker->ChooseMoreColor(); }
