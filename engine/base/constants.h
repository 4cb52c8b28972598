// Engine-wide constants: defaults that the page stores, sessions and tables
// read when they are created, the database file signature and the SQL
// reserved-word table whose numbering is the tokenizer's vocabulary.
// The defaults are variables on purpose: the program raises the page cache
// size at start-up, before it opens any database.
#pragma once

#include <array>
#include <cstdint>

namespace ruv {

// Pages kept in each page manager's cache list (the program raises it to 4096
// at start-up; see SetProgramPageCacheSize).
inline int32_t DefaultPageCacheSize = 30;
inline int32_t DefaultMemoryPageSize = 4096;
inline int32_t DefaultTemporaryPageSize = 4096;
// Records allocated at a time by memory-table cursors and components.
inline int32_t DefaultMemoryTableAllocBy = 1000;
// Changed pages a session's transaction keeps in memory in a database
// file's page store (TRUVPageManager::SessionPageLimit); the rest wait in
// the file (pages the transaction took) or a private spill file until the
// commit. SetProgramPageCacheSize ties it to the program's cache: a
// transaction's changes take at most the memory of the cache.
inline int32_t DefaultSessionPageLimit = 32768;
// Default MaxSessionCount of the database options.
inline int32_t DefaultMaxSessionCount = 367;

// Page cache size that the program sets at start-up.
constexpr int32_t ProgramPageCacheSize = 4096;
// Sets DefaultPageCacheSize and DefaultSessionPageLimit to
// ProgramPageCacheSize. Call once at program start, before the first
// database is opened.
void SetProgramPageCacheSize();

// Stored day number meaning "no date" (bit pattern 0x80000000).
constexpr int32_t EmptyStoredDate = INT32_MIN;

// Line-break texts of the SQL tokenizer and of the SQL texts the engine builds.
inline constexpr const char* LineFeed = "\n";
inline constexpr const char* CarriageReturn = "\r";
inline constexpr const char* CarriageReturnLineFeed = "\r\n";
inline constexpr const char* TabCharacter = "\t";

// Length of the database file signature.
constexpr int DatabaseSignatureLength = 4;
// The four signature bytes "ACS2". The program image never holds them in one
// piece: the first byte is completed at run time, so a scan of a file for the
// signature never finds it inside the program itself.
const uint8_t* DatabaseSignature();

// Page type codes, stored at offset 8 of every page header.
constexpr uint16_t PageTypeIDUnknown = 0;
constexpr uint16_t PageTypeIDEmpty = 1;
constexpr uint16_t PageTypeIDGAM = 2;
constexpr uint16_t PageTypeIDSGAM = 3;
constexpr uint16_t PageTypeIDPFS = 4;
constexpr uint16_t PageTypeIDFileSystemDirectory = 5;
constexpr uint16_t PageTypeIDActiveSessionList = 6;
constexpr uint16_t PageTypeIDTableList = 7;
constexpr uint16_t PageTypeIDTablePFSMap = 8;
constexpr uint16_t PageTypeIDTableLocks = 9;
constexpr uint16_t PageTypeIDTableDataSmall = 10;
constexpr uint16_t PageTypeIDTableDataLarge = 11;
constexpr uint16_t PageTypeIDTableRows = 12;
constexpr uint16_t PageTypeIDTablePFS = 13;
constexpr uint16_t RUVPageTypeIDTableMetadata = 14;
constexpr uint16_t RUVPageTypeIDTableMostUpdated = 15;
constexpr int PageTypeCount = 16;
// The constant name of each page type code, for messages.
extern const std::array<const char*, PageTypeCount> PageTypeNames;

// SQL reserved words; the index of a word is its token number, and 272
// (ReservedWordCount) means "not reserved".
constexpr int ReservedWordCount = 272;
extern const std::array<const char*, ReservedWordCount> ReservedWords;

}  // namespace ruv
