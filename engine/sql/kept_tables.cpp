/*
 * Holds open cursors and result tables between the runs of prepared statements. Each set enters
 * itself in one process-wide registry when built and leaves it when destroyed, and the registry's
 * mutex is held whenever a set's contents change. An entry is moved out of its set when taken and
 * must be handed back to be found again, so two runs cannot use it at once. Entries to be closed
 * are moved out under the lock and closed after its release. A thread-local pointer tells a run
 * which set is its own.
 */
#include "engine/sql/kept_tables.h"

#include "engine/core/cursor.h"
#include "engine/sql/sql_params.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace ruv {
namespace {

// Every set of the process, with the thread that last kept a cursor in it.
struct Registry {
    std::mutex lock;
    std::vector<std::pair<TRUVKeptTables*, std::thread::id>> sets;
};

Registry& Sets()
{
    // Built on first use. The constructor of a set calls this function, so even a set with static
    // lifetime is destroyed before the registry it has to leave.
    static Registry registry;
    return registry;
}

thread_local TRUVKeptTables* current = nullptr;

}  // namespace

// Leaves the pointer null whatever happens, so calling it a second time does nothing.
void CloseCursorQuietly(std::unique_ptr<TRUVCursor>& cursor)
{
    if (cursor == nullptr)
        return;
    try {
        cursor->Close();
    } catch (...) {
        // The cursor goes either way.
    }
    cursor.reset();
}

TRUVKeptTables::TRUVKeptTables()
{
    Registry& registry = Sets();
    std::lock_guard guard(registry.lock);
    registry.sets.emplace_back(this, std::this_thread::get_id());
}

TRUVKeptTables::~TRUVKeptTables()
{
    // Has to come before the guard: Clear locks the same mutex, which is not recursive.
    Clear();
    Registry& registry = Sets();
    std::lock_guard guard(registry.lock);
    auto& sets = registry.sets;
    sets.erase(std::remove_if(sets.begin(), sets.end(), [&](const auto& entry) { return entry.first == this; }),
               sets.end());
}

std::unique_ptr<TRUVCursor> TRUVKeptTables::Take(const std::string& databaseName, const std::string& tableName,
                                                 bool inMemory)
{
    std::lock_guard guard(Sets().lock);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->InMemory != inMemory || !SameNameAscii(it->TableName, tableName) ||
            !SameNameAscii(it->DatabaseName, databaseName))
            continue;
        std::unique_ptr<TRUVCursor> cursor = std::move(it->Cursor);
        kept_.erase(it);
        return cursor;
    }
    return nullptr;
}

void TRUVKeptTables::Keep(const std::string& databaseName, const std::string& tableName, bool inMemory,
                          const std::string& indexName, std::unique_ptr<TRUVCursor> cursor)
{
    // The run may have changed the index and the position; both are reset before the cursor can be
    // found by the next Take.
    cursor->SetIndexName(indexName);
    cursor->ReadFields = nullptr;
    cursor->SetToBOF();
    Registry& registry = Sets();
    std::lock_guard guard(registry.lock);
    // The set now belongs to the thread that kept something last, which is what CloseAll goes by.
    for (auto& entry : registry.sets)
        if (entry.first == this)
            entry.second = std::this_thread::get_id();
    kept_.push_back({databaseName, tableName, inMemory, std::move(cursor)});
}

std::unique_ptr<TRUVKeptResult> TRUVKeptTables::TakeResult(const void* query, const std::string& layout)
{
    std::lock_guard guard(Sets().lock);
    for (auto it = results_.begin(); it != results_.end(); ++it) {
        // The query pointer serves as an identity only and is not dereferenced; the layout must
        // match to the letter.
        if (it->Query != query || it->Layout != layout)
            continue;
        std::unique_ptr<TRUVKeptResult> result = std::move(it->Result);
        results_.erase(it);
        return result;
    }
    return nullptr;
}

void TRUVKeptTables::KeepResult(const void* query, const std::string& layout, std::unique_ptr<TRUVKeptResult> result)
{
    constexpr size_t MostResults = 4;
    // Declared outside the locked block, so the result pushed out is freed, and its table closed,
    // after the mutex is released.
    std::unique_ptr<TRUVKeptResult> extra;
    {
        Registry& registry = Sets();
        std::lock_guard guard(registry.lock);
        for (auto& entry : registry.sets)
            if (entry.first == this)
                entry.second = std::this_thread::get_id();
        if (results_.size() >= MostResults) {
            // New results are added at the back, so the front is the oldest: with A, B, C and D
            // kept, keeping E frees A.
            extra = std::move(results_.front().Result);
            results_.erase(results_.begin());
        }
        results_.push_back({query, layout, std::move(result)});
    }
}

void TRUVKeptTables::Clear()
{
    std::vector<Kept> closing;
    // Emptied by its own destructor on return, after the loop has closed the cursors.
    std::vector<KeptResult> freeing;
    {
        std::lock_guard guard(Sets().lock);
        closing.swap(kept_);
        freeing.swap(results_);
    }
    for (Kept& kept : closing)
        CloseCursorQuietly(kept.Cursor);
}

TRUVKeptTables* TRUVKeptTables::Current() { return current; }

void TRUVKeptTables::CloseAll()
{
    std::vector<Kept> closing;
    std::vector<KeptResult> freeing;
    {
        Registry& registry = Sets();
        std::lock_guard guard(registry.lock);
        // Only this thread's: a cursor is closed by the thread that uses it.
        for (auto& entry : registry.sets) {
            if (entry.second != std::this_thread::get_id())
                continue;
            for (Kept& kept : entry.first->kept_)
                closing.push_back(std::move(kept));
            entry.first->kept_.clear();
            for (KeptResult& result : entry.first->results_)
                freeing.push_back(std::move(result));
            entry.first->results_.clear();
        }
    }
    for (Kept& kept : closing)
        CloseCursorQuietly(kept.Cursor);
}

// The initializer saves the previous set before the body replaces it, so scopes can nest and each
// restores the one around it.
TRUVKeptTablesScope::TRUVKeptTablesScope(TRUVKeptTables* tables) : outer_(current) { current = tables; }

TRUVKeptTablesScope::~TRUVKeptTablesScope() { current = outer_; }

}  // namespace ruv
