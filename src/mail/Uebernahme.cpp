#include "mail/Uebernahme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cfenv>
#include <cmath>
#include <openssl/evp.h>
#include <optional>
#include <sys/stat.h>

#include "archives/Archivformat.h"
#include "core/Tempdatei.h"
#include "mail/Mailarchiv.h"
#include "platform/dao/Dao.h"
#include "platform/log/Protokoll.h"
#include "platform/mailsend/Mapi.h"
#include "platform/mailstore/MailStore.h"
#include "platform/text/Ansi.h"
#include "platform/text/Dateiname.h"
#include "platform/text/Datum.h"
#include "platform/text/Error.h"
#include "platform/zip/Zip.h"

namespace mail {

namespace dao = platform::dao;
namespace ms = platform::mailstore;
using platform::Error;

QString datumZeittext(const QDateTime& dt) {
    if (!dt.isValid()) return {};
    return platform::text::datumZeitText(dt.toLocalTime());
}

long kiloByte(qint64 bytes) {
    if (bytes <= 0) return 0;
    // nearbyint rounds in the current mode: halves to the even neighbour.
    const int vorher = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double kb = std::nearbyint(static_cast<double>(bytes) / 1000.0);
    std::fesetround(vorher);
    return static_cast<long>(kb);
}

bool fGrenzeUeberschritten(long summe, long maxGesamtSize, double zehntel) {
    if (maxGesamtSize <= 0) return false;
    return static_cast<double>(summe) > static_cast<double>(maxGesamtSize) / 10.0 * zehntel;
}

namespace {

std::function<void()> lesepruefpunkt;

constexpr int kANameLaenge = 100;
// The page cache of a take-over's connection, per file: the indexes of an
// archive of some ten thousand mails fit.
constexpr int kSeitenpufferKb = 32 * 1024;

bool speicherwurzelDa(const QString& wurzel) {
    const QFileInfo f(wurzel);
    return f.isAbsolute() && f.isDir();
}

// A value longer than its field is cut to the field's length (never in the
// middle of a character), so that it is kept as far as it fits and the
// duplicate test finds it again.
QString aufLaenge(const QString& wert, long laenge) {
    if (laenge <= 0 || wert.size() <= laenge) return wert;
    qsizetype n = laenge;
    if (wert.at(n - 1).isHighSurrogate()) --n;
    return wert.left(n);
}

void setzeText(dao::Recordset& rs, const QString& feld, const QString& wert) {
    rs.setValue(feld, aufLaenge(wert, rs.fields()[feld].size()));
}

// A name over the length of AName, cut so that " (n)" still fits; the
// extension stays.
QString gekuerzt(const QString& n) {
    constexpr int platz = kANameLaenge - 8;
    if (n.size() <= platz) return n;
    const int punkt = static_cast<int>(n.lastIndexOf(QLatin1Char('.')));
    const QString endung = punkt > 0 && n.size() - punkt <= 12 ? n.mid(punkt) : QString();
    return aufLaenge(n, platz - endung.size()) + endung;
}

// AName of a "Mail" archive: the name as the mail gives it, passed through
// kopfwert (a forward puts it into a header line); one too long for the
// field loses its folder part and is cut like a zip entry name, and two
// names cut alike stay apart.
QString anhangname(const QString& dateiname, const QStringList& vergeben) {
    if (dateiname.size() <= kANameLaenge) return dateiname;
    QString n =
        dateiname.mid(std::max(dateiname.lastIndexOf(QLatin1Char('/')), dateiname.lastIndexOf(QLatin1Char('\\'))) + 1);
    n = gekuerzt(n.isEmpty() ? dateiname : n);
    return platform::text::eindeutigerDateiname(
        n, [&](const QString& k) { return vergeben.contains(k, Qt::CaseInsensitive); });
}

// The lengths of the text fields the duplicate test compares.
struct Feldlaengen {
    long absender = 255, betreff = 255, gesendet = 20;
};

Feldlaengen feldlaengen(dao::Database& db) {
    Feldlaengen l;
    const dao::Fields f = db.tableDefs()[QStringLiteral("Archivdaten")].fields();
    l.absender = f[QStringLiteral("Absender")].size();
    l.betreff = f[QStringLiteral("Betreff")].size();
    l.gesendet = f[QStringLiteral("Gesendet")].size();
    return l;
}

struct Zeitwerte {
    QDate datum;  // null: no date
    QString uhrzeit;
};

Zeitwerte zeitwerte(const ms::MailItem& m, int ordner) {
    const QString t = datumZeittext(ordner == ms::olFolderSentMail ? m.SentOn : m.ReceivedTime);
    Zeitwerte z;
    if (t.isEmpty()) return z;
    z.datum = platform::text::datumAusText(t.left(10)).value_or(QDate());
    z.uhrzeit = t.right(8);
    return z;
}

// What a mail's row holds of it, as the takeover writes it.
QString mailinhalt(const ms::MailItem& m) {
    const QString& t = m.HTMLBody.isEmpty() ? m.Body : m.HTMLBody;
    return t.isNull() ? QStringLiteral("") : t;
}

// The names the attachments get in the archive, in the order they are
// written (the last attachment first): as the mail names them, cut where
// too long for AName ("Mail"), or as zip entries ("MailExtern").
QStringList anlagennamen(const ms::MailItem& m, bool extern_) {
    QStringList namen;
    for (qsizetype k = m.Attachments.size() - 1; k >= 0; --k) {
        const QString& n = m.Attachments[k].FileName;
        if (extern_) {
            // As the zip store names its entries: safe, apart without regard to case.
            const QString sicher = platform::text::sichererDateiname(gekuerzt(platform::text::sichererDateiname(n)));
            namen << platform::text::eindeutigerDateiname(
                sicher, [&](const QString& k) { return namen.contains(k, Qt::CaseInsensitive); });
        } else {
            namen << anhangname(platform::mailsend::kopfwert(n), namen);
        }
    }
    return namen;
}

// The attachments of a mail as the archive holds them: name and bytes,
// sorted, so that two lists compare whatever order their rows have.
using Anlagenliste = QList<QPair<QString, QByteArray>>;

Anlagenliste sortiert(Anlagenliste l) {
    std::sort(l.begin(), l.end());
    return l;
}

const QString kAnlagenSql = QStringLiteral("SELECT AName, AInhalt FROM anhang.Anhang WHERE AID = ?");

// What the archive holds of the row `id`'s attachments; nullopt when they
// cannot be read.
std::optional<Anlagenliste> gespeicherteAnlagen(dao::Database& db, const Uebernahmeziel& ziel, long id) {
    const bool extern_ = ziel.datenbanktyp == QLatin1String("MailExtern");
    const QString zip = extern_ ? zipPfad(ziel.ablageLaufwerk, ziel.dbName, id) : QString();
    Anlagenliste l;
    try {
        dao::Recordset rs = db.openRecordset(kAnlagenSql, dao::dbOpenSnapshot, {static_cast<qlonglong>(id)});
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = rs.value(0).toString();
            if (extern_) {
                l.append({name, platform::zip::zipLesen(zip, name)});
                continue;
            }
            const QVariant v = rs.value(1);
            l.append({name, v.isNull() ? QByteArray()
                            : v.metaType() == QMetaType::fromType<QByteArray>()
                                ? v.toByteArray()
                                : platform::text::toAnsi(v.toString())});
        }
    } catch (const Error&) {
        return std::nullopt;
    }
    return sortiert(std::move(l));
}

// The keys of the duplicate test, each served by an index of the archive
// (Mailindizes_anlegen).
const QString kNachGesendet = QStringLiteral("Absender = ? AND Gesendet = ?");
const QString kNachDatum = QStringLiteral("Absender = ? AND Datum = ? AND Uhrzeit = ?");
const QString kOhneDatum = QStringLiteral("Absender = ? AND Datum IS NULL AND Uhrzeit = ?");

QString duplikatSql(const QString& bedingung) {
    return QStringLiteral("SELECT ID FROM Archivdaten WHERE ") + bedingung +
           QStringLiteral(" AND Betreff = ? AND Anlagen = ? AND Mailinhalt = ?");
}

// The duplicate test: the rows that match `bedingung` (the run's own key)
// and also the mail's cut subject, its body, its number of attachments and
// each attachment's name and bytes. So two mails of one sender in one
// second, or two undated ones, or two that differ in one attachment, are
// all kept, and a re-run finds every mail it stored. The ID of the row
// found, else none.
std::optional<long> gleicheMailDa(dao::Database& db, const Uebernahmeziel& ziel, const Feldlaengen& l,
                                  const ms::MailItem& m, const QString& bedingung, QVariantList werte) {
    werte << aufLaenge(m.Subject.isNull() ? QStringLiteral("") : m.Subject, l.betreff)
          << static_cast<qlonglong>(m.Attachments.size()) << mailinhalt(m);
    dao::Recordset rs = db.openRecordset(duplikatSql(bedingung), dao::dbOpenSnapshot, werte);
    std::optional<Anlagenliste> anlagen;  // of the mail, made at the first row that needs them
    for (; !rs.eof(); rs.moveNext()) {
        const long id = static_cast<long>(rs.value(0).toLongLong());
        if (m.Attachments.isEmpty()) return id;
        if (!anlagen) {
            const QStringList namen = anlagennamen(m, ziel.datenbanktyp == QLatin1String("MailExtern"));
            Anlagenliste l;
            for (qsizetype k = 0; k < namen.size(); ++k)
                l.append({namen[k], m.Attachments[m.Attachments.size() - 1 - k].Inhalt});
            anlagen = sortiert(std::move(l));
        }
        if (gespeicherteAnlagen(db, ziel, id) == anlagen) return id;
    }
    return std::nullopt;
}

QString absender(const ms::MailItem& m, const Feldlaengen& l) {
    return aufLaenge(m.SenderName.isNull() ? QStringLiteral("") : m.SenderName, l.absender);
}

std::optional<long> schonArchiviert(dao::Database& db, const Uebernahmeziel& ziel, const Feldlaengen& l,
                                    const ms::MailItem& m) {
    return gleicheMailDa(db, ziel, l, m, kNachGesendet,
                         {absender(m, l), aufLaenge(datumZeittext(m.SentOn), l.gesendet)});
}

std::optional<long> schonArchiviertUngelesen(dao::Database& db, const Uebernahmeziel& ziel, const Feldlaengen& l,
                                             const ms::MailItem& m, int ordner) {
    const Zeitwerte z = zeitwerte(m, ordner);
    if (z.datum.isValid()) return gleicheMailDa(db, ziel, l, m, kNachDatum, {absender(m, l), z.datum, z.uhrzeit});
    return gleicheMailDa(db, ziel, l, m, kOhneDatum, {absender(m, l), z.uhrzeit});
}

// A mail archived before is known again by the checksum of its file, as
// long as the row made of it is unchanged: the same bytes read as the same
// values, which the duplicate test would find in that row. So a re-run
// does not take every mail apart again. Any doubt (no checksum, a row
// changed or gone, its attachments changed) leaves it to the full test.
// `vorweg`: bytes hashed before `b`.
QString pruefsumme(const QByteArray& b, QByteArrayView vorweg = {}) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Fetched once: asked by name, the library looks the digest up on every call.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = sha256 ? EVP_MD_CTX_new() : nullptr;
    const bool ok = ctx && EVP_DigestInit_ex(ctx, sha256, nullptr) &&
                    EVP_DigestUpdate(ctx, vorweg.data(), static_cast<size_t>(vorweg.size())) &&
                    EVP_DigestUpdate(ctx, b.constData(), static_cast<size_t>(b.size())) &&
                    EVP_DigestFinal_ex(ctx, d, &n);
    EVP_MD_CTX_free(ctx);
    if (!ok) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n)).toHex());
}

