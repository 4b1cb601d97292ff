#pragma once
// The one error type every layer throws: the original engine's numbers
// (6 overflow, 13 type mismatch, 52/53/76 files, 3021 … database) with a
// German or engine description, so handlers can react by number.
#include <QString>

#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>

#include "platform/text/Meldetext.h"

namespace platform {

class Error : public std::exception {
public:
    // A description built as text: for the log, all of it is a value.
    Error(long number, QString description)
        : number_(number),
          description_(std::move(description)),
          meldetext_(description_),
          what_(description_.toStdString()) {}
    // A description as wording and values: the log keeps the wording.
    template <std::size_t N>
    Error(long number, const char (&wortlaut)[N]) : Error(number, Meldetext(wortlaut)) {}
    // (A template, so that Error(n, {}) stays a text.)
    template <typename M, typename = std::enable_if_t<std::is_same_v<M, Meldetext>>>
    Error(long number, const M& description)
        : number_(number),
          description_(description.text()),
          meldetext_(description),
          what_(description_.toStdString()) {}

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const Meldetext& meldetext() const noexcept { return meldetext_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    QString description_;
    Meldetext meldetext_;
    std::string what_;
};

// Common run-time error numbers.
namespace err {
constexpr long Overflow = 6;
constexpr long TypeMismatch = 13;
constexpr long BadFileNameOrNumber = 52;
constexpr long FileNotFound = 53;
constexpr long DiskFull = 61;
constexpr long PermissionDenied = 70;
constexpr long FileAccess = 75;
constexpr long PathNotFound = 76;
constexpr long InvalidProcedureCall = 5;
}  // namespace err

// A failed file call by its cause (errno): 61 "Datenträger voll" for a full
// disk or quota, 70 "Zugriff verweigert", 57 for an I/O error, 76 for a
// missing folder, else 75.
Error dateifehler(int fehlernummer);

// "Es ist folgender Fehler aufgetreten: " & number & " - " & description
QString fehlerText(long number, const QString& description);
inline QString fehlerText(const Error& e) { return fehlerText(e.number(), e.description()); }
// The same as wording and values, for an error box (its log line).
Meldetext fehlerMeldung(long number, const Meldetext& description);
inline Meldetext fehlerMeldung(const Error& e) { return fehlerMeldung(e.number(), e.meldetext()); }

}  // namespace platform
