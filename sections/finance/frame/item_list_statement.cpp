// The item list's statement (see item_list_statement.h).
#include "sections/finance/frame/item_list_statement.h"

#include "data/front/velm_db_query.h"

#include <algorithm>

// Builds the item list's SELECT from a table shape, a folder choice and a jump bar tab, and puts
// it into a query. Values never enter the SQL text: the builder writes parameter names there and
// returns name and value pairs beside it, which PrepareItemListQuery binds. The tab captions
// double as the letter patterns, so changing a caption changes what its tab finds.
QString JumpBarCaption(int Index)
{
    if (Index == 0)
        return QStringLiteral("ALL");
    if (Index == 1)
        return QStringLiteral("123");
    if (Index >= 2 && Index < kJumpBarTabCount)
        return QString(QChar(u'A' + (Index - 2)));
    return QString();
}

TItemListStatement BuildItemListStatement(const TItemListShape& Shape, bool TopFolder,
                                          const std::vector<int>& FolderIds, int JumpIndex)
{
    TItemListStatement statement;
    std::string condition;
    if (!TopFolder) {
        // No folders becomes the single id 0, which keeps the folder condition in place; an empty
        // list would otherwise give "IN ()", which is not valid SQL.
        const std::vector<int> ids = FolderIds.empty() ? std::vector<int>{0} : FolderIds;
        // Ids past the limit are dropped without notice, so their items are not listed.
        const std::size_t count = std::min(ids.size(), kMaxItemListFolders);
        if (count == 1) {
            condition = "WHERE (" + Shape.FolderColumn + "=:Folder0) ";
            statement.FolderParams.emplace_back("Folder0", ids.front());
        } else {
            std::string list;
            for (std::size_t i = 0; i < count; ++i) {
                const std::string name = "Folder" + std::to_string(i);
                list += (i ? ",:" : ":") + name;
                statement.FolderParams.emplace_back(name, ids[i]);
            }
            condition = "WHERE (" + Shape.FolderColumn + " IN (" + list + ")) ";
        }
    }
    // Tab 0 and any index outside the bar add no name condition.
    if (JumpIndex >= 1 && JumpIndex < kJumpBarTabCount) {
        // Each condition ends with a space, so the parts join as "WHERE (FolderId=:Folder0) AND
        // (Name LIKE :Letter0) ". The bracket keeps the ten ORed digit patterns together under the
        // AND.
        condition += condition.empty() ? "WHERE (" : "AND (";
        const std::string like = Shape.NameColumn + " LIKE :";
        if (JumpIndex == 1) {
            for (int digit = 0; digit < 10; ++digit) {
                const std::string name = "Letter" + std::to_string(digit);
                condition += (digit ? " OR " : "") + like + name;
                statement.PatternParams.emplace_back(name, QString::number(digit) + QLatin1Char('%'));
            }
        } else {
            condition += like + "Letter0";
            statement.PatternParams.emplace_back("Letter0", JumpBarCaption(JumpIndex) + QLatin1Char('%'));
        }
        condition += ") ";
    }
    statement.UnorderedSql = "SELECT " + Shape.Columns + " FROM " + Shape.Table + " " + condition;
    // Built before the semicolon is added to UnorderedSql; the other order would put one in front
    // of ORDER BY.
    statement.Sql = statement.UnorderedSql + "ORDER BY " + Shape.NameColumn + ";";
    statement.UnorderedSql += ";";
    return statement;
}

void PrepareItemListQuery(TVelmDBQuery& Query, const TItemListStatement& Statement)
{
    Query.Close();
    // The text goes in before binding, because the names looked up below are the ones it contains.
    Query.GetSQL()->SetText(Statement.Sql);
    for (const auto& [name, id] : Statement.FolderParams)
        Query.ParamByName(name).SetAsInteger(id);
    for (const auto& [name, pattern] : Statement.PatternParams)
        Query.ParamByName(name).SetAsWideString(pattern.toStdU16String());
}
