#pragma once
// The program's log: one category of its own ("belegarium"), which
// protokollEinrichten() writes into a file in the user's state folder
// ($XDG_STATE_HOME/Belegarium, by default ~/.local/state/Belegarium), one
// file per program, rotated at a size. Never a secret: passwords, keys and
// what users type stay out of messages, and the installation's secrets
// named to it are blanked should one slip into a line. Nothing of a record
// either: the program writes its lines through info()/warnung()/debug(),
// whose values are of kinds that cannot hold any.
//
//   platform::log::info(Meldetext("%1 nicht lesbar").arg(Programmdatei{ini}));
//   catch (const platform::Error&) { platform::log::verschluckt("Fensterplatz lesen"); }
#include <QString>

#include <source_location>

#include "platform/log/Kategorien.h"
#include "platform/text/Meldetext.h"

namespace platform::log {

// $XDG_STATE_HOME/Belegarium (an absolute XDG_STATE_HOME only), else
// ~/.local/state/Belegarium.
QString protokollOrdner();

// From now on messages of the category (info and up; debug with
// QT_LOGGING_RULES="belegarium.debug=true") and warnings of any category
// are appended to <folder>/<programm>.log (mode 0600, folder 0700); the
// file is rotated to .1, .2, .3 once it grows past kGrenze. Several
// processes of a program share the file: each line is written whole, and
// the rotation takes <programm>.log.lock beside it for itself, so no line of
// any of them is lost (without that lock file nothing is rotated). The lock
// is held only on the lock file that stands at the path: one removed or
// replaced meanwhile is opened anew before the next line or rotation. Control
// and line-breaking characters (C0, C1, U+2028/U+2029, bidirectional
// controls) are written as escapes and a backslash doubled, so one entry is
// one line and reads back as written. Other
// messages go where they went before. Returns the file's path, empty when it
// cannot be written (then nothing is logged to a file).
QString protokollEinrichten(const QString& programm);
// Back to the handler before; the file is closed.
void protokollBeenden();
inline constexpr qint64 kGrenze = 1024 * 1024;
inline constexpr int kAlteDateien = 3;
// Tests: the size past which the file is rotated (0: kGrenze again).
void rotationsgrenzeSetzen(qint64 bytes);

// A text that must never reach the log (a password, a key): blanked to
// "***" wherever it would stand in a written line, also as QDebug quotes
// it, percent-encoded, or escaped. Texts shorter than four characters are
// not taken (they would blank ordinary words).
void geheimnisMelden(const QString& geheimnis);

// The program's own lines: the wording of `m` with its values as the
// Meldetext kinds allow (platform/text/Meldetext.h), so that nothing of a
// record, a mail, an inbox file or a field reaches the file.
void info(const platform::Meldetext& m);
void warnung(const platform::Meldetext& m);
void debug(const platform::Meldetext& m);

// Inside a catch block that passes over a failure: logs what was being done
// (a text of the program's own), why it failed and where (file and line).
// Why: the program's error by its number and the wording of its
// description, a system error by its code, any other exception by its type
// (their texts may quote a path or a value). An expected failure (the
// program's own error, a runtime or system error) at info, or at debug with
// verschlucktLeise() for one that comes often; an unexpected one (out of
// memory, a logic error, anything that is no std::exception) at warning.
void verschluckt(const char* was, std::source_location wo = std::source_location::current());
void verschlucktLeise(const char* was, std::source_location wo = std::source_location::current());

// Runs one step of several whose failures are passed over each by itself (a
// window's loading or closing): a failure is logged with the place of the
// call, and the next step runs.
template <typename F>
void still(F&& schritt, const char* was = "Schritt", std::source_location wo = std::source_location::current()) {
    try {
        schritt();
    } catch (...) {
        verschluckt(was, wo);
    }
}

}  // namespace platform::log
