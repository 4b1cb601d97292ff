#include "archives/Volltextindex.h"

#include <QSet>
#include <QStringList>

#include "platform/dao/Dao.h"
#include "platform/dao/JetLike.h"
#include "platform/ui/Ui.h"

namespace archives {

namespace dao = platform::dao;

namespace {

const QString kNeu = QStringLiteral("Volltextindex_neu");
const QString kWeg = QStringLiteral("Volltextindex_weg");
const QString kAenderung = QStringLiteral("Volltextindex_aenderung");

// At most this many pieces go into one query: fewer only widen what the
// LIKE then checks.
constexpr int kHoechstensStuecke = 32;

// detail=none keeps the index small (no positions): its query is an AND
// of the pieces, which the LIKE then makes exact.
QString tabelleSql(const QString& name, const QString& spalte) {
    return QStringLiteral(
               "CREATE VIRTUAL TABLE %1 USING fts5(%2, tokenize = 'trigram case_sensitive 1', "
               "content = '', contentless_delete = 1, detail = none)")
        .arg(name, spalte);
}

QString einfuegen(const char* zeile) {
    return QStringLiteral(
               "INSERT INTO %1 (rowid, Volltext) VALUES (%3.rowid, jet_fold(%3.Volltext)); "
               "INSERT INTO %2 (rowid, Notizen) VALUES (%3.rowid, jet_fold(%3.Notizen));")
        .arg(kVolltextindex, kNotizindex, QLatin1String(zeile));
}

QString entfernen() {
    return QStringLiteral("DELETE FROM %1 WHERE rowid = old.rowid; DELETE FROM %2 WHERE rowid = old.rowid;")
        .arg(kVolltextindex, kNotizindex);
}

bool dokumentarchiv(dao::Database& db) {
    if (!db.tableDefs().contains(QStringLiteral("Archivdaten"))) return false;
    const dao::Fields f = db.tableDefs()[QStringLiteral("Archivdaten")].fields();
    return f.contains(QStringLiteral("Volltext")) && f.contains(QStringLiteral("Notizen")) &&
           f.contains(QStringLiteral("DocID"));
}

// The FTS5 query of the pieces: each a quoted string, all of them required.
QString abfrage(const QList<std::u32string>& laeufe) {
    QSet<QString> gesehen;
    QStringList stuecke;
    for (const std::u32string& lauf : laeufe)
        for (size_t i = 0; i + 3 <= lauf.size(); ++i) {
            QString s = QString::fromUcs4(lauf.data() + i, 3);
            if (gesehen.contains(s)) continue;
            gesehen.insert(s);
            s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            stuecke << QLatin1Char('"') + s + QLatin1Char('"');
        }
    if (stuecke.size() > kHoechstensStuecke) {
        // Spread over the whole literal rather than only its beginning.
        QStringList auswahl;
        for (int i = 0; i < kHoechstensStuecke; ++i)
            auswahl << stuecke[static_cast<qsizetype>(i) * stuecke.size() / kHoechstensStuecke];
        stuecke = auswahl;
    }
    return stuecke.join(QLatin1Char(' '));
}

}  // namespace

bool Volltextindex_bereit(dao::Database& db) {
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name IN (?, ?, ?, ?, ?)"),
                         dao::dbOpenSnapshot, {kVolltextindex, kNotizindex, kNeu, kWeg, kAenderung});
    return !rs.eof() && rs.value(0).toInt() == 5;
}

void Volltextindex_anlegen(dao::Database& db) {
    if (!dokumentarchiv(db) || Volltextindex_bereit(db)) return;
    // Once per archive; for a large one it takes a while.
    platform::ui::Sanduhr sanduhr;
    db.beginTrans();
    try {
        // Part of an index is no index: whatever is there goes first.
        for (const QString& t : {kNeu, kWeg, kAenderung}) db.execute(QStringLiteral("DROP TRIGGER IF EXISTS ") + t);
        for (const QString& t : {kVolltextindex, kNotizindex}) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
        db.execute(tabelleSql(kVolltextindex, QStringLiteral("Volltext")));
        db.execute(tabelleSql(kNotizindex, QStringLiteral("Notizen")));
        db.execute(QStringLiteral("INSERT INTO %1 (rowid, Volltext) SELECT rowid, jet_fold(Volltext) FROM Archivdaten")
                       .arg(kVolltextindex));
        db.execute(QStringLiteral("INSERT INTO %1 (rowid, Notizen) SELECT rowid, jet_fold(Notizen) FROM Archivdaten")
                       .arg(kNotizindex));
        db.execute(
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON Archivdaten BEGIN %2 END").arg(kNeu, einfuegen("new")));
        db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON Archivdaten BEGIN %2 END").arg(kWeg, entfernen()));
        db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF Volltext, Notizen, DocID ON Archivdaten "
                                  "BEGIN %2 %3 END")
                       .arg(kAenderung, entfernen(), einfuegen("new")));
        dao::setFormatVersion(db, kArchivformatMitIndex);
        db.commitTrans();
    } catch (...) {
        if (db.transactionLevel() > 0) db.rollback();
        throw;
    }
}

std::optional<Indexbedingung> Indexbedingung_fuer(dao::Database& db, const QString& spalte, const QString& muster) {
    QString tabelle;
    if (spalte.compare(QLatin1String("Volltext"), Qt::CaseInsensitive) == 0)
        tabelle = kVolltextindex;
    else if (spalte.compare(QLatin1String("Notizen"), Qt::CaseInsensitive) == 0)
        tabelle = kNotizindex;
    else
        return std::nullopt;

    // The runs of literal characters, as LIKE reads the pattern: * ? # and
    // a bracketed set stand for characters the index cannot name.
    QList<std::u32string> laeufe;
    QString lauf;
    const auto ende = [&] {
        if (lauf.isEmpty()) return true;
        const auto f = platform::dao::jet::folded(lauf);
        lauf.clear();
        if (!f) return false;
        if (f->size() >= 3) laeufe << *f;
        return true;
    };
    for (qsizetype i = 0; i < muster.size(); ++i) {
        const QChar c = muster[i];
        if (c == u'*' || c == u'?' || c == u'#' || c == u'\0') {
            if (!ende()) return std::nullopt;
        } else if (c == u'[') {
            if (!ende()) return std::nullopt;
            const qsizetype zu = muster.indexOf(u']', i + 1);
            if (zu >= 0) i = zu;  // an unclosed bracket is itself, taken as a gap
        } else {
            lauf += c;
        }
    }
    if (!ende() || laeufe.isEmpty()) return std::nullopt;
    if (!Volltextindex_bereit(db)) return std::nullopt;
    return Indexbedingung{QStringLiteral("rowid in (select rowid from %1 where %1 match ?)").arg(tabelle),
                          abfrage(laeufe)};
}

}  // namespace archives
