// The older engine's table as a dataset: filters over the visible records
// list, the four find operations, the conditions the filter parser asks
// for, and the key search of Locate and Lookup.
#include "legacy/dataset/session_lock.h"
#include "legacy/dataset/table.h"

#include "engine/base/byte_order.h"
#include "engine/collation/collation.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "legacy/storage/collation.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/patterns.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace ruv::legacy {

namespace {

bool IsTextField(uint8_t type) { return type == kFtString || type == kFtWideString; }

// Strips spaces, tabs and line breaks from both ends. Text made only of these gives an empty
// string, which is how HasActiveFilter tells a blank filter from a real one.
std::string TrimmedText(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

int32_t Sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// A whole decimal number of the text, or a conversion error.
int64_t IntegerOf(const std::string& text)
{
    const std::string trimmed = TrimmedText(text);
    const char* first = trimmed.data();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over by hand: "
    // +42 " is trimmed to "+42" and read as 42.
    if (!trimmed.empty() && trimmed[0] == '+')
        ++first;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, trimmed.data() + trimmed.size(), value);
    // The number must use up the whole trimmed text. "14x" stops early at the x and is an error,
    // as are blank text and a number too large for 64 bits.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty())
        throw ELegacyError("'" + text + "' is not a valid integer value");
    return value;
}

double FloatOf(const std::string& text)
{
    const std::string trimmed = TrimmedText(text);
    const char* first = trimmed.data();
    if (!trimmed.empty() && trimmed[0] == '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty())
        throw ELegacyError("'" + text + "' is not a valid floating point value");
    return value;
}

// A one-field ascending key over the field (-1: the record id).
IndexHeaderType OneFieldKey(int32_t fieldNumber)
{
    // Lets a single condition be compared by the table's own CompareRecords, so non-text values
    // follow the same order as the table's records. The key is ascending, which CompareCondition
    // relies on for the sign of its result.
    IndexHeaderType key;
    key.FieldCount = 1;
    key.FieldNumbers = {fieldNumber};
    key.AscendingBits = {1};
    key.CaseBits = {0};
    return key;
}

}  // namespace

// --- The parser's target --------------------------------------------------------

int32_t TvelmDataset::SearchFieldNumber(const std::string& name)
{
    return Table()->InternalGetFieldNo(utf8ToAnsi(name), true);
}

int32_t TvelmDataset::SearchRecordCount() { return Table() != nullptr ? Table()->RecordCount() : 0; }

// Turns the buffer into a record image in which every field is NULL, a set bit in the bitmap
// meaning NULL. The record id lies at DataSize, behind the field data. The buffer must already
// have the full record size, as nothing here enlarges it.
void TvelmDataset::InitValueBuffer(std::vector<uint8_t>& buffer)
{
    TvelmDataManager& table = *Table();
    std::fill(buffer.begin(), buffer.end(), 0);
    std::memset(buffer.data() + table.NullBitmapOffset(), 0xFF, static_cast<size_t>(table.NullBitmapSize()));
    StoreInt32LE(buffer.data() + table.DataSize(), table.Header().LastID + 1);
}

// Writes the text of a condition into a record image, at the offset the field has in a stored
// record, so that value and record can be compared as two records. The operator is passed by
// reference because the null tests are rewritten as plain comparisons with a NULL value.
void TvelmDataset::PrepareValueBuffer(int32_t fieldNumber, uint8_t& op, std::vector<uint8_t>& buffer,
                                      const std::string* text)
{
    TvelmDataManager& table = *Table();
    if (buffer.size() != static_cast<size_t>(table.RecordSize()))
        buffer.assign(static_cast<size_t>(table.RecordSize()), 0);
    // Empty text counts as no value at all. Together with the null branches below, City = '' finds
    // the records whose City is NULL, and City <> '' finds those where it is not.
    const bool hasText = text != nullptr && !text->empty();
    const TFieldHeader* field = fieldNumber >= 0 ? &table.FieldHeaders()[static_cast<size_t>(fieldNumber)] : nullptr;
    if (hasText) {
        if (field != nullptr && (op == soLike || op == soNotLike) && !IsTextField(field->Type))
            throw ELegacyError(
                "Error in TvelmDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!");
        InitValueBuffer(buffer);
    }
    uint8_t* bitmap = buffer.data() + table.NullBitmapOffset();
    const auto bitmapSize = static_cast<size_t>(table.NullBitmapSize());
    // The tests for null become soEqual or soNotEqual against a buffer with all null bits set.
    // This works because CompareCondition treats two NULLs as equal, so the later steps need no
    // null operators of their own.
    if (op == soIsNull || (op == soEqual && !hasText)) {
        op = soEqual;
        std::memset(bitmap, 0xFF, bitmapSize);
    } else if (op == soIsNotNull || (op == soNotEqual && !hasText)) {
        op = soNotEqual;
        std::memset(bitmap, 0xFF, bitmapSize);
    } else {
        // Clears the null bits of all fields, not just the searched one. That does no harm, since
        // a comparison looks only at the condition's own field.
        std::memset(bitmap, 0, bitmapSize);
    }
    if (!hasText)
        return;
    if (field == nullptr) {
        // A negative field number means the record id, which has no field header. Its value goes
        // to the place behind the field data, where InitValueBuffer also puts an id.
        StoreInt32LE(buffer.data() + table.DataSize(), static_cast<int32_t>(IntegerOf(*text)));
        return;
    }
    uint8_t* place = buffer.data() + table.FieldOffset(fieldNumber);
    const int32_t size = field->Size;
    std::memset(place, 0, static_cast<size_t>(size));
    switch (field->Type) {
    case kFtString: {
        const std::string ansi = utf8ToAnsi(*text);
        // At most Size - 1 bytes are copied, so the zeroed field keeps a terminating zero: a Size
        // of 21 holds 20 bytes of text, and the rest of a longer value is dropped.
        std::memcpy(place, ansi.data(), std::min(ansi.size(), static_cast<size_t>(size - 1)));
        break;
    }
    case kFtSmallint:
    case kFtWord: StoreUInt16LE(place, static_cast<uint16_t>(IntegerOf(*text))); break;
    case kFtInteger: StoreInt32LE(place, static_cast<int32_t>(IntegerOf(*text))); break;
    case kFtLargeint: StoreInt64LE(place, IntegerOf(*text)); break;
    case kFtBoolean: {
        std::string lowered = *text;
        for (char& c : lowered)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only the word true, in any letter case, stores 1. Other text stores 0 and raises no
        // error, unlike the number fields.
        place[0] = lowered == "true" ? 1 : 0;
        break;
    }
    case kFtFloat:
    case kFtCurrency: StoreDoubleLE(place, FloatOf(*text)); break;
    case kFtDate:
    case kFtTime:
    case kFtDateTime: {
        const TDateTime value = field->Type == kFtTime   ? StrToTime(*text)
                                : field->Type == kFtDate ? StrToDate(*text)
                                                         : StrToDateTime(*text);
        // Dates and times are stored as 32-bit integers, a combined date and time as a double. The
        // native value comes back as a double for all three and is narrowed only for the first
        // two.
        const double native = DateTimeToNative(field->Type, value);
        if (field->Type == kFtDateTime)
            StoreDoubleLE(place, native);
        else
            StoreInt32LE(place, static_cast<int32_t>(native));
        break;
    }
    case kFtWideString: {
        const std::u16string wide = utf8ToUtf16(*text);
        // Size counts bytes and includes a two-byte terminator, so a Size of 42 leaves room for
        // (42 - 2) / 2 = 20 UTF-16 units.
        const size_t units = std::min(wide.size(), static_cast<size_t>((size - 2) / 2));
        for (size_t i = 0; i < units; ++i)
            StoreUInt16LE(place + 2 * i, static_cast<uint16_t>(wide[i]));
        break;
    }
    default: throw ELegacyError("Error in TvelmDataSet.PrepareValueBuffer - unsupported field type!");
    }
}

// Compares the condition's value with the record, in that order: a negative result means the value
// sorts before the record's field. IsRecordMatches and the index search both depend on this
// direction. The partial flag affects only text fields; the others go through CompareRecords and
// ignore it.
int32_t TvelmDataset::CompareCondition(const TSearchOperation& condition, uint8_t options, const uint8_t* record,
                                       bool partial)
{
    TvelmDataManager& table = *Table();
    const uint8_t* value = condition.ValueBuffer.data();
    const int32_t fieldNumber = condition.FieldNumber;
    const TFieldHeader* field = fieldNumber >= 0 ? &table.FieldHeaders()[static_cast<size_t>(fieldNumber)] : nullptr;
    if (field == nullptr || !IsTextField(field->Type))
        return table.CompareRecords(OneFieldKey(fieldNumber), value, record);
    const bool nullValue = table.IsNull(value, fieldNumber);
    const bool nullRecord = table.IsNull(record, fieldNumber);
    // NULL sorts below every text and equals only NULL. With a NULL record the value is the
    // greater one and the result is 1, so Name < 'b' also accepts records without a name.
    if (nullValue || nullRecord)
        return nullValue == nullRecord ? 0 : (nullValue ? -1 : 1);
    const bool caseInsensitive = (options & kSearchCaseInsensitive) != 0;
    const int32_t offset = table.FieldOffset(fieldNumber);
    if (field->Type == kFtString) {
        const auto* a = reinterpret_cast<const char*>(value + offset);
        const auto* b = reinterpret_cast<const char*>(record + offset);
        uint32_t length = static_cast<uint32_t>(field->Size);
        // A partial comparison covers only as many bytes as the value has: "Dor" against "Dora0"
        // compares three bytes and gives 0. An empty value has nothing left to compare and so
        // equals any text that is not NULL.
        if (partial)
            length = static_cast<uint32_t>(strnlen(a, static_cast<size_t>(field->Size)));
        if (length == 0)
            return partial ? 0 : Sign(caseInsensitive ? CollatedStrLIComp(a, b, 0) : CollatedStrLComp(a, b, 0));
        return Sign(caseInsensitive ? CollatedStrLIComp(a, b, length) : CollatedStrLComp(a, b, length));
    }
    const std::u16string a = WideText(value + offset, field->Size);
    std::u16string b = WideText(record + offset, field->Size);
    // The wide form of the partial rule: the record's text is cut to the length of the value,
    // counted in UTF-16 units, before the two are compared. A record shorter than the value is
    // left whole and cannot match as a prefix.
    if (partial && b.size() > a.size())
        b.resize(a.size());
    return Sign(CompareTextW(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                             caseInsensitive));
}

// The pattern is read from the value buffer at the field's offset, where PrepareValueBuffer put
// it. It is therefore bound by the field's size, and a longer pattern has been cut just as a
// longer value would be.
bool TvelmDataset::MatchesLikePattern(const TSearchOperation& condition, uint8_t options, const uint8_t* record)
{
    TvelmDataManager& table = *Table();
    const int32_t fieldNumber = condition.FieldNumber;
    if (fieldNumber < 0)
        return false;
    const TFieldHeader& field = table.FieldHeaders()[static_cast<size_t>(fieldNumber)];
    const int32_t offset = table.FieldOffset(fieldNumber);
    const bool caseInsensitive = (options & kSearchCaseInsensitive) != 0;
    if (field.Type == kFtWideString) {
        const std::u16string text = WideText(record + offset, field.Size);
        const std::u16string pattern = WideText(condition.ValueBuffer.data() + offset, field.Size);
        return WideLikeMatch(text.c_str(), pattern.c_str(), caseInsensitive);
    }
    // Reading is bounded by the field's size, so a text that fills its field without a terminating
    // zero does not run on into the next field.
    const std::string text(reinterpret_cast<const char*>(record + offset),
                           strnlen(reinterpret_cast<const char*>(record + offset), static_cast<size_t>(field.Size)));
    const uint8_t* stored = condition.ValueBuffer.data() + offset;
    const std::string pattern(reinterpret_cast<const char*>(stored),
                              strnlen(reinterpret_cast<const char*>(stored), static_cast<size_t>(field.Size)));
    return LikeMatch(text.c_str(), pattern.c_str(), caseInsensitive);
}

bool TvelmDataset::IsRecordMatches(const TSearchOperation& condition, uint8_t options, const uint8_t* record)
{
    TvelmDataManager& table = *Table();
    if (condition.Operator == soLike || condition.Operator == soNotLike) {
        // A NULL field satisfies neither like nor not like. It has to be settled here, because the
        // comparison below would turn a failed pattern match into a success for soNotLike.
        if (condition.FieldNumber < 0 || table.IsNull(record, condition.FieldNumber))
            return false;
        return MatchesLikePattern(condition, options, record) == (condition.Operator == soLike);
    }
    const int32_t c = CompareCondition(condition, options, record, condition.Partial != 0);
    switch (condition.Operator) {
    case soEqual: return c == 0;
    case soNotEqual: return c != 0;
    // The signs look reversed because CompareCondition puts the value first. For Age <= 7 and a
    // record with 5, comparing 7 with 5 gives a positive result, and the record fits.
    case soLessOrEqual: return c >= 0;
    case soGreaterOrEqual: return c <= 0;
    case soLess: return c > 0;
    case soGreater: return c < 0;
    default:
        throw ELegacyError(
            "TvelmDataSet.IsRecordMatches - Unsupported search operation in TvelmDataSet.IsRecordMatches");
    }
}

// Sets the byte of each matching record, indexed by physical record number. Bytes of other records
// are left as they are, so the caller must pass them cleared if it wants this condition alone.
void TvelmDataset::MarkMatchingRecords(const TSearchOperation& condition, uint8_t options, std::vector<uint8_t>& bits)
{
    TvelmDataManager& table = *Table();
    const int32_t count = std::min(table.RecordCount(), static_cast<int32_t>(bits.size()));
    if (count <= 0)
        return;
    // Pattern conditions are tested record by record here, since GetMatchedRecordsArray refuses
    // them as soon as the field has a usable index.
    if (condition.Operator == soLike || condition.Operator == soNotLike) {
        for (int32_t recNo = 0; recNo < count; ++recNo)
            if (IsRecordMatches(condition, options, table.GetRecord(recNo)))
                bits[static_cast<size_t>(recNo)] = 1;
        return;
    }
    std::vector<int32_t> records;
    GetMatchedRecordsArray(condition, options, false, records);
    for (const int32_t recNo : records)
        if (recNo >= 0 && recNo < count)
            bits[static_cast<size_t>(recNo)] = 1;
}

int32_t TvelmDataset::GetMatchedRecordsArray(const TSearchOperation& condition, uint8_t options, bool countOnly,
                                             std::vector<int32_t>& records)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager& table = *Table();
    records.clear();
    const int32_t count = table.RecordCount();
    // A condition on the record id carries a negative field number, so the index is looked up
    // under the id field's name from the table header instead of the condition's own name.
    const std::string name = condition.FieldNumber < 0 ? ansiToUtf8(table.Header().IdFieldName) : condition.FieldName;
    // The index has to fit the case rule of the search. An index that ignores case serves only
    // case-insensitive conditions; a case-sensitive one over the same field gets a negative number
    // and falls back to the scan, which finds the same records.
    const int32_t indexNo = FindIndexForFields(name, "", (options & kSearchCaseInsensitive) == 0);
    lastMatchIndex_ = indexNo;
    if (indexNo < 0) {
        int32_t matches = 0;
        // The scan visits records in physical order, while the index branch below lists them in
        // key order. Callers that need a certain order must establish it themselves, as
        // LocateRecord does.
        for (int32_t recNo = 0; recNo < count; ++recNo)
            if (IsRecordMatches(condition, options, table.GetRecord(recNo))) {
                records.push_back(recNo);
                ++matches;
            }
        return matches;
    }
    if (condition.Operator == soLike || condition.Operator == soNotLike)
        throw ELegacyError("TvelmDataSet.GetMatchedRecordsArray - Like operator is not supported in "
                           "GetMatchedRecordsArray procedure.");
    PrepareIndex(indexNo);
    const std::vector<int32_t>& array = table.IndexArray(indexNo);
    const auto c = static_cast<int32_t>(array.size());
    const auto compareAt = [&](int32_t p, bool partial) {
        return CompareCondition(condition, options, table.GetRecord(array[static_cast<size_t>(p)]), partial);
    };
    // Two prefix rules meet here: the probe follows the search options, while the check of its
    // result and the walk over equal keys follow the condition's Partial flag. PrepareAndLocate
    // derives one from the other, so they agree there.
    const bool probePartial = (options & kSearchNoPartial) == 0;
    const int32_t k = ProbeKeyPosition(c, [&](int32_t p) { return compareAt(p, probePartial); });
    // The position k can equal the number of keys when the value sorts after all of them. No
    // record can be read there, and 2 stands for "not equal". In that case k is where the value
    // would be inserted, with the smaller keys before it.
    const int32_t r = k < c ? compareAt(k, condition.Partial != 0) : 2;
    int32_t t = 0;
    int32_t l = -1;
    // The probe may land anywhere within a run of equal keys, so the run is widened to both sides
    // until t and l are its first and last positions. The walk takes one comparison for each
    // duplicate.
    if (r == 0) {
        t = k;
        while (t > 0 && compareAt(t - 1, condition.Partial != 0) == 0)
            --t;
        l = k;
        while (l < c - 1 && compareAt(l + 1, condition.Partial != 0) == 0)
            ++l;
    }
    // The ranges of positions by operator.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    // With keys 5, 14, 14, 21 and the value 14, t is 1 and l is 2: soLess takes position 0,
    // soGreater position 3, and soNotEqual both. With the value 10 nothing is equal and k is 1, so
    // soLess takes position 0 and soGreater 1 to 3.
    switch (condition.Operator) {
    case soEqual:
        if (r == 0)
            ranges.emplace_back(t, l);
        break;
    case soLess: ranges.emplace_back(0, r != 0 ? k - 1 : t - 1); break;
    case soGreater: ranges.emplace_back(r != 0 ? k : l + 1, c - 1); break;
    case soLessOrEqual: ranges.emplace_back(0, r != 0 ? k - 1 : l); break;
    case soGreaterOrEqual: ranges.emplace_back(r != 0 ? k : t, c - 1); break;
    case soNotEqual:
        // Without an equal key t and l keep their starting values 0 and -1, so l < t means that
        // nothing is to be left out and all positions match.
        if (l < t) {
            ranges.emplace_back(0, c - 1);
        } else {
            ranges.emplace_back(0, t - 1);
            ranges.emplace_back(l + 1, c - 1);
        }
        break;
    default:
        throw ELegacyError(
            "TvelmDataSet.IsRecordMatches - Unsupported search operation in TvelmDataSet.IsRecordMatches");
    }
    int32_t matches = 0;
    // A range may be empty or end at -1, for instance soLess when the value equals the first key.
    // Such a range simply yields no positions.
    for (const auto& [from, to] : ranges)
        for (int32_t p = std::max(from, 0); p <= std::min(to, c - 1); ++p) {
            ++matches;
            if (!countOnly)
                records.push_back(array[static_cast<size_t>(p)]);
        }
    return matches;
}

