// The field types of the dataset layer. The numbers are the platform's
// TFieldType numbering and stay fixed: stored structures, the data front's
// type codes (1 string, 3 integer, 5 Boolean, 6 float, 11 date-time, 15 BLOB,
// 24 wide string) and the engine's type table all rely on them.
//
// Header only, so that every layer (the engine's storage included) can name
// the types without linking anything.
#pragma once

#include <cstdint>

enum TFieldType : uint8_t {
  ftUnknown = 0,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
};

// True for the types whose value lives outside the record and travels through
// a BLOB stream.
constexpr bool IsBlobFieldType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftGraphic || type == ftFmtMemo ||
         type == ftParadoxOle || type == ftDBaseOle || type == ftTypedBinary || type == ftOraBlob ||
         type == ftOraClob;
}
