// Tokenizing one command is a single pass over the bytes of the text. Only
// ASCII bytes have a meaning of their own; the bytes of a multi-byte UTF-8
// character always continue the token they are in (or begin a word), and
// only the first byte of a character moves the column on.
#include "engine/sql/lexer.h"

#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/sql/sql_limits.h"
#include "engine/sql/sql_params.h"

#include <cstring>
#include <unordered_map>

namespace ruv {

const std::array<const char*, 12> TokenTypeNames = {
    "tktNone",        "tktString",       "tktQuotedString",    "tktBracketedString",
    "tktInt",         "tktFloat",        "tktReservedWord",    "tktParameter",
    "tktLeftParenthesis", "tktRightParenthesis", "tktComma", "tktDot"};

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsWhitespace(char c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A byte that continues a UTF-8 character (10xxxxxx).
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters that always start a token of their own.
bool IsSeparator(char c) { return c != '\0' && std::strchr("><=(),/*:|;", c) != nullptr; }

// The whole UTF-8 character that starts at position.
std::string CharacterAt(const std::string& text, size_t position)
{
    // Takes in the continuation bytes, so an error message shows a whole character and not a
    // broken first byte.
    size_t end = position + 1;
    while (end < text.size() && IsContinuationByte(text[end]))
        ++end;
    return text.substr(position, end - position);
}

// The scanner state of one command.
class CommandScanner {
public:
    // names: when given, parameters are only collected there (upper-case
    // duplicates once) and never bound.
    CommandScanner(const std::string& text, size_t position, const TRUVSQLParams* params, TSQLCommand& command,
                   std::vector<std::string>* names = nullptr)
        : text_(text), pos_(position), params_(params), command_(command), names_(names)
    {
    }

    // Tokenizes up to and including the next ";" or the end; returns whether
    // any token was begun. position() then is where the next command starts.
    bool Run();
    size_t position() const { return pos_; }

private:
    // Reading past the end gives '\0', so looking one character ahead needs no check of the
    // length.
    char At(size_t index) const { return index < text_.size() ? text_[index] : '\0'; }
    void Count(char c);
    bool StartsToken(char c) const;
    void BeginToken(char c);
    void ReadString(char delimiter);
    void CloseToken();
    TToken& Open() { return command_.Tokens.back(); }
    void SkipLineComment();
    void SkipBlockComment();
    void EndCommand();
    void CollectName(const std::string& name);

    // A reference, not a copy: the text has to outlive the scanner.
    const std::string& text_;
    size_t pos_;
    const TRUVSQLParams* params_;
    TSQLCommand& command_;
    std::vector<std::string>* names_;

    // Lines and columns count from where this scanner starts. Each command gets a new scanner, so
    // positions in messages are relative to the command.
    int32_t line_ = 1;
    int32_t column_ = 1;
    int32_t depth_ = 0;
    // The character before the current one, needed to tell the sign of an exponent from an
    // operator.
    char previous_ = ' ';
    bool tokenOpen_ = false;
    bool begun_ = false;
    // Set by ReadString when the text ends inside a string; EndCommand raises the error, with the
    // place of the opening quote.
    bool stringOpen_ = false;
    int32_t stringLine_ = 0, stringColumn_ = 0;
    int32_t lastOpenLine_ = 0, lastOpenColumn_ = 0;
    int32_t lastCloseLine_ = 0, lastCloseColumn_ = 0;
};

void CommandScanner::Count(char c)
{
    if (c == '\n') {
        ++line_;
        column_ = 1;
    } else if (c != '\r' && !IsContinuationByte(c)) {
        ++column_;
    }
}

// Decides whether c begins a new token or continues the open one. Operators and parentheses are
// closed as soon as they are read, so after them the next character that is not whitespace begins
// a token.
bool CommandScanner::StartsToken(char c) const
{
    if (IsWhitespace(c))
        return false;
    if (!tokenOpen_)
        return true;
    const TTokenType open = command_.Tokens.back().TokenType;
    if (IsSeparator(c))
        return true;
    // A dot separates names, so t.f gives three tokens, but it belongs to a number that is already
    // open, as in 1.5.
    if (c == '.' && open != tktInt)
        return true;
    // After a dot a digit continues it, so .5 can become one number; a letter begins the next
    // name.
    if (open == tktDot && !IsDigit(c))
        return true;
    if (open == tktString && (c == '+' || c == '-'))
        return true;
    // In 1E+5 the sign follows the E and stays in the number, while 1+5 is split into three
    // tokens.
    return open == tktInt && (c == '+' || c == '-') && previous_ != 'E' && previous_ != 'e';
}

// Main loop: comments are skipped first, then each character either closes, begins or extends a
// token. ReadString and the comment skippers consume their own text, so a ";" inside a string or
// comment does not end the command.
bool CommandScanner::Run()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // The ";" is consumed but makes no token, so position() is already at the next command.
        if (c == ';') {
            ++pos_;
            break;
        }
        if (c == '-' && At(pos_ + 1) == '-') {
            SkipLineComment();
            continue;
        }
        if (c == '/' && At(pos_ + 1) == '*') {
            SkipBlockComment();
            continue;
        }
        const bool whitespace = IsWhitespace(c);
        const bool starts = StartsToken(c);
        // The open token has to be finished before BeginToken adds another, because CloseToken
        // works on the last one in the list.
        if (tokenOpen_ && (whitespace || starts))
            CloseToken();
        if (starts) {
            if (c == '\'' || c == '"' || c == '`') {
                ReadString(c);
                // The end of the text was reached inside the string; EndCommand below reports it.
                if (stringOpen_)
                    break;
                previous_ = c;
                continue;
            }
            BeginToken(c);
        } else if (tokenOpen_ && !whitespace) {
            TToken& token = Open();
            // A number takes only digits, a dot, E and signs, so 12abc is refused at the "a"
            // instead of being read as a number and a word.
            if (token.TokenType == tktInt && !IsDigit(c) && std::strchr(".Ee+-", c) == nullptr)
                throw ERUVException::Fmt(30062, "Invalid numeric symbol '%s' at line %d, column %d",
                                         CharacterAt(text_, pos_).c_str(), line_, column_);
            // The dot of .5 was begun as tktDot. It turns into a number here, and CloseToken makes
            // it tktFloat because its text contains a dot.
            if (token.TokenType == tktDot && IsDigit(c))
                token.TokenType = tktInt;
            token.Text += c;
        }
        Count(c);
        previous_ = c;
        ++pos_;
    }
    EndCommand();
    return begun_;
}

