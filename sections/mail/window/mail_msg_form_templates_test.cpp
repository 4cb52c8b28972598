// The message window's templates panel offscreen: the tree over the Drafts
// folder with its sub-folder and their messages by subject, a template
// chosen and previewed with its header values, inserted into a rich and a
// plain body, put in place of the whole message, located through a
// recording link dispatcher and opened; the root chosen keeps the preview;
// the toggle and its setting; the panel hidden in read mode; the screenshot.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_compose.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>

using namespace mailtest;

namespace {

QByteArray draftBytes(const QByteArray& Subject, const QByteArray& To, const QByteArray& Cc, const QByteArray& Type,
                      const QByteArray& Body)
{
    // Lines end in CRLF, and the empty line after Content-Type separates the headers from the
    // body. The Cc line is left out for an empty value, so a draft can lack the header altogether.
    QByteArray bytes = "MIME-Version: 1.0\r\nFrom: Me <me@example.org>\r\nTo: " + To + "\r\n";
    if (!Cc.isEmpty())
        bytes += "Cc: " + Cc + "\r\n";
    return bytes + "Subject: " + Subject + "\r\nContent-Type: " + Type + "; charset=\"utf-8\"\r\n\r\n" + Body + "\r\n";
}

// The nodes of the tree as "depth name", every folder read.
QStringList treeLines(TNavigatorTree& Tree)
{
    QStringList lines;
    WalkNavigatorNodes(Tree, true, [&lines](TNavNode* Node) {
        if (Node->Data())
            lines << QStringLiteral("%1 %2").arg(Node->Depth()).arg(Node->Data()->Name);
        // Returning false keeps the walk going to the last node. nodeNamed() returns true on a
        // match and so ends it there.
        return false;
    });
    return lines;
}

// Gives the first node with exactly this name, or null. Folders not yet opened are read during the
// walk, so the caller need not expand them first.
TNavNode* nodeNamed(TNavigatorTree& Tree, const QString& Name)
{
    return WalkNavigatorNodes(Tree, true, [&Name](TNavNode* Node) { return Node->Data() && Node->Data()->Name == Name; });
}

}  // namespace

// The drafts are stored before any window is made, because a window fills its tree once, when the
// panel is first shown. Zeta is stored before Alpha, so a list in storing order would differ from
// one by subject.
class MailTemplatesTest : public MailPeerTest {
protected:
    void SetUp() override
    {
        MailPeerTest::SetUp();
        slice().EnsureDefaultMailFolders();
        drafts_ = mail::SpecialMailFolderId(*module_, mail::kMailDrafts);
        letters_ = module_->AddFolder(drafts_, mail::kMailUserFolder, QString(), 2, 0, -1, QStringLiteral("Letters"));
        zeta_ = storeDraft(draftBytes("Zeta offer", "a@example.org", {}, "text/html",
                                      "<html><body><p>Zeta <b>template</b> body</p></body></html>"));
        alpha_ = storeDraft(draftBytes("Alpha greeting", "b@example.org", "c@example.org", "text/plain",
                                       "Alpha template text"));
        const int middle =
            storeDraft(draftBytes("Middle letter", "d@example.org", {}, "text/plain", "Middle letter text"));
        // storeDraft() puts everything into Drafts itself, so the message meant for the sub-folder
        // is moved there afterwards.
        mail::MoveMessages(*module_, {middle}, letters_);
    }
    // Returns the list id, the same id that DraftId() and the located link are compared with.
    int storeDraft(const QByteArray& Bytes)
    {
        mail::TStored stored;
        bool added = false;
        EXPECT_TRUE(mail::StoreComposedMessage(*module_, mail::kTargetDrafts, -1, Bytes, stored, added));
        return stored.ListId;
    }
    // A compose window as the data module opens one, its templates shown.
    TMailMsgForm* compose()
    {
        auto* window = new TMailMsgForm;
        window->resize(1000, 620);
        window->show();
        // Showing the panel is what fills the tree, so it must come before choose(). Options that
        // shape the window, such as the plain format, have to be set before this helper is called.
        window->SetShowTemplates(true);
        QApplication::processEvents();
        return window;
    }
    // Focusing the node runs the same change handler as a click, which loads the preview and the
    // header values. A failed assertion in here leaves just this helper, and the test itself goes
    // on.
    void choose(TMailMsgForm& Window, const QString& Name)
    {
        TNavNode* node = nodeNamed(*Window.vst, Name);
        ASSERT_NE(node, nullptr) << Name.toStdString();
        Window.vst->FocusAndSelect(node);
        QApplication::processEvents();
    }
    int drafts_ = 0, letters_ = 0, zeta_ = 0, alpha_ = 0;
};

