// A level of the folder tree read through its one query (the columns a node
// takes, found once) holds the nodes a full read gives: every column of
// every child copied by name from SELECT * in the level's order, for
// children with equal orders, custom fonts and colours, counters, flags and
// dividers; and a mail folder's message nodes equal the messages read by
// name in the engine's subject order, equal subjects by id.
#include "app/datamodule/dm_navigator_test_support.h"

#include "app/folders/folder_rows.h"
#include "app/folders/nav_node_data.h"
#include "data/front/velm_db_query.h"

#include <QStringList>

namespace {

QString Described(const TNavNodeData& D)
{
    QStringList parts;
    for (int value : {D.Id, D.Order, D.FolderType, D.Level, D.ImageIndex, D.NumOfItems, D.Flag1, D.FontColor,
                      D.FontSize, D.BackColor, D.DividerType, D.DividerColor, D.DividerHeight})
        parts << QString::number(value);
    for (int value : D.Flags02To10)
        parts << QString::number(value);
    for (int value : D.NumOfReadUser)
        parts << QString::number(value);
    for (bool value : {D.OpenInEditor, D.UseCustomColor, D.UseCustomFont, D.Bold, D.Italic, D.Underline, D.Strikeout})
        parts << (value ? QStringLiteral("t") : QStringLiteral("f"));
    parts << D.Name << D.FontName << QString::number(D.CreationDate, 'g', 17);
    return parts.join(QLatin1Char('|'));
}

TEST_F(TdmNavigator, ALevelsNodesEqualEveryColumnReadByName)
{
    const int top = Top(300);
    TVelmDBTable& folders = *module->Folders;
    for (int n = 0; n < 60; ++n) {
        const int id = Add(top, 301, QStringLiteral("Folder %1 \u00e9").arg((n * 17) % 60), 45000.25 + n);
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(id)));
        folders.Edit();
        folders.SetAsInteger("order", n % 7);  // equal orders keep the order read
        folders.SetAsInteger("Level", n % 3);
        folders.SetAsInteger("NumOfItems", n * 11);
        folders.SetAsInteger("flag1", n % 4);
        folders.SetAsInteger("flag2", n % 5);
        folders.SetAsInteger("flag3", 0x102030 + n);
        folders.SetAsInteger("flag4", n % 9);
        folders.SetAsInteger("flag5", n % 2 ? 0xffeedd : 0);
        folders.SetAsInteger("flag0" + std::to_string(2 + n % 8), n + 1);
        folders.SetAsInteger("numofread_user" + std::to_string(1 + n % 10), n * 3);
        folders.SetAsBoolean("fldrUseCustomColor", n % 3 == 0);
        folders.SetAsBoolean("fldrusecustomfont", n % 4 == 0);
        folders.SetAsWideString("fldrfontname", n % 4 ? QString() : QStringLiteral("Serif %1").arg(n));
        folders.SetAsInteger("fldrfontcolor", n * 1000);
        folders.SetAsInteger("fldrfontsize", 8 + n % 5);
        folders.SetAsBoolean("fldrfontbold", n % 2 == 0);
        folders.SetAsBoolean("fldrfontitalic", n % 3 == 1);
        folders.SetAsBoolean("fldrfontunderline", n % 5 == 2);
        folders.SetAsBoolean("fldrfontstrikeout", n % 7 == 3);
        folders.SetWideMemo("Notes", QStringLiteral("notes of %1").arg(n));
        folders.Post();
    }

    // The full read: every column by name, in the level's order (rows of one
    // order in the order they were made in).
    std::vector<QString> expected;
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM Folders WHERE (ParentId=:ParentId) ORDER BY Folders.`order`, Folders.id");
        query.ParamByName("ParentId").SetAsInteger(top);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            TNavNodeData data;
            CopyFolderNodeColumns(query, data);
            expected.push_back(Described(data));
        }
    }
    ASSERT_EQ(expected.size(), 60u);

    TNavigatorTree tree(3, nullptr, module.get());
    TNavNodeData data;
    ASSERT_TRUE(module->LoadFolderNodeData(top, data));
    TNavNode* node = tree.Model()->AddChild(nullptr, data);
    tree.Model()->LoadChildren(node);
    std::vector<QString> shown;
    for (int i = 0; i < node->Count(); ++i)
        shown.push_back(Described(*node->ChildAt(i)->Data()));
    EXPECT_EQ(shown, expected);
}

TEST_F(TdmNavigator, AMailFoldersMessageNodesEqualTheMessagesReadByName)
{
    const int top = Top(1300);
    int inbox = module->GetFolderIdByType(1310);
    if (inbox <= 0)
        inbox = Add(top, 1310, "Inbox");
    SetColumn(inbox, "NumOfItems", 30);
    for (int n = 0; n < 30; ++n) {
        TVelmDBQuery insert(module->Zentv.get());
        insert.GetSQL()->SetText("INSERT INTO EmailList (FolderId, Subject, FlagId) VALUES (:FolderId, :Subject, :Flag)");
        insert.ParamByName("FolderId").SetAsInteger(inbox);
        // Subjects apart by case or accents only, equal ones and none.
        static const char16_t* const subjects[] = {u"Re: \u00fcber ", u"re: uber ", u"RE: \u00dcber ", u"Re: ueber "};
        insert.ParamByName("Subject").SetAsWideString(
            n % 6 == 0 ? std::u16string() : (subjects[n % 5 % 4] + std::u16string(size_t(n % 3), u'a')));
        insert.ParamByName("Flag").SetAsInteger(n % 3);
        insert.ExecSQL();
    }
    QStringList expected;
    {
        TVelmDBQuery query(module->Zentv.get());
        // The engine's order of the subjects; equal subjects by id.
        query.GetSQL()->SetText("SELECT * FROM EmailList WHERE (FolderId=:FolderId) ORDER BY Subject, id");
        query.ParamByName("FolderId").SetAsInteger(inbox);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            expected << QStringLiteral("%1 %2 %3")
                            .arg(query.GetAsInteger("id"))
                            .arg(query.GetAsWideString("Subject"))
                            .arg(query.GetAsInteger("FlagId"));
    }
    ASSERT_EQ(expected.size(), 30);
    TNavigatorTree tree(9, nullptr, module.get());
    tree.SetTag(1400);
    TNavNodeData data;
    ASSERT_TRUE(module->LoadFolderNodeData(inbox, data));
    TNavNode* node = tree.Model()->AddChild(nullptr, data);
    tree.Model()->LoadChildren(node);
    QStringList shown;
    for (int i = 0; i < node->Count(); ++i) {
        const TNavNodeData& message = *node->ChildAt(i)->Data();
        if (message.FolderType == 1400)
            shown << QStringLiteral("%1 %2 %3").arg(message.Id).arg(message.Name).arg(message.Flag1);
    }
    EXPECT_EQ(shown, expected);
}

}  // namespace