// --- The visible records list and the filter ------------------------------------

bool TvelmDataset::HasActiveFilter() const { return Filtered() && !TrimmedText(Filter()).empty(); }

// Filtered alone is enough here, even with a blank filter text, because an OnFilterRecord handler
// can still drop records. HasActiveFilter, by contrast, asks only whether there is text to parse.
bool TvelmDataset::IsVisibleListRestricted() const
{
    return Filtered() || (masterLink_->Active() && !masterLink_->Fields().empty());
}

// Applies the restrictions in turn: the master link, the filter text, then the handler. A record
// refused by one never reaches the next, so the handler sees only records that passed the others.
// Passing false for withHandler leaves the handler out.
bool TvelmDataset::RecordFitsVisibleList(const uint8_t* record, bool withHandler)
{
    if (HasMasterLink() && !masterParser_->Operations().empty() && !masterParser_->EvaluateRecord(record))
        return false;
    if (HasActiveFilter()) {
        // The parser keeps its last expression, and the text is parsed again only when it or the
        // options have changed. Checking many records in a row thus costs one parse.
        if (filterParser_->Expression() != Filter() || filterParser_->Options != FilterOptions()) {
            filterParser_->Options = static_cast<uint8_t>(FilterOptions());
            filterParser_->Prepare(Filter());
        }
        if (!filterParser_->EvaluateRecord(record))
            return false;
    }
    if (!withHandler || !Filtered() || !OnFilterRecord())
        return true;
    // The handler reads the record through the fields.
    std::vector<uint8_t> buffer(static_cast<size_t>(StoredRecordSize() + 8 + CalcFieldsSize()), 0);
    FillRecordBuffer(buffer.data(), record);
    return FilterAccepts(buffer.data());
}

