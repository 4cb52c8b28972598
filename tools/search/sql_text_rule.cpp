// The read-only rule of the SQL tab (see sql_text_rule.h).
#include "tools/search/sql_text_rule.h"

#include "engine/base/ansi_case.h"
#include "engine/sql/lexer.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// A token as the rule sees it: an upper-cased word, a parenthesis, or
// anything else (quoted text, numbers, operators).
struct TRuleToken {
    enum Kind { Word, Open, Close, Other } Type = Other;
    std::string Upper;
};
using TRuleCommand = std::vector<TRuleToken>;

bool isWord(const TRuleCommand& Command, size_t At, const char* Word)
{
    return At < Command.size() && Command[At].Type == TRuleToken::Word && Command[At].Upper == Word;
}

size_t skipOpen(const TRuleCommand& Command, size_t At)
{
    while (At < Command.size() && Command[At].Type == TRuleToken::Open)
        ++At;
    return At;
}

bool startsWithSelect(const TRuleCommand& Command) { return isWord(Command, skipOpen(Command, 0), "SELECT"); }

// A query that writes nothing: SELECT first, every set operator followed by
// another SELECT, no INTO (a table, OUTFILE, DUMPFILE or @variable) and, on a
// server, no FOR UPDATE / FOR SHARE / LOCK IN SHARE MODE.
bool readOnlyQuery(const TRuleCommand& Command)
{
    if (!startsWithSelect(Command))
        return false;
    for (size_t i = 0; i < Command.size(); ++i) {
        if (Command[i].Type != TRuleToken::Word)
            continue;
        const std::string& word = Command[i].Upper;
        if (word == "INTO")
            return false;
        if (word == "FOR" && (isWord(Command, i + 1, "UPDATE") || isWord(Command, i + 1, "SHARE")))
            return false;
        if (word == "LOCK" && isWord(Command, i + 1, "IN"))
            return false;
        if (word == "UNION" || word == "INTERSECT" || word == "EXCEPT" || word == "MINUS") {
            size_t next = i + 1;
            if (isWord(Command, next, "ALL") || isWord(Command, next, "DISTINCT"))
                ++next;
            if (!isWord(Command, skipOpen(Command, next), "SELECT"))
                return false;
        }
    }
    return true;
}

// --- a local file: the engine's lexer -------------------------------------

bool engineCommands(const std::string& Text, std::vector<std::string>& Texts, std::vector<TRuleCommand>& Commands,
                    QString& Error)
{
    Texts = ruv::SplitCommandTexts(Text);
    for (const std::string& piece : Texts) {
        ruv::TRUVLexer lexer(piece, nullptr);
        TRuleCommand command;
        try {
            if (lexer.NextCommand()) {
                for (int32_t i = 0; i < lexer.Command.TokenCount; ++i) {
                    const ruv::TToken& token = lexer.Command.Tokens[size_t(i)];
                    TRuleToken rule;
                    switch (token.TokenType) {
                    case ruv::tktString:
                    case ruv::tktReservedWord:
                        rule.Type = TRuleToken::Word;
                        rule.Upper = ruv::AnsiUpperCase(token.Text);
                        break;
                    case ruv::tktLeftParenthesis: rule.Type = TRuleToken::Open; break;
                    case ruv::tktRightParenthesis: rule.Type = TRuleToken::Close; break;
                    default: break;
                    }
                    command.push_back(std::move(rule));
                }
            }
        } catch (const std::exception& error) {
            Error = QString::fromUtf8(error.what());
            return false;
        }
        Commands.push_back(std::move(command));
    }
    return true;
}

// --- a MariaDB server: its own lexical rules -------------------------------

bool wordChar(unsigned char c) { return c >= 0x80 || c == '_' || c == '$' || std::isalnum(c); }