// The checksum a mail's file is noted under, with the duplicate test's
// stand: a checksum an earlier test noted is not found again. That test
// took two mails whose attachments differed only in name and bytes for
// one and noted the second's file under the first's row, which would hide
// the second mail on every run.
QString dateisumme(const QByteArray& datei) { return pruefsumme(datei, "Duplikattest 2\n"); }

// The fields of the row `a` the duplicate test compares; the date as it is
// stored (as text: no time zone is asked, which costs a file check per
// date). Read from the mail database alone: a mail not known reads nothing
// of the attachment database.
const QString kZeilenfelder =
    QStringLiteral("a.Absender, a.Gesendet, a.Datum & '' AS Datumtext, a.Uhrzeit, a.Betreff, a.Anlagen, a.Mailinhalt");
// The number and length of the attachments stored for the row, in the
// same query: no second recordset per mail.
const QString kAnlagenmass =
    QStringLiteral("(SELECT COUNT(*) & ' ' & SUM(LENGTH(AInhalt)) FROM anhang.Anhang WHERE AID = a.ID) AS Anlagenmass");
const QString kKennungSql = QStringLiteral("SELECT k.ID, k.Zeilenwert, ") + kZeilenfelder + QStringLiteral(", ") +
                            kAnlagenmass +
                            QStringLiteral(
                                " FROM Mailkennung AS k INNER JOIN Archivdaten AS a ON a.ID = k.ID "
                                "WHERE k.Pruefsumme = ?");
