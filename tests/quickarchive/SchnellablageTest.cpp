// Settings and field list of the quick-archive tool, without its window.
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

// A failed write ends only this helper, not the test that called it.
void ini(const QString& abschnitt, const QString& schluessel, const QString& wert) {
    ASSERT_TRUE(platform::profile::WritePrivateProfileString(abschnitt, schluessel, wert, core::archivIni()));
}

TEST(SchnellablageEinstellungen, LetzteDBLiestGespeichertenPfadOderLeer) {
    struct Fall {
        const char* name;
        std::optional<QString> gespeichert;
        QString erwartet;
    };
    // The text is longer than the limit on purpose: of 300 characters the first 254 are expected
    // back.
    const QString lang(300, QLatin1Char('a'));
    const Fall faelle[] = {
        {"fehlt", std::nullopt, QString()},
        {"Nix gilt als fehlend", QStringLiteral("Nix"), QString()},
        {"Pfad", QStringLiteral("/archive/RECHNUNG/RECHNUNG.mdb"), QStringLiteral("/archive/RECHNUNG/RECHNUNG.mdb")},
        {"auf 254 Zeichen gekürzt", lang, lang.left(254)},
    };
    for (const Fall& f : faelle) {
        // Each case gets its own Programmordner, constructed before ini() writes to
        // core::archivIni() and destroyed at the end of the pass.
        testhilfe::Programmordner ordner;
        if (f.gespeichert) ini(QStringLiteral("Datenbank"), QStringLiteral("LastDB"), *f.gespeichert);
        // The preset text shows that LetzteDB_laden clears its argument when nothing is stored. If
        // it left the argument untouched, the first two cases would end with "vorher".
        QString pfad = QStringLiteral("vorher");
        LetzteDB_laden(pfad);
        EXPECT_EQ(pfad, f.erwartet) << f.name;
    }
}

TEST(SchnellablageEinstellungen, VorbereitetesDokumentIstEineEinstellung) {
    testhilfe::Programmordner ordner;
    // The first call runs without an entry and expects the default path. The second call has to
    // return the new entry, so a value remembered from the first call would fail.
    EXPECT_EQ(archivDokument(), QDir::homePath() + QStringLiteral("/temp/Archivdatei.doc"));
    ini(QStringLiteral("Flinkor"), QStringLiteral("Archivdatei"), ordner.datei(QStringLiteral("eingang.doc")));
    EXPECT_EQ(archivDokument(), ordner.datei(QStringLiteral("eingang.doc")));
}

TEST(SchnellablageFelder, FeldlisteNachTypUndNamen) {
    testhilfe::Programmordner ordner;
    const QString pfad = ordner.datei(QStringLiteral("T.mdb"));
    {
        // The block ends the life of db before Erfassungsfelder_lesen opens the same file.
        dao::Database db = dao::createDatabase(pfad, QStringLiteral("k"));
        dao::TableDef td = db.createTableDef(QStringLiteral("Archivdaten"));
        // Twelve fields go in and seven are expected back. Erledigt and Faktor are the only fields
        // of their types. Bild, DocID and Volltext must go because of their names, since Menge is
        // also a Long and Notizen also a memo, and both stay.
        const std::pair<const char*, int> felder[] = {
            {"Kunde", dao::dbText},    {"Menge", dao::dbLong},      {"Stück", dao::dbInteger},
            {"Am", dao::dbDate},       {"Betrag", dao::dbCurrency}, {"Erledigt", dao::dbBoolean},
            {"Faktor", dao::dbDouble}, {"Bild", dao::dbLong},       {"DOCTYP", dao::dbText},
            {"Notizen", dao::dbMemo},  {"DocID", dao::dbLong},      {"Volltext", dao::dbMemo},
        };
        // fromUtf8 keeps the umlaut in "Stück" intact. Only text fields get a size, here 30.
        for (const auto& [name, typ] : felder)
            td.fields().append(td.createField(QString::fromUtf8(name), typ, typ == dao::dbText ? 30 : 0));
        db.tableDefs().append(td);
    }
    const QList<Erfassungsfeld> r = Erfassungsfelder_lesen(pfad, QStringLiteral("Archivdaten"), QStringLiteral("k"));
    QStringList ist;
    for (const Erfassungsfeld& f : r)
        ist << f.name + QLatin1Char('|') + f.typname + QLatin1Char('|') + QString::number(f.maxLaenge);
    // Each entry reads name, type name, greatest length. For text the length is the field size 30;
    // the other types were created with size 0, so their lengths come from the type. Notizen stays
    // in the list with an empty type name and length 0.
    EXPECT_EQ(ist, (QStringList{QStringLiteral("Kunde|Text|30"), QStringLiteral("Menge|Long|16"),
                                QStringLiteral("Stück|Integer|5"), QStringLiteral("Am|Datum|10"),
                                QStringLiteral("Betrag|Currency|16"), QStringLiteral("DOCTYP|Text|30"),
                                QStringLiteral("Notizen||0")}));
    // A wrong password has to raise an error; an empty list would look like an archive without
    // fields.
    EXPECT_THROW(Erfassungsfelder_lesen(pfad, QStringLiteral("Archivdaten"), QStringLiteral("falsch")),
                 platform::Error);
}

}  // namespace
