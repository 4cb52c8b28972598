/*
 * Picks out the later copies in a list of messages and loads the keys that this search compares.
 * The loader yields one key per EmailList row in ascending id order, so of several equal messages
 * the one with the lowest id stays out of the result. The finder returns indexes into the caller's
 * vector, not message ids, so they hold only while that vector keeps its order. Bare addresses are
 * lower-cased in the loader alone; the comparison is exact, so keys built elsewhere need the same
 * treatment.
 */
#include "sections/mail/engine/mail_duplicates.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"

#include <QHash>

#include <unordered_map>

namespace mail {

namespace {

bool sameMessage(const TDuplicateKey& A, const TDuplicateKey& B)
{
    return A.Size == B.Size && A.SentFrom == B.SentFrom && A.SentTo == B.SentTo && A.RawFrom == B.RawFrom &&
           A.RawTo == B.RawTo && A.Subject == B.Subject;
}

// Covers the same six fields as sameMessage. A field hashed here but not compared there would put
// equal messages under different hashes and lose copies.
size_t duplicateHash(const TDuplicateKey& Key)
{
    size_t seed = qHash(Key.Size);
    for (const QString* text : {&Key.SentFrom, &Key.SentTo, &Key.RawFrom, &Key.RawTo, &Key.Subject})
        seed = qHashMulti(seed, *text);
    return seed;
}

}  // namespace

std::vector<size_t> FindDuplicateMessages(const std::vector<TDuplicateKey>& Messages)
{
    // Each hash names the first message of every group that has it; a
    // collision of different messages keeps both groups apart.
    std::unordered_multimap<size_t, size_t> firsts;
    firsts.reserve(Messages.size());
    std::vector<size_t> duplicates;
    for (size_t i = 0; i < Messages.size(); ++i) {
        const TDuplicateKey& message = Messages[i];
        // A skipped entry is neither reported nor remembered as a first message, yet it still uses
        // up its index.
        if (message.Id <= 0)
            continue;
        const size_t hash = duplicateHash(message);
        bool copy = false;
        for (auto [at, end] = firsts.equal_range(hash); at != end; ++at)
            if (sameMessage(Messages[at->second], message)) {
                copy = true;
                break;
            }
        if (copy)
            duplicates.push_back(i);
        else
            firsts.emplace(hash, i);
    }
    return duplicates;
}

std::vector<TDuplicateKey> DuplicateKeysOfFolderType(Tdm& Module, int FolderType)
{
    std::vector<TDuplicateKey> keys;
    TVelmDBQuery query(Module.Zentv.get());
    std::string sql =
        "SELECT l.id, l.SentFrom, l.SentTo, l.RawSentFrom, l.RawSentTo, l.Subject, l.EmailSize FROM EmailList l";
    // The WHERE also drops messages whose folder row is missing, as their joined FolderType is
    // null; type 0 keeps them.
    if (FolderType > 0)
        sql += " LEFT OUTER JOIN Folders f ON f.id = l.FolderId WHERE f.FolderType = :FolderType";
    query.GetSQL()->SetText(sql + " ORDER BY l.id");
    if (FolderType > 0)
        query.ParamByName("FolderType").SetAsInteger(FolderType);
    query.Open();
    for (; !query.GetEof(); query.Next()) {
        TDuplicateKey key;
        key.Id = query.GetAsInteger("id");
        key.SentFrom = query.GetAsWideString("SentFrom");
        key.SentTo = query.GetAsWideString("SentTo");
        // The list keeps the bare addresses lower-cased, so the command
        // compares them so here too.
        key.RawFrom = query.GetAsWideString("RawSentFrom").toLower();
        key.RawTo = query.GetAsWideString("RawSentTo").toLower();
        key.Subject = query.GetAsWideString("Subject");
        key.Size = query.GetAsInteger("EmailSize");
        keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace mail
