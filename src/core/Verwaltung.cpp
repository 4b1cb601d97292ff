/*
 * Creates and upgrades the administration database and gives access to its login accounts. konto()
 * and zeileSchreiben() translate between a row of User and a Benutzerkonto, so the column names of
 * an account are mapped in one place per direction. A VerwaltungDB holds one open database from
 * oeffnen() until its destruction, and its methods open a recordset per call. Database errors are
 * not swallowed here; they reach the caller.
 */
#include "core/Verwaltung.h"

#include "core/Md5.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"

namespace core {

namespace dao = platform::dao;

namespace {

// Describes one column for tabelleAnlegen(); the defaults let a plain column be written as name
// and type alone. leerErlaubt has an effect only on text and memo columns.
struct Spalte {
    const char* name;
    int typ;
    long groesse = 0;
    long attribute = 0;
    bool leerErlaubt = false;
};

void tabelleAnlegen(dao::Database& db, const QString& name, std::initializer_list<Spalte> spalten) {
    dao::TableDef td = db.createTableDef(name);
    for (const Spalte& s : spalten) {
        dao::Field f = td.createField(QString::fromLatin1(s.name), s.typ, s.groesse);
        if (s.attribute) f.setAttributes(s.attribute);
        // Zero-length strings are a property of text and memo fields, so other types are left
        // alone.
        if (s.typ == dao::dbText || s.typ == dao::dbMemo) f.setAllowZeroLength(s.leerErlaubt);
        td.fields().append(f);
    }
    // The definition is appended last, with its fields complete; only this step creates the table
    // in the database.
    db.tableDefs().append(td);
}

Benutzerkonto konto(const dao::Recordset& rs) {
    // Rights are integers in the table; any non-zero value grants the right, not just the 1
    // written by zeileSchreiben().
    auto recht = [&rs](const char* feld) { return rs.value(QString::fromLatin1(feld)).toInt() != 0; };
    Benutzerkonto k;
    k.userId = rs.value(QStringLiteral("UserID")).toString();
    k.userName = rs.value(QStringLiteral("UserName")).toString();
    k.passwort = rs.value(QStringLiteral("Passwort")).toString();
    k.administrator = recht("Administrator");
    k.erstellen = recht("Erstellen");
    k.suchen = recht("Suchen");
    k.drucken = recht("Drucken");
    k.mail = recht("Mail");
    k.erfassen = recht("Erfassen");
    k.dbs = rs.value(QStringLiteral("DBs")).toString();
    return k;
}

// Exactly one row, or none.
std::optional<Benutzerkonto> genauEine(dao::Recordset rs) {
    if (rs.eof()) return std::nullopt;
    // Has to be read before moveNext() leaves the row.
    Benutzerkonto k = konto(rs);
    rs.moveNext();
    // A second match makes the result ambiguous, so neither account is returned.
    if (!rs.eof()) return std::nullopt;
    return k;
}

// Only fills fields: the caller has to call addNew() before and update() after. ID is left out
// because the database numbers it itself.
void zeileSchreiben(dao::Recordset& rs, const Benutzerkonto& k) {
    auto flag = [](bool b) { return QVariant(b ? 1 : 0); };
    rs.setValue(QStringLiteral("UserID"), k.userId);
    rs.setValue(QStringLiteral("Passwort"), k.passwort);
    rs.setValue(QStringLiteral("UserName"), k.userName);
    rs.setValue(QStringLiteral("Administrator"), flag(k.administrator));
    rs.setValue(QStringLiteral("Erstellen"), flag(k.erstellen));
    rs.setValue(QStringLiteral("Suchen"), flag(k.suchen));
    rs.setValue(QStringLiteral("Drucken"), flag(k.drucken));
    rs.setValue(QStringLiteral("Mail"), flag(k.mail));
    rs.setValue(QStringLiteral("Erfassen"), flag(k.erfassen));
    rs.setValue(QStringLiteral("DBs"), k.dbs);
}

// The pair import stores whatever a file holds as the favourite value.
constexpr long kFavoritBreite = 255;

// The ID is passed as a parameter, so quotes in it cannot alter the statement. The brackets keep
// User from being read as a keyword.
const QString kBenutzerAbfrage = QStringLiteral("SELECT * FROM [User] WHERE [UserID] = ?");

}  // namespace

// Can be run on each start: once Texteintrag accepts empty strings and Favorit is 255 wide, both
// tests find nothing to do.
void Verwaltung_aktualisieren(dao::Database& db) {
    dao::TableDef td = db.tableDefs()[QStringLiteral("Texterfassung")];
    dao::Field text = td.fields()[QStringLiteral("Texteintrag")];
    if (!text.allowZeroLength()) text.setAllowZeroLength(true);
    if (td.fields()[QStringLiteral("Favorit")].size() >= kFavoritBreite) return;
    // A text field keeps its size: the values move into a wider one.
    const int position = td.fields()[QStringLiteral("Favorit")].ordinalPosition();
    db.beginTrans();
    try {
        // Needs a temporary name, as two fields of a table cannot share one. The values are copied
        // before the old field is removed, and only then is its name free.
        dao::Field neu = td.createField(QStringLiteral("FavoritNeu"), dao::dbText, kFavoritBreite);
        neu.setAllowZeroLength(true);
        td.fields().append(neu);
        db.execute(QStringLiteral("UPDATE Texterfassung SET FavoritNeu = Favorit"));
        td.fields().remove(QStringLiteral("Favorit"));
        td.fields()[QStringLiteral("FavoritNeu")].setName(QStringLiteral("Favorit"));
        td.fields()[QStringLiteral("Favorit")].setOrdinalPosition(position);
        db.commitTrans();
    } catch (...) {
        // Rolls back only while a transaction is still open, then passes the original error on.
        if (db.transactionLevel() > 0) db.rollback();
        throw;
    }
}

struct VerwaltungDB::Impl {
    dao::Database db;
};

// Builds a complete new file: the tables, one Bildanzeige row and one administrator, without whom
// nobody could log in to create accounts.
void Verwaltung_erstellen(const QString& datei, const Installation& inst) {
    dao::Database db = dao::createDatabase(datei, inst.archivkennwort);
    // Column order of User: the user list shows positions 2 and 4 only.
    tabelleAnlegen(db, QStringLiteral("User"),
                   {{"ID", dao::dbLong, 0, dao::dbAutoIncrField},
                    {"UserID", dao::dbText, 20},
                    {"Passwort", dao::dbText, 32},
                    {"UserName", dao::dbText, 50},
                    {"Administrator", dao::dbInteger},
                    {"Erstellen", dao::dbInteger},
                    {"Suchen", dao::dbInteger},
                    {"Drucken", dao::dbInteger},
                    {"Mail", dao::dbInteger},
                    {"Erfassen", dao::dbInteger},
                    {"DBs", dao::dbMemo, 0, 0, true}});
    db.tableDefs()[QStringLiteral("User")].appendIndex(
        dao::IndexDef{QStringLiteral("UserID"), {QStringLiteral("UserID")}, true, false});
    tabelleAnlegen(
        db, QStringLiteral("Datenbanken"),
        {{"Suchpfad", dao::dbText, 255}, {"Datenbankname", dao::dbText, 50}, {"Datenbanktyp", dao::dbText, 10}});
    // Created with the final width and empty strings allowed, so Verwaltung_aktualisieren() has
    // nothing to change in a new file.
    tabelleAnlegen(db, QStringLiteral("Texterfassung"),
                   {{"Nummer", dao::dbLong, 0, dao::dbAutoIncrField},
                    {"Texteintrag", dao::dbText, 100, 0, true},
                    {"Favorit", dao::dbText, kFavoritBreite, 0, true}});
    tabelleAnlegen(db, QStringLiteral("Zusatzmodule"),
                   {{"Bezeichnung", dao::dbText, 50}, {"Programm", dao::dbText, 255}});
    tabelleAnlegen(db, QStringLiteral("Bildanzeige"),
                   {{"Trefferdocking", dao::dbBoolean}, {"SplitterPos", dao::dbSingle}});

    dao::Recordset bild = db.openRecordset(QStringLiteral("Bildanzeige"), dao::dbOpenTable);
    bild.addNew();
    bild.setValue(QStringLiteral("Trefferdocking"), false);
    bild.setValue(QStringLiteral("SplitterPos"), 0.0f);
    bild.update();
    bild.close();

    // The default administrator may do everything and open the demo archive
    // that the first start registers.
    Benutzerkonto admin;
    // Upper case, because the lookups below are given the ID in that form.
    admin.userId = inst.standardbenutzer.toUpper();
    admin.userName = QStringLiteral("Administrator");
    // The column holds a digest, not the password itself; anmelden() compares it with the digest
    // it is given.
    admin.passwort = kennwortDigest(inst.startkennwort);
    admin.administrator = admin.erstellen = admin.suchen = admin.drucken = admin.mail = admin.erfassen = true;
    // Ends in CR LF like each entry of DBs, so archivFreigeben() can append to it directly.
    admin.dbs = QStringLiteral("DEMO-ARCHIV\r\n");
    dao::Recordset user = db.openRecordset(QStringLiteral("User"), dao::dbOpenTable);
    user.addNew();
    zeileSchreiben(user, admin);
    user.update();
    user.close();
    db.close();
}

VerwaltungDB::VerwaltungDB(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Closes the database when the owner goes, so a temporary such as oeffnen()->benutzer(...) leaves
// nothing open.
VerwaltungDB::~VerwaltungDB() {
    if (impl_ && impl_->db.isOpen()) impl_->db.close();
}

std::unique_ptr<VerwaltungDB> VerwaltungDB::oeffnen(const QString& datei, const QString& kennwort) {
    auto impl = std::make_unique<Impl>();
    impl->db = dao::openDatabase(datei, kennwort);
    // The key is only checked by the first read.
    impl->db.tableDefs().refresh();
    return std::unique_ptr<VerwaltungDB>(new VerwaltungDB(std::move(impl)));
}

std::unique_ptr<VerwaltungDB> VerwaltungDB::oeffnen() { return oeffnen(verwaltungMdb(), archivkennwort()); }

// ID and digest must match in the same row. An empty result does not tell which of the two was
// wrong.
std::optional<Benutzerkonto> VerwaltungDB::anmelden(const QString& userIdGross, const QString& digest) {
    return genauEine(
        impl_->db.openRecordset(QStringLiteral("SELECT * FROM [User] WHERE [UserID] = ? AND [Passwort] = ?"),
                                dao::dbOpenDynaset, {userIdGross, digest}));
}

std::optional<Benutzerkonto> VerwaltungDB::benutzer(const QString& userIdGross) {
    return genauEine(impl_->db.openRecordset(kBenutzerAbfrage, dao::dbOpenDynaset, {userIdGross}));
}

void VerwaltungDB::kennwortSetzen(const QString& userIdGross, const QString& digest) {
    dao::Recordset rs = impl_->db.openRecordset(kBenutzerAbfrage, dao::dbOpenDynaset, {userIdGross});
    // An unknown user is an error here, whereas archivFreigeben() answers it with false.
    if (rs.eof()) dao::fehler(dao::err::NoCurrent);
    rs.edit();
    rs.setValue(QStringLiteral("Passwort"), digest);
    rs.update();
    rs.close();
}

// Stores the account as given: k.passwort must already be the digest, and k.userId must be in
// upper case for the lookups. A rejected row reaches the caller as an error.
void VerwaltungDB::benutzerHinzufuegen(const Benutzerkonto& k) {
    dao::Recordset rs = impl_->db.openRecordset(QStringLiteral("User"), dao::dbOpenTable);
    rs.addNew();
    zeileSchreiben(rs, k);
    rs.update();
    rs.close();
}

bool VerwaltungDB::archivFreigeben(const QString& userIdGross, const QString& datenbankname) {
    dao::Recordset rs = impl_->db.openRecordset(kBenutzerAbfrage, dao::dbOpenDynaset, {userIdGross});
    if (rs.eof()) return false;
    const QString crlf = QStringLiteral("\r\n");
    QString dbs = rs.value(QStringLiteral("DBs")).toString();
    // Compares whole entries, with case: "DEMO" is not found in "DEMO-ARCHIV\r\n". An archive
    // already allowed counts as success without a write. So does an empty name, since splitting a
    // list that ends in CR LF yields an empty part.
    if (dbs.split(crlf).contains(datenbankname)) return true;
    // A list cut off without its last CR LF keeps its last entry whole.
    if (!dbs.isEmpty() && !dbs.endsWith(crlf)) dbs += crlf;
    rs.edit();
    // Adding "C" to "A\r\nB" gives "A\r\nB\r\nC\r\n"; without the completed line end it would have
    // become "A\r\nBC\r\n".
    rs.setValue(QStringLiteral("DBs"), dbs + datenbankname + crlf);
    rs.update();
    rs.close();
    return true;
}

}  // namespace core
