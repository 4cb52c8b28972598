// Copying records between datasets: one field's value (CopyFieldValue) and
// every record of any dataset into an engine table (CopyTableRecords), which
// importing, restructuring and repairing a table and SELECT ... INTO use.
#pragma once

#include <string>
#include <vector>

class TDataSet;
class TField;

namespace ruv {

class TRUVDataSet;
class TRUVTable;
enum class TRUVTableOperation;

// The message of the exception in flight (call it inside a catch block):
// what() of a standard exception, else "Unknown error".
std::string CurrentExceptionMessage();

// One field's value from source into target (target's dataset in the insert
// or edit state). A null source clears target; wide memo text keeps every
// character; text, BLOB and byte values convert between their kinds; a
// large-integer target takes a 64-bit integer. Raises what the field raises.
void CopyFieldValue(TDataSet& sourceSet, TField& source, TRUVDataSet& targetSet, TField& target);

// Copies every record of source into destination, matching fields by name,
// or, when targets is given, source field i into destination field
// (*targets)[i] (one entry per source field; REQUIRES: the sizes agree).
// Problems with a field or a record are appended to log (which is emptied
// first) and the copy goes on; failing to reach the first or the next
// record ends it. Progress goes through destination's OnProgress with
// operation (no percentage when source reports no records); an abort ends
// the copy with "Operation aborted" in the log. For tbopImport,
// tbopRestructure and tbopRepair every autoincrement field of destination
// ends with the highest value copied into it (the lowest for a negative
// increment). Source ends where it was.
void CopyTableRecords(TDataSet& source, TRUVTable& destination, std::string& log, TRUVTableOperation operation,
                      const std::vector<TField*>* targets = nullptr);

}  // namespace ruv
