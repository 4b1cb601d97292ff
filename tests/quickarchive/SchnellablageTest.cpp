// Settings, field list and box values of the quick-archive tool, without its window.
#include <gtest/gtest.h>

#include "archives/Testarchiv.h"
#include "core/Programmordner.h"
#include "platform/dao/Dao.h"
#include "platform/profile/Profile.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "quickarchive/Schnellablage.h"

namespace {

namespace dao = platform::dao;
using namespace quickarchive;

void ini(const QString& abschnitt, const QString& schluessel, const QString& wert) {
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(abschnitt, schluessel, wert, core::archivIni()));
}

TEST(SchnellablageEinstellungen, LetzteDBLiestGespeichertenPfadOderLeer) {
    struct Fall {
        const char* name;
        std::optional<QString> gespeichert;
        QString erwartet;
    };
    const QString lang(300, QLatin1Char('a'));
    const Fall faelle[] = {
        {"fehlt", std::nullopt, QString()},
        {"Nix gilt als fehlend", QStringLiteral("Nix"), QString()},
        {"Pfad", QStringLiteral("/archive/RECHNUNG/RECHNUNG.mdb"), QStringLiteral("/archive/RECHNUNG/RECHNUNG.mdb")},
        {"auf 254 Zeichen gekürzt", lang, lang.left(254)},
    };
    for (const Fall& f : faelle) {
        testhilfe::Programmordner ordner;
        if (f.gespeichert) ini(QStringLiteral("Datenbank"), QStringLiteral("LastDB"), *f.gespeichert);
        QString pfad = QStringLiteral("vorher");
        LetzteDB_laden(pfad);
        EXPECT_EQ(pfad, f.erwartet) << f.name;
    }
}

TEST(SchnellablageEinstellungen, VorbereitetesDokumentIstEineEinstellung) {
    testhilfe::Programmordner ordner;
    EXPECT_EQ(archivDokument(), QDir::homePath() + QStringLiteral("/temp/Archivdatei.doc"));
    ini(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"), ordner.datei(QStringLiteral("eingang.doc")));
    EXPECT_EQ(archivDokument(), ordner.datei(QStringLiteral("eingang.doc")));
}

TEST(SchnellablageFelder, FeldlisteNachTypUndNamen) {
    testhilfe::Programmordner ordner;
    const QString pfad = ordner.datei(QStringLiteral("T.mdb"));
    {
        dao::Database db = dao::createDatabase(pfad, QStringLiteral("k"));
        dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
        const std::pair<const char*, int> felder[] = {
            {"Kunde", dao::dbText},   {"Menge", dao::dbLong},     {"Stück", dao::dbInteger},
            {"Am", dao::dbDate},      {"Betrag", dao::dbCurrency}, {"Erledigt", dao::dbBoolean},
            {"Faktor", dao::dbDouble}, {"Bild", dao::dbLong},     {"DOCTYP", dao::dbText},
            {"Notizen", dao::dbMemo}, {"DocID", dao::dbLong},     {"Volltext", dao::dbMemo},
        };
        for (const auto& [name, typ] : felder)
            td.fields().append(td.createField(QString::fromUtf8(name), typ, typ == dao::dbText ? 30 : 0));
        db.tableDefs().append(td);
    }
    const QList<Erfassungsfeld> r = Erfassungsfelder_lesen(pfad, QStringLiteral("Archivdaten"), QStringLiteral("k"));
    QStringList ist;
    for (const Erfassungsfeld& f : r) ist << f.name + QLatin1Char('|') + f.typname + QLatin1Char('|') + QString::number(f.maxLaenge);
    EXPECT_EQ(ist, (QStringList{QStringLiteral("Kunde|Text|30"), QStringLiteral("Menge|Long|16"),
                                QStringLiteral("Stück|Integer|5"), QStringLiteral("Am|Datum|10"),
                                QStringLiteral("Betrag|Currency|16"), QStringLiteral("DOCTYP|Text|30"),
                                QStringLiteral("Notizen||0")}));
    EXPECT_THROW(Erfassungsfelder_lesen(pfad, QStringLiteral("Archivdaten"), QStringLiteral("falsch")), platform::Error);
}

TEST(SchnellablageWerte, BoxtexteWerdenErgaenztUndGeprueft) {
    platform::text::setzeUhr([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 11, 12)); });
    struct Fall {
        int typ;
        QString text;
        QString ergaenzt;  // empty: refused
        long fehler;
    };
    const Fall faelle[] = {
        {dao::dbLong, QString(), QStringLiteral("0"), 0},
        {dao::dbCurrency, QString(), QStringLiteral("0"), 0},
        {dao::dbText, QString(), QString(), 0},
        {dao::dbDate, QString(), QStringLiteral("04.03.2026"), 0},
        {dao::dbDate, QStringLiteral("1.2.2007"), QStringLiteral("01.02.2007"), 0},
        {dao::dbDate, QStringLiteral("32.13.2007"), QString(), 13},
        {dao::dbInteger, QStringLiteral("40000"), QStringLiteral("40000"), 6},
        {dao::dbLong, QStringLiteral("12a"), QStringLiteral("12a"), 13},
        {dao::dbCurrency, QStringLiteral("1.234,5"), QStringLiteral("1.234,5"), 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text.toStdString());
        try {
            const QString t = Feldtext_ergaenzen(f.typ, f.text);
            EXPECT_EQ(t, f.ergaenzt);
            Feldwert(f.typ, t);
            EXPECT_EQ(f.fehler, 0);
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), f.fehler);
        }
    }
    EXPECT_EQ(Feldwert(dao::dbDate, QStringLiteral("01.02.2007")).toDate(), QDate(2007, 2, 1));
    EXPECT_EQ(Feldwert(dao::dbCurrency, QStringLiteral("1.234,5")).value<platform::text::Currency>().zehntausendstel,
              12345000);
    platform::text::setzeUhr(nullptr);
}

}  // namespace