TEST_F(MailTemplatesTest, TheTreeListsTheDraftsFolderItsSubFolderAndTheirMessagesBySubject)
{
    TMailMsgForm* window = compose();
    EXPECT_TRUE(window->PanelTemplates->isVisible());
    // The number in front is the depth: the root is 0, its sub-folder and direct messages are 1,
    // and the moved letter is 2. Alpha comes before Zeta although it was stored later.
    EXPECT_EQ(treeLines(*window->vst), QStringList({"0 Mailer Drafts", "1 Letters", "2 Middle letter",
                                                     "1 Alpha greeting", "1 Zeta offer"}));
}

TEST_F(MailTemplatesTest, AChosenTemplateIsPreviewedAndItsHeaderValuesRemembered)
{
    TMailMsgForm* window = compose();
    choose(*window, QStringLiteral("Alpha greeting"));
    EXPECT_EQ(window->FTemplateSubject, QStringLiteral("Alpha greeting"));
    EXPECT_EQ(window->FTemplateTo, QStringLiteral("b@example.org"));
    EXPECT_EQ(window->FTemplateCC, QStringLiteral("c@example.org"));
    EXPECT_EQ(window->FTemplateFrom, QStringLiteral("Me <me@example.org>"));
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(QStringLiteral("Alpha template text")));
    choose(*window, QStringLiteral("Zeta offer"));
    // Alpha had a Cc and Zeta has none, so an empty value proves that the earlier template's
    // values were cleared and not merely overwritten.
    EXPECT_EQ(window->FTemplateCC, QString());
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(QStringLiteral("Zeta template body")));
    EXPECT_TRUE(window->actEditTemplate->isEnabled());

    // The root shows no template and leaves the preview as it was.
    choose(*window, QStringLiteral("Mailer Drafts"));
    EXPECT_TRUE(window->FTemplateSubject.isEmpty());
    EXPECT_TRUE(window->FTemplateTo.isEmpty());
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(QStringLiteral("Zeta template body")));
    // Both commands need a message node, so they are disabled on the root even though a template
    // is still visible in the preview.
    EXPECT_FALSE(window->actEditTemplate->isEnabled());
    EXPECT_FALSE(window->actLocateTemplate->isEnabled());
}

TEST_F(MailTemplatesTest, InsertTakesThePreviewsSelectionAtTheRichCaretAndReplacesAPlainBody)
{
    TMailMsgForm* rich = compose();
    ASSERT_EQ(rich->BodyFormat(), 0);
    // Leaves one empty paragraph in the editor, so the later comparison sees nothing but the text
    // of this test. The items are changed directly, which is why documentLoaded() comes before the
    // typing.
    rich->rve->document().items.clear();
    rich->rve->document().items.addParagraph(QString(), 0, 0);
    rich->rve->documentLoaded();
    ASSERT_TRUE(rich->rve->insertText(QStringLiteral("Typed start ")));
    choose(*rich, QStringLiteral("Zeta offer"));
    const RichItems& items = rich->rvMail->document().items;
    ASSERT_GT(items.count(), 0);
    // "Zeta" alone selected in the preview.
    ASSERT_TRUE(plainText(rich->rvMail->document()).startsWith(QLatin1String("Zeta")));
    // Selects from offset 0 to offset 4 of the first item, the four letters of "Zeta". The check
    // above makes sure that the preview really starts with them.
    ASSERT_TRUE(rich->rvMail->selectRange(items, 0, 0, 0, 4));
    EXPECT_EQ(rich->rvMail->selectedText(), QStringLiteral("Zeta"));
    rich->actApplyTemplate->trigger();
    // The caret stands after "Typed start ", so the selected word lands there. simplified() evens
    // out the white space around it.
    EXPECT_EQ(rich->BodyText().simplified(), QStringLiteral("Typed start Zeta"));
    EXPECT_TRUE(rich->IsModified());

    // Has to be set before the next window is created. The assertion on the body format confirms
    // that the window took it up.
    module_->Options.MailMessageFormat_Plain = true;
    TMailMsgForm* plain = compose();
    ASSERT_EQ(plain->BodyFormat(), 1);
    plain->plaintexteditor->setPlainText(QStringLiteral("typed so far"));
    choose(*plain, QStringLiteral("Alpha greeting"));
    // Nothing is selected this time, so the whole template text is used, and "typed so far" must
    // be gone.
    plain->actApplyTemplate->trigger();
    EXPECT_EQ(plain->plaintexteditor->toPlainText().trimmed(), QStringLiteral("Alpha template text"));
}

TEST_F(MailTemplatesTest, ReplacingTheWholeMessageTakesTheTemplatesFieldsAndEmptiesItsMissingCc)
{
    TMailMsgForm* window = compose();
    // These old values are here to be lost: Zeta has no Cc, so the field must end empty and not
    // keep the old address.
    window->SetCC(QStringLiteral("old@example.org"));
    window->SetSubject(QStringLiteral("Old subject"));
    ASSERT_TRUE(window->rve->insertText(QStringLiteral("old words")));
    choose(*window, QStringLiteral("Zeta offer"));
    window->actReplaceMsgWithTemplate->trigger();
    EXPECT_TRUE(window->edCC->text().isEmpty());
    EXPECT_EQ(window->edTo->toPlainText(), QStringLiteral("a@example.org"));
    EXPECT_EQ(window->edSubject->text(), QStringLiteral("Zeta offer"));
    EXPECT_EQ(window->edFrom->text(), QStringLiteral("Me <me@example.org>"));
    EXPECT_FALSE(window->BodyText().contains(QStringLiteral("old words")));
    EXPECT_TRUE(window->BodyText().contains(QStringLiteral("Zeta template body")));
}

