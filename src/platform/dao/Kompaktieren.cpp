// Work on whole files: checked copies (compactDatabase) and compaction in
// place (compactInPlace), under the exclusive hold of every file of the work
// and the engine's own exclusive lock on them from the first read of the
// copy until the write-back has committed.
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/dao/detail/Impl.h"

namespace platform::dao {

using namespace detail;

namespace {

detail::Kompaktierpruefpunkt kompaktierpruefpunkt;

// Asked by the engine while a copy runs: cancels it, and tells how far the
// copy has grown.
struct Kopierstand {
    const Kopieroptionen* wie;
    QString ziel;
    qint64 gesamt = 0;
    std::chrono::steady_clock::time_point zuletzt{};
    bool abgebrochen = false;
};

int kopierstand(void* p) {
    auto* k = static_cast<Kopierstand*>(p);
    if (k->wie->abgebrochen && k->wie->abgebrochen()) {
        k->abgebrochen = true;
        return 1;
    }
    const auto jetzt = std::chrono::steady_clock::now();
    if (k->wie->fortschritt && jetzt - k->zuletzt > std::chrono::milliseconds(100)) {
        k->zuletzt = jetzt;
        k->wie->fortschritt(std::min(QFileInfo(k->ziel).size(), k->gesamt), k->gesamt);
    }
    return 0;
}

// The engine's own exclusive lock on every file of the work, taken at its
// first step with the key and held until the work ends: the side file's
// lock alone does not keep off a desk whose side file was replaced, and a
// save writes both files of an archive, so no commit may fall between the
// copy and its write-back, nor between two files of one work.
void motorenSperren(const Alleinzugriff& a, const QString& path, const QString& password) {
    const QString c = canonicalOf(path);
    if (motorZu(c)) return;
    auto erster = openImpl(path, password, false, true, false, nullptr, &a);
    // Opened under the work, it knows every hold of it; it keeps none (they
    // keep it).
    const QHash<QString, std::shared_ptr<Halt>> halte = erster->unter;
    erster->unter.clear();
    if (auto it = halte.find(c); it != halte.end() && !ohneSperre(**it)) motorSetzen(**it, std::move(erster));
    for (auto it = halte.cbegin(); it != halte.cend(); ++it) {
        if (it.key() == c || ohneSperre(**it) || motorZu(it.key()) || !QFileInfo(it.key()).isFile()) continue;
        auto m = openImpl(it.key(), password, false, true, false, nullptr, &a);
        m->unter.clear();
        motorSetzen(**it, std::move(m));
    }
}

// The connection of the work on the file, or one of its own where the
// work holds no lock (this user may only read it).
std::shared_ptr<DatabaseImpl> arbeitsverbindung(const QString& path, const QString& password, const Kopieroptionen& wie,
                                                bool& eigene) {
    eigene = false;
    if (wie.unter) {
        motorenSperren(*wie.unter, path, password);
        if (auto m = motorZu(canonicalOf(path))) return m;
    }
    eigene = true;
    return openImpl(path, password, false, true, false, nullptr, wie.unter);
}

// A copy or journal name of the work must be free or a leftover file:
// anything else lying there is named, not taken for a database.
void kopiepfadPruefen(const QString& pfad) {
    for (const QString& p : {pfad, pfad + QStringLiteral("-journal")}) {
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0) continue;
        if (!S_ISREG(st.st_mode))
            throw platform::Error(err::CannotOpen,
                                  QStringLiteral("Die Datei '%1' kann nicht angelegt werden: Unter ihrem Namen liegt "
                                                 "keine gewöhnliche Datei (ein Ordner, eine Verknüpfung oder ein "
                                                 "anderes Objekt). Bitte lassen Sie sie entfernen.")
                                      .arg(p));
        if (!QFile::remove(p))
            throw platform::Error(
                err::CannotOpen, QStringLiteral("Die Datei '%1' ist der Rest einer abgebrochenen Arbeit und kann nicht "
                                                "entfernt werden. Bitte lassen Sie sie entfernen.")
                                     .arg(p));
    }
}

void kopieren(const QString& source, const QString& destination, const QString& password, const Kopieroptionen& wie) {
    QFileInfo src(source), dst(destination);
    vorhandenPruefen(source);
    if (dst.exists() || dst.isSymLink()) fehler(err::DatabaseExists);
    if (!QFileInfo(dst.absolutePath()).isDir()) fehler(err::InvalidPath, destination);
    const QString dstPath = dst.absoluteFilePath();
    bool ersetzt = false;
    try {
        bool eigene = false;
        auto s = arbeitsverbindung(source, password, wie, eigene);
        int version = 1;
        {
            Stmt st(*s, "PRAGMA user_version");
            if (st.step()) version = std::max(1, sqlite3_column_int(st.get(), 0));
        }
        {
            Stmt st(*s, "ATTACH ? AS neu KEY ?");
            QByteArray uri = fileUri(dstPath, true, false);
            sqlite3_bind_text(st.get(), 1, uri.constData(), static_cast<int>(uri.size()), SQLITE_TRANSIENT);
            KeyText k = s->encrypted ? keyFor(s->key, newSalt()) : KeyText();
            sqlite3_bind_text(st.get(), 2, s->encrypted ? k.data() : "", s->encrypted ? k.size() : 0, SQLITE_STATIC);
            st.step();
            sqlite3_clear_bindings(st.get());
        }
        // The work's connection lives on: the copy is not left attached to it.
        struct Abhaengen {
            DatabaseImpl& d;
            bool angehaengt = true;
            ~Abhaengen() {
                if (angehaengt && d.db) rawExec(d.db, "DETACH neu");
            }
        } abhaengen{*s};
        if (s->encrypted) s->exec(QStringLiteral("PRAGMA neu.cipher_page_size = 16384"));
        Kopierstand stand{&wie, dstPath, src.size()};
        sqlite3_progress_handler(s->db, 2000, kopierstand, &stand);
        int rc = rawExec(s->db, "SELECT sqlcipher_export('neu')");
        sqlite3_progress_handler(s->db, 0, nullptr, nullptr);
        if (stand.abgebrochen) fehler(err::Cancelled);
        if (rc != SQLITE_OK) raise(s->db, rc, source);
        s->exec(QStringLiteral("PRAGMA neu.user_version = %1").arg(version));
        if (kompaktierpruefpunkt) kompaktierpruefpunkt(0);
        // The copy's mode goes on the engine's own descriptor while it holds
        // the copy; what another member of the group put under its name
        // meanwhile is neither checked, nor given the mode, nor removed.
        const int griff = motorgriffVon(s->db, "neu");
        if (griff < 0 || !dieselbeDatei(griff, dstPath)) {
            ersetzt = true;
            throw platform::Error(err::CannotOpen,
                                  QStringLiteral("Die Kopie '%1' wurde beim Komprimieren durch eine andere Datei "
                                                 "ersetzt und wird nicht benutzt. Die Datenbank ist unverändert; "
                                                 "bitte lassen Sie die Datei prüfen und entfernen.")
                                      .arg(dstPath));
        }
        (void)modusAmGriff(griff, modusImOrdner(dst.absolutePath()));
        s->exec(QStringLiteral("DETACH neu"));
        abhaengen.angehaengt = false;
        if (eigene) s->close();
        // The copy must open with the same key and be whole.
        auto d = openImpl(dstPath, password, false, true, true, nullptr, nullptr, false);
        Stmt check(*d, "PRAGMA integrity_check");
        if (!check.step() || qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
            fehler(err::Corrupt, destination);
    } catch (...) {
        if (!ersetzt) removeDatabaseFiles(dstPath);
        throw;
    }
}

// A compaction that ran out of room says how much it needs: the copy and
// the journal of the write-back each take up to the size of the largest
// file of the work (the files are compacted one after the other).
[[noreturn]] void platzFehlt(const QString& path, qint64 groesse, bool mehrere) {
    struct statvfs v {};
    const qint64 frei = ::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &v) == 0
                            ? qint64(v.f_bavail) * qint64(v.f_frsize)
                            : -1;
    const auto mb = [](qint64 b) { return QString::number((b + (1 << 20) - 1) >> 20); };
    QString text = beschreibung(err::DiskFull) +
                   QStringLiteral(
                       " Zum Komprimieren von '%1' werden bis zu %2 MB freier Speicherplatz in ihrem "
                       "Ordner gebraucht (etwa das Doppelte %3)")
                       .arg(path, mb(2 * groesse),
                            mehrere ? QStringLiteral("der größten Datei, die mit ihr komprimiert wird")
                                    : QStringLiteral("der Datei"));
    text += frei >= 0 ? QStringLiteral("; frei sind %1 MB.").arg(mb(frei)) : QStringLiteral(".");
    text += QStringLiteral(" Die Datei ist unverändert.");
    throw platform::Error(err::DiskFull, text);
}

}  // namespace

