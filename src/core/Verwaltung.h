#pragma once
// The administration database Verwaltung.mdb: its five tables, created by the
// setup tool only, and the accesses of the login.
#include <QString>

#include <memory>
#include <optional>

#include "core/Installation.h"

namespace platform::dao {
class Database;
}

namespace core {

// One row of table User.
struct Benutzerkonto {
    QString userId;  // stored upper case
    QString userName;
    QString passwort;  // 32 lower-case hex digits
    bool administrator = false;
    bool erstellen = false;
    bool suchen = false;
    bool drucken = false;
    bool mail = false;
    bool erfassen = false;
    QString dbs;  // allowed archive names, each followed by CR LF
};

// Creates Verwaltung.mdb with its five tables, keyed with the archive
// password, holding the default administrator account and the one row of
// Bildanzeige. Throws platform::Error; an existing file is refused (3204).
void Verwaltung_erstellen(const QString& datei, const Installation& inst);

// Brings an older file up to the layout Verwaltung_erstellen makes: the
// quick-text table takes an empty text and a favourite value of up to 255
// characters, as the pair import stores them. Rows stay; a file already up
// to date is not touched. Throws platform::Error.
void Verwaltung_aktualisieren(platform::dao::Database& db);

// One connection to Verwaltung.mdb, shared, writable.
class VerwaltungDB {
public:
    // Throws platform::Error (3024 missing, 3031 wrong password, …).
    static std::unique_ptr<VerwaltungDB> oeffnen(const QString& datei, const QString& kennwort);
    // Verwaltung.mdb of the program folder with the installation's password.
    static std::unique_ptr<VerwaltungDB> oeffnen();
    ~VerwaltungDB();

    // The row whose UserID equals userIdGross and whose Passwort equals
    // digest; both are bound as parameters.
    std::optional<Benutzerkonto> anmelden(const QString& userIdGross, const QString& digest);
    // The row of this user ID, whatever its password.
    std::optional<Benutzerkonto> benutzer(const QString& userIdGross);
    // Replaces Passwort of that row.
    void kennwortSetzen(const QString& userIdGross, const QString& digest);
    // Adds a row (UserID as given; the unique index refuses a second one, 3022).
    void benutzerHinzufuegen(const Benutzerkonto& konto);
    // Adds the archive name to the allowed archives of that row, unless it
    // is one of its entries already. False when there is no such row.
    bool archivFreigeben(const QString& userIdGross, const QString& datenbankname);

    struct Impl;

private:
    explicit VerwaltungDB(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace core
