#pragma once
// German date, time and currency text, and the clock everything asks for "now".
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform::text {

// "dd.mm.yyyy", "hh:mm:ss", and both with one blank between.
QString datumText(const QDate& d);
QString zeitText(const QTime& t);
QString datumZeitText(const QDateTime& dt);
// "ddmmyyyyhhnnss" for generated file names.
QString zeitstempelName(const QDateTime& dt);

// Two-digit years are read with the window 1930-2029.
int vierstelligesJahr(int year);
// A date typed as d.m.yy, d.m.yyyy (also with "-" or "/"); nullopt when the
// text is no real date ("31.02.2020").
std::optional<QDate> datumAusText(const QString& text);
std::optional<QTime> zeitAusText(const QString& text);
// "dd.mm.yyyy hh:mm:ss" or a date alone.
std::optional<QDateTime> datumZeitAusText(const QString& text);

// Currency: Jet's fixed point with four decimals, held as ten-thousandths.
struct Currency {
    int64_t zehntausendstel = 0;
    static Currency fromDouble(double v);
    double toDouble() const { return static_cast<double>(zehntausendstel) / 10000.0; }
    friend bool operator==(const Currency&, const Currency&) = default;
    friend auto operator<=>(const Currency&, const Currency&) = default;
};
// "1.234,56", "1,2346", "0,005" (German grouping, the decimals it has: at
// least two, up to the four it holds).
QString waehrungText(Currency c);
// Reads "1.234,56", "1234,5", "-12" …; nullopt for anything else.
std::optional<Currency> waehrungAusText(const QString& text);

// The clock. Tests set a fixed time; nullptr restores the system clock.
QDateTime jetzt();
QDate heute();
void setzeUhr(std::function<QDateTime()> uhr);

}  // namespace platform::text
