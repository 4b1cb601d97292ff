/*
 * Keeps a fixed table with one row per database field type and answers from it how a value of that
 * type is named, typed, pasted, read and reformatted. Callers first fetch a row, by database type,
 * by type name or by the name shown in the archive forms, and then ask that row or pass it to the
 * number reader. The rows are shared and constant, so the references and pointers handed out stay
 * valid until the program ends.
 */
#include "core/Feldtyp.h"

#include <QRegularExpression>

#include <array>

namespace core {

namespace dao = platform::dao;

namespace {

const QString kZahlTip;
const QString kBetragTip = QStringLiteral("Währungsfeld - Beträge mit zwei Dezimalstellen");
const QString kDatumTip = QStringLiteral("Datumsfeld - Datum im Format TT.MM.JJJJ");
const QString kTextTip = QStringLiteral("Doppelklick für Text-Schnellerfassung");
const QString kZahlHinweis = QStringLiteral("Bitte nur Ziffern eingeben!  ");
const QString kZahlTitel = QStringLiteral(" Numerisches Feld! ");
const QString kBetragHinweis = QStringLiteral("Bitte nur Ziffern, Punkt oder Komma eingeben!  ");
const QString kBetragTitel = QStringLiteral(" Währungs-Feld! ");
const QString kDatumHinweis = QStringLiteral("Bitte nur Datum im Format tt.mm.jjjj eingeben!  ");
const QString kDatumTitel = QStringLiteral(" Datums-Feld! ");

// Types without an entry box keep their name for the archive forms only.
Feldtyp ohneBox(dao::FieldType t, const char* formname, bool zelle = false) {
    // Everything not set here keeps the struct's defaults; the empty type name is what makes
    // eingabefeld() false.
    Feldtyp f{t, {}, QString::fromUtf8(formname)};
    f.zelle = zelle;
    return f;
}

// The order matters in one place: the last row, type 0, is the fallback for unknown database
// types, so new rows go before it and the array size has to grow with them.
const std::array<Feldtyp, 12>& tabelle() {
    // Built at the first call, copying the text constants above, which therefore must already be
    // initialised by then.
    static const std::array<Feldtyp, 12> t{{
        {dao::dbInteger, QStringLiteral("Integer"), QStringLiteral("Zahl"), Feldart::Zahl, 5, 5, kZahlTip, false, false,
         false, kZahlHinweis, kZahlTitel, -32768, 32767, QStringLiteral("ganze Zahlen von -32.768 bis 32.767"), true},
        // Flinkor's Long box is 16 long, the capture form's and the mask's 10.
        {dao::dbLong, QStringLiteral("Long"), QStringLiteral("Zahl"), Feldart::Zahl, 10, 16, kZahlTip, false, false,
         false, kZahlHinweis, kZahlTitel, -2147483648LL, 2147483647LL,
         QStringLiteral("ganze Zahlen von -2.147.483.648 bis 2.147.483.647"), true},
        // Flinkor's amount box refuses the minus key.
        {dao::dbCurrency, QStringLiteral("Currency"), QStringLiteral("Währung"), Feldart::Betrag, 16, 16, kBetragTip,
         true, false, true, kBetragHinweis, kBetragTitel, 0, 0,
         QStringLiteral("Beträge von -922.337.203.685.476,9999 bis 922.337.203.685.476,9999"), true},
        {dao::dbDate,
         QStringLiteral("Datum"),
         QStringLiteral("Datum"),
         Feldart::Datum,
         10,
         10,
         kDatumTip,
         false,
         false,
         false,
         kDatumHinweis,
         kDatumTitel,
         0,
         0,
         {},
         true},
        {dao::dbText,
         QStringLiteral("Text"),
         QStringLiteral("Text"),
         Feldart::Text,
         0,
         0,
         kTextTip,
         false,
         false,
         false,
         {},
         {},
         0,
         0,
         {},
         true},
        ohneBox(dao::dbMemo, "Memo", true),
        // No box, but a changed hit-list cell reads it as a number.
        {dao::dbByte,
         {},
         QStringLiteral("Zahl"),
         Feldart::Zahl,
         0,
         0,
         {},
         false,
         false,
         false,
         kZahlHinweis,
         kZahlTitel,
         0,
         255,
         QStringLiteral("ganze Zahlen von 0 bis 255"),
         true},
        ohneBox(dao::dbSingle, "Zahl"),
        ohneBox(dao::dbDouble, "Zahl"),
        ohneBox(dao::dbBoolean, "Ja/Nein"),
        ohneBox(dao::dbLongBinary, "Binär"),
        ohneBox(static_cast<dao::FieldType>(0), "Binär"),
    }};
    return t;
}

}  // namespace

// A length of 0 in the table hands over to the field's own size: a Long gives 16 in Flinkor and 10
// elsewhere, while a text field of size 50 gives 50 in both.
int Feldtyp::boxlaenge(Programm p, long feldgroesse) const {
    const int l = p == Programm::Flinkor ? laengeFlinkor : laenge;
    return l > 0 ? l : static_cast<int>(feldgroesse);
}

// Keys and pasted text both go through minusErlaubt, so a box treats the minus sign by the same
// setting either way.
bool Feldtyp::zeichenErlaubt(QChar c, Programm p) const { return Zeichen_erlaubt(art, c, minusErlaubt(p)); }

std::optional<QString> Feldtyp::einfuegetext(const QString& text, Programm p) const {
    return Einfuegetext(art, text, minusErlaubt(p));
}

// Only the Currency row sets the flag; for other types the text comes back unchanged.
QString Feldtyp::beimVerlassen(const QString& text) const {
    return formatBeimVerlassen ? Betrag_beim_Verlassen(text) : text;
}

const Feldtyp& Feldtyp_von(int daoTyp) {
    for (const Feldtyp& f : tabelle())
        if (f.daoTyp == daoTyp) return f;
    return tabelle().back();
}

const Feldtyp& Feldtyp_von(const QString& typname) {
    // Rows without a box have an empty type name; without the first test an empty argument would
    // match the Memo row instead of falling through to text.
    for (const Feldtyp& f : tabelle())
        if (!f.typname.isEmpty() && f.typname == typname) return f;
    return Feldtyp_von(dao::dbText);
}

// Several rows share the form name "Zahl", so the search runs over the four types that can be
// created, not over the whole table. A name such as "Ja/Nein" is in the table but still gives
// nullptr.
const Feldtyp* Feldtyp_zum_Anlegen(const QString& formname) {
    // A new number field is a Long; the forms offer no other number type.
    for (const dao::FieldType t : {dao::dbText, dao::dbLong, dao::dbDate, dao::dbCurrency})
        if (Feldtyp_von(t).formname == formname) return &Feldtyp_von(t);
    return nullptr;
}

// Meant for rows with real limits: where both are 0, any number but 0 counts as overflow.
Zahlwert Zahl_lesen(const Feldtyp& typ, const QString& text) {
    Zahlwert r;
    static const QRegularExpression ziffern(QStringLiteral("^-?\\d+$"));
    const QString t = text.trimmed();
    // Only an optional minus and digits pass, so "+5", "1.000" and an empty text all end as
    // KeineZahl.
    if (!ziffern.match(t).hasMatch()) {
        r.fehler = Zahlwert::KeineZahl;
        return r;
    }
    bool ok = false;
    r.wert = t.toLongLong(&ok);
    // Digits too long for 64 bits make ok false and count as overflow too. For an Integer field,
    // 32768 gives Ueberlauf with wert still holding 32768, so wert is usable only when fehler is
    // Keiner.
    if (!ok || r.wert < typ.kleinste || r.wert > typ.groesste) r.fehler = Zahlwert::Ueberlauf;
    return r;
}

}  // namespace core
