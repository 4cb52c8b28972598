// Copying field values and whole record sets into engine tables.
#include "engine/components/table_copy.h"

#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "base/dataset/dataset.h"
#include "base/dataset/fields.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ruv {

namespace {

// Copies records one at a time from any dataset into an engine table. For each source record
// CopyTableRecords inserts a destination record, moves the fields through CopyFieldValue and posts
// it; a failing field or a refused post becomes a line in the log and the loop goes on.
// Autoincrement values are gathered beside the copy and written to the table only once the loop is
// over. The closing steps, which also put the source back on its record, run after a normal end,
// an abort in the loop or an exception.
bool IsTextFieldType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString || type == ftMemo || type == ftFmtMemo;
}

// The running value of one autoincrement field of the destination.
struct AutoincTrack {
    int32_t fieldIndex = 0;
    TField* field = nullptr;
    bool descending = false;  // a negative increment keeps the smallest value
    bool seen = false;
    int64_t value = 0;
    bool pending = false;  // the value of the record being posted
    int64_t pendingValue = 0;

    // The first candidate is taken whatever it is, since value means nothing until seen is set.
    // Candidates 5, 9, 7 leave 9, or 5 when descending.
    void Take(int64_t candidate)
    {
        if (!seen || (descending ? candidate < value : candidate > value))
            value = candidate;
        seen = true;
    }
};

}  // namespace

// Rethrows the current exception to learn its type. With none in flight the bare throw would end
// the program through std::terminate.
std::string CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// The order of the cases matters: the first that fits decides the conversion, and the variant copy
// takes what is left.
void CopyFieldValue(TDataSet& sourceSet, TField& source, TRUVDataSet& targetSet, TField& target)
{
    if (source.IsNull()) {
        target.Clear();
        return;
    }
    // Gives null when the source is no engine dataset; such a source is then read through
    // AsWideString.
    auto* engineSource = dynamic_cast<TRUVDataSet*>(&sourceSet);
    const bool wideSource = engineSource != nullptr && engineSource->IsWideMemoField(&source);
    const bool wideTarget = targetSet.IsWideMemoField(&target);
    if (wideSource || wideTarget) {
        const std::u16string text = wideSource ? engineSource->GetWideMemoText(&source) : source.AsWideString();
        if (wideTarget)
            targetSet.SetWideMemoText(&target, text);
        else
            target.SetAsWideString(text);
        return;
    }
    const bool sourceBlob = IsBlobFieldType(source.DataType());
    const bool targetBlob = IsBlobFieldType(target.DataType());
    // Equal BLOB types go over as raw bytes. This stands before the text case, which would
    // otherwise convert a memo copied to a memo.
    if (sourceBlob && targetBlob && source.DataType() == target.DataType()) {
        target.SetAsBytes(source.AsBytes());
        return;
    }
    // One text side is enough: integer 1 reaches a text field as "1", and text "42" reaches an
    // integer field as 42.
    if (IsTextFieldType(source.DataType()) || IsTextFieldType(target.DataType())) {
        target.SetAsWideString(source.AsWideString());
        return;
    }
    if (sourceBlob || targetBlob || target.DataType() == ftBytes || target.DataType() == ftVarBytes) {
        target.SetAsBytes(source.AsBytes());
        return;
    }
    if (target.DataType() == ftLargeint) {
        target.SetAsLargeInt(source.AsLargeInt());
        return;
    }
    target.SetAsVariant(source.AsVariant());
}