const QString kZeilenSql = QStringLiteral("SELECT ") + kZeilenfelder + QStringLiteral(", ") + kAnlagenmass +
                           QStringLiteral(" FROM Archivdaten AS a WHERE a.ID = ?");

// What the duplicate test compares of the row `id` and of its attachments
// (their number and length, or the zip's size), as one checksum.
// `ab`: the column of kZeilenfelder's first field in `rs`, Anlagenmass
// after them.
QString zeilenwert(const Uebernahmeziel& ziel, const dao::Recordset& rs, int ab, long id) {
    QByteArray w;
    const auto teil = [&](const QByteArray& b) {
        w += QByteArray::number(b.size());
        w += ':';
        w += b;
    };
    // Absender, Gesendet, Datumtext, Uhrzeit, Betreff, Anlagen, Mailinhalt.
    for (int feld = ab; feld < ab + 7; ++feld) {
        const QVariant v = rs.value(feld);
        if (v.isNull())
            teil(QByteArrayLiteral("\\0"));
        else if (v.metaType() == QMetaType::fromType<QByteArray>())
            teil(v.toByteArray());
        else
            teil(v.toString().toUtf8());
    }
    teil(QByteArray::number(id));
    if (ziel.datenbanktyp == QLatin1String("MailExtern")) {
        const QString zip = zipPfad(ziel.ablageLaufwerk, ziel.dbName, id);
        teil(QByteArray::number(QFileInfo(zip).isFile() ? platform::zip::zipGroesse(zip) : 0));
    } else {
        teil(rs.value(ab + 7).toByteArray());
    }
    return pruefsumme(w);
}

