// Reading the index file in tests: the occurrence rows of an item, and
// whether a word of an item reached the index.
#pragma once

#include "app/database/full_text_index.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"

#include <QString>

#include <string>

// Occurrence rows of every FTBase_n for the owner code (0: any) and record
// id (0: any).
inline int CountIndexRows(TVelmDB& Index, int OwnerCode = 0, int RecordId = 0)
{
    int rows = 0;
    for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n) {
        std::string sql = "SELECT COUNT(*) AS N FROM " + FullTextTableName(n).toStdString() + " WHERE 1=1";
        if (OwnerCode)
            sql += " AND OwnerTableid=" + std::to_string(OwnerCode);
        if (RecordId)
            sql += " AND OwnerRecId=" + std::to_string(RecordId);
        TVelmDBQuery query(&Index);
        query.GetSQL()->SetText(sql);
        query.Open();
        query.First();
        rows += query.GetAsInteger("N");
    }
    return rows;
}

// The position of the stored word in the item's rows, or -1 when the index
// does not hold it for that item.
inline int IndexedPosition(TVelmDB& Index, const QString& StoredWord, int OwnerCode, int RecordId)
{
    if (StoredWord.size() < kFirstFullTextLength || StoredWord.size() > kLastFullTextLength)
        return -1;
    TVelmDBQuery query(&Index);
    query.GetSQL()->SetText("SELECT b.WrdPosition AS P FROM FTLexicon l, " +
                            FullTextTableName(int(StoredWord.size())).toStdString() +
                            " b WHERE b.WordId = l.id AND l.WordText = :w AND b.OwnerTableid = :o AND b.OwnerRecId = :r");
    query.ParamByName("w").SetAsWideString(StoredWord.toStdU16String());
    query.ParamByName("o").SetAsInteger(OwnerCode);
    query.ParamByName("r").SetAsInteger(RecordId);
    query.Open();
    query.First();
    return query.GetEof() ? -1 : query.GetAsInteger("P");
}
