#pragma once
// One description per field type of an archive's record table: what its
// entry box is called, how long it is and what it says, which keys and
// pasted texts it takes, how its text is read, what leaving it does and
// which hint a refused key gets. The capture form, Flinkor, the search
// mask, the query builder, a changed hit-list cell and the archive forms
// all take a type's behaviour from here.
#include <QString>

#include "core/Eingaberegeln.h"
#include "platform/dao/Types.h"

namespace core {

// The program whose box is built: where Flinkor differs, its own column.
enum class Programm { Belegarium, Flinkor };

struct Feldtyp {
    platform::dao::FieldType daoTyp;
    // The name the field builders write to globFeldtypen; empty for types
    // that get no entry box (the notes field, yes/no, byte, single ...).
    QString typname;
    // The name the archive forms show in their field lists.
    QString formname;
    Feldart art = Feldart::Text;
    // MaxLength of the box; 0: the field's own size.
    int laenge = 0;
    int laengeFlinkor = 0;
    QString tooltip;
    // Whether the amount box takes "-" as a key.
    bool minus = true;
    bool minusFlinkor = true;
    // Leaving the box rewrites its text (amounts: digit groups, decimals).
    bool formatBeimVerlassen = false;
    // The hint of a refused key or paste, and its title.
    QString hinweis;
    QString hinweistitel;
    // The smallest and largest whole number the field holds (numbers only).
    qint64 kleinste = 0;
    qint64 groesste = 0;
    // What the field holds, as the message of a value beyond it says.
    QString bereich;
    // A hit list's cell of this type can be changed (read by `art`).
    bool zelle = false;

    bool eingabefeld() const { return !typname.isEmpty(); }
    int boxlaenge(Programm p, long feldgroesse) const;
    bool minusErlaubt(Programm p) const { return p == Programm::Flinkor ? minusFlinkor : minus; }
    bool zeichenErlaubt(QChar c, Programm p = Programm::Belegarium) const;
    // A text pasted into the box as the box takes it; nullopt: refused with
    // the hint.
    std::optional<QString> einfuegetext(const QString& text, Programm p = Programm::Belegarium) const;
    // The box's text once it is left.
    QString beimVerlassen(const QString& text) const;
};

// The row of a database type; a type the table does not know reads as a
// field without entry box ("Binär" in the archive forms).
const Feldtyp& Feldtyp_von(int daoTyp);
// The row of a type name as globFeldtypen holds it; anything else is text.
const Feldtyp& Feldtyp_von(const QString& typname);

// The type the archive forms create for one of their names ("Text",
// "Zahl", "Datum", "Währung"); nullptr for any other name.
const Feldtyp* Feldtyp_zum_Anlegen(const QString& formname);

// A whole number typed into a box of a number type: digits, a minus put in
// otherwise (a recognised zone, a hit-list cell) taken as the field allows.
struct Zahlwert {
    enum Fehler { Keiner, KeineZahl, Ueberlauf };
    Fehler fehler = Keiner;
    qint64 wert = 0;
};
Zahlwert Zahl_lesen(const Feldtyp& typ, const QString& text);

}  // namespace core
