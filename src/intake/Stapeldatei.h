#pragma once
// The inbox container ("@ddmmyyyyhhnnss.STP"): all pages of one document in
// one file. Layout, no header: N CR LF, then per page L CR LF, L bytes, CR LF.
// Also the PDF batch: page pictures in TEMP, the list Stapel.txt, converter.
// Failures throw platform::Error; a damaged container is error 321.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace intake {

constexpr long kStapelBeschaedigt = 321;
constexpr int kMaxSeiten = 32767;
constexpr qint64 kMaxSeitenLaenge = 2147483647;

// "@" + ddmmyyyyhhnnss + ".STP"
QString Stapeldatei_Name(const QDateTime& zeit);
// The leading "@" of the file name alone marks a container.
bool istStapeldatei(const QString& pfad);

// Moves `quelle` to `ziel` without replacing anything: when `ziel` is taken,
// "-1", "-2" ... goes before the extension. Returns the path used.
QString ohneUeberschreiben_umbenennen(const QString& quelle, const QString& ziel);

// Writes one container. The count line goes out at once; the file lives
// under a hidden temporary name and appears in the inbox only when
// abschliessen() has seen all N pages. Dropped unfinished, it is deleted.
class Stapeldatei_Schreiber {
public:
    Stapeldatei_Schreiber(const QString& postkorb, int anzahl, const QDateTime& zeit);
    ~Stapeldatei_Schreiber();
    Stapeldatei_Schreiber(const Stapeldatei_Schreiber&) = delete;
    Stapeldatei_Schreiber& operator=(const Stapeldatei_Schreiber&) = delete;

    void seiteAnhaengen(const QByteArray& daten);
    // The file's bytes as they are.
    void seiteAusDatei(const QString& datei);
    // The scan form's way: `speichern` writes the page into the temporary
    // page file "1@@@XYZT." + extension in the inbox, which is copied and
    // deleted again.
    void seiteUeber(const QString& erweiterung, const std::function<void(const QString&)>& speichern);
    // Returns the container's path in the inbox.
    QString abschliessen();
    void abbrechen();

    int geschrieben() const { return geschrieben_; }
    QString zielName() const { return ziel_; }

private:
    void schreiben(const QByteArray& b);

    QString ziel_;
    QFile datei_;
    int anzahl_ = 0;
    int geschrieben_ = 0;
    bool fertig_ = false;
};

struct StapelSeite {
    qint64 anfang = 0;  // offset of the first byte
    qint64 laenge = 0;
};

// Walks the whole container and checks it: count and lengths are plain
// decimal lines ended by CR LF, every page and its CR LF lie inside the file.
QList<StapelSeite> Stapeldatei_Seiten(const QString& pfad);
int Stapeldatei_Seitenzahl(const QString& pfad);
// Page 1-based.
QByteArray Stapeldatei_Seite(const QString& pfad, int seite);
// Writes the page's bytes unchanged to `ziel` (the readers use
// TEMP\dummy.pic) and returns `ziel`.
QString Stapeldatei_Seite_ausgeben(const QString& pfad, int seite, const QString& ziel);
QString Stapeldatei_Seite_ausgeben(const QString& pfad, int seite);

// The PDF batch of one save. The target (inbox + time stamp + ".PDF") is
// made through a hidden temporary file and never replaces an existing one.
class PdfStapel {
public:
    PdfStapel(const QString& postkorb, const QDateTime& zeit);
    ~PdfStapel();
    PdfStapel(const PdfStapel&) = delete;
    PdfStapel& operator=(const PdfStapel&) = delete;

    // Raises the save counter and returns TEMP\<n>.jpg for the next page.
    QString naechsteSeite(int& Speicherzaehler);
    // After the page file was written: its path becomes the next list line.
    void seiteEintragen(const QString& seitendatei);
    // Closes the list; unless cancelled, converts and returns the PDF's path
    // (empty when cancelled).
    QString abschliessen(bool abgebrochen);

    QString listenDatei() const { return liste_.fileName(); }
    QString zielName() const { return ziel_; }
    int seiten() const { return seiten_; }

private:
    QString ziel_;
    QFile liste_;
    int seiten_ = 0;
};

}  // namespace intake