TEST_F(MailTemplatesTest, LocateHandsTheMailLinkToTheDispatcherAndOpenEditsTheDraft)
{
    QStringList links;
    // The opener is shared by all windows and captures a local list by reference. It must be reset
    // before the test ends, or a later locate would write into a list that no longer exists.
    TMailMsgForm::SetLinkOpener(
        [&links](const QString& Url, bool CountVisit) { links << Url + (CountVisit ? " counted" : " not counted"); });
    TMailMsgForm* window = compose();
    choose(*window, QStringLiteral("Alpha greeting"));
    window->actLocateTemplate->trigger();
    TMailMsgForm::SetLinkOpener({});
    // The folder id comes first and the message id second. The word "counted" shows that the visit
    // flag was passed as true.
    EXPECT_EQ(links, QStringList({QStringLiteral("emailer://%1/%2 counted").arg(drafts_).arg(alpha_)}));

    // Called directly and not through the action, because the test needs the window it returns.
    TMailMsgForm* edit = window->actEditTemplateExecute();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Zentavo - Edit Draft Message"));
    EXPECT_EQ(edit->Mode(), 0);
    EXPECT_EQ(edit->DraftId(), alpha_);
    // The new window must have read the stored draft, since this Cc exists nowhere else in it.
    EXPECT_EQ(edit->edCC->text(), QStringLiteral("c@example.org"));
}

TEST_F(MailTemplatesTest, TheToggleIsKeptInTheSettingsAndReadModeHidesThePanel)
{
    // No key: hidden.
    auto* first = new TMailMsgForm;
    first->show();
    QApplication::processEvents();
    EXPECT_FALSE(first->PanelTemplates->isVisible());
    EXPECT_FALSE(first->ShowTemplates());
    first->SetShowTemplates(true);
    EXPECT_TRUE(first->PanelTemplates->isVisible());
    // The stored setting is checked after the window has closed, and the second window is made
    // only after that check.
    first->close();
    {
        TvelmRegistry registry(MainSettingsFile());
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("MailMsg"), false));
        EXPECT_TRUE(registry.ReadBool(QStringLiteral("ShowTemplates")));
    }
    auto* second = new TMailMsgForm;
    second->show();
    QApplication::processEvents();
    // Nothing called SetShowTemplates() on this window, so the panel can be visible only through
    // the stored setting.
    EXPECT_TRUE(second->PanelTemplates->isVisible());
    second->close();

    const std::vector<int> ids = storeSamples();
    TMailMsgForm* read = TMailMsgForm::OpenStoredMessage(ids[0]);
    ASSERT_NE(read, nullptr);
    QApplication::processEvents();
    // The flag is still set from the stored setting, while the panel and its toggle are hidden.
    // Read mode overrides the display without changing the choice.
    EXPECT_TRUE(read->ShowTemplates());
    EXPECT_FALSE(read->PanelTemplates->isVisible());
    EXPECT_FALSE(read->actShowTemplates->isVisible());
}

TEST_F(MailTemplatesTest, TheTemplatesScreenshotShowsTheChosenTemplate)
{
    TMailMsgForm* window = compose();
    window->SetSender(QStringLiteral("me@example.org"));
    window->SetRecipients(QStringLiteral("friend@example.org"));
    window->SetSubject(QStringLiteral("Using a template"));
    choose(*window, QStringLiteral("Zeta offer"));
    QApplication::processEvents();
    EXPECT_EQ(window->Mode(), 0);
    // Choosing a template only previews it. The subject set above must stay until an insert or
    // replace command is used.
    EXPECT_EQ(window->edSubject->text(), QStringLiteral("Using a template"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(0)->Caption(), QStringLiteral("&Message"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(1)->Caption(), QStringLiteral("&Attachments"));
    EXPECT_EQ(window->RecordTabs->TabItems()->Items(2)->Caption(), QStringLiteral("A&dvanced Headers"));
    EXPECT_TRUE(window->PanelTemplates->isVisible());
    // The pane beside the tab pages must have been given real width, and not just marked visible
    // while collapsed.
    EXPECT_GT(window->PanelTemplates->width(), 100);
    EXPECT_TRUE(plainText(window->rvMail->document()).contains(QStringLiteral("Zeta template body")));
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Creates the folder when it is missing, since saving the picture would fail without it.
    QDir().mkpath(folder);
    ASSERT_TRUE(window->grab().save(folder + QStringLiteral("/mail-templates.png")));
}
