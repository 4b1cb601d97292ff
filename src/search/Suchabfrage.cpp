#include "search/Suchabfrage.h"

#include <QApplication>
#include <QRegularExpression>

#include <optional>

#include "archives/Volltextindex.h"
#include "core/Eingaberegeln.h"
#include "core/Prozeduren.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"

namespace search {

namespace dao = platform::dao;

bool istMailarchiv(const QString& typ) { return typ != QLatin1String("Normal") && typ != QLatin1String("Extern"); }

namespace {

QString grenze(int maxTreffer) {
    // Str() puts a blank for the sign before the digits.
    return maxTreffer >= 1 ? QStringLiteral("TOP  %1").arg(maxTreffer) : QString();
}

// An empty bound is open (nullopt).
std::optional<QDate> datumVon(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Read as the capture form reads a date box.
    const auto d = core::Datum_lesen(text);
    if (!d) throw platform::Error(13, QStringLiteral("Typen unverträglich"));
    return *d;
}

QString jetDatum(const QDate& d) { return d.toString(QStringLiteral("M-d-yyyy")); }

// An amount as the capture form files it: what was typed there is found
// by typing it the same way.
platform::text::Currency betragVon(const QString& feld, const QString& text) {
    bool zuGross = false;
    if (const auto c = core::Betrag_lesen(text, &zuGross)) return *c;
    if (zuGross) throw platform::Error(6, core::Bereichsmeldung(feld, QStringLiteral("Currency")));
    throw Betragabgelehnt();
}

// The amount as a Jet number literal: "12.5", "-1234", "0.99".
QString jetZahl(platform::text::Currency c) {
    const qint64 z = c.zehntausendstel < 0 ? -c.zehntausendstel : c.zehntausendstel;
    QString t = QString::number(z / 10000);
    QString rest = QStringLiteral("%1").arg(z % 10000, 4, 10, QLatin1Char('0'));
    while (rest.endsWith(QLatin1Char('0'))) rest.chop(1);
    if (!rest.isEmpty()) t += QLatin1Char('.') + rest;
    return c.zehntausendstel < 0 ? QLatin1Char('-') + t : t;
}

bool alleLeer(const Sucheingabe& e) {
    for (const Suchzeile& z : e.zeilen)
        if (!z.text.isEmpty()) return false;
    return e.memo.isEmpty() && e.von.isEmpty() && e.bis.isEmpty();
}

struct Bau {
    bool vorschau = false;
    QString jet, gebunden;
    QVariantList werte;
    int bedingungen = 0;

