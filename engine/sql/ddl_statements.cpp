// Parsing and execution of the table and index definition statements.
#include "engine/sql/ddl_statements.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/sql/expression.h"
#include "engine/sql/sql_params.h"
#include "engine/storage/arrays.h"
#include "engine/storage/compression.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

namespace ruv {

namespace {

constexpr const char* TableNameExpected = "Table name expected, but '%s' found at line %d, column %d";
constexpr const char* FieldNameExpected = "Field name expected, but '%s' found at line %d, column %d";
constexpr const char* OpenExpected = "'(' symbol expected, but '%s' found at line %d, column %d";
constexpr const char* IntegerExpected = "Integer expected, but '%s' found at line %d, column %d";

// Sets of token types are bit masks, one bit per type. Reserved words are allowed as names here;
// quoted strings are not, and ParseNewTableName adds them for itself.
constexpr TTokenTypes TableNameTokens =
    TokenTypeBit(tktString) | TokenTypeBit(tktBracketedString) | TokenTypeBit(tktReservedWord);
// What may stand after a finished column attribute: a word that starts the next one, or the comma
// or parenthesis that ends the column.
constexpr TTokenTypes AttributeFollowers =
    NameOrWordTokens | TokenTypeBit(tktRightParenthesis) | TokenTypeBit(tktComma);

bool HasType(const TToken& token, TTokenTypes mask) { return (mask & TokenTypeBit(token.TokenType)) != 0; }

// These types must be followed by a size in parentheses; ParseColumnDefinition raises an error
// without one.
bool TypeNeedsSize(uint8_t type)
{
    return IsStringAdvancedType(type) || IsBytesAdvancedType(type);
}

// The AutoInc kind that a type name chosen inside AUTOINC (...) stands for;
// 0 when it names no integer or AutoInc type.
uint8_t AutoIncKindFor(uint8_t type)
{
    switch (type) {
    case AdvancedType::ShortInt: return AdvancedType::AutoIncShortInt;
    case AdvancedType::SmallInt: return AdvancedType::AutoIncSmallInt;
    case AdvancedType::Integer: return AdvancedType::AutoInc;
    case AdvancedType::LargeInt: return AdvancedType::AutoIncLargeInt;
    case AdvancedType::Byte: return AdvancedType::AutoIncByte;
    case AdvancedType::Word: return AdvancedType::AutoIncWord;
    case AdvancedType::Cardinal: return AdvancedType::AutoIncCardinal;
    // An AutoInc type stands for itself. An unknown type name arrives as 0 and leaves as 0, which
    // the caller reports.
    default: return IsAutoIncAdvancedType(type) ? type : 0;
    }
}

// Succeeds only when the whole text is one number that fits 64 bits, and leaves value alone
// otherwise. "12x" fails because the conversion stops at x, and 9223372036854775808 fails because
// it is one above the largest value.
bool ParseInt64(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a failure of this call.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// ASC, DESC, CASE and NOCASE after an index column set its direction and
// case rule; false for any other token.
bool ApplyIndexFieldWord(const TToken& token, TRUVIndexField& field)
{
    // Callers apply this to one token after another, so the last word of a kind wins: ASC DESC
    // leaves the column descending.
    if (IsWordToken(token, "ASC"))
        field.Descending = false;
    else if (IsWordToken(token, "DESC"))
        field.Descending = true;
    else if (IsWordToken(token, "CASE"))
        field.CaseInsensitive = false;
    else if (IsWordToken(token, "NOCASE"))
        field.CaseInsensitive = true;
    else
        return false;
    return true;
}

std::string JoinNames(const std::vector<std::string>& names)
{
    // Table access takes lists of names as one text: a and b give "a;b", and no names give an
    // empty text.
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

// Runs body; any failure is raised again as code with format and its message.
template <typename Body>
void Wrapped(int32_t code, const char* format, Body&& body)
{
    // The message of the inner failure is kept, its code is not. A 30351 raised while adding a
    // column reaches the caller of ALTER TABLE as 30265 with the 30351 text inside.
    try {
        body();
    } catch (...) {
        const std::string message = ExceptionMessage(std::current_exception());
        throw ERUVException::Fmt(code, format, message.c_str());
    }
}

std::string UniqueIndexName(const std::string& prefix, const std::function<bool(const std::string&)>& taken)
{
    // Draws names until taken rejects none. The chosen name is not recorded here, so the caller
    // has to add the index to whatever taken looks at before it asks for the next name.
    std::string name = MakeUniqueName(prefix);
    while (taken(name))
        name = MakeUniqueName(prefix);
    return name;
}

}  // namespace

void RaisePasswordExpected(int32_t code, const TToken& token)
{
    // A word, number or string in the password's place may be the password
    // itself, mistyped: it is not repeated.
    const bool mayBeSecret = HasType(token, NameTokens | TokenTypeBit(tktInt) | TokenTypeBit(tktFloat) |
                                                TokenTypeBit(tktParameter));
    // The line and column are still given, so the place can be found without the text.
    const std::string shown = mayBeSecret ? std::string("(text not shown)") : token.Text;
    throw ERUVException::Fmt(code,
                             "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, "
                             "column %d",
                             shown.c_str(), token.LineNo, token.ColumnNo);
}

// --- definitions ----------------------------------------------------------------------

TSQLFieldDef::TSQLFieldDef()
    : Default(std::make_unique<TRUVVariant>()), MinValue(std::make_unique<TRUVVariant>()),
      MaxValue(std::make_unique<TRUVVariant>())
{
}

// Defined here, where TRUVVariant is a complete type, because the unique_ptr members need that to
// delete their values.
TSQLFieldDef::~TSQLFieldDef() = default;

TSQLFieldDef* TSQLFieldDefs::Add()
{
    // Each definition is a separate heap object owned by the list, so the returned pointer stays
    // good while more columns are added.
    items_.push_back(std::make_unique<TSQLFieldDef>());
    return items_.back().get();
}

// --- the shared parser ----------------------------------------------------------------

TRUVDDLTableManipulation::~TRUVDDLTableManipulation() = default;

// The closing step of CREATE TABLE: it reads one token beyond the current one and rejects it if
// there is one. It therefore expects the last token of the statement, the closing parenthesis, to
// be current.
void TRUVDDLTableManipulation::Parse()
{
    if (ReadNextToken())
        RaiseAtToken(30246, "Unexpected token '%s' found at line %d, column %d");
}

// Starts with the name, or the MEMORY before it, already current and leaves the token after the
// name current. The last step uses ReadNextToken because DROP TABLE may end right after the name.
void TRUVDDLTableManipulation::ParseTableName()
{
    if (!HasType(CurrentToken, TableNameTokens))
        RaiseAtToken(30230, TableNameExpected);
    if (IsWordToken(CurrentToken, "MEMORY")) {
        InMemory = true;
        ExpectNextToken(NameOrWordTokens, 30231, TableNameExpected);
    }
    TableName = CurrentToken.Text;
    ReadNextToken();
}

void TRUVDDLTableManipulation::ParseColumnDefinitions()
{
    if (CurrentToken.TokenType != tktLeftParenthesis)
        RaiseExpected(30226, TokenExpected, "(");
    // Each pass starts on the opening parenthesis or a comma and steps to the next entry. The
    // three parsers below keep this going by leaving the comma or closing parenthesis after their
    // entry current. In (a INTEGER, PRIMARY KEY (a)) the key parser reads past its own parenthesis
    // to the outer one, which ends the loop.
    while (!AtEnd() && CurrentToken.TokenType != tktRightParenthesis) {
        ExpectNextToken(NameOrWordTokens, 30227, FieldNameExpected);
        if (IsWordToken(CurrentToken, "PRIMARY"))
            ParsePrimaryKey();
        else if (IsWordToken(CurrentToken, "FOREIGN"))
            ParseForeignKey();
        else
            ParseColumnDefinition();
    }
}

// Entered with PRIMARY current. KEY and the key's name are both optional: PRIMARY KEY pk (id DESC)
// sets PrimaryKeyName to pk and adds the field id with Descending set.
void TRUVDDLTableManipulation::ParsePrimaryKey()
{
    ExpectNextToken(0, 0, "");
    if (IsWordToken(CurrentToken, "KEY"))
        ExpectNextToken(0, 0, "");
    // Whatever stands before the parenthesis is taken as the key's name; without one,
    // PrimaryKeyIndex makes a name up.
    if (CurrentToken.TokenType != tktLeftParenthesis) {
        PrimaryKeyName = CurrentToken.Text;
        ExpectNextToken(0, 0, "");
    }
    if (CurrentToken.TokenType != tktLeftParenthesis)
        RaiseAtToken(30327, OpenExpected);
    for (;;) {
        ExpectNextToken(TableNameTokens, 30244, FieldNameExpected);
        TRUVIndexField field;
        field.FieldName = CurrentToken.Text;
        ExpectNextToken(0, 0, "");
        while (ApplyIndexFieldWord(CurrentToken, field))
            ExpectNextToken(0, 0, "");
        // The PRIMARY attribute of a column fills this same list, so all key fields of a statement
        // end up in one index, in the order they were read.
        PrimaryKeyFields.push_back(field);
        if (CurrentToken.TokenType == tktRightParenthesis)
            break;
        if (CurrentToken.TokenType != tktComma)
            RaiseAtToken(30245, CloseOrComma);
    }
    ReadNextToken();  // ALTER TABLE ... ADD PRIMARY KEY (...) may end here
}

// Entered with DELETE or UPDATE current; leaves the token after the action current, so that the
// caller can look for a second ON. The results are 1 for CASCADE, 2 for SET NULL, 3 for SET
// DEFAULT and 4 for NO ACTION.
uint8_t TRUVDDLTableManipulation::ParseReferentialAction()
{
    ExpectNextToken(0, 0, "");
    uint8_t action = 0;
    if (IsWordToken(CurrentToken, "CASCADE")) {
        action = 1;
    } else if (IsWordToken(CurrentToken, "SET")) {
        ExpectNextToken(0, 0, "");
        if (IsWordToken(CurrentToken, "NULL"))
            action = 2;
        else if (IsWordToken(CurrentToken, "DEFAULT"))
            action = 3;
        else
            RaiseExpected(11474, TokenExpected, "NULL or DEFAULT");
    } else if (IsWordToken(CurrentToken, "NO")) {
        ExpectNextToken(0, 0, "");
        if (!IsWordToken(CurrentToken, "ACTION"))
            RaiseExpected(11475, TokenExpected, "ACTION");
        action = 4;
    } else {
        RaiseExpected(11476, TokenExpected, "CASCADE or SET or NO");
    }
    ReadNextToken();
    return action;
}

// Entered with FOREIGN current. FOREIGN KEY fk (a, b) REFERENCES t MATCH FULL ON DELETE CASCADE
// gives Name fk, Columns "a;b", ReferencedTableName t, MatchType 1 and OnDeleteAction 1;
// OnUpdateAction, not being mentioned, keeps its default.
void TRUVDDLTableManipulation::ParseForeignKey()
{
    // Built locally and added to ForeignKeyDefs at the very end, so a clause that fails halfway
    // leaves no partial key in the list.
    TSQLForeignKeyDefinition key;
    ExpectNextToken(0, 0, "");
    if (!IsWordToken(CurrentToken, "KEY"))
        RaiseExpected(11467, TokenExpected, "KEY");
    ExpectNextToken(0, 0, "");
    if (CurrentToken.TokenType != tktLeftParenthesis) {
        key.Name = CurrentToken.Text;
        ExpectNextToken(0, 0, "");
    }
    if (CurrentToken.TokenType != tktLeftParenthesis)
        RaiseAtToken(11468, OpenExpected);
    std::vector<std::string> columns;
    for (;;) {
        // Reserved words are not accepted as column names here, unlike in ParsePrimaryKey.
        ExpectNextToken(TokenTypeBit(tktString) | TokenTypeBit(tktBracketedString), 11469, FieldNameExpected);
        columns.push_back(CurrentToken.Text);
        ExpectNextToken(0, 0, "");
        if (CurrentToken.TokenType == tktRightParenthesis)
            break;
        if (CurrentToken.TokenType != tktComma)
            RaiseAtToken(11470, CloseOrComma);
    }
    key.Columns = JoinNames(columns);
    ExpectNextToken(0, 0, "");
    if (!IsWordToken(CurrentToken, "REFERENCES"))
        RaiseExpected(11477, TokenExpected, "REFERENCES");
    ExpectNextToken(TokenTypeBit(tktString) | TokenTypeBit(tktBracketedString), 11478, TableNameExpected);
    key.ReferencedTableName = CurrentToken.Text;
    ReadNextToken();  // ALTER TABLE ... ADD FOREIGN KEY ... may end anywhere from here
    if (IsWordToken(CurrentToken, "MATCH")) {
        ExpectNextToken(0, 0, "");
        if (IsWordToken(CurrentToken, "FULL"))
            key.MatchType = 1;
        else if (IsWordToken(CurrentToken, "PARTIAL"))
            key.MatchType = 2;
        else
            RaiseExpected(11471, TokenExpected, "FULL or PARTIAL");
        ReadNextToken();
    }
    if (IsWordToken(CurrentToken, "ON")) {
        ExpectNextToken(0, 0, "");
        // Remembers which event came first, since DELETE and UPDATE may be given in either order.
        bool update = false;
        if (IsWordToken(CurrentToken, "UPDATE"))
            update = true;
        else if (!IsWordToken(CurrentToken, "DELETE"))
            RaiseExpected(11472, TokenExpected, "UPDATE or DELETE");
        (update ? key.OnUpdateAction : key.OnDeleteAction) = ParseReferentialAction();
        if (IsWordToken(CurrentToken, "ON")) {
            ExpectNextToken(0, 0, "");
            // A second ON must name the event not yet given, so ON DELETE CASCADE ON DELETE
            // CASCADE is an error and does not overwrite the first action.
            const char* other = update ? "DELETE" : "UPDATE";
            if (!IsWordToken(CurrentToken, other))
                RaiseExpected(11473, TokenExpected, other);
            (update ? key.OnDeleteAction : key.OnUpdateAction) = ParseReferentialAction();
        }
    }
    ForeignKeyDefs.push_back(key);
}

// Moves to the next token and reads an integer with an optional sign, leaving its last token
// current, so the caller still has to step on. endCode is the error for a statement that ends too
// early.
int64_t TRUVDDLTableManipulation::NextInteger(int32_t endCode)
{
    RequireNextToken(endCode);
    // The sign is a token of its own. It is joined to the digits before the conversion because
    // -9223372036854775808 fits 64 bits while its digits alone do not.
    std::string sign;
    if (CurrentToken.TokenType == tktString && (CurrentToken.Text == "-" || CurrentToken.Text == "+")) {
        sign = CurrentToken.Text;
        RequireNextToken(endCode);
    }
    if (CurrentToken.TokenType != tktInt)
        RaiseAtToken(30292, IntegerExpected);
    int64_t value = 0;
    // A token that is no integer raises 30292, an integer that does not fit raises 30291.
    if (!ParseInt64(sign + CurrentToken.Text, value))
        RaiseAtToken(30291, IntegerExpected);
    return value;
}

// Entered with the opening parenthesis current and left with the closing one current; the caller
// steps past it. Options may come in any order, and a repeated one overwrites the earlier value.
void TRUVDDLTableManipulation::ParseAutoIncOptions(TSQLFieldDef& def)
{
    for (;;) {
        RequireNextToken(30290);
        if (CurrentToken.TokenType == tktRightParenthesis)
            return;
        // Commas are merely skipped, so options may also be separated by spaces alone.
        if (CurrentToken.TokenType == tktComma)
            continue;
        if (IsWordToken(CurrentToken, "INCREMENT")) {
            def.Increment = NextInteger(30290);
            // The Given flags tell an option written in the statement from a default that happens
            // to have the same value.
            def.IncrementGiven = true;
        } else if (IsWordToken(CurrentToken, "INITIALVALUE")) {
            def.InitialValue = NextInteger(30290);
            def.InitialValueGiven = true;
        } else if (IsWordToken(CurrentToken, "MINVALUE")) {
            def.Minimum = NextInteger(30290);
            def.MinimumGiven = true;
        } else if (IsWordToken(CurrentToken, "MAXVALUE")) {
            def.Maximum = NextInteger(30290);
            def.MaximumGiven = true;
        } else if (IsWordToken(CurrentToken, "NOMINVALUE")) {
            // NOMINVALUE and NOMAXVALUE store the limits 0 and INT64_MAX and count as given, just
            // as if those numbers had been written.
            def.Minimum = 0;
            def.MinimumGiven = true;
        } else if (IsWordToken(CurrentToken, "NOMAXVALUE")) {
            def.Maximum = INT64_MAX;
            def.MaximumGiven = true;
        } else if (IsWordToken(CurrentToken, "CYCLED") || IsWordToken(CurrentToken, "NOCYCLED")) {
            def.Cycled = IsWordToken(CurrentToken, "CYCLED");
            def.CycledGiven = true;
        } else if (def.DataType == AdvancedType::AutoInc) {
            const uint8_t kind = AutoIncKindFor(SQLTypeNameToAdvancedType(CurrentToken.Text));
            if (kind == 0)
                RaiseAtToken(30295, "Unsupported Autoinc DataType (%s) found at line %d, column %d");
            def.DataType = kind;
        } else {
            RaiseAtToken(30294, "Unexpected token '%s' found at line %d, column %d");
        }
    }
}

void TRUVDDLTableManipulation::NextAttributeToken()
{
    ExpectNextToken(AttributeFollowers, 30229, CloseOrComma);
}

// Entered with the first token after the type current, and left on the comma or closing
// parenthesis that ends the column, which ParseColumnDefinitions relies on. Every branch has to
// step past its own attribute, or the loop would see the same token again.
void TRUVDDLTableManipulation::ParseColumnAttributes(TSQLFieldDef& def)
{
    while (!AtEnd() && CurrentToken.TokenType != tktRightParenthesis && CurrentToken.TokenType != tktComma) {
        if (IsWordToken(CurrentToken, "NOT")) {
            ExpectNextToken(0, 0, "");
            // Two codes for one message: 2011 when a different reserved word follows NOT, 30237
            // for any other kind of token.
            if (!IsWordToken(CurrentToken, "NULL"))
                RaiseAtToken(AtType(tktReservedWord) ? 2011 : 30237,
                             "'NULL' expected (for NOT NULL), but '%s' found at line %d, column %d");
            def.NullabilityGiven = true;
            def.NotNull = true;
            NextAttributeToken();
        } else if (IsWordToken(CurrentToken, "NULL")) {
            def.NullabilityGiven = true;
            def.NotNull = false;
            NextAttributeToken();
        } else if (IsWordToken(CurrentToken, "DEFAULT")) {
            // DefaultGiven is set for DEFAULT NULL too, so a second DEFAULT is rejected after that
            // as well.
            if (def.DefaultGiven)
                throw ERUVException::Fmt(30299, "default value for column '%s' declared twice", def.Name.c_str());
            ExpectNextToken(0, 0, "");
            def.DefaultGiven = true;
            if (IsWordToken(CurrentToken, "NULL")) {
                def.Default = std::make_unique<TRUVVariant>();
                ExpectNextToken(0, 0, "");
                continue;
            }
            // The expression gets the database, session and parameters of the running query, so
            // that it is read in the same surroundings as the statement itself.
            const TSQLQueryContext context = SQLComponentServices().QueryContext(Query);
            TRUVExpression expression;
            expression.InMemory = context.InMemory;
            expression.DatabaseName = context.DatabaseName;
            expression.SessionName = context.SessionName;
            expression.Params = Lexer->Params;
            if (expression.ParseValue(Lexer) == nullptr)
                RaiseAtToken(30425, "Default value expected, but '%s' found at line %d, column %d");
            // The expression is evaluated once, here. The column keeps the resulting value and not
            // the expression, so every use of the default sees the same value.
            TRUVVariant* value = expression.GetValue(true);
            def.Default = std::make_unique<TRUVVariant>();
            if (value != nullptr)
                def.Default->Assign(*value, true);
            // Converts the value to the column's own type; a NULL has nothing to convert and stays
            // as it is.
            if (def.TypeGiven && !def.Default->IsNull())
                def.Default->ConvertTo(AdvancedTypeToBaseType(def.DataType));
            // The expression parser has moved the shared lexer forward by itself, so the token it
            // stopped on is picked up and not skipped.
            ReadCurrentToken();
        } else if (IsWordToken(CurrentToken, "MINVALUE") || IsWordToken(CurrentToken, "MAXVALUE")) {
            // These are the limits of the column's values, held as variants. The limits inside the
            // parentheses of an AutoInc type go to Minimum and Maximum instead.
            const bool minimum = IsWordToken(CurrentToken, "MINVALUE");
            const int64_t value = NextInteger(30161);
            TRUVVariant& target = minimum ? *def.MinValue : *def.MaxValue;
            target.SetAsLargeInt(value);
            (minimum ? def.MinValueGiven : def.MaxValueGiven) = true;
            ExpectNextToken(0, 0, "");
        } else if (IsWordToken(CurrentToken, "NOMINVALUE") || IsWordToken(CurrentToken, "NOMAXVALUE")) {
            // A fresh variant together with the Given flag records that the limit was explicitly
            // taken away, which differs from a limit that was not mentioned.
            const bool minimum = IsWordToken(CurrentToken, "NOMINVALUE");
            (minimum ? def.MinValue : def.MaxValue) = std::make_unique<TRUVVariant>();
            (minimum ? def.MinValueGiven : def.MaxValueGiven) = true;
            ExpectNextToken(0, 0, "");
        } else if (IsWordToken(CurrentToken, "PRIMARY")) {
            ExpectNextToken(0, 0, "");
            if (IsWordToken(CurrentToken, "KEY"))
                ExpectNextToken(0, 0, "");
            // KEY may be left out, and ASC, DESC, CASE and NOCASE may follow. Marking both a and b
            // as PRIMARY gives one key over a and b, not two keys.
            TRUVIndexField field;
            field.FieldName = def.Name;
            while (ApplyIndexFieldWord(CurrentToken, field))
                ExpectNextToken(0, 0, "");
            def.PrimaryKey = true;
            PrimaryKeyFields.push_back(field);
        } else if (IsWordToken(CurrentToken, "UNIQUE")) {
            def.Unique = true;
            // Only the name is noted; the index itself is made by UniqueIndex when CREATE TABLE or
            // ALTER TABLE ADD is executed.
            UniqueFields.push_back(def.Name);
            ExpectNextToken(0, 0, "");
        } else if (IsWordToken(CurrentToken, "BLOBBLOCKSIZE")) {
            def.BlockSize = static_cast<int32_t>(NextInteger(30161));
            def.BlockSizeGiven = true;
            NextAttributeToken();
        } else if (IsWordToken(CurrentToken, "BLOBCOMPRESSIONMODE")) {
            def.Mode = static_cast<uint8_t>(NextInteger(30161));
            def.ModeGiven = true;
            NextAttributeToken();
        } else if (IsWordToken(CurrentToken, "BLOBCOMPRESSIONALGORITHM")) {
            RequireNextToken(30161);
            def.Algorithm = CompressionAlgorithmFromName(CurrentToken.Text);
            def.AlgorithmGiven = true;
            NextAttributeToken();
        } else {
            NextAttributeToken();  // passed over
        }
    }
}

// Entered with the column's name current. The definition joins FieldDefs before it is filled in,
// and the reference stays valid because the list holds pointers.
void TRUVDDLTableManipulation::ParseColumnDefinition()
{
    TSQLFieldDef& def = *FieldDefs.Add();
    def.Name = CurrentToken.Text;
    ExpectNextToken(TableNameTokens, 30228, "Field type expected, but '%s' found at line %d, column %d");
    const uint8_t type = SQLTypeNameToAdvancedType(CurrentToken.Text);
    if (type == 0)
        RaiseAtToken(30232, "Unknown field type '%s' at line %d, column %d");
    def.DataType = type;
    def.TypeGiven = true;
    if (TypeNeedsSize(type)) {
        ExpectNextToken(0, 0, "");
        if (CurrentToken.TokenType != tktLeftParenthesis)
            RaiseAtToken(30233, OpenExpected);
        ExpectNextToken(TokenTypeBit(tktInt), 30235, "Decimal constant expected, but '%s' found at line %d, column %d");
        int64_t size = 0;
        // A size from 0 to 2147483647 is accepted; the check comes before the cast, which would
        // otherwise cut 2147483648 down to a wrong 32-bit value.
        if (!ParseInt64(CurrentToken.Text, size) || size < 0 || size > INT32_MAX)
            RaiseAtToken(30235, "Decimal constant expected, but '%s' found at line %d, column %d");
        def.Size = static_cast<int32_t>(size);
        def.SizeGiven = true;
        ExpectNextToken(0, 0, "");
        if (CurrentToken.TokenType != tktRightParenthesis)
            RaiseAtToken(30236, CloseOrComma);
        ReadNextToken();
    } else {
        ReadNextToken();
        // Only AutoInc types take options in parentheses. ParseAutoIncOptions stops on the closing
        // parenthesis, hence the extra read.
        if (IsAutoIncAdvancedType(type) && CurrentToken.TokenType == tktLeftParenthesis) {
            ParseAutoIncOptions(def);
            ReadNextToken();
        }
    }
    ParseColumnAttributes(def);
}

std::unique_ptr<TRUVSQLTableAccess> TRUVDDLTableManipulation::MakeTable(TRUVQuery* query, bool exclusive)
{
    TRUVSQLComponentServices& services = SQLComponentServices();
    // The table is in memory when the statement says MEMORY or when the query itself works in
    // memory.
    const bool inMemory = InMemory || services.QueryContext(query).InMemory;
    return services.MakeTable(query, TableName, inMemory, exclusive);
}

TSQLIndexDefinition TRUVDDLTableManipulation::PrimaryKeyIndex(
    const std::function<bool(const std::string&)>& taken) const
{
    TSQLIndexDefinition index;
    std::vector<std::string> names;
    std::string prefix = "C_PK";
    for (const TRUVIndexField& field : PrimaryKeyFields) {
        names.push_back(field.FieldName);
        prefix += "$" + field.FieldName;
    }
    // A name given in the statement is used as it stands; taken is asked only for made-up names.
    // For the fields a and b the made-up name starts from "C_PK$a$b".
    index.Name = PrimaryKeyName.empty() ? UniqueIndexName(prefix, taken) : PrimaryKeyName;
    index.Fields = JoinNames(names);
    index.Primary = true;
    return index;
}

// Makes one index per column, named from the prefix "C_Unique$" and the column's name.
TSQLIndexDefinition TRUVDDLTableManipulation::UniqueIndex(const std::string& column,
                                                          const std::function<bool(const std::string&)>& taken)
{
    TSQLIndexDefinition index;
    index.Name = UniqueIndexName("C_Unique$" + column, taken);
    index.Fields = column;
    index.Unique = true;
    return index;
}

// --- CREATE TABLE ---------------------------------------------------------------------

void TRUVDDLCreateTable::Parse()
{
    // Takes over the lexer's current token, then steps to the table name; having no next token
    // means that the command is blank.
    ReadCurrentToken();
    if (!ReadNextToken())
        throw ERUVException(30249, "Blank SQL command");
    ParseTableName();
    ParseColumnDefinitions();
    TRUVDDLTableManipulation::Parse();
}

void TRUVDDLCreateTable::Execute(TRUVQuery* query, bool, bool, bool&)
{
    std::unique_ptr<TRUVSQLTableAccess> table = MakeTable(query, false);
    // Checked outside Wrapped so that the caller sees code 30247; inside, it would be turned into
    // 30248.
    if (table->Exists())
        throw ERUVException::Fmt(30247, "Cannot create table. Table '%s' already exists", TableName.c_str());
    Wrapped(30248, "Error creating table: '%s'", [&] {
        std::vector<TSQLIndexDefinition> indexes;
        // The lambda sees the list by reference as it grows, so each made-up name is compared with
        // the indexes already collected for this statement.
        auto taken = [&](const std::string& name) {
            for (const TSQLIndexDefinition& index : indexes)
                if (SameNameAscii(index.Name, name))
                    return true;
            return false;
        };
        if (!PrimaryKeyFields.empty())
            indexes.push_back(PrimaryKeyIndex(taken));
        for (const std::string& column : UniqueFields)
            indexes.push_back(UniqueIndex(column, taken));
        table->CreateTable(FieldDefs, indexes, ForeignKeyDefs);
    });
}

// --- DROP TABLE -----------------------------------------------------------------------

void TRUVDDLDropTable::Parse()
{
    ReadCurrentToken();
    if (!ReadNextToken())
        throw ERUVException(30251, "Blank SQL command");
    ParseTableName();
    if (IsWordToken(CurrentToken, "CASCADE")) {
        Cascade = true;
        ReadNextToken();
    } else if (IsWordToken(CurrentToken, "RESTRICT")) {
        // RESTRICT is accepted and changes nothing, because Cascade is set only by CASCADE.
        ReadNextToken();
    }
    // ParseTableName and the branches above have already read past their last token, so the end is
    // tested here without reading on, unlike in the shared Parse.
    if (!AtEnd())
        RaiseAtToken(30246, "Unexpected token '%s' found at line %d, column %d");
}

void TRUVDDLDropTable::Execute(TRUVQuery* query, bool, bool, bool&)
{
    Wrapped(30250, "Error dropping table: '%s'", [&] {
        std::unique_ptr<TRUVSQLTableAccess> table = MakeTable(query, true);
        // A table that does not exist is passed over without an error.
        if (table->Exists())
            table->DeleteTable(Cascade);
    });
}

// --- ALTER TABLE and RENAME TABLE -----------------------------------------------------

void TRUVDDLAlterTable::ParseNewTableName()
{
    // Entered with TO current. Quoted strings are accepted here in addition to the tokens allowed
    // for an existing table's name.
    if (!ReadNextToken() || !HasType(CurrentToken, TableNameTokens | TokenTypeBit(tktQuotedString))) {
        // At the end of the text the token may still hold the previous word; clearing it keeps
        // that word out of the message.
        if (AtEnd())
            CurrentToken.Text.clear();
        RaiseAtToken(30230, TableNameExpected);
    }
    NewTableName = CurrentToken.Text;
}

// Sets AlterAction and fills the lists that go with it; ExecuteAction later reads only what
// belongs to that action.
void TRUVDDLAlterTable::Parse()
{
    ReadCurrentToken();
    if (!ReadNextToken())
        throw ERUVException(30261, "Blank SQL command");
    ParseTableName();
    if (AtEnd())
        RaiseEnd(30161);
    // A token that is no reserved word raises 30253 here; a reserved word that starts no known
    // action raises 30252 at the end of the chain.
    if (!AtType(tktReservedWord))
        RaiseAtToken(30253, "ADD, DROP or ALTER keyword expected, but '%s' found at line %d, column %d");
    if (IsWordToken(CurrentToken, "ADD")) {
        ExpectNextToken(0, 0, "");
        if (IsWordToken(CurrentToken, "COLUMN"))
            ExpectNextToken(0, 0, "");
        if (IsWordToken(CurrentToken, "PRIMARY")) {
            AlterAction = AddPrimaryKey;
            ParsePrimaryKey();
        } else if (IsWordToken(CurrentToken, "FOREIGN")) {
            AlterAction = AddForeignKey;
            ParseForeignKey();
        } else {
            // The definitions must be in parentheses, as in CREATE TABLE, even for a single
            // column.
            AlterAction = AddColumns;
            ParseColumnDefinitions();
        }
    } else if (IsWordToken(CurrentToken, "ALTER") || IsWordToken(CurrentToken, "MODIFY")) {
        const bool alter = IsWordToken(CurrentToken, "ALTER");
        ExpectNextToken(0, 0, "");
        if (alter && IsWordToken(CurrentToken, "COLUMN"))
            ExpectNextToken(0, 0, "");
        AlterAction = ModifyColumns;
        ParseColumnDefinitions();
    } else if (IsWordToken(CurrentToken, "DROP")) {
        ExpectNextToken(0, 0, "");
        if (IsWordToken(CurrentToken, "CONSTRAINT")) {
            AlterAction = DropConstraint;
            ExpectNextToken(NameTokens, 11495, "Constraint name expected, but '%s' found at line %d, column %d");
            ConstraintName = CurrentToken.Text;
            // The name may end the statement. Without CASCADE, ConstraintCascade is not set, so
            // RESTRICT only spells out the default.
            if (ReadNextToken()) {
                if (IsWordToken(CurrentToken, "CASCADE"))
                    ConstraintCascade = true;
                else if (!IsWordToken(CurrentToken, "RESTRICT"))
                    RaiseExpected(11496, TokenExpected, "CASCADE or RESTRICT");
            }
        } else {
            AlterAction = DropColumns;
            if (IsWordToken(CurrentToken, "COLUMN"))
                ExpectNextToken(0, 0, "");
            // The parenthesis is optional: DROP a and DROP COLUMN (a, b) both reach ParseNameList
            // with the first name current.
            if (CurrentToken.TokenType == tktLeftParenthesis)
                ExpectNextToken(0, 0, "");
            ParseNameList(DroppedColumns);
        }
    } else if (IsWordToken(CurrentToken, "RENAME")) {
        ExpectNextToken(0, 0, "");
        // TO directly after RENAME renames the table; otherwise the token is a column name, and TO
        // must follow it.
        if (IsWordToken(CurrentToken, "TO")) {
            AlterAction = RenameTo;
            ParseNewTableName();
        } else {
            AlterAction = RenameColumn;
            if (IsWordToken(CurrentToken, "COLUMN"))
                ExpectNextToken(0, 0, "");
            OldColumnNames.push_back(CurrentToken.Text);
            ExpectNextToken(0, 0, "");
            if (!IsWordToken(CurrentToken, "TO"))
                RaiseExpected(30352, TokenExpected, "TO");
            ExpectNextToken(0, 0, "");
            NewColumnNames.push_back(CurrentToken.Text);
        }
    } else {
        RaiseAtToken(30252, "ADD, DROP or ALTER keyword expected, but '%s' found at line %d, column %d");
    }
}

void TRUVDDLAlterTable::Execute(TRUVQuery* query, bool, bool, bool&)
{
    Wrapped(30265, "Error altering teble: '%s'", [&] { ExecuteAction(query); });
}

// Cases that end in break only edit the definitions read by ReadDefinitions, and all of them are
// applied together by RestructureTable at the bottom. Cases that end in return have already done
// their work through a direct call, so they must not reach the restructuring. A new action has to
// choose one of the two ways.
void TRUVDDLAlterTable::ExecuteAction(TRUVQuery* query)
{
    std::unique_ptr<TRUVSQLTableAccess> table = MakeTable(query, true);
    TRUVSQLTableAccess& access = *table;
    // Looks at the index definitions being edited, so it is of use only after ReadDefinitions.
    // Each new index is added before the next name is made up, which keeps the new names apart
    // from each other too.
    auto taken = [&](const std::string& name) { return access.HasRestructureIndex(name); };
    switch (AlterAction) {
    case AddColumns:
        access.ReadDefinitions();
        for (int32_t i = 0; i < FieldDefs.Count(); ++i) {
            const TSQLFieldDef& def = *FieldDefs.Items(i);
            // Both column actions check the name first: adding needs it to be absent, modifying
            // needs it to be present. A failure here comes before RestructureTable has been
            // called.
            if (access.HasRestructureField(def.Name))
                throw ERUVException::Fmt(30351, "Field by name '%s' already exists", def.Name.c_str());
            access.AddRestructureField(def);
        }
        for (const std::string& column : UniqueFields)
            access.AddRestructureIndex(UniqueIndex(column, taken));
        break;
    case DropColumns:
        access.ReadDefinitions();
        for (const std::string& name : DroppedColumns)
            access.DeleteRestructureField(name);
        break;
    case ModifyColumns:
        access.ReadDefinitions();
        for (int32_t i = 0; i < FieldDefs.Count(); ++i) {
            const TSQLFieldDef& def = *FieldDefs.Items(i);
            if (!access.HasRestructureField(def.Name))
                throw ERUVException::Fmt(30259, "Field '%s' not found", def.Name.c_str());
            access.ModifyRestructureField(def);
        }
        break;
    case RenameColumn:
        // Parse has put exactly one name in each list for this action; front would be undefined on
        // an empty list.
        access.RenameField(OldColumnNames.front(), NewColumnNames.front());
        return;
    case RenameTo:
        access.RenameTable(NewTableName);
        return;
    case DropConstraint:
        access.DropForeignKey(ConstraintName, ConstraintCascade);
        return;
    case AddPrimaryKey:
        access.ReadDefinitions();
        access.AddRestructureIndex(PrimaryKeyIndex(taken));
        break;
    case AddForeignKey:
        for (const TSQLForeignKeyDefinition& key : ForeignKeyDefs)
            access.AddForeignKey(key);
        return;
    }
    // RestructureTable reports failure by its result and explains it in the log, which becomes the
    // text of the error.
    std::string log;
    if (!access.RestructureTable(log))
        throw ERUVException::Fmt(30347, "Restructure table error: '%s'", log.c_str());
}

void TRUVDDLRenameTable::Parse()
{
    // The current token is already the table name here, so no further token is read before
    // ParseTableName.
    ReadCurrentToken();
    if (AtEnd())
        throw ERUVException(30354, "Blank SQL command");
    ParseTableName();
    if (AtEnd())
        RaiseEnd(30161);
    if (!IsWordToken(CurrentToken, "TO"))
        RaiseExpected(30355, TokenExpected, "TO");
    // The same action that ALTER TABLE ... RENAME TO sets, so ExecuteAction handles both
    // statements in one case.
    AlterAction = RenameTo;
    ParseNewTableName();
}

// --- CREATE INDEX and DROP INDEX ------------------------------------------------------

void TRUVDDLCreateIndex::Parse()
{
    // Entered with UNIQUE or INDEX current, so no token is skipped first.
    ReadCurrentToken();
    if (IsWordToken(CurrentToken, "UNIQUE")) {
        Unique = true;
        RequireNextToken(30161);
        if (!AtType(tktReservedWord))
            RaiseAtToken(30267, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
    }
    if (!IsWordToken(CurrentToken, "INDEX"))
        RaiseAtToken(30268, "'INDEX' keyword expected, but '%s' found at line %d, column %d");
    ExpectNextToken(0, 0, "");
    if (IsWordToken(CurrentToken, "IF")) {
        ExpectNextToken(0, 0, "");
        if (!IsWordToken(CurrentToken, "NOT"))
            RaiseAtToken(AtType(tktReservedWord) ? 11237 : 11236,
                         "'NOT' keyword expected, but '%s' found at line %d, column %d");
        ExpectNextToken(0, 0, "");
        if (!IsWordToken(CurrentToken, "EXISTS"))
            RaiseAtToken(AtType(tktReservedWord) ? 11239 : 11238,
                         "'EXISTS' keyword expected, but '%s' found at line %d, column %d");
        IfNotExists = true;
        ExpectNextToken(0, 0, "");
    }
    if (!HasType(CurrentToken, NameOrWordTokens))
        RaiseAtToken(30269, "index name expected, but '%s' found at line %d, column %d");
    IndexName = CurrentToken.Text;
    ExpectNextToken(0, 0, "");
    if (!IsWordToken(CurrentToken, "ON"))
        RaiseAtToken(AtType(tktReservedWord) ? 30271 : 30270,
                     "'ON' keyword expected, but '%s' found at line %d, column %d");
    ExpectNextToken(NameOrWordTokens, 30272, TableNameExpected);
    if (IsWordToken(CurrentToken, "MEMORY")) {
        InMemory = true;
        ExpectNextToken(NameOrWordTokens, 11301, TableNameExpected);
    }
    TableName = CurrentToken.Text;
    ExpectNextToken(0, 0, "");
    if (CurrentToken.TokenType != tktLeftParenthesis)
        RaiseAtToken(30273, OpenExpected);
    // Each pass starts on the opening parenthesis or a comma, and both branches below stop on a
    // comma or the closing parenthesis.
    while (CurrentToken.TokenType != tktRightParenthesis) {
        ExpectNextToken(NameOrWordTokens, 30274, FieldNameExpected);
        // The password clause may stand among the columns. Its form is checked and its text is not
        // stored, and it adds no column.
        if (IsWordToken(CurrentToken, "PASSWORD")) {
            RequireNextToken(30161);
            if (!AtType(tktQuotedString))
                RaisePasswordExpected(30275, CurrentToken);
            ExpectNextToken(0, 0, "");
            if (CurrentToken.TokenType != tktRightParenthesis && CurrentToken.TokenType != tktComma)
                RaiseAtToken(30276, CloseOrComma);
            continue;
        }
        TRUVIndexField column;
        column.FieldName = CurrentToken.Text;
        for (;;) {
            ExpectNextToken(0, 0, "");
            if (CurrentToken.TokenType == tktRightParenthesis || CurrentToken.TokenType == tktComma)
                break;
            // The result is not looked at, so words other than ASC, DESC, CASE and NOCASE are
            // passed over until the column ends.
            ApplyIndexFieldWord(CurrentToken, column);
        }
        Columns.push_back(column);
    }
}

void TRUVDDLCreateIndex::Execute(TRUVQuery* query, bool, bool, bool&)
{
    // AddIndex takes the field names and the special cases as separate lists. For (a DESC, b
    // NOCASE) names is "a;b", descending is "a" and caseInsensitive is "b".
    std::vector<std::string> names, descending, caseInsensitive;
    for (const TRUVIndexField& column : Columns) {
        names.push_back(column.FieldName);
        if (column.Descending)
            descending.push_back(column.FieldName);
        if (column.CaseInsensitive)
            caseInsensitive.push_back(column.FieldName);
    }
    std::unique_ptr<TRUVSQLTableAccess> table = SQLComponentServices().MakeTable(query, TableName, InMemory, true);
    table->Open();
    // The table is opened before its indexes are asked about. With IF NOT EXISTS an index already
    // there ends the statement quietly; without it, AddIndex is called in any case.
    if (IfNotExists && table->HasIndex(IndexName))
        return;
    table->AddIndex(IndexName, JoinNames(names), Unique, JoinNames(descending), JoinNames(caseInsensitive));
}

// Reads DROP INDEX [IF EXISTS] [MEMORY] table.index. The table name, the dot and the index name
// are three separate tokens, and each has its own code for a statement that ends too early.
void TRUVDDLDropIndex::Parse()
{
    ReadCurrentToken();
    RequireNextToken(30278);
    if (IsWordToken(CurrentToken, "IF")) {
        RequireNextToken(30161);
        if (!IsWordToken(CurrentToken, "EXISTS"))
            RaiseAtToken(AtType(tktReservedWord) ? 11242 : 11241,
                         "'EXISTS' keyword expected, but '%s' found at line %d, column %d");
        IfExists = true;
        RequireNextToken(11243);
    }
    if (IsWordToken(CurrentToken, "MEMORY")) {
        InMemory = true;
        ExpectNextToken(NameOrWordTokens, 11302, TableNameExpected);
    }
    TableName = CurrentToken.Text;
    RequireNextToken(30279);
    if (CurrentToken.TokenType != tktDot)
        RaiseExpected(30280, TokenExpected, ".");
    RequireNextToken(30281);
    IndexName = CurrentToken.Text;
    // The statement may end after the index name. A password clause is checked for its form only,
    // and its text is not kept.
    if (ReadNextToken() && IsWordToken(CurrentToken, "PASSWORD")) {
        RequireNextToken(30161);
        if (!AtType(tktQuotedString))
            RaisePasswordExpected(30282, CurrentToken);
    }
}

void TRUVDDLDropIndex::Execute(TRUVQuery* query, bool, bool, bool&)
{
    std::unique_ptr<TRUVSQLTableAccess> table = SQLComponentServices().MakeTable(query, TableName, InMemory, true);
    table->Open();
    // Only IF EXISTS turns a missing index into a quiet end; otherwise DeleteIndex is called
    // without a check.
    if (IfExists && !table->HasIndex(IndexName))
        return;
    table->DeleteIndex(IndexName);
}

}  // namespace ruv
