#pragma once
// The VB conversions the program's logic is written against.
#include <QString>

#include <cstdint>

namespace platform::text {

// Str: one leading blank for zero and positive numbers.
QString Str(long long value);
QString Str(double value);
// CInt/CLng: banker's rounding; out of range throws Error 6 ("Überlauf").
int16_t CInt(double value);
int32_t CLng(double value);
// CInt/CLng of a text: numeric text as Val would read it, else Error 13.
int16_t CInt(const QString& value);
int32_t CLng(const QString& value);
// Val: leading number of a text, blanks ignored, 0 when none; &H/&O prefixes.
double Val(const QString& text);
// IsNumeric for German input ("1.234,5" counts, as VB with German locale).
bool IsNumeric(const QString& text);
// UCase/LCase by single characters: "ß" stays "ß".
QString UCase(const QString& text);
QString LCase(const QString& text);
// Trim/LTrim/RTrim remove blanks only (not tabs), as VB does.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);
// VB string helpers with 1-based positions.
QString Left(const QString& text, int n);
QString Right(const QString& text, int n);
QString Mid(const QString& text, int start, int length = -1);
int InStr(const QString& text, const QString& what, int start = 1);
QString Replace(const QString& text, const QString& what, const QString& with);

// CR LF, as vbCrLf.
inline const QString vbCrLf = QStringLiteral("\r\n");

}  // namespace platform::text
