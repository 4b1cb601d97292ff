/*
 * Turns the engine's error numbers into German messages and throws them. A caller hands fehler a
 * number and, where the text names something, the name; fehler gets the text from beschreibung and
 * throws both as one platform::Error. A file held by another window of the same program has its
 * own thrower, with other words under the same number. Nothing is kept between calls.
 */
#include "platform/dao/Errors.h"

namespace platform::dao {

// A text has at most one placeholder, %1, filled by a single arg call. So a name that itself
// contains "%1" goes in unchanged, and an empty name leaves empty quotes: "Datei '' nicht
// gefunden."
QString beschreibung(long number, const QString& name) {
    using namespace err;
    // The labels are the constants from err, so two constants with the same value would not
    // compile here. Texts without %1 ignore the name.
    switch (number) {
    case InvalidArgument: return QStringLiteral("Ungültiges Argument.");
    case TableExists: return QStringLiteral("Tabelle '%1' existiert bereits.").arg(name);
    case UpdateWithoutEdit: return QStringLiteral("Aktualisieren oder Abbrechen ohne Hinzufügen oder Bearbeiten.");
    case NoCurrent: return QStringLiteral("Kein aktueller Datensatz.");
    // Adjacent literals are joined into one string, so each piece but the last must end in a
    // blank, or two words run together.
    case Duplicate:
        return QStringLiteral(
            "Die Änderungen wurden nicht ausgeführt, da sie doppelte Werte im Index, "
            "Primärschlüssel oder in der Beziehung erzeugen würden.");
    case FileNotFound: return QStringLiteral("Datei '%1' nicht gefunden.").arg(name);
    case DiskFull: return QStringLiteral("Nicht genügend Speicherplatz auf dem Datenträger.");
    case ReadOnly: return QStringLiteral("Aktualisieren nicht möglich. Datenbank oder Objekt ist schreibgeschützt.");
    case NotValidPassword: return QStringLiteral("Kein gültiges Kennwort.");
    case NoTransaction:
        return QStringLiteral(
            "Sie haben versucht, eine Transaktion zu bestätigen oder zurückzusetzen, "
            "ohne sie zuvor zu beginnen.");
    case OutOfMemory: return QStringLiteral("Systemressourcen überschritten: nicht genügend Arbeitsspeicher.");
    case InvalidPath: return QStringLiteral("'%1' ist kein zulässiger Pfad.").arg(name);
    case FileInUse:
        return QStringLiteral(
                   "'%1' konnte nicht verwendet werden; Datei wird bereits verwendet. Sie ist an einem "
                   "anderen Arbeitsplatz oder in einem anderen Programm geöffnet; versuchen Sie es erneut, "
                   "wenn sie dort geschlossen ist.")
            .arg(name);
    case ExclusivelyOpen:
        return QStringLiteral(
                   "Sie versuchen, die Datenbank '%1' zu öffnen, die bereits von einem anderen Programm "
                   "exklusiv geöffnet ist (etwa zum Komprimieren). Versuchen Sie es erneut, wenn die "
                   "Datenbank verfügbar ist.")
            .arg(name);
    case Corrupt:
        return QStringLiteral(
                   "Die Datenbank '%1' kann nicht geöffnet werden. Die Datei ist möglicherweise "
                   "beschädigt.")
            .arg(name);
    case CannotLock: return QStringLiteral("Die Datei '%1' kann nicht gesperrt werden.").arg(name);
    case CannotOpen:
        return QStringLiteral("Die Datei '%1' kann nicht geöffnet werden. Sie haben keine Berechtigung.").arg(name);
    case Cancelled: return QStringLiteral("Vorgang vom Benutzer abgebrochen.");
    // For this number and the next, name is a piece of the query, not a file or table: the unknown
    // name here, the faulty expression there.
    case TooFewParameters: return QStringLiteral("Zu wenig Parameter. Unbekannter Name '%1'.").arg(name);
    case SyntaxError: return QStringLiteral("Syntaxfehler in Abfrageausdruck '%1'.").arg(name);
    case TableNotFound: return QStringLiteral("Die Eingabetabelle oder Abfrage '%1' wurde nicht gefunden.").arg(name);
    case NoReadPermission: return QStringLiteral("Keine Leseberechtigung für '%1'.").arg(name);
    case InvalidName:
        return QStringLiteral(
                   "'%1' ist kein zulässiger Name. Stellen Sie sicher, dass er keine ungültigen "
                   "Zeichen oder Satzzeichen enthält und nicht zu lang ist.")
            .arg(name);
    case InvalidStatement: return QStringLiteral("Ungültige SQL-Anweisung; 'SELECT' erwartet.");
    case FieldTooSmall: return QStringLiteral("Das Feld ist zu klein für die Datenmenge, die Sie hinzufügen wollten.");
    case FieldNotUpdatable: return QStringLiteral("Feld '%1' kann nicht aktualisiert werden.").arg(name);
    case RecordDeleted: return QStringLiteral("Datensatz ist gelöscht.");
    case FieldDefinedTwice: return QStringLiteral("Feld '%1' kann nicht mehrfach definiert werden.").arg(name);
    case DataChanged: return QStringLiteral("Die Daten wurden während des Lesens von einem anderen Programm geändert.");
    case DatabaseExists: return QStringLiteral("Datenbank existiert bereits.");
    case TableInUse:
        return QStringLiteral("Die Tabelle '%1' konnte nicht gesperrt werden, da sie bereits verwendet wird.")
            .arg(name);
    case InvalidOperation: return QStringLiteral("Unzulässige Operation.");
    case InvalidFieldType: return QStringLiteral("Ungültiger Felddatentyp.");
    case RecordLocked: return QStringLiteral("Aktualisieren nicht möglich; zurzeit gesperrt.");
    case ItemNotFound: return QStringLiteral("Element in dieser Auflistung nicht gefunden.");
    case FieldInIndex:
        return QStringLiteral("Das Feld '%1' ist Teil eines Indexes und kann nicht gelöscht werden.").arg(name);
    case NullNotAllowed: return QStringLiteral("Das Feld '%1' darf keinen Nullwert enthalten.").arg(name);
    case ZeroLengthNotAllowed:
        return QStringLiteral("Feld '%1' kann keine Zeichenfolge der Länge Null sein.").arg(name);
    case UnrecognizedFormat: return QStringLiteral("Nicht erkennbares Datenbankformat '%1'.").arg(name);
    case NumericOverflow: return QStringLiteral("Numerischer Feldüberlauf.");
    case ObjectInvalid: return QStringLiteral("Objekt ungültig oder nicht mehr festgelegt.");
    case ConversionError: return QStringLiteral("Datentypkonvertierungsfehler.");
    // Also takes err::Reserved (3000), which has no case of its own. The name "x" gives
    // "Reservierter Fehler (x)."; without a name the brackets are left out.
    default:
        return name.isEmpty() ? QStringLiteral("Reservierter Fehler.")
                              : QStringLiteral("Reservierter Fehler (%1).").arg(name);
    }
}

// The number travels in the exception beside the text, so handlers can tell cases apart without
// reading German. It is declared [[noreturn]], so each path through it must end in the throw.
void fehler(long number, const QString& name) { throw platform::Error(number, beschreibung(number, name)); }

// Builds its text here because beschreibung(FileInUse) speaks of another program. A handler that
// looks only at the number treats both alike; one that makes the text anew from the number loses
// the hint to this program's own window.
void fehlerInDiesemProgramm(const QString& name) {
    throw platform::Error(err::FileInUse,
                          QStringLiteral("'%1' konnte nicht verwendet werden; Datei wird bereits verwendet. Sie ist in "
                                         "einem anderen Fenster dieses Programms geöffnet; schließen Sie es dort und "
                                         "versuchen Sie es erneut.")
                              .arg(name));
}

}  // namespace platform::dao
