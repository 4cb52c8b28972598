// Engine constants: the signature and the reserved-word table.
#include "engine/base/constants.h"

namespace ruv {

// Supplies the engine-wide values that need code or storage: the start-up change of the cache
// defaults, the file signature and two name tables. SetProgramPageCacheSize overwrites
// process-wide variables, so code that reads them before the call sees the old numbers. The
// signature is put together on the first request and handed out as a pointer to static storage.
// Both tables are positional: a page type code or a token number is the index of its name, so the
// order of the entries carries meaning.
void SetProgramPageCacheSize()
{
    DefaultPageCacheSize = ProgramPageCacheSize;
    // Unlike the cache size, which rises from 30, this limit goes down, from 32768 to 4096.
    DefaultSessionPageLimit = ProgramPageCacheSize;
}

// The array is a function-local static, so it is built once, on the first call, and the pointer
// stays valid afterwards.
const uint8_t* DatabaseSignature()
{
    // The first byte is stored as zero and filled in through a volatile so
    // the compiler cannot fold the four bytes into one constant.
    static const std::array<uint8_t, DatabaseSignatureLength> signature = [] {
        std::array<uint8_t, DatabaseSignatureLength> bytes{0, 'C', 'S', '2'};
        volatile uint8_t first = 'A';
        bytes[0] = first;
        return bytes;
    }();
    // Points to exactly four bytes with no terminator, so compare them with
    // DatabaseSignatureLength and not as a C string.
    return signature.data();
}

// Indexed by page type code: entry 10 is PageTypeIDTableDataSmall, whose constant is 10. A new
// code needs its name at the same position and a larger PageTypeCount. Too few names still
// compile, because std::array fills the rest with null pointers.
const std::array<const char*, PageTypeCount> PageTypeNames = {
    "PageTypeIDUnknown",          "PageTypeIDEmpty",       "PageTypeIDGAM",
    "PageTypeIDSGAM",             "PageTypeIDPFS",         "PageTypeIDFileSystemDirectory",
    "PageTypeIDActiveSessionList", "PageTypeIDTableList",  "PageTypeIDTablePFSMap",
    "PageTypeIDTableLocks",       "PageTypeIDTableDataSmall", "PageTypeIDTableDataLarge",
    "PageTypeIDTableRows",        "PageTypeIDTablePFS",    "RUVPageTypeIDTableMetadata",
    "RUVPageTypeIDTableMostUpdated",
};

// The position is the token number, so inserting or sorting words renumbers those behind them:
// SELECT is 184 and MSECOND, the last, is 271. The list is not fully alphabetical (HEX stands
// before HAVING, and PASSWORD follows ZONE at 236), so a binary search over it would miss words.
// END-EXEC is one entry, hyphen included.
const std::array<const char*, ReservedWordCount> ReservedWords = {
    // 0-19
    "ABSOLUTE", "ACTION", "ADD", "ALL", "ALLOCATE",
    "ALTER", "AND", "ANY", "ARE", "AS",
    "ASC", "ASSERTION", "AT", "AUTHORIZATION", "AVG",
    "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH",
    // 20-39
    "BY", "CASCADE", "CASCADED", "CASE", "CAST",
    "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH", "CHARACTER_LENGTH",
    "CHECK", "CLOSE", "COALESCE", "COLLATE", "COLLATION",
    "COLUMN", "COMMIT", "CONNECT", "CONNECTION", "CONSTRAINT",
    // 40-59
    "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT",
    "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATE", "DAY",
    "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
    // 60-79
    "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DESCRIBE",
    "DESCRIPTOR", "DIAGNOSTICS", "DISCONNECT", "DISTINCT", "DOMAIN",
    "DOUBLE", "DROP", "ELSE", "END", "END-EXEC",
    "ESCAPE", "EXCEPT", "EXCEPTION", "EXEC", "EXECUTE",
    // 80-99
    "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FETCH",
    "FIRST", "FLOAT", "FOR", "FOREIGN", "FOUND",
    "FROM", "FULL", "GET", "GLOBAL", "GO",
    "GOTO", "GRANT", "GROUP", "HEX", "HAVING",
    // 100-119
    "HOUR", "IDENTITY", "IF", "IMMEDIATE", "IN",
    "INDICATOR", "INITIALLY", "INNER", "INPUT", "INSENSITIVE",
    "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL",
    "INTO", "IS", "ISNULL", "ISOLATION", "JOIN",
    // 120-139
    "KEY", "LANGUAGE", "LAST", "LEADING", "LEFT",
    "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH",
    "MAX", "MEMORY", "MIME64", "MIN", "MINUS",
    "MINUTE", "MODULE", "MONTH", "NAMES", "NATIONAL",
    // 140-159
    "NATURAL", "NCHAR", "NEXT", "NO", "NOFLUSH",
    "NOT", "NULL", "NULLIF", "NUMERIC", "OCTET_LENGTH",
    "OF", "ON", "ONLY", "OPEN", "OPTION",
    "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS",
    // 160-179
    "PAD", "PARTIAL", "POSITION", "PRECISION", "PREPARE",
    "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE",
    "PUBLIC", "READ", "REAL", "REFERENCES", "RELATIVE",
    "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS",
    // 180-199
    "SCHEMA", "SCROLL", "SECOND", "SECTION", "SELECT",
    "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT",
    "SOME", "SPACE", "SQL", "SQLCODE", "SQLERROR",
    "SQLSTATE", "START", "SUBSTRING", "SUM", "SYSTEM_USER",
    // 200-219
    "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP",
    "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "TO", "TOP", "TRAILING",
    "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE",
    "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPPER",
    // 220-239
    "USAGE", "USER", "USING", "VALUE", "VALUES",
    "VARCHAR", "VARYING", "VIEW", "WHEN", "WHENEVER",
    "WHERE", "WITH", "WORK", "WRITE", "YEAR",
    "ZONE", "PASSWORD", "BLOBBLOCKSIZE", "BLOBCOMPRESSIONMODE", "BLOBCOMPRESSIONALGORITHM",
    // 240-259
    "LASTAUTOINC", "MODIFY", "NEW", "INDEX", "NOCASE",
    "LTRIM", "RTRIM", "POS", "LENGTH", "SYSDATE",
    "NOW", "TOBLOB", "TODATE", "TOSTRING", "AUTOINDEXES",
    "NOAUTOINDEXES", "INCREMENT", "LASTVALUE", "MAXVALUE", "MINVALUE",
    // 260-271
    "CYCLED", "NOMAXVALUE", "NOMINVALUE", "NOCYCLED", "INITIALVALUE",
    "RENAME", "QUARTER", "WEEKDAY", "DAYOFWEEK", "DAYNAME",
    "MONTHNAME", "MSECOND",
};

}  // namespace ruv