namespace detail {
void setKompaktierpruefpunkt(Kompaktierpruefpunkt p) { kompaktierpruefpunkt = std::move(p); }
}  // namespace detail

Alleinzugriff::Alleinzugriff(const QStringList& dateien) {
    QStringList kanonisch;
    for (const QString& d : dateien) kanonisch << canonicalOf(d);
    detail::freigebbareSchliessen(kanonisch);
    for (const QString& c : kanonisch) {
        if (umfasst(c)) continue;
        halte_.append({c, alleinHalten(c)});
    }
}

Alleinzugriff::~Alleinzugriff() = default;

bool Alleinzugriff::umfasst(const QString& datei) const {
    const QString c = canonicalOf(datei);
    return std::any_of(halte_.cbegin(), halte_.cend(), [&](const auto& h) { return h.first == c; });
}

void compactDatabase(const QString& source, const QString& destination, const QString& password,
                     const Kopieroptionen& wie) {
    if (wie.unter && wie.unter->umfasst(source)) return kopieren(source, destination, password, wie);
    Alleinzugriff allein({source});
    Kopieroptionen mit = wie;
    mit.unter = &allein;
    kopieren(source, destination, password, mit);
}

namespace {

// The checked copy's content written back into the file itself, through the
// engine's own journal and under the lock the copy was read under: the file
// keeps its owner, group and mode (another desk's file in a shared folder),
// and a failure, a cancel or a kill leaves it as it was (the journal rolls
// it back at the next open).
void zurueckschreiben(const QString& kopie, const QString& path, const QString& password, const Kopieroptionen& wie,
                      qint64 vorher) {
    bool eigene = false;
    auto ziel = arbeitsverbindung(path, password, wie, eigene);
    auto quelle = openImpl(kopie, password, false, true, true, nullptr, nullptr, false);
    sqlite3_backup* b = sqlite3_backup_init(ziel->db, "main", quelle->db, "main");
    if (!b) raise(ziel->db, sqlite3_errcode(ziel->db), path);
    int rc;
    do {
        if (wie.abgebrochen && wie.abgebrochen()) {
            sqlite3_backup_finish(b);
            fehler(err::Cancelled);
        }
        rc = sqlite3_backup_step(b, 64);
        if (wie.fortschritt) {
            const qint64 seiten = std::max(1, sqlite3_backup_pagecount(b));
            const qint64 fertig = seiten - sqlite3_backup_remaining(b);
            wie.fortschritt(vorher + (vorher * fertig) / seiten, 2 * vorher);
        }
    } while (rc == SQLITE_OK);
    const int ende = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) raise(ziel->db, rc, path);
    if (ende != SQLITE_OK) raise(ziel->db, ende, path);
    ziel->noteSchema();
}

}  // namespace