void CommandScanner::SkipLineComment()
{
    // The line break is skipped together with the comment and not passed to Count, so the line is
    // advanced here.
    ++line_;
    column_ = 1;
    const size_t end = text_.find('\n', pos_);
    pos_ = end == std::string::npos ? text_.size() : end + 1;
}

void CommandScanner::SkipBlockComment()
{
    column_ += 2;
    pos_ += 2;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '*' && At(pos_ + 1) == '/') {
            column_ += 2;
            pos_ += 2;
            return;
        }
        Count(c);
        ++pos_;
    }
}

void CommandScanner::BeginToken(char c)
{
    // The command is emptied at its first token only; a command without tokens leaves it as it was
    // and makes Run return false.
    if (!begun_) {
        begun_ = true;
        command_.Tokens.clear();
        command_.TokenCount = 0;
        command_.CurrentToken = 0;
    }
    TToken token;
    token.Text = std::string(1, c);
    token.LineNo = line_;
    token.ColumnNo = column_;
    bool closeNow = false;
    switch (c) {
    case '(':
        token.TokenType = tktLeftParenthesis;
        closeNow = true;
        ++depth_;
        // Remembered for EndCommand: with several parentheses left open, the message gives the
        // place of the last "(" read.
        lastOpenLine_ = line_;
        lastOpenColumn_ = column_;
        break;
    case ')':
        token.TokenType = tktRightParenthesis;
        closeNow = true;
        --depth_;
        lastCloseLine_ = line_;
        lastCloseColumn_ = column_;
        break;
    case '.':
        token.TokenType = tktDot;
        break;
    case ',':
        token.TokenType = tktComma;
        closeNow = true;
        break;
    default:
        token.TokenType = IsDigit(c) ? tktInt : tktString;
        break;
    }
    // One- and two-character operators close at once; the second character
    // of a pair is consumed here.
    const char next = At(pos_ + 1);
    // These are tokens of one character, so a minus is separate from the number after it: -5 gives
    // two tokens.
    if (std::strchr("-+*/=", c) != nullptr) {
        closeNow = true;
    } else if (c == '|' || c == '<' || c == '>') {
        const bool pair = (c == '|' && next == '|') || (c == '<' && (next == '=' || next == '>')) ||
                          (c == '>' && next == '=');
        if (pair) {
            token.Text += next;
            // Only the second character is stepped over here; Run advances past the first one when
            // BeginToken returns.
            ++pos_;
            ++column_;
        }
        closeNow = true;
    }
    command_.Tokens.push_back(std::move(token));
    command_.TokenCount = static_cast<int32_t>(command_.Tokens.size());
    tokenOpen_ = true;
    if (closeNow)
        CloseToken();
}