void TvelmDataset::SetFiltered(bool value)
{
    TSessionLockGuard lock(connection_.Session());
    TDataSet::SetFiltered(value);
    if (!Active())
        return;
    // The filter is parsed before the list is rebuilt. If the text is wrong, Prepare throws and
    // the visible list stays as it was, although the Filtered flag has already been changed.
    if (value) {
        filterParser_->Options = static_cast<uint8_t>(FilterOptions());
        filterParser_->Prepare(Filter());
    }
    BuildVisibleList();
    First();
}

void TvelmDataset::InternalRefresh()
{
    TSessionLockGuard lock(connection_.Session());
    if (Table() == nullptr || !Active())
        return;
    DataEvent(TDataEvent::deDataSetChange);
    BuildVisibleList();
}

// The two flags choose among four finds: restart with goForward is the first match, restart alone
// the last, and without restart the next or the prior one. The scroll event before the move is
// raised even when nothing is found, the one after it only on success.
bool TvelmDataset::FindRecord(bool restart, bool goForward)
{
    TSessionLockGuard lock(connection_.Session());
    CheckBrowseMode();
    DoBeforeScroll();
    SetFound(false);
    UpdateCursorPos();
    CursorPosChanged();
    CheckTableChanged();
    bool result = false;
    // With no filter text, or in the BDE-like mode while Filtered is off, a find is plain
    // navigation, and success means that the cursor did not run past the end it was moving to.
    if (Filter().empty() || (bdeLikeFilter_ && !Filtered())) {
        if (restart && goForward)
            First();
        else if (restart)
            Last();
        else if (goForward)
            Next();
        else
            Prior();
        result = goForward ? !Eof() : !Bof();
        SetFound(result);
        if (result)
            DoAfterScroll();
        return result;
    }
    TvelmDataManager& table = *Table();
    // The parser marks matches by physical record number. Collecting them by walking the visible
    // list keeps the find list in the current order and leaves out records that are not visible.
    const auto rebuildFindList = [&] {
        const std::vector<uint8_t>& bits = findParser_->Parse();
        findList_.clear();
        for (const int32_t recNo : visible_)
            if (recNo >= 0 && recNo < static_cast<int32_t>(bits.size()) && bits[static_cast<size_t>(recNo)] != 0)
                findList_.push_back(recNo);
        listChanged_ = false;
    };
    if (restart || findParser_->Expression() != Filter()) {
        auto options = static_cast<uint8_t>(FilterOptions());
        // Whole values unless the text's value ends in "*".
        const std::string& text = Filter();
        // The star is looked for one place before the end, because the last character is the
        // closing quote, as in Name = 'anna*'. For Name = 'anna' whole values are compared, so
        // anna0 is not found.
        if ((options & kSearchNoPartial) == 0 && !(text.size() >= 2 && text[text.size() - 2] == '*'))
            options |= kSearchNoPartial;
        findParser_->Options = options;
        findParser_->Prepare(text);
        rebuildFindList();
        // The position lies just outside the list, so that the first step enters it: from -1 a
        // forward find starts at entry 0, and from the list's size a backward one starts at the
        // last entry.
        findPosition_ = restart ? (goForward ? -1 : static_cast<int32_t>(findList_.size())) : -1;
    } else if (listChanged_) {
        rebuildFindList();
        // The rebuilt list may be shorter. A position of 5 with three entries left becomes 3, from
        // which a backward find goes to entry 2 and a forward one ends at once.
        findPosition_ = std::min(findPosition_, static_cast<int32_t>(findList_.size()));
    }
    (void)table;
    const auto size = static_cast<int32_t>(findList_.size());
    // The position moves only when an entry is really visited. With matches 3, 4 and 18 and the
    // position on 18, a further forward find fails and stays there, and the next backward find
    // gives 4. Entries that have no place in the visible list are passed over.
    for (int32_t i = goForward ? findPosition_ + 1 : findPosition_ - 1; i >= 0 && i < size; i += goForward ? 1 : -1) {
        findPosition_ = i;
        const int32_t position = FindPositionByPhysRecNo(findList_[static_cast<size_t>(i)]);
        if (position >= 0) {
            position_ = position;
            result = true;
            break;
        }
    }
    if (result && Active())
        Resync(rmExact | rmCenter);
    SetFound(result);
    if (result)
        DoAfterScroll();
    return result;
}

