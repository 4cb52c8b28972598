// The "Document Statistics" window on a note editor: the figures it shows,
// the word list's sort, filters and copies, "&Close" during a long scan,
// the data module's launcher, and a screenshot checked for what it shows.
#include "sections/notes/editor/document_statistics_form.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/notes/editor/editor_window_test_support.h"
#include "sections/notes/editor/note_edit_form.h"
#include "testing/support/modal_answer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the real window over the fixture's note editor and checks what a user would see: label
// texts, gauges, list rows, the clipboard and drawn pixels. A test fills the editor's document
// with typeText, builds a form on that editor, and gets the figures either by calling
// AnalyseDocument itself or by letting the shown window run it. Forms built here directly have no
// spell checker; the launcher test goes through the data module instead.
class StatisticsWindow : public NoteEditorHostTest {
protected:
    void typeText(const QString& Text)
    {
        editor->rve->document().items.clear();
        appendPlainTextTo(Text);
    }
    void appendPlainTextTo(const QString& Text)
    {
        // An empty string splits into one empty part, so typeText(QString()) leaves one blank
        // paragraph, not a document without items.
        for (const QString& line : Text.split(QStringLiteral("\r\n")))
            editor->rve->document().items.addParagraph(line, 0);
        editor->rve->documentLoaded();
    }
    QStringList listWords(TDocumentStatisticsForm& Form)
    {
        QStringList words;
        for (int row = 0; row < Form.vst->topLevelItemCount(); ++row)
            words << Form.vst->topLevelItem(row)->text(0);
        return words;
    }
};

TEST_F(StatisticsWindow, ShowsTheFiguresAndTheWordListOfTheNote)
{
    // Nine words, seven of them distinct, as "the" and "cat" come twice, in three sentences: 9 / 3
    // = 3.00 words per sentence, 7 / 9 = 77.78 % density.
    typeText(QStringLiteral("The cat sat. Casa water banana.\r\nThe cat ran."));
    TDocumentStatisticsForm form(editor->rve, nullptr);
    form.AnalyseDocument();
    EXPECT_EQ(form.windowTitle(), "Contains: 1 Unicode styles out of 1 total styles");
    EXPECT_EQ(form.FigureText("Total Word Count"), "9 ");
    EXPECT_EQ(form.FigureText("Total Unique Words"), "7 ");
    EXPECT_EQ(form.FigureText("Number of Sentences"), "3 ");
    EXPECT_EQ(form.FigureText("Avg Words per Sentence"), "3.00 ");
    EXPECT_EQ(form.FigureText("Lexical Density"), "77.78 % ");
    EXPECT_EQ(form.FigureText("Paragraphs"), "2 ");
    EXPECT_EQ(form.FigureText("Images"), "0 ");
    // The gauge holds whole numbers and drops the fraction: 77.78 becomes 77, not 78.
    EXPECT_EQ(form.gaugeDensity->value(), 77);
    EXPECT_EQ(form.gaugeEase->maximum(), 100);
    // The list starts sorted by count, highest first.
    ASSERT_EQ(form.vst->topLevelItemCount(), 7);
    // "the" and "cat" tie at two, and the word met first in the text leads.
    EXPECT_EQ(form.vst->topLevelItem(0)->text(0), "the");
    EXPECT_EQ(form.vst->topLevelItem(0)->text(1), "2 (22.22 %)");
    EXPECT_EQ(form.vst->headerItem()->text(2), "Word Length");
    EXPECT_EQ(form.vst->columnWidth(0), 225);
    EXPECT_TRUE(form.btnClose->isDefault());  // Enter closes, it copies nothing
    EXPECT_FALSE(form.btnCopy->autoDefault());

    // A header click sorts by it, a second click turns the order round.
    form.vst->header()->sectionClicked(0);
    // The sort moved here from another column, so it starts ascending whatever the order was
    // before.
    EXPECT_EQ(listWords(form), (QStringList{"banana", "casa", "cat", "ran", "sat", "the", "water"}));
    form.vst->header()->sectionClicked(0);
    EXPECT_EQ(listWords(form).first(), "water");
    form.cbHideSingle->setChecked(true);
    EXPECT_EQ(listWords(form), (QStringList{"water", "casa", "banana"}));

    form.btnSelectAll->click();
    form.btnCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "water casa banana");
    form.btnCopyLines->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "water\r\ncasa\r\nbanana");
    // With nothing selected the clipboard must be left alone; the marker text would show an
    // overwrite.
    form.vst->clearSelection();
    QApplication::clipboard()->setText("kept");
    EXPECT_EQ(form.CopySelected(false), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(StatisticsWindow, AnEmptyNoteShowsZerosAndTheZeroRules)
{
    typeText(QString());
    TDocumentStatisticsForm form(editor->rve, nullptr);
    form.AnalyseDocument();
    EXPECT_EQ(form.FigureText("Total Word Count"), "0 ");
    EXPECT_EQ(form.FigureText("Lexical Density"), "0.00 % ");
    // With no words both averages count as 0 and the formulas shrink to their constants, -15.59
    // and 206.835. Both lie outside their gauges, which therefore stop at 0 and 100.
    EXPECT_EQ(form.FigureText("Flesch-Kincaid grade level"), "-15.59 ");
    EXPECT_EQ(form.FigureText("Flesch Reading Ease"), "206.84 ");
    // The gauges stay inside their ranges.
    EXPECT_EQ(form.gaugeGrade->value(), 0);
    EXPECT_EQ(form.gaugeEase->value(), 100);
    EXPECT_EQ(form.vst->topLevelItemCount(), 0);
    // No list of common words in the program folder, no dictionary: the two
    // filters say why they cannot work.
    EXPECT_FALSE(form.cbHideCommon->isEnabled());
    EXPECT_FALSE(form.cbHideCommon->toolTip().isEmpty());
    EXPECT_FALSE(form.cbHideMisspelled->isEnabled());
}

TEST_F(StatisticsWindow, CloseStopsALongScanAndTheWindowRunsItOnShowing)
{
    QString text;
    // Three words a round make 12000, the bound that later proves the scan ended early.
    for (int n = 0; n < 4000; ++n)
        text += QStringLiteral("word%1 and more. ").arg(n % 50);
    typeText(text);
    TDocumentStatisticsForm form(editor->rve, nullptr);
    bool sawProgress = false;
    QTimer poll;
    // A zero interval fires whenever the event loop turns, so the click lands in mid-scan only if
    // the analysis lets events through. poll is declared after form and thus destroyed before the
    // form its lambda refers to.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.ProgressBar->isVisible()) {
            sawProgress = true;
            form.btnClose->click();
        }
    });
    poll.start(0);
    QTimer::singleShot(20000, &form, [&form] { form.done(QDialog::Rejected); });  // never hangs the test
    form.exec();
    EXPECT_TRUE(sawProgress);
    // A stopped scan still counts as analysed, with partial figures.
    EXPECT_TRUE(form.Analysed());
    EXPECT_LT(form.Figures().Characters, int(text.size()) + 1);
    EXPECT_LT(form.Figures().Words, 12000);  // stopped before the end
}

