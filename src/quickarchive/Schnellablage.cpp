#include "quickarchive/Schnellablage.h"

#include <QDir>

#include "core/Einstellungen.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"

namespace quickarchive {

namespace dao = platform::dao;
using platform::Error;

namespace {

const QString kFehlt = QStringLiteral("Nix");

QString lesen(const QString& abschnitt, const QString& schluessel) {
    const QString v = platform::profile::GetPrivateProfileString(abschnitt, schluessel, kFehlt, core::archivIni());
    return v == kFehlt ? QString() : v;
}

[[noreturn]] void typfehler() { throw Error(13, QStringLiteral("Typen unverträglich")); }

}  // namespace

QString archivDokument() {
    const QString v = lesen(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"));
    if (!v.isEmpty()) return v;
    return QDir::homePath() + QStringLiteral("/temp/Archivdatei.doc");
}

void LetzteDB_laden(QString& pfad) {
    try {
        pfad = lesen(QStringLiteral("Datenbank"), QStringLiteral("LastDB"));
    } catch (...) {
    }
}

void LetzteDB_speichern(const QString& pfad) {
    if (!pfad.isEmpty()) {
        core::LetzteDB_speichern(pfad);
        return;
    }
    try {
        platform::profile::DeleteProfileKey(QStringLiteral("Datenbank"), QStringLiteral("LastDB"), core::archivIni());
    } catch (...) {
    }
}

QList<Erfassungsfeld> Erfassungsfelder_lesen(const QString& dbPfad, const QString& tabelle,
                                             const QString& kennwort) {
    dao::Database db = dao::openDatabase(dbPfad, kennwort);
    return Erfassungsfelder_lesen(db, tabelle);
}

QList<Erfassungsfeld> Erfassungsfelder_lesen(dao::Database& db, const QString& tabelle) {
    static const QStringList uebersprungen = {
        QStringLiteral("Volltext"), QStringLiteral("Benutzer"), QStringLiteral("Zeitstempel"),
        QStringLiteral("DocTyp"),   QStringLiteral("Bild"),     QStringLiteral("Blattzahl"),
        QStringLiteral("DocID")};
    const dao::Fields fs = db.tableDefs()[tabelle].fields();
    QList<Erfassungsfeld> r;
    for (int i = 0; i < fs.count(); ++i) {
        const dao::Field f = fs[i];
        if (uebersprungen.contains(f.name(), Qt::CaseSensitive)) continue;
        const int t = f.type();
        switch (t) {
        case dao::dbInteger: r.append({f.name(), QStringLiteral("Integer"), 5, i, t}); break;
        case dao::dbLong: r.append({f.name(), QStringLiteral("Long"), 16, i, t}); break;
        case dao::dbCurrency: r.append({f.name(), QStringLiteral("Currency"), 16, i, t}); break;
        case dao::dbDate: r.append({f.name(), QStringLiteral("Datum"), 10, i, t}); break;
        case dao::dbText: r.append({f.name(), QStringLiteral("Text"), static_cast<int>(f.size()), i, t}); break;
        case dao::dbMemo: r.append({f.name(), QString(), 0, i, t}); break;
        default: break;
        }
    }
    return r;
}

QString Feldtext_ergaenzen(int daoTyp, const QString& text) {
    switch (daoTyp) {
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
        return text.isEmpty() ? QStringLiteral("0") : text;
    case dao::dbDate: {
        if (text.isEmpty()) return platform::text::datumText(platform::text::heute());
        const auto d = platform::text::datumAusText(text);
        if (!d) typfehler();
        return platform::text::datumText(*d);
    }
    default:
        return text;
    }
}

QVariant Feldwert(int daoTyp, const QString& text) {
    switch (daoTyp) {
    case dao::dbInteger:
    case dao::dbLong: {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok) typfehler();
        const qlonglong grenze = daoTyp == dao::dbInteger ? 32767 : 2147483647LL;
        if (v > grenze || v < -grenze - 1) throw Error(6, QStringLiteral("Überlauf"));
        return v;
    }
    case dao::dbCurrency: {
        const auto c = platform::text::waehrungAusText(text.trimmed());
        if (!c) typfehler();
        return QVariant::fromValue(*c);
    }
    case dao::dbDate: {
        const auto d = platform::text::datumAusText(text);
        if (!d) typfehler();
        return *d;
    }
    default:
        return text;
    }
}

}  // namespace quickarchive