// --- Locate and lookup ------------------------------------------------------------

int32_t TvelmDataset::PrepareAndLocate(const std::string& keyFields, const TVariant& keyValues, uint8_t options,
                                       uint8_t op)
{
    TSessionLockGuard lock(connection_.Session());
    TvelmDataManager& table = *Table();
    const std::vector<std::string> names = SplitFieldNames(keyFields);
    // A single value is treated as a list of one, so that names and values can be paired by their
    // position.
    const std::vector<TVariant> values = keyValues.IsArray() ? keyValues.Items() : std::vector<TVariant>{keyValues};
    std::vector<TSearchOperation> conditions;
    for (size_t i = 0; i < names.size(); ++i) {
        TSearchOperation condition;
        condition.FieldName = names[i];
        condition.FieldNumber = table.InternalGetFieldNo(utf8ToAnsi(names[i]), true);
        condition.Operator = op;
        condition.Partial = (options & kSearchNoPartial) == 0 ? 1 : 0;
        conditions.push_back(std::move(condition));
    }
    // Checked for all fields before any value is converted: a missing or NULL key value means
    // nothing is found. It does not look for NULL fields, whereas an empty string does, since
    // PrepareValueBuffer takes empty text as NULL.
    for (size_t i = 0; i < conditions.size(); ++i)
        if (i >= values.size() || values[i].IsClear())
            return -1;
    for (size_t i = 0; i < conditions.size(); ++i) {
        TSearchOperation& condition = conditions[i];
        const TVariant& value = values[i];
        const uint8_t type = condition.FieldNumber >= 0
                                 ? table.FieldHeaders()[static_cast<size_t>(condition.FieldNumber)].Type
                                 : 0;
        // Values pass through text so that PrepareValueBuffer can convert them to the field's own
        // type. The integer 7 can therefore be sought in a string field as "7".
        std::string text;
        switch (value.VarType()) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64: text = std::to_string(value.AsInt64()); break;
        case varSingle:
        case varDouble:
        case varCurrency: {
            char digits[64];
            // std::to_chars without a precision writes the shortest text that reads back as the
            // same double, so a float key loses nothing on its way through FloatOf. A whole value
            // such as 5.0 becomes "5", which an integer field accepts too.
            const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value.AsDouble());
            text.assign(digits, error == std::errc() ? end : digits);
            break;
        }
        case varDate:
            if (type == kFtDate || type == kFtTime || type == kFtDateTime) {
                // A date is written in its stored form, never through text.
                InitValueBuffer(condition.ValueBuffer.size() == static_cast<size_t>(table.RecordSize())
                                    ? condition.ValueBuffer
                                    : (condition.ValueBuffer.assign(static_cast<size_t>(table.RecordSize()), 0),
                                       condition.ValueBuffer));
                // InitValueBuffer has marked all fields NULL, so the bits must be cleared again or
                // the date just being stored would compare as NULL.
                std::memset(condition.ValueBuffer.data() + table.NullBitmapOffset(), 0,
                            static_cast<size_t>(table.NullBitmapSize()));
                uint8_t* place = condition.ValueBuffer.data() + table.FieldOffset(condition.FieldNumber);
                const double native = DateTimeToNative(type, value.AsDateTime());
                if (type == kFtDateTime)
                    StoreDoubleLE(place, native);
                else
                    StoreInt32LE(place, static_cast<int32_t>(native));
                continue;
            }
            text = FormatDateTime("c", value.AsDateTime());
            break;
        case varString: text = ansiToUtf8(value.AsString()); break;
        case varOleStr: text = value.AsUtf8(); break;
        case varBoolean: text = value.AsBoolean() ? "true" : "false"; break;
        default:
            throw ELegacyError("TvelmDataset.PrepareAndLocate - Unsupported variant type " +
                               std::to_string(value.VarType()));
        }
        PrepareValueBuffer(condition.FieldNumber, condition.Operator, condition.ValueBuffer, &text);
    }
    return LocateRecord(conditions, options);
}

