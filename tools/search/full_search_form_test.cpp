// The search window's "&Full Search" tab over the fixture database and its
// index: the index-needed page (the build link only for an administrator),
// results with extracts and pictures, the underlines under the first
// occurrences of the words, the history across windows, and the screenshot.
#include "tools/search/all_search_form.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/rich_document.h"
#include "app/choosers/chooser_fixture.h"
#include "tools/search/full_search_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScreen>

namespace {

class FullSearchForm : public TChooserFixture {
protected:
    void SetUp() override
    {
        TChooserFixture::SetUp();
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Permissions[3 + 113] = 1;
        settings = dir.path() + "/ZentavoSettings.ini";
        dataFolder = dir.path() + "/Data Files";
    }
    std::unique_ptr<TAllSearchForm> MakeForm()
    {
        return std::make_unique<TAllSearchForm>(*module, settings, dataFolder);
    }
    void Index()
    {
        for (const char* table : {"Contacts", "TaskEvents", "Bookmarks", "Folders", "NoteProperties"})
            module->UpdateFullTextIndex(QString::fromLatin1(table), -1, true);
    }
    static QString ViewText(TAllSearchForm& Form)
    {
        QStringList texts;
        for (const RichItem& item : Form.rvft->document().items.items())
            if (item.kind == ItemKind::Text)
                texts << item.text + (item.tag.isEmpty() ? QString() : "<" + item.tag + ">");
        return texts.join('|');
    }
    // Pixels of the word colour in the view's client area.
    static int ColourPixels(const QImage& Image, const QColor& Color)
    {
        int n = 0;
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                n += Image.pixelColor(x, y) == Color;
        return n;
    }
    QString settings, dataFolder;
};

TEST_F(FullSearchForm, AnEmptyIndexShowsTheIndexNeededPageWithTheLinkOnlyForAnAdministrator)
{
    ASSERT_TRUE(module->VyrFT && module->VyrFT->GetConnected());
    auto form = MakeForm();
    EXPECT_TRUE(ViewText(*form).contains("In order for Full Search to function"));
    EXPECT_TRUE(ViewText(*form).contains("Build Complete Full Text Index<ztsys://BuildFTindex>"));
    form.reset();
    module->CurrentUser.IsAdministrator = false;
    module->CurrentUser.Permissions[3 + 113] = 0;
    form = MakeForm();
    EXPECT_TRUE(ViewText(*form).startsWith("Zentavo uses an indexed search"));
    EXPECT_FALSE(ViewText(*form).contains("ztsys://BuildFTindex"));
    // A search while the lexicon is empty shows the page again.
    form->edSearchWords->setText("alpha");
    form->actBeginSearchExecute();
    EXPECT_TRUE(ViewText(*form).startsWith("Zentavo uses an indexed search"));
}

// Without a stored place the window opens centred on its screen, not in
// the corner where the MiniBar sits.
TEST_F(FullSearchForm, TheWindowOpensCentredOnItsScreen)
{
    auto form = MakeForm();
    form->show();
    QApplication::processEvents();
    const QScreen* screen = form->screen();
    ASSERT_NE(screen, nullptr);
    const QPoint centre = form->frameGeometry().center();
    const QPoint wanted = screen->availableGeometry().center();
    EXPECT_LE((centre - wanted).manhattanLength(), 4) << centre.x() << "," << centre.y();
}

TEST_F(FullSearchForm, ResultsUnderlinesHistoryAndTheScreenshot)
{
    const int contact = AddRow(*module->Contacts, {{"FileAs", "alpha beta"}, {"Folder", friends}});
    ASSERT_TRUE(module->Contacts->Locate("id", TVariant::FromInteger(contact)));
    module->Contacts->Edit();
    module->Contacts->SetWideMemo("Body", "Met at the alpha conference, beta tester.");
    ASSERT_TRUE(module->Contacts->Post());
    AddRow(*module->TaskEvents, {{"Subject", "Plan alpha, then beta"}, {"FolderId", taskFolder},
                                 {"Notes", "The alpha launch waits for beta feedback."}});
    AddRow(*module->Bookmarks, {{"Title", "alpha beta site"}, {"FolderId", 31}, {"URL", "https://a.example"}});
    AddRow(*module->Contacts, {{"FileAs", "alphabet beta"}, {"Folder", friends}});
    AddRow(*module->Contacts, {{"FileAs", "zebras zebra"}, {"Folder", friends}});
    Index();
    auto form = MakeForm();
    form->resize(760, 560);
    form->show();
    form->cbShowTextExtract->setChecked(true);
    form->edSearchWords->setText("alpha beta");
    form->actBeginSearchExecute();
    const QString text = ViewText(*form);
    EXPECT_TRUE(form->StatusBar->text().startsWith("Found 3 matching results.")) << form->StatusBar->text().toStdString();
    EXPECT_TRUE(text.contains(QString("alpha beta<contact://%1/%2>").arg(friends).arg(contact))) << text.toStdString();
    EXPECT_TRUE(text.contains("Met at the alpha conference, beta tester.")) << text.toStdString();
    EXPECT_TRUE(text.contains("https://a.example<https://a.example>"));
    EXPECT_FALSE(text.contains("alphabet"));
    // The results open the program's rich-text menu (copy, print, export).
    EXPECT_EQ(form->rvft->contextMenuPolicy(), Qt::CustomContextMenu);

    // Red under "alpha", green under "beta"; nothing under a word followed by
    // a letter.
    const QImage shot = form->rvft->viewport()->grab().toImage();
    EXPECT_GT(ColourPixels(shot, WordColor(0)), 20);
    EXPECT_GT(ColourPixels(shot, WordColor(1)), 20);
    form->edSearchWords->setText("zebra");
    form->actBeginSearchExecute();
    ASSERT_TRUE(ViewText(*form).contains("zebras zebra"));
    EXPECT_EQ(ColourPixels(form->rvft->viewport()->grab().toImage(), WordColor(0)), 0);

    form->edSearchWords->setText("alpha beta");
    form->actBeginSearchExecute();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(form->grab().save(ZT_BINARY_DIR "/screenshots/search-full.png"));

    // The history comes back in a new window, newest first, one entry each.
    EXPECT_EQ(form->MRUFullSearch.Entries(), (QStringList{"alpha beta", "zebra"}));
    form->close();
    form.reset();
    form = MakeForm();
    EXPECT_EQ(form->MRUFullSearch.Entries(), (QStringList{"alpha beta", "zebra"}));

    // Three keys 300 ms apart on the test clock: one search, one second after
    // the first key, of the text as it then stands.
    form->MRUFullSearch.Clear();
    form->cbWantInstantResults->setChecked(true);
    form->edSearchWords->clear();
    form->Typing.Stop();
    qint64 now = 0;
    form->TypingClock = [&now] { return now; };
    for (const char* typed : {"z", "ze", "zeb"}) {
        form->edSearchWords->setText(typed);
        now += 300;
    }
    now = 900;
    form->SearchTimerTimer();
    EXPECT_TRUE(form->MRUFullSearch.Entries().isEmpty());
    now = 1000;
    form->SearchTimerTimer();
    EXPECT_EQ(form->MRUFullSearch.Entries(), QStringList{"zeb"});
    now = 1300;
    form->SearchTimerTimer();
    EXPECT_EQ(form->MRUFullSearch.Entries(), QStringList{"zeb"});
}

}  // namespace
