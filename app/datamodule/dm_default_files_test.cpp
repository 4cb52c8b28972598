// The Defaults folder's files through the Tools menu's submenus and the
// settings window's buttons: a missing template copied from the program's
// System/ folder, a missing list written from its built-in entries, an
// existing file never touched; note documents open in a recording
// single-note window, other files reach a recording desktop program.
#include "app/datamodule/dm_sections_test_support.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/list_files.h"
#include "engine/components/session.h"
#include "foundation/launch/launch_test_support.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TdmDefaultFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.ready);
        QProcess mime;
        mime.start("xdg-mime", {"default", "recorder.desktop", "text/plain"});
        ASSERT_TRUE(mime.waitForFinished(15000) && mime.exitCode() == 0);
        QDir().mkpath(desktop.root + "/program/System");
        // The rich ones hold bytes no text file has, to show the copy is exact.
        for (const char* name : {"defaults.nmtr", "defaults.mrhr", "defaults.mfhr"})
            PrivateDesktop::writeFile(desktop.root + "/program/System/" + name,
                                      QByteArray("shipped ") + name + "\r\n\x01\x02");
        PrivateDesktop::writeFile(desktop.root + "/program/System/defaults.mrht", "Reply header\r\n");
        RegisterToolWindow(kSingleNoteWindowClass, [this] {
            auto* window = new TRecordingNoteWindow(loaded);
            windows.push_back(window);
            return window;
        });
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
    }
    void TearDown() override
    {
        module.reset();
        for (auto& window : windows)
            delete window.data();
        RegisterToolWindow(kSingleNoteWindowClass, {});
        ruv::StopDatabaseEngine();
    }
    QString defaults(const QString& Name) const { return module->DefaultsFolder() + "/" + Name; }
    QMenu* submenu(const QString& Caption) const
    {
        for (QAction* entry : module->ToolsSubmenuItem->actions())
            if (entry->text() == Caption)
                return entry->menu();
        return nullptr;
    }

    PrivateDesktop desktop;
    DialogRecorder dialogs;
    QStringList loaded;
    std::vector<QPointer<QWidget>> windows;
    std::unique_ptr<Tdm> module;
};

TEST_F(TdmDefaultFiles, TheToolsSubmenusListTheFilesInMenuOrderAndEachItemEditsItsFile)
{
    const struct {
        const char* menu;
        QStringList items;
    } menus[] = {
        {"Edit Mailer Message Defaults",
         {"New Message Rich Text Template", "New Message Plain Text Template", "Reply to Rich Text Template",
          "Reply to Plain Text Template", "Forward to RichText Template", "Forward to Plain Text Template"}},
        {"Edit Contact Defaults",
         {"Custom Field Labels", "Email Address Labels", "URL Address Labels", "Telephone Labels",
          "Name Prefix List", "Name Suffix List", "FileAs Formats"}},
        {"Edit Note Editor Defaults", {"Date Stamp Formats", "Time Stamp Formats"}},
    };
    for (const auto& m : menus) {
        QMenu* menu = submenu(m.menu);
        ASSERT_NE(menu, nullptr) << m.menu;
        EXPECT_TRUE(menu->menuAction()->isEnabled());
        QStringList items;
        for (QAction* item : menu->actions())
            items << item->text();
        EXPECT_EQ(items, m.items);
    }

    // "Telephone Labels" made on first use: the seven labels sorted, one a
    // line, opened through the desktop.
    QAction* phone = submenu("Edit Contact Defaults")->actions().value(3);
    ASSERT_NE(phone, nullptr);
    phone->trigger();
    const QString labels = defaults("Contacts Telephone Labels.txt");
    QStringList stored;
    ASSERT_TRUE(ReadListFile(labels, stored));
    EXPECT_EQ(stored, (QStringList{"Business", "Business Fax", "Business Mobile", "Home", "Home Fax", "Private",
                                   "Private Mobile"}));
    EXPECT_FALSE(bytesOf(labels).startsWith("\xFF\xFE"));  // written as UTF-8
    const QList<QStringList> calls = desktop.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].value(0), labels);
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

TEST_F(TdmDefaultFiles, ATemplateIsCopiedOnlyWhenMissingAndOpensInTheSingleNoteWindow)
{
    const QString reply = defaults("MailReplyHeaderRich.ztn");
    QFile::remove(reply);
    module->smiDefaultRichTextTemplateClick(2);
    EXPECT_EQ(bytesOf(reply), bytesOf(desktop.root + "/program/System/defaults.mrhr"));
    EXPECT_TRUE(QFileInfo(reply).isWritable());
    ASSERT_EQ(loaded, QStringList{reply});
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->isVisible());

    // The user's edit stays: the second choice opens it unchanged.
    PrivateDesktop::writeFile(reply, "edited by the user");
    module->smiDefaultRichTextTemplateClick(2);
    EXPECT_EQ(bytesOf(reply), QByteArray("edited by the user"));
    EXPECT_EQ(loaded, (QStringList{reply, reply}));

    // No tag is tag 0; a plain template goes to the desktop.
    module->smiDefaultRichTextTemplateClick();
    EXPECT_EQ(loaded.value(2), defaults("NewMailTemplateRich.ztn"));
    module->smiDefaultRichTextTemplateClick(3);
    EXPECT_EQ(bytesOf(defaults("MailReplyHeaderText.txt")), bytesOf(desktop.root + "/program/System/defaults.mrht"));
    EXPECT_EQ(desktop.WaitForCalls(1).value(0).value(0), defaults("MailReplyHeaderText.txt"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

TEST_F(TdmDefaultFiles, MissingSourcesUnknownTagsAndFilesTheUserKeptAsTheyWere)
{
    // No shipped "defaults.nmtt": nothing is made and nothing opens; tags
    // outside 0-14 do nothing.
    for (int tag : {1, 15, -1}) {
        module->smiDefaultRichTextTemplateClick(tag);
        EXPECT_FALSE(QFileInfo::exists(defaults("NewMailTemplateText.txt")));
    }
    EXPECT_TRUE(desktop.Calls().isEmpty());
    EXPECT_TRUE(loaded.isEmpty());

    // A Defaults folder removed since the start is made again for a list.
    ASSERT_TRUE(QDir(module->DefaultsFolder()).removeRecursively());
    module->smiDefaultRichTextTemplateClick(9);
    QStringList suffixes;
    ASSERT_TRUE(ReadListFile(defaults("Contacts Name Suffix List.txt"), suffixes));
    EXPECT_EQ(suffixes, (QStringList{"Esq.", "I", "II", "III", "IV", "Jr.", "PHD", "Sr."}));

    // The stamp formats keep their given order.
    module->smiDefaultRichTextTemplateClick(14);
    QStringList times;
    ASSERT_TRUE(ReadListFile(defaults("TimeStampFormats.txt"), times));
    EXPECT_EQ(times.value(0), "hh:nn");
    EXPECT_EQ(times.value(5), "h:nn:ss am/pm");

    // A list the user saved as UTF-16 with its mark is opened as it is.
    const QByteArray utf16("\xFF\xFE" "B\0u\0s\0\r\0\n\0", 12);
    PrivateDesktop::writeFile(defaults("Contacts URL Address Labels.txt"), utf16);
    module->smiDefaultRichTextTemplateClick(6);
    EXPECT_EQ(bytesOf(defaults("Contacts URL Address Labels.txt")), utf16);
    EXPECT_EQ(desktop.WaitForCalls(3).size(), 3);
}

} // namespace
