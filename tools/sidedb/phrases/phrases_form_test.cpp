// The Quotes and Phrases window on a fresh quotes-and-phrases database: the
// default tree, folder and phrase commands, the refusals, the quick search
// across folders, the settings kept across close and reopen, and a picture
// of the window with its rows.
#include "tools/sidedb/phrases/phrases_form.h"
#include "tools/sidedb/phrases/phrases_test_support.h"

#include "app/navigator/folder_properties_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class PhrasesForm : public TPhrasesTestBase {
protected:
    void SetUp() override
    {
        TPhrasesTestBase::SetUp();
        settings = dir.filePath("ZentavoSettings.ini");
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            return answer;
        });
    }
    void TearDown() override
    {
        window.reset();
        presenter.reset();
        TPhrasesTestBase::TearDown();
    }
    TCommonPhrasesForm& open()
    {
        window = std::make_unique<TCommonPhrasesForm>(*module, settings);
        window->EditNewFolderNames = false;
        window->EditPhraseText = [this](QString& Text, QString& Author) {
            if (nextText.isEmpty())
                return false;
            Text = nextText;
            Author = nextAuthor;
            nextText.clear();
            return true;
        };
        window->show();
        QApplication::processEvents();
        return *window;
    }
    void select(const QString& Name)
    {
        for (QTreeWidgetItemIterator it(window->vst); *it; ++it)
            if ((*it)->text(0) == Name) {
                window->vst->setCurrentItem(*it);
                return;
            }
        ADD_FAILURE() << "no folder " << Name.toStdString();
    }
    QStringList tree()
    {
        window->vst->expandAll();
        QStringList lines;
        for (QTreeWidgetItemIterator it(window->vst); *it; ++it) {
            (*it)->setExpanded(true);
            int depth = 0;
            for (QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent())
                ++depth;
            lines << QString(depth * 2, ' ') + (*it)->text(0);
        }
        return lines;
    }
    QStringList list()
    {
        QStringList rows;
        for (int i = 0; i < window->vstPHRASEsList->topLevelItemCount(); ++i)
            rows << window->vstPHRASEsList->topLevelItem(i)->text(0) + "|" + window->vstPHRASEsList->topLevelItem(i)->text(1);
        return rows;
    }
    void add(const QString& Text, const QString& Author = {})
    {
        nextText = Text;
        nextAuthor = Author;
        window->actAddPhrase->trigger();
    }
    QString settings;
    QStringList messages;
    int answer = mrYesSlot;
    QString nextText, nextAuthor;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    std::unique_ptr<TCommonPhrasesForm> window;
};

TEST_F(PhrasesForm, ShowsTheDefaultTreeAndKeepsANewFolderAndPhraseAcrossReopening)
{
    open();
    EXPECT_EQ(tree(), (QStringList{"Phrases", "  Home Page Quotations", "  Quotations", "    Inspirational",
                                   "    Motivational", "  Writing"}));
    select("Writing");
    window->actAddSubFolder->trigger();
    window->RenameFolder("Mine");
    const int mine = window->CurrentFolderId();
    EXPECT_EQ(FolderIdByName("Mine"), mine);
    EXPECT_FALSE(window->actEditPhrase->isEnabled());
    add("Less is more.", "Mies");
    EXPECT_EQ(list(), QStringList{"Less is more.|Mies"});
    EXPECT_TRUE(window->actEditPhrase->isEnabled());
    EXPECT_EQ(window->rve->toPlainText(), "Less is more.");
    EXPECT_EQ(window->GetSelectedPhrase(), "Less is more.");
    EXPECT_EQ(window->vst->currentItem()->text(1), "(1)");
    window->close();

    open();
    EXPECT_EQ(window->CurrentFolderId(), mine);
    EXPECT_EQ(list(), QStringList{"Less is more.|Mies"});
    EXPECT_TRUE(tree().contains("    Mine"));
}

TEST_F(PhrasesForm, SettingsSurviveCloseAndReopen)
{
    open();
    window->resize(700, 480);
    window->ExSplitter1->setSizes({250, 450});
    const int folderPane = window->ExSplitter1->sizes().value(0);
    window->vstPHRASEsList->header()->resizeSection(0, 222);
    select("Quotations");
    window->vstPHRASEsList->header()->sectionClicked(1);
    window->vstPHRASEsList->header()->sectionClicked(1);
    window->close();
    {
        TvelmRegistry registry(settings);
        ASSERT_TRUE(registry.OpenKey("CommonPhrasesForm", false));
        EXPECT_EQ(registry.ReadInteger("Width"), 700);
        EXPECT_EQ(registry.ReadInteger("Panel2.width"), folderPane);
        EXPECT_EQ(registry.ReadInteger("vstPHRASEsList.ListViewColWid.0"), 222);
        EXPECT_EQ(registry.ReadInteger("vstPHRASEsList.Header.SortColumn"), 1);
        EXPECT_EQ(registry.ReadInteger("vstPHRASEsList.Header.SortDirection"), 1);
        EXPECT_EQ(registry.ReadInteger("LastPhraseFolderId"), FolderIdByName("Quotations"));
        EXPECT_EQ(registry.ReadString("LastPhraseFolderPathId"), "1\\3");
    }
    open();
    EXPECT_EQ(window->width(), 700);
    EXPECT_EQ(window->ExSplitter1->sizes().value(0), folderPane);
    EXPECT_EQ(window->vstPHRASEsList->header()->sectionSize(0), 222);
    EXPECT_EQ(window->vst->currentItem()->text(0), "Quotations");
}

