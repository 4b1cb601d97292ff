#pragma once
// Constants and the value type of the database layer, named as DAO names them
// so that calling code reads like the original.
//
// Values are QVariant:
//   null QVariant          Null (distinct from the empty string)
//   QString                Text and Memo
//   QByteArray             raw bytes (Memo holding a file, Long Binary)
//   bool                   Yes/No
//   int / qlonglong        Byte, Integer, Long, counter
//   float / double         Single, Double
//   text::Currency         Currency (exact ten-thousandths)
//   QDateTime              Date (a QDate or QTime may be assigned)
#include <QVariant>

#include <cstdint>

#include "platform/text/Datum.h"

namespace platform::dao {

using Value = QVariant;
using Currency = platform::text::Currency;

// Tags the objects a window opened, so it can close its own and no others.
using Owner = const void*;

// Position of a record in its recordset, stable while the recordset is open.
using Bookmark = qint64;

// Field types (Field.Type).
enum FieldType : int {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbLongBinary = 11,
    dbMemo = 12,
};

// Field attributes (Field.Attributes).
enum FieldAttribute : long {
    dbFixedField = 1,
    dbVariableField = 2,
    dbAutoIncrField = 16,
    dbUpdatableField = 32,
};

// Recordset types (OpenRecordset's type argument).
enum RecordsetType : int {
    dbOpenDefault = 0,  // a table name opens as table, anything else as dynaset
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8,
};

// Recordset.EditMode.
enum EditMode : int {
    dbEditNone = 0,
    dbEditInProgress = 1,
    dbEditAdd = 2,
};

// The size Jet gives a Text field when none is set.
constexpr long kDefaultTextSize = 50;

inline Value currencyValue(int64_t zehntausendstel) { return QVariant::fromValue(Currency{zehntausendstel}); }
inline bool isCurrency(const Value& v) { return v.metaType() == QMetaType::fromType<Currency>(); }

}  // namespace platform::dao
