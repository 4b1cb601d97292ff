#pragma once
// The one error type every layer throws: the original engine's numbers
// (6 overflow, 13 type mismatch, 52/53/76 files, 3021 … database) with a
// German or engine description, so handlers can react by number.
#include <QString>
#include <exception>
#include <string>

namespace platform {

class Error : public std::exception {
public:
    Error(long number, QString description)
        : number_(number), description_(std::move(description)),
          what_(description_.toStdString()) {}

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    long number_;
    QString description_;
    std::string what_;
};

// Common run-time error numbers.
namespace err {
constexpr long Overflow = 6;
constexpr long TypeMismatch = 13;
constexpr long BadFileNameOrNumber = 52;
constexpr long FileNotFound = 53;
constexpr long PermissionDenied = 70;
constexpr long PathNotFound = 76;
constexpr long InvalidProcedureCall = 5;
}  // namespace err

// "Es ist folgender Fehler aufgetreten: " & number & " - " & description
QString fehlerText(long number, const QString& description);
inline QString fehlerText(const Error& e) { return fehlerText(e.number(), e.description()); }

}  // namespace platform
