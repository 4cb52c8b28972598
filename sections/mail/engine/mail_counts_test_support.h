// One table of mail commands whose folder counts the tests check after every
// step, run through the engine's calls, through mailtool and through the
// mail window alike. Each way of running implements TCountRunner; the table
// names its messages by their place among the six stored ones and its
// folders by role. After each step the stored NumOfItems and the ten read
// counters of every mail folder must equal a recount of EmailList made by
// the test itself (FolderId and the bits of HasReadMU), and no group's
// unread count may be negative.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_counts.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mailcounts {

enum class TFolderRole { Inbox, General, Deleted, Spam, OldDeleted };
const TFolderRole kAllRoles[] = {TFolderRole::Inbox, TFolderRole::General, TFolderRole::Deleted, TFolderRole::Spam,
                                 TFolderRole::OldDeleted};

// The folders of the table's database by role, and its six messages.
struct TCountWorld {
    std::map<TFolderRole, int> Folders;
    std::vector<int> Messages;
    int Folder(TFolderRole Role) const { return Folders.at(Role); }
    std::vector<int> Ids(const std::vector<int>& Places) const
    {
        std::vector<int> ids;
        for (int place : Places)
            ids.push_back(Messages.at(size_t(place)));
        return ids;
    }
};

enum class TStepKind { MarkRead, MarkUnread, MarkReplied, MarkNotReplied, Move, MoveToSpam, Delete, Empty };

struct TCountStep {
    const char* What;
    TStepKind Kind;
    std::vector<int> Places;  // the messages, by their place
    TFolderRole Where = TFolderRole::Inbox;  // the folder they are in (shown)
    TFolderRole Target = TFolderRole::Inbox;  // Move: where they go; Empty: the folder
};

// The table: every step keeps the counts right.
inline const std::vector<TCountStep>& CountTable()
{
    static const std::vector<TCountStep> table = {
        {"marking four read", TStepKind::MarkRead, {0, 1, 2, 3}},
        {"marking a read one read again", TStepKind::MarkRead, {0}},
        {"marking two unread", TStepKind::MarkUnread, {1, 3}},
        {"marking two replied", TStepKind::MarkReplied, {0, 2}},
        {"marking one not replied", TStepKind::MarkNotReplied, {0}},
        {"moving a read and an unread message", TStepKind::Move, {0, 1}, TFolderRole::Inbox, TFolderRole::General},
        {"moving them back", TStepKind::Move, {0, 1}, TFolderRole::General, TFolderRole::Inbox},
        {"Move to Spam", TStepKind::MoveToSpam, {2}},
        {"Delete to Deleted Items", TStepKind::Delete, {3, 5}},
        {"a message into a sub-folder of Deleted Items", TStepKind::Move, {4}, TFolderRole::Inbox,
         TFolderRole::OldDeleted},
        {"Delete in Deleted Items: for good", TStepKind::Delete, {3}, TFolderRole::Deleted},
        {"Empty Deleted Folder...", TStepKind::Empty, {}, TFolderRole::Deleted, TFolderRole::Deleted},
        {"Empty Spam Folder...", TStepKind::Empty, {}, TFolderRole::Spam, TFolderRole::Spam},
    };
    return table;
}

class TCountRunner {
public:
    virtual ~TCountRunner() = default;
    virtual void Mark(mail::TMarkKind Kind, const std::vector<int>& Ids, int FolderId) = 0;
    virtual void Move(const std::vector<int>& Ids, int FromFolderId, int ToFolderId) = 0;
    virtual void MoveToSpam(const std::vector<int>& Ids, int FolderId) = 0;
    // The list's Delete on messages of one folder.
    virtual void Delete(const std::vector<int>& Ids, int FolderId) = 0;
    virtual void Empty(int FolderId) = 0;
    // After each step (the window compares its navigator nodes here).
    virtual void Check(const TCountWorld&, const char* /*What*/) {}
};