int32_t TvelmDataset::LocateRecord(std::vector<TSearchOperation>& conditions, uint8_t options)
{
    TSessionLockGuard lock(connection_.Session());
    CheckTableChanged();
    TvelmDataManager& table = *Table();
    if (visible_.empty() || conditions.empty())
        return -1;
    const auto n = static_cast<int32_t>(conditions.size());
    const auto caseSensitive = (options & kSearchCaseInsensitive) == 0;
    const auto conditionName = [&](const TSearchOperation& c) {
        return c.FieldNumber < 0 ? ansiToUtf8(table.Header().IdFieldName) : c.FieldName;
    };
    // Without a usable index the visible list is scanned in its own order and the first hit is the
    // answer. The list already reflects the filters, so the record is not tested against them
    // again.
    if (n == 1 && FindIndexForFields(conditionName(conditions[0]), "", caseSensitive) < 0) {
        lastMatchIndex_ = -1;
        for (const int32_t recNo : visible_)
            if (IsRecordMatches(conditions[0], options, table.GetRecord(recNo)))
                return recNo;
        return -1;
    }
    // The driving condition: the first that matches at most a twentieth
    // of the records, else the one that matches fewest.
    int32_t driving = 0;
    if (n > 1) {
        std::vector<int32_t> unused;
        int32_t fewest = -1;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t count = GetMatchedRecordsArray(conditions[static_cast<size_t>(i)], options, true, unused);
            // Integer division sets the limit: with 40 records a condition matching at most 2 is
            // taken at once and later ones are not counted. Below 20 records the limit is 0, so
            // only a condition without matches ends the loop early.
            if (count <= table.RecordCount() / 20) {
                driving = i;
                break;
            }
            if (fewest < 0 || count < fewest) {
                fewest = count;
                driving = i;
            }
        }
    }
    std::vector<int32_t> matches;
    GetMatchedRecordsArray(conditions[static_cast<size_t>(driving)], options, false, matches);
    std::vector<int32_t> candidates;
    for (const int32_t recNo : matches) {
        const uint8_t* stored = table.GetRecord(recNo);
        bool all = true;
        for (int32_t i = 0; i < n && all; ++i)
            if (i != driving)
                all = IsRecordMatches(conditions[static_cast<size_t>(i)], options, table.GetRecord(recNo));
        // The record is fetched again after the other conditions have read records, then copied,
        // so the checks that follow work on bytes of their own. The filters must be applied here
        // because the matches come from the whole table, not from the visible list.
        stored = table.GetRecord(recNo);
        const std::vector<uint8_t> record(stored, stored + table.RecordSize());
        if (all && RecordFitsVisibleList(record.data(), true))
            candidates.push_back(recNo);
    }
    if (candidates.empty())
        return -1;
    // Both ways return the candidate that comes first in the current order. Many candidates are
    // marked and met by walking the visible list; up to nine are compared with each other under
    // the current index, which avoids that walk.
    if (candidates.size() > 9) {
        std::vector<uint8_t> marked(static_cast<size_t>(std::max(table.RecordCount(), 0)), 0);
        for (const int32_t recNo : candidates)
            marked[static_cast<size_t>(recNo)] = 1;
        for (const int32_t recNo : visible_)
            if (recNo >= 0 && recNo < static_cast<int32_t>(marked.size()) && marked[static_cast<size_t>(recNo)] != 0)
                return recNo;
        return -1;
    }
    // The candidate that sorts first under the current index.
    const IndexHeaderType& index = table.Index(currentIndex_);
    int32_t best = candidates[0];
    std::vector<uint8_t> bestRecord(table.GetRecord(best), table.GetRecord(best) + table.RecordSize());
    for (size_t i = 1; i < candidates.size(); ++i) {
        const uint8_t* stored = table.GetRecord(candidates[i]);
        // Only a strictly smaller record replaces the best one, so among equal keys the earlier
        // candidate stays. The best record is kept as a copy to compare the later ones against.
        if (table.CompareRecords(index, stored, bestRecord.data()) < 0) {
            best = candidates[i];
            bestRecord.assign(stored, stored + table.RecordSize());
        }
    }
    return best;
}

