/*
 * Adds entries to zip files and lists, measures, reads and unpacks them through libzip, turning
 * failures into thrown errors that carry a number and a path. The adding functions gather names
 * and contents in memory first and then hand them to one shared routine, which picks free names,
 * queues the entries and writes the zip in a single close. The reading functions check that the
 * zip is a file, open it read-only and walk its entries by index. An owner object holds the libzip
 * handle in both cases, so a throw at any step releases it.
 */
#include "platform/zip/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <vector>
#include <zip.h>

#include "platform/text/Dateiname.h"
#include "platform/text/Error.h"

namespace platform::zip {

namespace {

[[noreturn]] void fehler(long nummer, const QString& text, const QString& pfad) {
    throw Error(nummer, QStringLiteral("%1: %2").arg(text, QDir::toNativeSeparators(pfad)));
}
[[noreturn]] void nichtGefunden(const QString& pfad) {
    fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden"), pfad);
}
[[noreturn]] void zugriffsfehler(const QString& pfad, const char* grund = nullptr) {
    QString text = QStringLiteral("Fehler beim Zugriff auf Pfad/Datei");
    if (grund) text += QStringLiteral(" (%1)").arg(QString::fromUtf8(grund));
    fehler(75, text, pfad);
}

// Owns an open zip; an archive left open by a failure is discarded, so a
// half-written zip never replaces the old file.
class Archiv {
public:
    Archiv(const QString& pfad, int modus) : pfad_(pfad) {
        int code = 0;
        // With ZIP_CREATE a missing file is no error, so the not-found branch below matters for
        // read-only opening.
        za_ = zip_open(QFile::encodeName(pfad).constData(), modus, &code);
        if (!za_) {
            zip_error_t e;
            zip_error_init_with_code(&e, code);
            // The text belongs to the zip_error_t, so it is copied into a QString before
            // zip_error_fini releases it.
            const QString grund = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            if (code == ZIP_ER_NOENT) nichtGefunden(pfad);
            fehler(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei (%1)").arg(grund), pfad);
        }
    }
    ~Archiv() {
        if (za_) zip_discard(za_);
    }
    Archiv(const Archiv&) = delete;
    Archiv& operator=(const Archiv&) = delete;

    zip_t* z() const { return za_; }
    const QString& pfad() const { return pfad_; }

    QString name(zip_uint64_t i) const {
        // With this flag libzip guesses the stored encoding and returns UTF-8, which is why
        // fromUtf8 fits older zips too. An unreadable name becomes an empty string.
        const char* n = zip_get_name(za_, i, ZIP_FL_ENC_GUESS);
        return n ? QString::fromUtf8(n) : QString();
    }
    zip_int64_t anzahl() const { return zip_get_num_entries(za_, 0); }

    // Writes all queued changes to disk. If that fails, za_ stays set: the error text is read from
    // it and the destructor then discards it.
    void schliessen() {
        if (zip_close(za_) != 0) zugriffsfehler(pfad_, zip_strerror(za_));
        // A successful zip_close has freed the handle; without this the destructor would discard
        // it a second time.
        za_ = nullptr;
    }

private:
    QString pfad_;
    zip_t* za_ = nullptr;
};

struct Neu {
    QString name;
    QByteArray daten;
};

// All or nothing: a throw before the close leaves the zip on disk as it was. The result has one
// name per element of `neue`, in the same order.
QStringList hinzufuegen(const QString& zipPfad, std::vector<Neu> neue) {
    const QFileInfo info(zipPfad);
    if (!info.absoluteDir().exists()) fehler(err::PathNotFound, QStringLiteral("Pfad nicht gefunden"), zipPfad);
    Archiv a(zipPfad, ZIP_CREATE);

    // Windows unpacks without regard to case: names must differ in more than case.
    QSet<QString> belegt;
    for (zip_int64_t i = 0; i < a.anzahl(); ++i) belegt.insert(a.name(i).toLower());
    // Compares in lower case: if the zip holds "Bild.jpg", the set contains "bild.jpg", so a new
    // "bild.JPG" counts as taken and gets another name.
    const auto vergeben = [&](const QString& n) { return belegt.contains(n.toLower()); };

    QStringList namen;
    for (Neu& n : neue) {
        n.name = text::eindeutigerDateiname(text::sichererDateiname(n.name), vergeben);
        // Recorded at once, so that two new entries of the same name in one call also end up
        // different.
        belegt.insert(n.name.toLower());
        // The buffer is read at close time; `neue` keeps it alive until then.
        zip_source_t* quelle =
            zip_source_buffer(a.z(), n.daten.constData(), static_cast<zip_uint64_t>(n.daten.size()), 0);
        if (!quelle) zugriffsfehler(zipPfad, zip_strerror(a.z()));
        const zip_int64_t index = zip_file_add(a.z(), n.name.toUtf8().constData(), quelle, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when zip_file_add succeeds; after a failure
            // it still has to be freed here.
            zip_source_free(quelle);
            zugriffsfehler(zipPfad, zip_strerror(a.z()));
        }
        if (zip_set_file_compression(a.z(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
            zugriffsfehler(zipPfad, zip_strerror(a.z()));
        namen << n.name;
    }
    a.schliessen();
    return namen;
}

QByteArray dateiLesen(const QString& datei) {
    QFile f(datei);
    if (!QFileInfo(datei).isFile()) nichtGefunden(datei);
    if (!f.open(QIODevice::ReadOnly)) zugriffsfehler(datei);
    return f.readAll();
}

QByteArray eintragLesen(const Archiv& a, zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in `valid` which fields it filled in; the size is needed because it sets both
    // the buffer length and the expected read count.
    if (zip_stat_index(a.z(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        zugriffsfehler(a.pfad(), zip_strerror(a.z()));
    zip_file_t* f = zip_fopen_index(a.z(), index, 0);
    if (!f) zugriffsfehler(a.pfad(), zip_strerror(a.z()));
    // The buffer can stay uninitialized because a read that does not fill it completely ends in an
    // error below.
    QByteArray daten(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t gelesen = zip_fread(f, daten.data(), st.size);
    // A wrong checksum shows at the end of the read or at the close.
    const int zu = zip_fclose(f);
    if (gelesen != static_cast<zip_int64_t>(st.size) || zu != 0) zugriffsfehler(a.pfad(), "beschädigter Eintrag");
    return daten;
}

}  // namespace

QString ZipFile(const QString& zipPfad, const QString& datei, const QString& eintrag) {
    const QString name = eintrag.isEmpty() ? QFileInfo(datei).fileName() : eintrag;
    // The source file is read before the zip is opened, so a missing file leaves the zip
    // untouched. One element goes in, so constFirst has a name to return.
    return hinzufuegen(zipPfad, {{name, dateiLesen(datei)}}).constFirst();
}

QString zipDaten(const QString& zipPfad, const QString& eintrag, const QByteArray& daten) {
    return hinzufuegen(zipPfad, {{eintrag, daten}}).constFirst();
}

QStringList zipDateien(const QString& zipPfad, const QStringList& dateien) {
    std::vector<Neu> neue;
    // Every file is read before the zip is opened: one that is missing stops the call with nothing
    // added. All contents are held in memory together until the zip is written.
    for (const QString& d : dateien) neue.push_back({QFileInfo(d).fileName(), dateiLesen(d)});
    return hinzufuegen(zipPfad, std::move(neue));
}

QStringList zipEintraege(const QString& zipPfad) {
    if (!QFileInfo(zipPfad).isFile()) nichtGefunden(zipPfad);
    Archiv a(zipPfad, ZIP_RDONLY);
    QStringList namen;
    for (zip_int64_t i = 0; i < a.anzahl(); ++i) namen << a.name(static_cast<zip_uint64_t>(i));
    return namen;
}

qint64 zipGroesse(const QString& zipPfad) {
    if (!QFileInfo(zipPfad).isFile()) nichtGefunden(zipPfad);
    Archiv a(zipPfad, ZIP_RDONLY);
    qint64 summe = 0;
    for (zip_int64_t i = 0; i < a.anzahl(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(a.z(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            zugriffsfehler(zipPfad, zip_strerror(a.z()));
        // Adds up unpacked sizes without unpacking: entries of 1000 and 500 bytes give 1500,
        // however small they are in the zip.
        summe += static_cast<qint64>(st.size);
    }
    return summe;
}

QByteArray zipLesen(const QString& zipPfad, const QString& eintrag) {
    if (!QFileInfo(zipPfad).isFile()) nichtGefunden(zipPfad);
    Archiv a(zipPfad, ZIP_RDONLY);
    for (zip_int64_t i = 0; i < a.anzahl(); ++i)
        if (a.name(static_cast<zip_uint64_t>(i)) == eintrag) return eintragLesen(a, static_cast<zip_uint64_t>(i));
    fehler(err::FileNotFound, QStringLiteral("Datei nicht gefunden"), zipPfad + QLatin1Char('/') + eintrag);
}

QStringList zipEntpacken(const QString& zipPfad, const QString& zielOrdner) {
    if (!QFileInfo(zipPfad).isFile()) nichtGefunden(zipPfad);
    if (!QFileInfo(zielOrdner).isDir()) fehler(err::PathNotFound, QStringLiteral("Pfad nicht gefunden"), zielOrdner);
    Archiv a(zipPfad, ZIP_RDONLY);
    const QDir ziel(zielOrdner);
    // Starts empty and does not look into the target folder, so only names written in this run
    // count as taken.
    QSet<QString> belegt;
    const auto vergeben = [&](const QString& n) { return belegt.contains(n.toLower()); };
    QStringList geschrieben;
    for (zip_int64_t i = 0; i < a.anzahl(); ++i) {
        const QString roh = a.name(static_cast<zip_uint64_t>(i));
        if (roh.endsWith(QLatin1Char('/'))) continue;  // a folder entry
        // Read and checked before the target is opened, so a damaged entry does not truncate an
        // existing file. Files already written from earlier entries stay when a later one fails.
        const QByteArray daten = eintragLesen(a, static_cast<zip_uint64_t>(i));
        const QString name = text::eindeutigerDateiname(text::sichererDateiname(roh), vergeben);
        belegt.insert(name.toLower());
        const QString pfad = ziel.filePath(name);
        QFile f(pfad);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(daten) != daten.size()) zugriffsfehler(pfad);
        geschrieben << pfad;
    }
    return geschrieben;
}

}  // namespace platform::zip