TEST_F(StatisticsWindow, TheDataModuleOpensItForAnEditorOnly)
{
    QStringList messages;
    // Collects the message texts and answers 1 instead of showing a dialog. The lambda refers to
    // the local messages, so the presenter is reset before the test ends.
    SetDynaMessPresenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return 1;
    });
    module->ShowDocumentStatistics(nullptr);
    module->ShowDocumentStatistics(editor->rve);
    // Two calls, one message: a null editor is passed over silently, an editor without the
    // launcher installed gets the notice.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("not available")) << messages[0].toStdString();

    InstallDocumentStatistics(*module);
    typeText(QStringLiteral("Hello there."));
    QString shown;
    // Must be in place before the launcher runs, as that call blocks until the window closes. The
    // callback may come before the analysis has run, hence the Analysed check.
    const ModalAnswer answer = AnswerModal<TDocumentStatisticsForm>([&shown](TDocumentStatisticsForm* form) {
        if (!form->Analysed())
            form->AnalyseDocument();
        shown = form->FigureText("Total Word Count");
        form->btnClose->click();
    });
    module->ShowDocumentStatistics(editor->rve);
    SetDynaMessPresenter({});
    EXPECT_EQ(shown, "2 ");
}

TEST_F(StatisticsWindow, ScreenshotShowsTheFiguresAndTheWords)
{
    typeText(QStringLiteral("Statistics of a short note. It counts words and sentences."));
    TDocumentStatisticsForm form(editor->rve, nullptr);
    // show() returns at once, unlike exec(), so the test can go on and grab the window.
    form.show();
    form.AnalyseDocument();
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    const QImage statistics = form.grab().toImage();
    EXPECT_TRUE(statistics.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/document_statistics.png")));
    // The word count's label is on the picture, with its number drawn.
    auto* count = form.findChild<QLabel*>(QStringLiteral("lblTotalWordCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "10 ");
    EXPECT_GT(DarkPixels(statistics, QRect(count->mapTo(&form, QPoint(0, 0)), count->size())), 10);

    form.Tabs->setCurrentIndex(1);
    QApplication::processEvents();
    const QImage words = form.grab().toImage();
    EXPECT_TRUE(words.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/document_statistics_words.png")));
    EXPECT_EQ(form.vst->topLevelItemCount(), 10);
    const QRect row = form.vst->visualItemRect(form.vst->topLevelItem(0));
    EXPECT_FALSE(row.isEmpty());
    // visualItemRect counts from the viewport, which starts below the header; mapping from the
    // tree itself would land too high. The 200 pixel strip stays within the 225 pixel word column.
    const QPoint origin = form.vst->viewport()->mapTo(&form, row.topLeft());
    EXPECT_GT(DarkPixels(words, QRect(origin, QSize(200, row.height()))), 5);
}

}  // namespace