// The table through the engine's calls, as the user of the module's mail
// group.
class EngineRunner : public TCountRunner {
public:
    explicit EngineRunner(Tdm& Module) : FModule(Module) {}
    int Group() const { return FModule.CurrentUser.EmailGroup; }
    void Mark(mail::TMarkKind Kind, const std::vector<int>& Ids, int) override
    {
        std::vector<mail::TMessageMarks> messages;
        for (int id : Ids)
            messages.push_back({id, 0, 0, false});
        mail::MarkMessages(FModule, messages, Kind, Group());
    }
    void Move(const std::vector<int>& Ids, int, int To) override { mail::MoveMessages(FModule, Ids, To); }
    void MoveToSpam(const std::vector<int>& Ids, int) override
    {
        mail::MoveMessages(FModule, Ids, mail::SpecialMailFolderId(FModule, mail::kMailSpam));
    }
    void Delete(const std::vector<int>& Ids, int FolderId) override
    {
        const int deleted = mail::SpecialMailFolderId(FModule, mail::kMailDeleted);
        if (FolderId == deleted)
            mail::DeleteMessages(FModule, Ids);
        else
            mail::MoveMessages(FModule, Ids, deleted);
    }
    void Empty(int FolderId) override { mail::EmptyMailFolder(FModule, FolderId); }

private:
    Tdm& FModule;
};

inline void RunCountStep(TCountRunner& Runner, const TCountWorld& World, const TCountStep& Step)
{
    const std::vector<int> ids = World.Ids(Step.Places);
    const int where = World.Folder(Step.Where);
    switch (Step.Kind) {
    case TStepKind::MarkRead: Runner.Mark(mail::TMarkKind::Read, ids, where); break;
    case TStepKind::MarkUnread: Runner.Mark(mail::TMarkKind::Unread, ids, where); break;
    case TStepKind::MarkReplied: Runner.Mark(mail::TMarkKind::Replied, ids, where); break;
    case TStepKind::MarkNotReplied: Runner.Mark(mail::TMarkKind::NotReplied, ids, where); break;
    case TStepKind::Move: Runner.Move(ids, where, World.Folder(Step.Target)); break;
    case TStepKind::MoveToSpam: Runner.MoveToSpam(ids, where); break;
    case TStepKind::Delete: Runner.Delete(ids, where); break;
    case TStepKind::Empty: Runner.Empty(World.Folder(Step.Target)); break;
    }
}

// The list rows (FolderId, HasReadMU) and a folder's stored counts, as the
// test reads them.
using TListRows = std::vector<std::pair<int, uint32_t>>;
struct TCountSource {
    std::function<TListRows()> ListRows;
    std::function<mail::TFolderCounts(int FolderId)> Stored;
};

inline mail::TFolderCounts Recount(const TListRows& Rows, int FolderId)
{
    mail::TFolderCounts counts;
    for (const auto& [folder, marks] : Rows) {
        if (folder != FolderId)
            continue;
        ++counts.Items;
        for (int group = 0; group < mail::kMailGroupCount; ++group)
            if (marks & (1u << group))
                ++counts.Read[size_t(group)];
    }
    return counts;
}

inline std::string CountsText(const mail::TFolderCounts& Counts)
{
    std::string text = std::to_string(Counts.Items) + " |";
    for (int read : Counts.Read)
        text += " " + std::to_string(read);
    return text;
}

// Every folder's stored counts equal the recount; no unread count is
// negative.
inline void ExpectCountsRight(const TCountSource& Source, const TCountWorld& World, const char* What)
{
    const TListRows rows = Source.ListRows();
    for (TFolderRole role : kAllRoles) {
        const int folder = World.Folder(role);
        const mail::TFolderCounts stored = Source.Stored(folder);
        EXPECT_EQ(CountsText(stored), CountsText(Recount(rows, folder))) << What << ", folder " << folder;
        for (int read : stored.Read)
            EXPECT_LE(read, stored.Items) << What << ", folder " << folder;
    }
}

// The source of an open data module (its own statements, not the engine's).
inline TCountSource ModuleSource(Tdm& Module)
{
    TCountSource source;
    source.ListRows = [&Module] {
        TListRows rows;
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT FolderId, HasReadMU FROM EmailList");
        query.Open();
        for (; !query.GetEof(); query.Next())
            rows.emplace_back(query.GetAsInteger("FolderId"), query.GetAsLongWord("HasReadMU"));
        return rows;
    };
    source.Stored = [&Module](int FolderId) { return mail::StoredFolderCounts(Module, FolderId); };
    return source;
}