bool bekannteMail(dao::Database& db, const Uebernahmeziel& ziel, const QString& summe) {
    dao::Recordset rs = db.openRecordset(kKennungSql, dao::dbOpenSnapshot, {summe});
    for (; !rs.eof(); rs.moveNext()) {
        const long id = static_cast<long>(rs.value(0).toLongLong());
        if (zeilenwert(ziel, rs, 2, id) == rs.value(1).toString()) return true;
    }
    return false;
}

void kennungSchreiben(dao::Database& db, const Uebernahmeziel& ziel, const QString& summe, long id) {
    dao::Recordset rs = db.openRecordset(kZeilenSql, dao::dbOpenSnapshot, {static_cast<qlonglong>(id)});
    if (rs.eof()) return;
    const QString wert = zeilenwert(ziel, rs, 0, id);
    rs.close();
    db.execute(QStringLiteral("INSERT INTO Mailkennung (Pruefsumme, ID, Zeilenwert) VALUES (?, ?, ?)"),
               {summe, static_cast<qlonglong>(id), wert});
}

// A mail the duplicate test found archived before this table kept
// checksums: known by it from now on. Losing the note costs only the full
// test again next time.
void kennungNachtragen(dao::Database& db, const Uebernahmeziel& ziel, const QString& summe, long id) {
    try {
        db.execute(QStringLiteral("DELETE FROM Mailkennung WHERE Pruefsumme = ? AND ID = ?"),
                   {summe, static_cast<qlonglong>(id)});
        kennungSchreiben(db, ziel, summe, id);
    } catch (const Error&) {
        platform::log::verschluckt("Prüfsumme einer schon archivierten Mail vermerken");
    }
}

