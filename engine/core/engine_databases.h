// The two databases every process has once: "MEMORY" (memory_database.h)
// and "TEMP" (temporary_database.h). The engine's start routine makes both
// and lists them among the open databases; the shut-down routine frees them
// in reverse order. The session list's start-up runs these; nothing else
// makes either database.
#pragma once

namespace ruv {

class TRUVMemoryDatabaseData;
class TRUVTemporaryDatabaseData;

// Null before StartEngineDatabases and after StopEngineDatabases.
extern TRUVMemoryDatabaseData* MemoryDatabase;
extern TRUVTemporaryDatabaseData* TemporaryDatabase;

// Makes MemoryDatabase, then TemporaryDatabase, and lists both; makes
// B-tree indexes the index objects of every table unless another maker is
// set. A second call while they exist does nothing.
void StartEngineDatabases();
// Frees TemporaryDatabase, then MemoryDatabase, with every table in them;
// nothing when they do not exist.
void StopEngineDatabases();

}  // namespace ruv