inline QByteArray CountMessage(int N)
{
    return "From: Sender " + QByteArray::number(N) + " <s" + QByteArray::number(N) +
           "@example.org>\r\nTo: me@example.org\r\nSubject: Count " + QByteArray::number(N) +
           "\r\nDate: Tue, 01 Dec 2026 1" + QByteArray::number(N) +
           ":00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nBody " + QByteArray::number(N) +
           "\r\n";
}

// The table's database on an open data module: the default mail folders, a
// folder "Old" below Deleted, six messages in the Inbox, read already by
// other groups (marks 3, 4, 32, 0, 5, 512), and the Inbox's counts stored
// to match.
inline TCountWorld MakeCountWorld(Tdm& Module)
{
    TCountWorld world;
    mail::MailOf(Module)->EnsureDefaultMailFolders();
    world.Folders[TFolderRole::Inbox] = mail::SpecialMailFolderId(Module, mail::kMailInbox);
    world.Folders[TFolderRole::Deleted] = mail::SpecialMailFolderId(Module, mail::kMailDeleted);
    world.Folders[TFolderRole::Spam] = mail::SpecialMailFolderId(Module, mail::kMailSpam);
    {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType = 1301");
        query.Open();
        world.Folders[TFolderRole::General] = query.GetEof() ? 0 : query.GetAsInteger("id");
    }
    world.Folders[TFolderRole::OldDeleted] =
        Module.AddFolder(world.Folder(TFolderRole::Deleted), mail::kMailUserFolder, QString(), 2, 0, -1,
                         QStringLiteral("Old"));
    const uint32_t marks[] = {3, 4, 32, 0, 5, 512};
    for (int n = 0; n < 6; ++n) {
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(Module, stored, world.Folder(TFolderRole::Inbox), -1, false, 0,
                                               MimeMessage::parse(CountMessage(n), MimeMode::Raw), 0, {}));
        world.Messages.push_back(stored.ListId);
        TVelmDBQuery update(Module.Zentv.get());
        update.GetSQL()->SetText("UPDATE EmailList SET HasReadMU = :Marks WHERE id = :Id");
        update.ParamByName("Marks").SetAsInteger(int32_t(marks[n]));
        update.ParamByName("Id").SetAsInteger(stored.ListId);
        update.ExecSQL();
    }
    const TListRows rows = ModuleSource(Module).ListRows();
    for (TFolderRole role : kAllRoles) {
        const mail::TFolderCounts counts = Recount(rows, world.Folder(role));
        std::string sql = "UPDATE Folders SET NumOfItems = :Items";
        for (int group = 0; group < mail::kMailGroupCount; ++group)
            sql += ", " + mail::ReadCounterColumn(group).toStdString() + " = :R" + std::to_string(group);
        TVelmDBQuery update(Module.Zentv.get());
        update.GetSQL()->SetText(sql + " WHERE id = :Id");
        update.ParamByName("Items").SetAsInteger(counts.Items);
        for (int group = 0; group < mail::kMailGroupCount; ++group)
            update.ParamByName("R" + std::to_string(group)).SetAsInteger(counts.Read[size_t(group)]);
        update.ParamByName("Id").SetAsInteger(world.Folder(role));
        update.ExecSQL();
    }
    return world;
}

// The whole table through Runner, the counts checked after every step;
// Trail, when given, receives each step's counts of every folder.
inline void RunCountTable(TCountRunner& Runner, const TCountWorld& World, const TCountSource& Source,
                          std::vector<std::string>* Trail = nullptr)
{
    ExpectCountsRight(Source, World, "before the first step");
    for (const TCountStep& step : CountTable()) {
        RunCountStep(Runner, World, step);
        ExpectCountsRight(Source, World, step.What);
        Runner.Check(World, step.What);
        if (Trail) {
            std::string line = step.What;
            for (TFolderRole role : kAllRoles)
                line += " / " + CountsText(Source.Stored(World.Folder(role)));
            Trail->push_back(line);
        }
    }
}

}  // namespace mailcounts