void CommandScanner::ReadString(char delimiter)
{
    // The letter keeps BeginToken from treating the quote as an operator or closing the token at
    // once.
    BeginToken('x');  // a word placeholder, retyped below
    // The reference stays valid because no token is added while the string is read.
    TToken& token = Open();
    token.TokenType = delimiter == '`' ? tktBracketedString : tktQuotedString;
    token.Text.clear();
    stringLine_ = line_;
    stringColumn_ = column_;
    ++column_;
    ++pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == delimiter) {
            // A doubled delimiter stands for one: 'it''s' gives the text it's.
            if (At(pos_ + 1) == delimiter) {
                token.Text += delimiter;
                pos_ += 2;
                column_ += 2;
                continue;
            }
            ++pos_;
            ++column_;
            // The token is ended without CloseToken, so a quoted word is not looked up as a
            // reserved word and a quoted text starting with ":" does not become a parameter.
            tokenOpen_ = false;
            return;
        }
        token.Text += c;
        Count(c);
        ++pos_;
    }
    stringOpen_ = true;
    tokenOpen_ = false;
}

// Gives the last token its final type, which can depend on its whole text: a number becomes a
// float, and a word becomes a parameter, a reserved word or stays a tktString.
void CommandScanner::CloseToken()
{
    tokenOpen_ = false;
    TToken& token = Open();
    if (token.TokenType == tktInt) {
        // An exponent is enough, so 1E5 is a float as well as 1.5.
        if (token.Text.find_first_of(".Ee") != std::string::npos)
            token.TokenType = tktFloat;
    } else if (token.TokenType == tktString) {
        if (token.Text[0] == ':') {
            token.TokenType = tktParameter;
            // The token keeps the bare name, which is what FindParam and CollectName are given.
            token.Text.erase(0, 1);
            // When only names are wanted, the token gets no Value and a parameter without a value
            // is no error.
            if (names_ != nullptr) {
                CollectName(token.Text);
                return;
            }
            const TRUVSQLParam* param = params_ != nullptr ? params_->FindParam(token.Text) : nullptr;
            if (param == nullptr)
                throw ERUVException::Fmt(30358, "Value for parameter '%s' not found", token.Text.c_str());
            // Allocated with new and held by the token; TRUVLexer::FreeCommandValues deletes it.
            // If the scan throws later, the token is already in the lexer's Command, so the value
            // is still freed.
            token.Value = new TRUVVariant();
            token.Value->TRUVVariant::Assign(*param, true);
        } else {
            const uint16_t word = FindReservedWord(token.Text);
            if (word != NoReservedWord) {
                token.TokenType = tktReservedWord;
                token.ReservedWordNo = word;
            }
        }
    }
}

void CommandScanner::CollectName(const std::string& name)
{
    auto upper = [](std::string text) {
        for (char& c : text)
            c = AsciiUpper(c);
        return text;
    };
    // Names are compared in upper case but stored as first written: :a, :B, :A gives a and B.
    const std::string key = upper(name);
    for (const std::string& known : *names_)
        if (upper(known) == key)
            return;
    names_->push_back(name);
}

// Run after the loop, however it ended. Parentheses are checked before the string, so an
// unterminated string inside an open "(" is reported as a missing ")".
void CommandScanner::EndCommand()
{
    if (tokenOpen_)
        CloseToken();
    if (depth_ > 0)
        throw ERUVException::Fmt(30059, "Missing symbol ')' at line %d, column %d", lastOpenLine_, lastOpenColumn_);
    if (depth_ < 0)
        throw ERUVException::Fmt(30060, "Unexpected symbol ')' found at line %d, column %d", lastCloseLine_,
                                 lastCloseColumn_);
    if (stringOpen_)
        throw ERUVException::Fmt(30061, "Unterminated string at line %d, column %d", stringLine_, stringColumn_);
}

}  // namespace

bool IsReservedWord(const TToken& token, uint16_t wordNo)
{
    // NoReservedWord as wordNo acts as a wildcard and matches whichever reserved word the token
    // holds.
    return token.TokenType == tktReservedWord && (token.ReservedWordNo == wordNo || wordNo == NoReservedWord);
}

uint16_t FindReservedWord(const std::string& word)
{
    // Every word of a text is looked up, so the table is hashed once.
    static const std::unordered_map<std::string, uint16_t> numbers = [] {
        std::unordered_map<std::string, uint16_t> table;
        // Goes from the last word to the first, so if a word were listed twice the lower number
        // would win.
        for (int n = ReservedWordCount - 1; n >= 0; --n)
            table[ReservedWords[static_cast<size_t>(n)]] = static_cast<uint16_t>(n);
        return table;
    }();
    std::string upper(word);
    for (char& c : upper)
        c = AsciiUpper(c);
    const auto found = numbers.find(upper);
    return found == numbers.end() ? NoReservedWord : found->second;
}