// Splits Text at ";" outside quotes and comments. BackslashEscapes: whether
// "\" escapes inside quotes (the server's default; off under
// NO_BACKSLASH_ESCAPES). False for text the rule will not read: an
// unterminated quote or comment, or a "/*!" comment, whose content the
// server runs as code.
bool serverCommands(const std::string& Text, bool BackslashEscapes, std::vector<std::string>& Texts,
                    std::vector<TRuleCommand>& Commands)
{
    TRuleCommand command;
    size_t start = 0;
    const auto finish = [&](size_t End) {
        if (!command.empty()) {
            Texts.push_back(Text.substr(start, End - start));
            Commands.push_back(std::move(command));
        }
        command.clear();
        start = End + 1;
    };
    size_t i = 0;
    const size_t n = Text.size();
    while (i < n) {
        const unsigned char c = Text[i];
        const unsigned char next = i + 1 < n ? Text[i + 1] : 0;
        if (c == ';') {
            finish(i);
            ++i;
        } else if (std::isspace(c)) {
            ++i;
        } else if (c == '#' || (c == '-' && next == '-' && (i + 2 >= n || std::isspace(uchar(Text[i + 2])) ||
                                                            std::iscntrl(uchar(Text[i + 2]))))) {
            while (i < n && Text[i] != '\n')
                ++i;
        } else if (c == '/' && next == '*') {
            if (i + 2 < n && (Text[i + 2] == '!' || (Text[i + 2] == 'M' && i + 3 < n && Text[i + 3] == '!')))
                return false;
            const size_t end = Text.find("*/", i + 2);
            if (end == std::string::npos)
                return false;
            i = end + 2;
        } else if (c == '\'' || c == '"' || c == '`') {
            size_t j = i + 1;
            for (;;) {
                if (j >= n)
                    return false;
                if (Text[j] == '\\' && BackslashEscapes && c != '`') {
                    j += 2;
                    continue;
                }
                if (uchar(Text[j]) == c) {
                    if (j + 1 < n && uchar(Text[j + 1]) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            command.push_back({TRuleToken::Other, {}});
            i = j + 1;
        } else if (c == '(' || c == ')') {
            command.push_back({c == '(' ? TRuleToken::Open : TRuleToken::Close, {}});
            ++i;
        } else if (wordChar(c)) {
            size_t j = i;
            while (j < n && wordChar(uchar(Text[j])))
                ++j;
            command.push_back({TRuleToken::Word, ruv::AnsiUpperCase(Text.substr(i, j - i))});
            i = j;
        } else {
            command.push_back({TRuleToken::Other, {}});
            ++i;
        }
    }
    finish(n);
    return true;
}

TSqlTextVerdict verdictOf(const std::vector<std::string>& Texts, const std::vector<TRuleCommand>& Commands)
{
    TSqlTextVerdict verdict;
    for (const std::string& text : Texts)
        verdict.Commands << QString::fromStdString(text);
    // SELECT ... INTO fills a table or a file, not the grid.
    verdict.LastIsQuery = !Commands.empty() && startsWithSelect(Commands.back()) &&
                          std::none_of(Commands.back().begin(), Commands.back().end(), [](const TRuleToken& Token) {
                              return Token.Type == TRuleToken::Word && Token.Upper == "INTO";
                          });
    verdict.Kind = Commands.size() == 1 && readOnlyQuery(Commands.front()) ? TSqlTextKind::ReadOnlyQuery
                                                                           : TSqlTextKind::Other;
    return verdict;
}

}  // namespace

TSqlTextVerdict CheckSqlText(const QString& Sql, TSqlDialect Dialect)
{
    const std::string text = Sql.toStdString();
    std::vector<std::string> texts;
    std::vector<TRuleCommand> commands;
    if (Dialect == TSqlDialect::LocalEngine) {
        TSqlTextVerdict verdict;
        if (!engineCommands(text, texts, commands, verdict.Error)) {
            verdict.Kind = TSqlTextKind::Unreadable;
            return verdict;
        }
        return verdictOf(texts, commands);
    }
    // The server's mode is not known here: the text passes only when it
    // reads as the same single query with backslash escapes and without.
    std::vector<std::string> plainTexts;
    std::vector<TRuleCommand> plainCommands;
    if (!serverCommands(text, true, texts, commands) || !serverCommands(text, false, plainTexts, plainCommands))
        return {};
    TSqlTextVerdict verdict = verdictOf(texts, commands);
    if (verdictOf(plainTexts, plainCommands).Kind != TSqlTextKind::ReadOnlyQuery || plainTexts != texts)
        verdict.Kind = TSqlTextKind::Other;
    return verdict;
}
