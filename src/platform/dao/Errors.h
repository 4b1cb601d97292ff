#pragma once
// The database engine's error numbers, thrown as platform::Error so that
// handlers can react by number and show the description. No description ever
// contains a password: it never reaches this layer's texts.
#include <QString>

#include "platform/text/Error.h"

namespace platform::dao {

namespace err {
constexpr long Reserved = 3000;
constexpr long InvalidArgument = 3001;
constexpr long TableExists = 3010;
constexpr long UpdateWithoutEdit = 3020;
constexpr long NoCurrent = 3021;  // no current record
constexpr long Duplicate = 3022;
constexpr long FileNotFound = 3024;
constexpr long DiskFull = 3026;
constexpr long ReadOnly = 3027;
constexpr long NotValidPassword = 3031;
constexpr long NoTransaction = 3034;
constexpr long OutOfMemory = 3035;  // system resources exceeded
constexpr long InvalidPath = 3044;
constexpr long FileInUse = 3045;
constexpr long Corrupt = 3049;
constexpr long CannotLock = 3050;  // the side file that keeps the locks cannot be used
constexpr long CannotOpen = 3051;
constexpr long Cancelled = 3059;
constexpr long TooFewParameters = 3061;
constexpr long SyntaxError = 3075;
constexpr long TableNotFound = 3078;
constexpr long NoReadPermission = 3112;
constexpr long InvalidName = 3125;
constexpr long InvalidStatement = 3129;
constexpr long FieldTooSmall = 3163;
constexpr long FieldNotUpdatable = 3164;
constexpr long RecordDeleted = 3167;
constexpr long FieldDefinedTwice = 3191;
constexpr long DataChanged = 3197;  // changed by another while it was read
constexpr long DatabaseExists = 3204;
constexpr long TableInUse = 3211;
constexpr long InvalidOperation = 3219;
constexpr long InvalidFieldType = 3259;
constexpr long RecordLocked = 3260;
constexpr long ItemNotFound = 3265;
constexpr long FieldInIndex = 3280;
constexpr long NullNotAllowed = 3314;
constexpr long ZeroLengthNotAllowed = 3315;
constexpr long UnrecognizedFormat = 3343;
constexpr long NumericOverflow = 3349;
constexpr long ExclusivelyOpen = 3356;  // another program works on the whole file
constexpr long ObjectInvalid = 3420;
constexpr long ConversionError = 3421;
}  // namespace err

// The engine's description for a number; `name` fills the object name where
// the text has one ("Datei 'x' nicht gefunden.").
QString beschreibung(long number, const QString& name = {});

[[noreturn]] void fehler(long number, const QString& name = {});

// 3045 for a file that is open in another window of this program (the
// description says so; fehler(FileInUse) names another program).
[[noreturn]] void fehlerInDiesemProgramm(const QString& name);

}  // namespace platform::dao
