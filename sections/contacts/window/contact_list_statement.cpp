// The contacts list's statement (see contact_list_statement.h).
#include "sections/contacts/window/contact_list_statement.h"

#include "data/front/velm_db_query.h"

#include <algorithm>

QString ContactLetterCaption(int Index)
{
    if (Index == 0)
        return QStringLiteral("ALL");
    if (Index == 1)
        return QStringLiteral("123");
    if (Index >= 2 && Index < kContactLetterTabCount)
        return QString(QChar(u'A' + (Index - 2)));
    return QString();
}

TContactListStatement BuildContactListStatement(bool TopFolder, const std::vector<int>& FolderIds, int LetterIndex)
{
    TContactListStatement statement;
    std::string condition;
    if (!TopFolder) {
        // No folder names no contact: id 0 is never a folder's.
        const std::vector<int> ids = FolderIds.empty() ? std::vector<int>{0} : FolderIds;
        const std::size_t count = std::min(ids.size(), kMaxContactListFolders);
        if (count == 1) {
            condition = "WHERE (Folder=:Folder0) ";
            statement.FolderParams.emplace_back("Folder0", ids.front());
        } else {
            std::string list;
            for (std::size_t i = 0; i < count; ++i) {
                const std::string name = "Folder" + std::to_string(i);
                list += (i ? ",:" : ":") + name;
                statement.FolderParams.emplace_back(name, ids[i]);
            }
            condition = "WHERE (Folder IN (" + list + ")) ";
        }
    }
    if (LetterIndex >= 1 && LetterIndex < kContactLetterTabCount) {
        condition += condition.empty() ? "WHERE (" : "AND (";
        if (LetterIndex == 1) {
            for (int digit = 0; digit < 10; ++digit) {
                const std::string name = "Letter" + std::to_string(digit);
                condition += (digit ? " OR FileAs LIKE :" : "FileAs LIKE :") + name;
                statement.PatternParams.emplace_back(name, QString::number(digit) + QLatin1Char('%'));
            }
        } else {
            condition += "FileAs LIKE :Letter0";
            statement.PatternParams.emplace_back("Letter0", ContactLetterCaption(LetterIndex) + QLatin1Char('%'));
        }
        condition += ") ";
    }
    statement.Sql = "SELECT * FROM Contacts " + condition + "ORDER BY FileAs;";
    return statement;
}

void PrepareContactListQuery(TVelmDBQuery& Query, const TContactListStatement& Statement)
{
    Query.Close();
    Query.GetSQL()->SetText(Statement.Sql);
    for (const auto& [name, id] : Statement.FolderParams)
        Query.ParamByName(name).SetAsInteger(id);
    for (const auto& [name, pattern] : Statement.PatternParams)
        Query.ParamByName(name).SetAsWideString(pattern.toStdU16String());
}
