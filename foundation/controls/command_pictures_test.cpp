// Pictures for toolbar commands without one: a command found by its name or
// caption takes the program's command picture (and remembers its origin), a
// button a window put on the toolbar itself goes by its own name or caption,
// a chooser keeps its caption beside the picture, a button showing a command
// of its own gets the picture on that command, and a command the program has
// no picture for keeps its caption.
#include "foundation/controls/command_pictures.h"

#include "foundation/controls/program_resources.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(QRgb Colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class CommandPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        flag_ = pngOf(qRgb(200, 0, 0));
        filter_ = pngOf(qRgb(0, 0, 200));
        resources_[0] = {"PNGICON", "CMD_0112", reinterpret_cast<const unsigned char*>(flag_.constData()),
                         std::size_t(flag_.size()), "flag the item", "theme", "flag"};
        resources_[1] = {"PNGICON", "CMD_0114", reinterpret_cast<const unsigned char*>(filter_.constData()),
                         std::size_t(filter_.size()), "the column searched in", "theme", "view-filter"};
        UseProgramResources({"test", resources_, 2});
    }
    void TearDown() override { UseProgramResources({"test", nullptr, 0}); }
    QToolButton* addButton(const QString& Name, const QString& Text)
    {
        auto* button = new QToolButton(&bar_);
        button->setObjectName(Name);
        button->setText(Text);
        bar_.addWidget(button);
        return button;
    }

    QByteArray flag_, filter_;
    TProgramResource resources_[2];
    QToolBar bar_;
};

TEST_F(CommandPictures, EachKindOfButtonTakesItsCommandsPicture)
{
    QAction* named = bar_.addAction(QStringLiteral("Flag Transactions"));
    named->setObjectName(QStringLiteral("tbiFlagTransactions"));
    QAction* unknown = bar_.addAction(QStringLiteral("Add a New Note"));
    unknown->setObjectName(QStringLiteral("actAddNote"));  // its picture is not in this set
    QToolButton* byCaption = addButton(QString(), QStringLiteral("&Flag"));
    QToolButton* chooser = addButton(QStringLiteral("cbQuickSearchField"), QStringLiteral("File As"));
    chooser->setProperty("ShowsChoice", true);
    QAction* command = new QAction(QStringLiteral("Flag"), &bar_);
    QToolButton* showsCommand = addButton(QStringLiteral("TBXSubmenuItem31"), QString());
    showsCommand->setDefaultAction(command);

    GiveCommandPictures(&bar_);

    const TProgramResource* flag = FindProgramResourceEntry(QStringLiteral("PNGICON"), QStringLiteral("CMD_0112"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(PictureOriginOf(named->icon().cacheKey()), flag);
    EXPECT_TRUE(unknown->icon().isNull());
    EXPECT_EQ(PictureOriginOf(byCaption->icon().cacheKey()), flag);
    EXPECT_EQ(byCaption->toolTip(), QStringLiteral("Flag"));
    EXPECT_EQ(byCaption->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(PictureOriginOf(chooser->icon().cacheKey())->Picture, std::string("view-filter"));
    EXPECT_EQ(chooser->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(chooser->text(), QStringLiteral("File As"));
    EXPECT_EQ(PictureOriginOf(command->icon().cacheKey()), flag);
    // A later change of the command keeps the picture on its button.
    command->setText(QStringLiteral("Flagged"));
    EXPECT_EQ(PictureOriginOf(showsCommand->icon().cacheKey()), flag);
}

TEST_F(CommandPictures, AWatchedToolbarGivesPicturesToButtonsAddedLater)
{
    InstallCommandPictures();
    bar_.show();
    QToolButton* later = addButton(QStringLiteral("smiQuickSearchOperator"), QStringLiteral("Contains"));
    QAction* known = bar_.addAction(QStringLiteral("Flag"));
    QApplication::processEvents();
    EXPECT_FALSE(known->icon().isNull());
    // Not in this set of pictures: the button keeps its caption alone.
    EXPECT_TRUE(later->icon().isNull());
    QToolButton* field = addButton(QStringLiteral("cbTaskGridSearchField"), QStringLiteral("Subject"));
    QApplication::processEvents();
    EXPECT_FALSE(field->icon().isNull());
}

}  // namespace