void CopyTableRecords(TDataSet& source, TRUVTable& destination, std::string& log, TRUVTableOperation operation,
                      const std::vector<TField*>* targets)
{
    log.clear();
    // Numbers source records, refused ones included, so a log line points at the record's place in
    // the source.
    int64_t recordNo = 1;
    source.CheckBrowseMode();
    const int64_t total = source.RecordCount();
    bool abort = false;
    // An abort here returns before the bookmark exists, so there is nothing to restore and no
    // closing 100 is reported.
    destination.DoProgress(operation, abort, 0);
    if (abort) {
        log = "Operation aborted";
        return;
    }
    TBookmark bookmark = source.GetBookmark();

    std::vector<AutoincTrack> tracks;
    // For other operations tracks stays empty and the table's numbering is not set from the copied
    // values.
    if (operation == TRUVTableOperation::tbopImport || operation == TRUVTableOperation::tbopRestructure ||
        operation == TRUVTableOperation::tbopRepair) {
        TRUVAdvFieldDefs& defs = destination.AdvFieldDefs();
        for (int32_t i = 0; i < defs.GetCount(); ++i) {
            const TRUVAdvFieldDef& def = *defs.GetItem(i);
            if (!IsAutoIncAdvancedType(def.DataType))
                continue;
            AutoincTrack track;
            // The position among the definitions, which SetLastAutoincValue gets at the end.
            track.fieldIndex = i;
            track.field = destination.FindField(def.Name);
            track.descending = def.AutoincIncrement < 0;
            if (track.field != nullptr)
                tracks.push_back(track);
        }
    }

    auto endSteps = [&] {
        // A track that saw no posted value leaves the table's numbering alone.
        for (AutoincTrack& track : tracks)
            if (track.seen)
                destination.SetLastAutoincValue(track.fieldIndex, track.value);
        if (!bookmark.empty() && source.BookmarkValid(bookmark))
            source.GotoBookmark(bookmark);
        source.FreeBookmark(bookmark);
        // The copy is over, so a request to abort at this point has no effect.
        bool ignored = false;
        destination.DoProgress(operation, ignored, 100);
    };

    try {
        // A flag rather than a return, so that the closing steps still run when the first record
        // can't be reached.
        bool reachedFirst = true;
        try {
            source.First();
        } catch (...) {
            log += "Cannot retrieve first record";
            reachedFirst = false;
        }
        int64_t shownPercent = 0;
        while (reachedFirst && !source.Eof()) {
            destination.Insert();
            const std::vector<TField*>& sourceFields = source.Fields().Items();
            for (size_t i = 0; i < sourceFields.size(); ++i) {
                TField* sourceField = sourceFields[i];
                // A null target, from the list or from a name the destination lacks, skips the
                // field without a log line.
                TField* target = targets != nullptr ? (*targets)[i] : destination.FindField(sourceField->FieldName());
                if (target == nullptr)
                    continue;
                try {
                    CopyFieldValue(source, *sourceField, destination, *target);
                } catch (...) {
                    log += "Error copying table. Record #" + std::to_string(recordNo) + ", field '" +
                           sourceField->FieldName() + "' was copied with Null value due to error: " +
                           CurrentExceptionMessage() + "\r\n";
                    try {
                        // Drops whatever the failed conversion left, so that the record can still
                        // be posted with a null here.
                        target->Clear();
                    } catch (...) {
                        // The field keeps whatever it could take.
                    }
                }
            }
            for (AutoincTrack& track : tracks) {
                // The values are read while the record is still being edited, but count only after
                // Post succeeds: a refused record with 500 must not move the numbering past 500.
                track.pending = !track.field->IsNull();
                if (track.pending)
                    track.pendingValue = track.field->AsLargeInt();
            }
            try {
                destination.Post();
                for (AutoincTrack& track : tracks)
                    if (track.pending)
                        track.Take(track.pendingValue);
            } catch (...) {
                log += "Error copying table. Record #" + std::to_string(recordNo) +
                       " was not imported due to error: " + CurrentExceptionMessage() + "\r\n";
                // The refused record must not stay pending into the next one.
                destination.Cancel();
            }
            ++recordNo;
            try {
                source.Next();
            } catch (...) {
                log += "\r\nCannot retieve record #" + std::to_string(recordNo) + ", operation aborted. " +
                       std::to_string(recordNo - 1) + " records were successfully copied\r\n";
                break;
            }
            // A source that reports no records shows no percentage.
            if (total > 0) {
                // recordNo already names the next record: with 10 records, 30 is reported after
                // the second one is done.
                const int64_t percent = recordNo * 100 / total;
                // Reports only when the whole percentage grows; with 1000 records that is about
                // every tenth record.
                if (percent > shownPercent) {
                    shownPercent = percent;
                    destination.DoProgress(operation, abort, static_cast<double>(percent));
                    if (abort) {
                        log += "\r\nOperation aborted";
                        break;
                    }
                }
            }
        }
    } catch (...) {
        // Reached by errors the inner handlers don't catch, such as a failing Insert; the
        // unfinished record is dropped before the closing steps.
        if (destination.State() == TDataSetState::dsInsert)
            destination.Cancel();
        try {
            endSteps();
        } catch (...) {
            // The copy's own failure is the one to report.
        }
        // Rethrows the copy's exception, since any from endSteps has been handled by now.
        throw;
    }
    endSteps();
}

}  // namespace ruv