void compactInPlace(const QString& path, const QString& password, const QString& zwischendatei,
                    const Kopieroptionen& wie) {
    QFileInfo fi(path);
    vorhandenPruefen(path);
    std::optional<Alleinzugriff> eigener;
    Kopieroptionen mit = wie;
    if (!wie.unter || !wie.unter->umfasst(path)) {
        eigener.emplace(QStringList{path});
        mit.unter = &*eigener;
    }
    // The file is written, not replaced: this user must be allowed to.
    if (!darfSchreiben(fi.absoluteFilePath())) fehler(err::ReadOnly, path);
    const QString tmp = zwischendatei.isEmpty() ? fi.absoluteFilePath() + QStringLiteral(".kompakt")
                                                : QFileInfo(zwischendatei).absoluteFilePath();
    // With the file held, nobody else compacts it: what lies under the
    // name is left from a compaction that was killed.
    kopiepfadPruefen(tmp);
    // The copy is half the work, writing it back the other half.
    const qint64 groesse = fi.size();
    Kopieroptionen kopie = mit;
    if (wie.fortschritt)
        kopie.fortschritt = [&](qint64 g, qint64) { wie.fortschritt(std::min(g, groesse), 2 * groesse); };
    try {
        kopieren(path, tmp, password, kopie);
        try {
            if (kompaktierpruefpunkt) kompaktierpruefpunkt(1);
            if (wie.abgebrochen && wie.abgebrochen()) fehler(err::Cancelled);
            zurueckschreiben(tmp, fi.absoluteFilePath(), password, mit, groesse);
        } catch (...) {
            removeDatabaseFiles(tmp);
            throw;
        }
    } catch (const platform::Error& e) {
        if (e.number() == err::DiskFull)
            platzFehlt(path, std::max(groesse, wie.groessteDatei), wie.groessteDatei > groesse);
        throw;
    }
    removeDatabaseFiles(tmp);
    if (kompaktierpruefpunkt) kompaktierpruefpunkt(2);
}

}  // namespace platform::dao