TRUVLexer::TRUVLexer(const std::string& sqlText, const TRUVSQLParams* params)
    : SQLText(sqlText), Params(params), TextLength(static_cast<int32_t>(sqlText.size()))
{
}

TRUVLexer::~TRUVLexer() { FreeCommandValues(); }

// The pointers are set to null after the delete, so NextCommand and the destructor can both call
// this.
void TRUVLexer::FreeCommandValues()
{
    for (TToken& token : Command.Tokens) {
        delete token.Value;
        token.Value = nullptr;
    }
}

bool TRUVLexer::NextCommand()
{
    // Must come before Command is replaced, since the tokens hold the only shown owner of their
    // values.
    FreeCommandValues();
    Command = TSQLCommand();
    ++CommandNo;
    // Tested before scanning, so the position stored below as an int32_t belongs to a text within
    // the limit.
    if (SQLText.size() > size_t(MaxSQLTextLength))
        throw ERUVException::Fmt(30400, "SQL text is too long: %lld characters, at most %d are allowed",
                                 static_cast<long long>(SQLText.size()), MaxSQLTextLength);
    CommandScanner scanner(SQLText, static_cast<size_t>(NextCommandPosition), Params, Command);
    const bool begun = scanner.Run();
    // Reached only when Run did not throw; after an error the position still points to the command
    // that failed.
    NextCommandPosition = static_cast<int32_t>(scanner.position());
    return begun;
}

// Any index outside the command's tokens, negative ones included, gives tktNone and false; the
// other members of token are not touched.
bool TRUVLexer::CopyToken(int32_t index, TToken& token) const
{
    if (index < 0 || index >= Command.TokenCount || index >= static_cast<int32_t>(Command.Tokens.size())) {
        token.TokenType = tktNone;
        return false;
    }
    token = Command.Tokens[static_cast<size_t>(index)];
    return true;
}

bool TRUVLexer::GetCurrentToken(TToken& token) const { return CopyToken(Command.CurrentToken, token); }

bool TRUVLexer::PeekNextToken(TToken& token) const { return CopyToken(Command.CurrentToken + 1, token); }

bool TRUVLexer::GetNextToken(TToken& token)
{
    // The index moves on even when there is no next token, so the current token is then tktNone as
    // well.
    const bool found = PeekNextToken(token);
    ++Command.CurrentToken;
    return found;
}

bool TRUVLexer::SetTokenIndex(int32_t index, TToken& token)
{
    // Stored without a check; an index out of range shows as tktNone and false from the call
    // below.
    Command.CurrentToken = index;
    return GetCurrentToken(token);
}

std::vector<std::string> FindParameterNames(const std::string& sqlText)
{
    std::vector<std::string> names;
    // Gives no names for a text over the limit instead of raising the error that NextCommand
    // raises for it.
    if (sqlText.size() > size_t(MaxSQLTextLength))
        return names;
    size_t position = 0;
    try {
        // Each scan consumes at least one character or throws, so the loop ends. The commands
        // share one list, so a name used in two of them is listed once.
        while (position < sqlText.size()) {
            TSQLCommand command;
            CommandScanner scanner(sqlText, position, nullptr, command, &names);
            scanner.Run();
            position = scanner.position();
        }
    } catch (const ERUVException&) {
        // The text's own error is reported when it runs; the names found so
        // far stand.
    }
    return names;
}

std::vector<std::string> SplitCommandTexts(const std::string& sqlText)
{
    std::vector<std::string> commands;
    size_t position = 0;
    // Passed only so that parameters are collected and not bound; without it the first parameter
    // would raise 30358.
    std::vector<std::string> ignoredNames;
    while (position < sqlText.size()) {
        TSQLCommand command;
        CommandScanner scanner(sqlText, position, nullptr, command, &ignoredNames);
        bool begun = false;
        try {
            if (sqlText.size() > size_t(MaxSQLTextLength))
                throw ERUVException(30400, "SQL text is too long");
            begun = scanner.Run();
        } catch (const ERUVException&) {
            // From the command that cannot be read onwards, the rest of the text becomes one last
            // entry, and the commands before it stay split.
            commands.push_back(sqlText.substr(position));
            return commands;
        }
        const size_t end = scanner.position();
        if (begun) {
            size_t length = end - position;
            // Leaves out the ";" but keeps the spaces: "A; B" gives "A" and " B". Commands without
            // a token, as between two semicolons, are dropped.
            if (length > 0 && end <= sqlText.size() && sqlText[end - 1] == ';')
                --length;
            commands.push_back(sqlText.substr(position, length));
        }
        position = end;
    }
    return commands;
}

}  // namespace ruv