// The mail row, its attachment rows and (for "MailExtern") its zip file,
// all or nothing; false when `schonDa` (the duplicate test, none: no test)
// finds the mail archived. The test runs in the same transaction: no other
// desk can archive the same mail in between, and it costs no read of its
// own. The names that had to be cut are added to `gekuerzteNamen` once the
// mail is in.
bool mailSchreiben(dao::Database& db, const ms::MailItem& m, const QString& summe, const Uebernahmeziel& ziel,
                   const Uebernahmeauftrag& a, QList<Namenskuerzung>& gekuerzteNamen,
                   const std::function<std::optional<long>()>& schonDa) {
    const bool extern_ = ziel.datenbanktyp == QLatin1String("MailExtern");
    QString zip;
    db.beginTrans();
    std::optional<long> gefunden;
    try {
        if (schonDa) gefunden = schonDa();
    } catch (...) {
        if (db.transactionLevel() > 0) db.rollback();
        throw;
    }
    if (gefunden) {
        kennungNachtragen(db, ziel, summe, *gefunden);
        try {
            db.commitTrans();
        } catch (const Error&) {
            if (db.transactionLevel() > 0) db.rollback();
            platform::log::verschluckt("Prüfsumme einer schon archivierten Mail vermerken");
        }
        return false;
    }
    try {
        dao::Recordset rs = db.openRecordset(QStringLiteral("Archivdaten"), dao::dbOpenTable);
        rs.addNew();
        setzeText(rs, QStringLiteral("Absender"), m.SenderName);
        setzeText(rs, QStringLiteral("AbsenderAdresse"), m.ReplyAddress);
        setzeText(rs, QStringLiteral("Empfänger"), m.To);
        setzeText(rs, QStringLiteral("EmpfängerAdresse"), m.Recipients.isEmpty() ? QString() : m.Recipients.first());
        setzeText(rs, QStringLiteral("CC"), m.CC);
        const Zeitwerte z = zeitwerte(m, a.ordner);
        if (z.datum.isValid()) rs.setValue(QStringLiteral("Datum"), QDateTime(z.datum, QTime(0, 0)));
        setzeText(rs, QStringLiteral("Uhrzeit"), z.uhrzeit);
        setzeText(rs, QStringLiteral("Gesendet"), datumZeittext(m.SentOn));
        setzeText(rs, QStringLiteral("Betreff"), m.Subject);
        const bool html = !m.HTMLBody.isEmpty();
        rs.setValue(QStringLiteral("Mailinhalt"), mailinhalt(m));
        setzeText(rs, QStringLiteral("MailTyp"), html ? QStringLiteral("HTML") : QStringLiteral("TEXT"));
        setzeText(rs, QStringLiteral("InOut"),
                  a.ordner == ms::olFolderSentMail ? QStringLiteral("Out") : QStringLiteral("In"));
        rs.setValue(QStringLiteral("Anlagen"), static_cast<qlonglong>(m.Attachments.size()));
        rs.update();
        rs.setBookmark(rs.lastModified());
        const long id = static_cast<long>(rs.value(QStringLiteral("ID")).toLongLong());
        rs.close();

        if (extern_) {
            // A medium taken out during the run: the mail is passed over.
            if (!speicherwurzelDa(ziel.ablageLaufwerk)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
            const QString ordner = archives::ablageOrdner(ziel.ablageLaufwerk, ziel.dbName, id);
            if (!QDir().mkpath(ordner)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
            if (!m.Attachments.isEmpty()) {
                const QString pfad = zipPfad(ziel.ablageLaufwerk, ziel.dbName, id);
                // A leftover of a mail whose rows were rolled back under this ID.
                if (QFileInfo::exists(pfad) && !QFile::remove(pfad))
                    throw Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
                zip = pfad;
                if (!core::Tempordner_sichern(a.tempOrdner)) throw Error(76, QStringLiteral("Pfad nicht gefunden"));
            }
        }
        const QStringList namen = extern_ ? QStringList() : anlagennamen(m, false);
        QList<Namenskuerzung> kuerzungen;
        // The last attachment first.
        for (qsizetype k = m.Attachments.size() - 1; k >= 0; --k) {
            const ms::Attachment& an = m.Attachments[k];
            if (extern_) {
                // A safe entry name that still fits AName once a " (n)" is added.
                const QString sicher = platform::text::sichererDateiname(an.FileName);
                const QString name = gekuerzt(sicher);
                const QString kopie = a.tempOrdner + QLatin1Char('/') + name;
                an.SaveAsFile(kopie);
                QFile::setPermissions(kopie, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                // The copy is only the zip's source: gone once zipped, so nothing
                // of the mail stays outside the archive.
                QString eintrag;
                try {
                    eintrag = platform::zip::ZipFile(zip, kopie, name);
                } catch (...) {
                    QFile::remove(kopie);
                    throw;
                }
                QFile::remove(kopie);
                db.execute(QStringLiteral("INSERT INTO anhang.Anhang (AID, AName, AInhalt) VALUES (?, ?, NULL)"),
                           {static_cast<qlonglong>(id), eintrag});
                if (name != sicher) kuerzungen.append({m.Subject, platform::mailsend::kopfwert(an.FileName), eintrag});
            } else {
                const QString voll = platform::mailsend::kopfwert(an.FileName);
                const QString& aname = namen[m.Attachments.size() - 1 - k];
                db.execute(QStringLiteral("INSERT INTO anhang.Anhang (AID, AName, AInhalt) VALUES (?, ?, ?)"),
                           {static_cast<qlonglong>(id), aname, an.Inhalt});
                if (aname != voll) kuerzungen.append({m.Subject, voll, aname});
            }
        }
        kennungSchreiben(db, ziel, summe, id);
        db.commitTrans();
        gekuerzteNamen += kuerzungen;
    } catch (...) {
        if (db.transactionLevel() > 0) db.rollback();
        if (!zip.isEmpty()) QFile::remove(zip);
        throw;
    }
    return true;
}

// A file of the store as the list of reported files keeps it: path, size,
// time of its last change, whether it can be read and the reader's stand,
// so that a file mended since, or one a reader of another stand refused,
// is read again.
QString schluessel(const QString& datei) {
    const QFileInfo f(datei);
    // Size and time from one stat: through QDateTime each call asks the time zone.
    struct stat st {};
    const bool da = ::stat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) == 0;
    const qint64 groesse = da ? qint64(st.st_size) : 0;
    const qint64 geaendert = da ? qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000 : 0;
    return f.absoluteFilePath() + QLatin1Char('\t') + QString::number(groesse) + QLatin1Char('\t') +
           QString::number(geaendert) + (f.isReadable() ? QString() : QStringLiteral("\t-")) + QStringLiteral("\tL") +
           QString::number(ms::kLeserstand);
}

QSet<QString> gemeldeteLesen(const QString& datei) {
    QSet<QString> r;
    QFile f(datei);
    if (datei.isEmpty() || !f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (!z.trimmed().isEmpty()) r.insert(QString::fromUtf8(z).trimmed());
    return r;
}

void gemeldeteAnfuegen(const QString& datei, const QStringList& neu) {
    if (datei.isEmpty() || neu.isEmpty()) return;
    QFile f(datei);
    // Losing this list costs only a second report of the same files.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((neu.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

}  // namespace

void detail::setLesepruefpunkt(std::function<void()> p) { lesepruefpunkt = std::move(p); }

QStringList detail::duplikatabfragen() {
    return {duplikatSql(kNachGesendet),
            duplikatSql(kNachDatum),
            duplikatSql(kOhneDatum),
            kAnlagenSql,
            kKennungSql,
            kZeilenSql};
}

Uebernahmeergebnis Mails_uebernehmen(const ms::MailFolder& ordner, const Uebernahmeziel& ziel,
                                     const Uebernahmeauftrag& a, const QString& kennwort,
                                     const Uebernahmeschritte& schritte) {
    Uebernahmeergebnis e;
    const qsizetype gesamt = ordner.Count();
    // The store root is a medium's folder: when it is not there, nothing is
    // made in its place.
    if (ziel.datenbanktyp == QLatin1String("MailExtern") && !speicherwurzelDa(ziel.ablageLaufwerk))
        throw Error(76, QStringLiteral("Pfad nicht gefunden"));
    dao::Database db = dao::openDatabase(ziel.dbDatei, kennwort);
    const QString dat = anhangdatei(ziel.dbDatei);
    db.attach(dat, QStringLiteral("anhang"));
    // Every mail looks up and writes index pages all over the archive (the
    // checksums are in no order): they stay in memory for the run.
    db.setSeitenpuffer(kSeitenpufferKb);
    // An archive made before the duplicate test had its indexes gets them
    // now, once: without them every look-up reads every mail.
    Mailindizes_anlegen(db);
    Mailkennungen_anlegen(db);
    {
        dao::Database anhangdb = dao::openDatabase(dat, kennwort);
        Anhangindex_anlegen(anhangdb);
    }
    const Feldlaengen laengen = feldlaengen(db);
    e.gesamt = gesamt;
    const QSet<QString> gemeldet = gemeldeteLesen(a.gemeldetDatei);
    QStringList neuGemeldet;

    for (qsizetype i = gesamt; i >= 1; --i) {
        if (schritte.vorMail) schritte.vorMail();
        // Where the file lies now, and its size and time: asked for only when
        // there is a list to look it up in, or a file to name or add to it.
        std::optional<QString> gefundenIn;
        const auto datei = [&]() -> const QString& {
            if (!gefundenIn) gefundenIn = ordner.Datei(i);
            return *gefundenIn;
        };
        const auto kennung = [&] { return datei().isEmpty() ? QString() : schluessel(datei()); };
        // A file found to be no mail in an earlier run and unchanged since.
        const bool schonGemeldet = !gemeldet.isEmpty() && !datei().isEmpty() && gemeldet.contains(kennung());
        if (schonGemeldet) ++e.gemeldet;
        try {
            std::optional<ms::MailItem> gelesen;
            QString summe;
            if (!schonGemeldet) {
                try {
                    // Reading may take a while: it runs where the caller says.
                    const auto imLeser = [&](const std::function<void()>& arbeit) {
                        std::exception_ptr fehler;
                        const auto lesen = [&] {
                            try {
                                arbeit();
                            } catch (...) {
                                fehler = std::current_exception();
                            }
                        };
                        if (schritte.lesen)
                            schritte.lesen(lesen);
                        else
                            lesen();
                        if (fehler) std::rethrow_exception(fehler);
                    };
                    std::optional<ms::Rohmail> roh;
                    imLeser([&] {
                        if (lesepruefpunkt) lesepruefpunkt();
                        roh = ordner.Roh(i);
                        gefundenIn = roh->datei;
                        summe = dateisumme(roh->bytes);
                    });
                    const bool duplikatpruefung = a.nurUngelesen ? roh->UnRead : !a.erstArchivierung;
                    // Archived before, known by its checksum: not taken apart.
                    if (duplikatpruefung && bekannteMail(db, ziel, summe)) {
                        if (a.nurUngelesen) ++e.ungelesen;
                    } else {
                        imLeser([&] { gelesen = ordner.Item(i, *roh); });
                    }
                } catch (const Error& f) {
                    // No mail in it (empty, damaged, too large) or not to be
                    // read: named with the reason once, then passed over
                    // while it stays as it is.
                    if (f.number() != 75 || datei().isEmpty()) throw;
                    e.unlesbar.append({QDir::toNativeSeparators(datei()), ms::lesegrund(f)});
                    neuGemeldet << kennung();
                }
            }
            if (gelesen) {
                const ms::MailItem& m = *gelesen;
                bool nehmen = true;
                std::function<std::optional<long>()> schonDa;
                if (a.nurUngelesen) {
                    if (!m.UnRead) {
                        nehmen = false;
                    } else {
                        ++e.ungelesen;
                        // A mail without a date counts as sent after every from-date.
                        if (a.abDatum && m.SentOn.isValid() && a.datum > m.SentOn.toLocalTime().date()) nehmen = false;
                        schonDa = [&] { return schonArchiviertUngelesen(db, ziel, laengen, m, a.ordner); };
                    }
                } else if (!a.erstArchivierung) {
                    if (a.abDatum && m.SentOn.isValid() && a.datum > m.SentOn.toLocalTime().date()) nehmen = false;
                    schonDa = [&] { return schonArchiviert(db, ziel, laengen, m); };
                }
                if (nehmen && mailSchreiben(db, m, summe, ziel, a, e.gekuerzt, schonDa)) {
                    ++e.archiviert;
                    // Archived with what is whole; the cut attachments are named.
                    if (!m.UnvollstaendigeAnlagen.isEmpty())
                        e.unvollstaendig.append(
                            {QDir::toNativeSeparators(datei()), m.Subject, m.UnvollstaendigeAnlagen});
                }
            }
        } catch (const Error& f) {
            // This item is passed over; the run goes on with the next and
            // reports at its end which were not archived, and why.
            ++e.fehlgeschlagen;
            e.fehler.append({QDir::toNativeSeparators(datei()), f.description()});
        }
        if (schritte.nachMail) schritte.nachMail();
        if (schritte.abbrechen && schritte.abbrechen()) break;
        if (a.maxGesamtSize > 0) {
            e.groessensumme = kiloByte(QFileInfo(ziel.dbDatei).size()) + kiloByte(QFileInfo(dat).size());
            if (fGrenzeUeberschritten(e.groessensumme, a.maxGesamtSize, a.nurUngelesen ? 8.0 : 9.5)) {
                e.grenzeErreicht = true;
                break;
            }
        }
    }
    gemeldeteAnfuegen(a.gemeldetDatei, neuGemeldet);
    return e;
}

}  // namespace mail
