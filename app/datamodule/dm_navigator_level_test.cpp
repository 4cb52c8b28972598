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

// The subject of message n of a case: texts apart by case or accents only,
// equal ones, an empty one, one the prefix of another, long ones sharing a
// long start, and none (NULL: an empty text).
std::u16string CaseSubject(int Kind, int N)
{
    static const char16_t* const kin[] = {u"Re: \u00fcber ", u"re: uber ", u"RE: \u00dcber ", u"Re: ueber "};
    switch (Kind) {
    case 0:
        return N % 6 == 0 ? std::u16string() : (kin[N % 5 % 4] + std::u16string(size_t(N % 3), u'a'));
    case 1: {
        // One shared start longer than a key's head, then the differences.
        std::u16string subject = u"Weekly report of the department of long subjects, part ";
        subject += QString::number((N * 7919) % 97).toStdU16String();
        if (N % 5 == 1)
            subject += u" \u00c9t\u00e9";
        if (N % 7 == 2)
            subject = subject.substr(0, 20 + size_t(N % 9));  // a prefix of others
        if (N % 11 == 3)
            subject = u"weekly REPORT";
        return N % 13 == 0 ? std::u16string() : subject;
    }
    default:
        return QStringLiteral("Message %1").arg((N * 7919) % 1000).toStdU16String();
    }
}

// A mail folder's message nodes equal its messages in the engine's subject
// order, equal subjects by id, read by name: rows of the folder alone, or
// between rows of another folder (the walk's pages have gaps), few or enough
// for the walk to read pages ahead.
TEST_F(TdmNavigator, AMailFoldersMessageNodesEqualTheMessagesReadByName)
{
    const int top = Top(1300);
    int inbox = module->GetFolderIdByType(1310);
    if (inbox <= 0)
        inbox = Add(top, 1310, "Inbox");
    const int other = Add(top, 1320, "Archive");
    struct TCase {
        int Kind;
        int Messages;
        int OtherEvery;  // a row of the other folder after every so many (0: none)
    };
    int made = 0;
    for (const TCase& c : {TCase{0, 30, 0}, TCase{1, 300, 3}, TCase{2, 200, 0}, TCase{0, 120, 1}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.Kind << ", " << c.Messages << " messages");
        {
            TVelmDBQuery wipe(module->Zentv.get());
            wipe.GetSQL()->SetText("DELETE FROM EmailList");
            wipe.ExecSQL();
        }
        TVelmDBQuery insert(module->Zentv.get());
        insert.GetSQL()->SetText("INSERT INTO EmailList (FolderId, Subject, FlagId) VALUES (:FolderId, :Subject, :Flag)");
        const auto add = [&](int Folder, const std::u16string& Subject, int Flag) {
            insert.ParamByName("FolderId").SetAsInteger(Folder);
            insert.ParamByName("Subject").SetAsWideString(Subject);
            insert.ParamByName("Flag").SetAsInteger(Flag);
            insert.ExecSQL();
        };
        for (int n = 0; n < c.Messages; ++n) {
            add(inbox, CaseSubject(c.Kind, n + made), n % 3);
            if (c.OtherEvery > 0 && n % c.OtherEvery == 0)
                add(other, u"Aa other folder", 1);
        }
        made += c.Messages;
        SetColumn(inbox, "NumOfItems", c.Messages);
        QStringList expected;
        {
            TVelmDBQuery query(module->Zentv.get());
            query.GetSQL()->SetText("SELECT * FROM EmailList WHERE (FolderId=:FolderId) ORDER BY Subject, id");
            query.ParamByName("FolderId").SetAsInteger(inbox);
            query.Open();
            for (query.First(); !query.GetEof(); query.Next())
                expected << QStringLiteral("%1 %2 %3")
                                .arg(query.GetAsInteger("id"))
                                .arg(query.GetAsWideString("Subject"))
                                .arg(query.GetAsInteger("FlagId"));
        }
        ASSERT_EQ(expected.size(), c.Messages);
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
}

}  // namespace