TEST_F(PhrasesForm, PhrasesAreEditedSortedMovedAndDeleted)
{
    open();
    select("Writing");
    add("beta", "Zed");
    add("Alpha", "amy");
    add("gamma", "Bob");
    EXPECT_EQ(list(), (QStringList{"beta|Zed", "Alpha|amy", "gamma|Bob"}));
    window->vstPHRASEsList->header()->sectionClicked(0);
    EXPECT_EQ(list(), (QStringList{"Alpha|amy", "beta|Zed", "gamma|Bob"}));
    window->vstPHRASEsList->header()->sectionClicked(0);
    EXPECT_EQ(list(), (QStringList{"gamma|Bob", "beta|Zed", "Alpha|amy"}));
    // Moving a row ends the sort and writes the positions.
    const int alpha = TPhrasesStore(*module).FolderPhrases(FolderIdByName("Writing"))[1].id;
    window->SelectPhrase(alpha);
    window->actPhraseDown->trigger();
    EXPECT_EQ(list(), (QStringList{"gamma|Bob", "beta|Zed", "Alpha|amy"}));
    window->actPhraseUp->trigger();
    window->actPhraseUp->trigger();
    EXPECT_EQ(list(), (QStringList{"Alpha|amy", "gamma|Bob", "beta|Zed"}));
    select("Quotations");
    select("Writing");
    EXPECT_EQ(list(), (QStringList{"Alpha|amy", "gamma|Bob", "beta|Zed"}));

    EXPECT_EQ(window->GetSelectedPhrase(), "");
    window->SelectPhrase(alpha);
    nextText = "Alpha, again";
    nextAuthor = "Amy";
    window->actEditPhrase->trigger();
    EXPECT_EQ(list().value(0), "Alpha, again|Amy");

    window->actCopyPhrase->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Alpha, again");
    QApplication::clipboard()->setText("From the clipboard");
    window->actPastePhrase->trigger();
    EXPECT_TRUE(list().contains("From the clipboard|"));

    answer = mrNoSlot;
    window->actDeletePhrase->trigger();
    EXPECT_EQ(messages.last(), "Are you sure you want to delete the selected phrase?");
    EXPECT_EQ(list().size(), 4);
    answer = mrYesSlot;
    window->actDeletePhrase->trigger();
    EXPECT_EQ(list().size(), 3);
    EXPECT_FALSE(list().contains("From the clipboard|"));
}

TEST_F(PhrasesForm, FoldersInUseOrWithChildrenAreNotDeleted)
{
    open();
    select("Home Page Quotations");
    window->actDelete->trigger();
    EXPECT_EQ(messages.value(0), "This folder cannot be removed because it is used by the Home Page.");
    select("Quotations");
    window->actDelete->trigger();
    EXPECT_EQ(messages.value(1), "Any Folder that contains sub-items cannot be deleted. You must first delete the "
                                 "sub-items before attempting to delete this Folder.");
    EXPECT_GT(FolderIdByName("Quotations"), 0);
    // Another home folder frees the first one.
    select("Writing");
    window->actHomeFolder->trigger();
    EXPECT_EQ(module->Options.HomePageQuoteFolderId, FolderIdByName("Writing"));
    select("Home Page Quotations");
    answer = mrNoSlot;
    window->actDelete->trigger();
    EXPECT_TRUE(messages.last().startsWith("Home Page Quotations\r\n\r\nAre you sure you want to delete this Folder?"));
    EXPECT_GT(FolderIdByName("Home Page Quotations"), 0);
    answer = mrYesSlot;
    window->actDelete->trigger();
    EXPECT_EQ(FolderIdByName("Home Page Quotations"), 0);
    EXPECT_FALSE(tree().contains("  Home Page Quotations"));
    EXPECT_EQ(window->vst->currentItem()->text(0), "Quotations");
}