    QString name(const QString& f) const { return vorschau ? f : QLatin1Char('[') + f + QLatin1Char(']'); }
    // Conditions are joined by "and"; the first one follows "where".
    void und() { text(bedingungen++ == 0 ? QStringLiteral(" where ") : QStringLiteral(" and ")); }
    void like(const QString& f, const QString& wert) {
        und();
        jet += name(f) + QStringLiteral(" like '") + core::fApostrophVerdoppeln(wert) + QLatin1Char('\'');
        gebunden += QLatin1Char('[') + f + QStringLiteral("] like ?");
        werte << wert;
    }
    // An amount is compared as a number: the field holds 12,50 whether
    // 12,5 or 12,50 was typed.
    void gleich(const QString& f, platform::text::Currency betrag) {
        und();
        jet += name(f) + QStringLiteral(" = ") + jetZahl(betrag);
        gebunden += QLatin1Char('[') + f + QStringLiteral("] = ?");
        werte << QVariant::fromValue(betrag);
    }
    // A bound left open sets no condition of its own: "between" with a
    // made-up far date would exclude every record without a date.
    void bereich(const QString& f, const std::optional<QDate>& von, const std::optional<QDate>& bis) {
        if (!von && !bis) return;
        und();
        if (von && bis) {
            jet += name(f) + QStringLiteral(" between #") + jetDatum(*von) + QStringLiteral("# AND #") +
                   jetDatum(*bis) + QLatin1Char('#');
            gebunden += QLatin1Char('[') + f + QStringLiteral("] between ? AND ?");
            werte << *von << *bis;
        } else {
            const QString op = von ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
            jet += name(f) + op + QLatin1Char('#') + jetDatum(von ? *von : *bis) + QLatin1Char('#');
            gebunden += QLatin1Char('[') + f + QStringLiteral("]") + op + QLatin1Char('?');
            werte << (von ? *von : *bis);
        }
    }
    void text(const QString& t) {
        jet += t;
        gebunden += t;
    }
};

// Only what the user filled in becomes a condition: a condition on an empty
// box ("like '*'", a range over all dates) excludes every record whose
// field is Null, and an archive whose fields were added or moved later
// holds such records.
Bau bauen(const Sucheingabe& e, bool vorschau) {
    Bau b;
    b.vorschau = vorschau;
    const QString limit = grenze(e.maxTreffer);
    const std::optional<QDate> von = datumVon(e.von);
    const std::optional<QDate> bis = datumVon(e.bis);
    auto wert = [&](int i, const Suchzeile& z) {
        if (e.wildcards && (vorschau || i == 0 || core::Feldart_von(z.typ) == core::Feldart::Text))
            return QLatin1Char('*') + z.text + QLatin1Char('*');
        return z.text;
    };
    b.text(QStringLiteral("Select ") + limit + QStringLiteral(" * from Archivdaten"));
    for (int i = 0; i < e.zeilen.size(); ++i) {
        const Suchzeile& z = e.zeilen[i];
        const core::Feldart art = core::Feldart_von(z.typ);
        if (art == core::Feldart::Datum)
            b.bereich(z.feld, von, bis);
        else if (z.text.isEmpty())
            continue;
        else if (art == core::Feldart::Betrag)
            b.gleich(z.feld, betragVon(z.feld, z.text));
        else
            b.like(z.feld, wert(i, z));
    }
    if (!e.memo.isEmpty()) {
        const QString memo = e.wildcards ? QLatin1Char('*') + e.memo + QLatin1Char('*') : e.memo;
        const QString memofeld = e.mail ? QStringLiteral("Mailinhalt") : QStringLiteral("Notizen");
        b.und();
        // The memo column stands without brackets in both texts.
        b.jet += memofeld + QStringLiteral(" like '") + core::fApostrophVerdoppeln(memo) + QLatin1Char('\'');
        b.gebunden += memofeld + QStringLiteral(" like ?");
        b.werte << memo;
    }
    return b;
}

}  // namespace

Abfrage Feldabfrage(const Sucheingabe& e) {
    Abfrage a;
    if (alleLeer(e)) {
        a.jet = a.gebunden = QStringLiteral("SELECT ") + grenze(e.maxTreffer) + QStringLiteral(" * from Archivdaten");
        return a;
    }
    Bau b = bauen(e, false);
    a.jet = b.jet;
    a.gebunden = b.gebunden;
    a.werte = b.werte;
    if (!e.mail && !e.memo.isEmpty()) a.eingrenzbar = {{QStringLiteral("Notizen"), b.werte.last().toString()}};
    return a;
}

QString Vorschauabfrage(const Sucheingabe& e) { return bauen(e, true).jet; }

Abfrage Volltextabfrage(const QString& begriff) {
    Abfrage a;
    a.jet = QStringLiteral("Select * from Archivdaten where Volltext like '*") + core::fApostrophVerdoppeln(begriff) +
            QStringLiteral("*'");
    a.gebunden = QStringLiteral("Select * from Archivdaten where Volltext like ?");
    a.werte << QLatin1Char('*') + begriff + QLatin1Char('*');
    a.eingrenzbar = {{QStringLiteral("Volltext"), a.werte.last().toString()}};
    return a;
}

Abfrage Getippte_abfrage(const QString& text) {
    Abfrage a;
    a.jet = a.gebunden = text;
    a.getippt = true;
    return a;
}

void Suchauftrag_setzen(const Abfrage& a) {
    globSuchauftrag = a;
    globSuchSQL = a.jet;
}

void Mailordnung_anhaengen() {
    if (globSuchSQL.endsWith(kMailOrdnung)) return;
    // A query the mask built never orders, whatever its values say.
    if (!globSuchauftrag.getippt && !globSuchauftrag.jet.isEmpty() && globSuchSQL == globSuchauftrag.jet) {
        globSuchSQL += kMailOrdnung;
        return;
    }
    // A typed one keeps its own order; words inside its texts, names and
    // dates are no order.
    static const QRegularExpression literal(
        QStringLiteral("'(?:[^']|'')*'?|\"(?:[^\"]|\"\")*\"?|\\[[^\\]]*\\]?|#[^#]*#?"));
    static const QRegularExpression ordnet(QStringLiteral("\\border\\s+by\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (ordnet.match(QString(globSuchSQL).replace(literal, QStringLiteral(" "))).hasMatch()) return;
    globSuchSQL += kMailOrdnung;
}

dao::Recordset Suche_oeffnen(dao::Database& db, const QString& suchSql, const QString& dbDatei, const QString& kennwort,
                             dao::Database* leseverbindung) {
    // The hit lists read their rows as they show them.
    dao::NurSchluessel nurSchluessel;
    const Abfrage& a = globSuchauftrag;
    if (!a.getippt && !a.jet.isEmpty() && suchSql.startsWith(a.jet)) {
        const QString rest = suchSql.mid(a.jet.size());
        if (rest.isEmpty() || rest == kMailOrdnung) {
            QString sql = a.gebunden;
            QVariantList werte = a.werte;
            for (const auto& [spalte, muster] : a.eingrenzbar)
                if (const auto b = archives::Indexbedingung_fuer(db, spalte, muster)) {
                    sql += QStringLiteral(" and ") + b->sql;
                    werte << b->wert;
                }
            return db.openRecordset(sql + rest, dao::dbOpenDynaset, werte);
        }
    }
    // Typed text: its own read-only connection, reading this archive's tables only.
    dao::OpenOptions o;
    o.readOnly = true;
    o.owner = db.owner();
    dao::Database lese = dao::openDatabase(dbDatei, kennwort, o);
    const QStringList tabellen = lese.tableDefs().names();
    // It runs on a worker, on this connection of its own, behind the wait
    // window: that appears when the query takes longer than a moment, and
    // its "Abbruch" (or Escape) stops the query.
    platform::ui::LangeArbeitOptionen w;
    w.eltern = QApplication::activeWindow();
    w.titel = QStringLiteral("Suche");
    w.text = QStringLiteral("Die Abfrage läuft ...   bitte warten ...");
    w.name = QStringLiteral("Abfragewarten");
    w.textName = QStringLiteral("Label1");
    w.knopfName = QStringLiteral("xpButton1");
    w.knopf = QStringLiteral("Abbruch");
    w.verzoegerungMs = 300;
    w.normalerZeiger = true;
    const qint64 speicher = globAbfrageSpeicher;
    dao::Recordset rs = platform::ui::langeArbeit(w, [&](platform::ui::Fortschritt& f) {
        // The scope holds per thread: the worker's rows are read as shown too.
        dao::NurSchluessel nurSchluesselHier;
        return lese.openGuardedQuery(
            suchSql, tabellen, [&f] { return f.abgebrochen(); }, speicher);
    });
    if (leseverbindung) *leseverbindung = lese;
    return rs;
}

}  // namespace search