bool TvelmDataset::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options)
{
    TSessionLockGuard lock(connection_.Session());
    CheckBrowseMode();
    uint8_t bits = 0;
    if (options & loCaseInsensitive)
        bits |= kSearchCaseInsensitive;
    // The flag is turned round: callers ask for partial keys, while the search bits ask for whole
    // values.
    if ((options & loPartialKey) == 0)
        bits |= kSearchNoPartial;
    const int32_t recNo = PrepareAndLocate(keyFields, keyValues, bits, soEqual);
    // A failed search returns before any scroll event, and the cursor stays on its record.
    if (recNo < 0)
        return false;
    DoBeforeScroll();
    SetTablePositionByPhysRecNo(recNo);
    if (Active())
        Resync(rmExact | rmCenter);
    DoAfterScroll();
    return true;
}

TVariant TvelmDataset::Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields)
{
    TSessionLockGuard lock(connection_.Session());
    CheckBrowseMode();
    // Unlike Locate, a lookup takes no options: it compares whole values and respects letter case.
    const int32_t recNo = PrepareAndLocate(keyFields, keyValues, kSearchNoPartial, soEqual);
    if (recNo < 0)
        return TVariant::Null();
    // The fields read the located record from the private buffer; the
    // cursor and the active record stay.
    privateBuffer_.assign(static_cast<size_t>(StoredRecordSize() + 8 + CalcFieldsSize()), 0);
    FillRecordBuffer(privateBuffer_.data(), Table()->GetRecord(recNo));
    privateBufferInUse_ = true;
    TVariant result;
    try {
        const std::vector<std::string> names = SplitFieldNames(resultFields);
        std::vector<TVariant> values;
        for (const std::string& name : names)
            values.push_back(FieldByName(name)->AsVariant());
        // One result field gives its bare value, several give an array in the order of the names.
        result = values.size() == 1 ? values[0] : TVariant::FromArray(std::move(values));
    } catch (...) {
        // The flag must be cleared on failure too, for instance when reading a field throws.
        // Otherwise later field reads would go on using the looked-up record instead of the active
        // one.
        privateBufferInUse_ = false;
        throw;
    }
    privateBufferInUse_ = false;
    return result;
}

}  // namespace ruv::legacy