TEST_F(PhrasesForm, PropertiesWriteTheFolderBackAndRepaintIt)
{
    open();
    select("Writing");
    window->RunPropertiesDialog = [](QDialog& Dialog) {
        auto& form = static_cast<TFolderPropertiesForm&>(Dialog);
        TFolderPropertiesValues values = form.Values();
        EXPECT_EQ(values.Name, "Writing");
        EXPECT_EQ(values.TypeText, "Phrases Folder");
        values.Name = "Drafts";
        values.Author = "Me";
        values.Comments = "Lines to reuse";
        values.UseCustomFont = true;
        values.Bold = true;
        values.FontColor = 0x0000FF;  // red, as the stored colours are BGR
        form.SetValues(values);
        return int(QDialog::Accepted);
    };
    window->actProperties->trigger();
    const TPhraseFolder folder = TPhrasesStore(*module).Folder(FolderIdByName("Drafts"));
    ASSERT_GT(folder.id, 0);
    EXPECT_EQ(folder.author, "Me");
    EXPECT_EQ(folder.notes, "Lines to reuse");
    EXPECT_TRUE(folder.useCustomFont);
    EXPECT_TRUE(folder.useCustomColor);
    EXPECT_TRUE(folder.bold);
    QTreeWidgetItem* node = window->vst->currentItem();
    EXPECT_EQ(node->text(0), "Drafts");
    EXPECT_TRUE(node->font(0).bold());
    EXPECT_EQ(node->foreground(0).color(), QColor(255, 0, 0));
}

TEST_F(PhrasesForm, FoldersMoveAmongSiblingsAndIntoAnother)
{
    open();
    select("Writing");
    window->actMoveUp->trigger();
    EXPECT_EQ(tree().mid(1, 2), (QStringList{"  Home Page Quotations", "  Writing"}));
    window->close();
    open();
    EXPECT_EQ(tree().mid(1, 2), (QStringList{"  Home Page Quotations", "  Writing"}));
    window->MoveFolderTo(FolderIdByName("Writing"), FolderIdByName("Inspirational"));
    EXPECT_TRUE(messages.last().startsWith("Are you sure you want to move the Folder\"Writing\" to be a sub-Folder item of \"Inspirational\""));
    EXPECT_EQ(module->GetPhraseFolderParent(FolderIdByName("Writing")), FolderIdByName("Inspirational"));
    EXPECT_TRUE(tree().contains("      Writing"));
    // Never into itself or below itself.
    messages.clear();
    window->MoveFolderTo(FolderIdByName("Quotations"), FolderIdByName("Writing"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PhrasesForm, DroppedPhrasesAreFiledInTheTargetFolder)
{
    open();
    select("Writing");
    add("one");
    add("two");
    add("three");
    window->vstPHRASEsList->clearSelection();
    for (int i = 0; i < 2; ++i)
        window->vstPHRASEsList->topLevelItem(i)->setSelected(true);
    window->MovePhrasesTo(FolderIdByName("Motivational"));
    EXPECT_EQ(window->vst->currentItem()->text(0), "Motivational");
    EXPECT_EQ(list(), (QStringList{"one|", "two|"}));
    select("Writing");
    EXPECT_EQ(list(), QStringList{"three|"});
    EXPECT_EQ(window->vst->currentItem()->text(1), "(1)");
}

TEST_F(PhrasesForm, QuickSearchGoesOnInTheNextFolders)
{
    open();
    select("Home Page Quotations");
    add("A rolling stone", "Anon");
    select("Writing");
    add("The stone age", "Bea");
    add("Nothing here", "Stone");
    select("Phrases");
    window->cbGridFieldsSearchTerm->setEditText("stone");
    window->FindFirst();
    EXPECT_EQ(window->vst->currentItem()->text(0), "Home Page Quotations");
    EXPECT_EQ(window->GetSelectedPhrase(), "A rolling stone");
    window->FindNext();
    EXPECT_EQ(window->vst->currentItem()->text(0), "Writing");
    EXPECT_EQ(window->GetSelectedPhrase(), "The stone age");
    window->FindNext();
    EXPECT_TRUE(messages.contains("No matching result was found."));
    window->cbSearchField->setCurrentIndex(1);
    window->cbSearchOperator->setCurrentIndex(0);
    select("Writing");
    window->FindFirst();
    EXPECT_EQ(window->GetSelectedPhrase(), "Nothing here");
}

TEST_F(PhrasesForm, ThePictureShowsTheTreeAndThePhrases)
{
    open();
    window->resize(760, 480);
    select("Writing");
    add("Brevity is the soul of wit.", "Polonius");
    QApplication::processEvents();
    const QImage picture = window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + "/phrases-window.png"));
    // The row of the phrase and the node of its folder hold drawn text: more
    // than one colour inside their rectangles.
    auto varied = [&picture](QWidget* View, const QRect& Rect) {
        const QRect inWindow(View->mapTo(View->window(), Rect.topLeft()), Rect.size());
        QSet<QRgb> colours;
        for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
            for (int x = inWindow.left(); x <= inWindow.right(); ++x)
                if (picture.rect().contains(x, y))
                    colours.insert(picture.pixel(x, y));
        return colours.size();
    };
    QTreeWidget* list = window->vstPHRASEsList;
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    EXPECT_GT(varied(list->viewport(), row), 3);
    const QRect node = window->vst->visualItemRect(window->vst->currentItem());
    EXPECT_GT(varied(window->vst->viewport(), node), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Brevity is the soul of wit.");
}

}  // namespace
