#pragma once
// The settings file Archiv.ini: window placements, the option block of the
// main window, the start-window switch, the inbox folder, the proxy, the last
// archive and the two values of the Outlook archiving dialog. Flinkor writes
// the same file from its own process, so every value is written by itself.
#include <QDate>
#include <QString>

#include <cstdint>

class QWidget;

namespace core {

// The reader's buffer, its length and the file, as every read leaves them.
inline QString globINIDatei;
inline QString globINIPuffer;
inline int globINILaenge = 0;

// The option block (section [frmMDI]); option 7 is the main window's
// background colour.
inline int16_t globLupenbreite = 0;
inline int16_t globLupenhoehe = 0;
inline int16_t globZoomFaktor = 0;
inline double globLupenstil = 0;
inline bool globLupenform = false;
// Magnifier mode (1 on, 0 off) and pointer state: one for every image window
// of the program - the viewers, the preview and the capture form.
inline int globLupeAktiv = 0;
inline bool globCursorGesteuert = false;
inline int16_t globSQLWildcards = 0;
inline int16_t globMaxTreffer = 0;
inline int16_t globQualitaetsfaktor = 0;
inline int16_t globBildformat = 0;
inline int16_t globFarbtiefe = 0;
inline int32_t globMailTrenner = 0;
inline int16_t globVolltexterkennung = 0;
inline int16_t globErfassSplitter = 0;
inline uint8_t globZonaleOCR = 0;
inline int16_t globAndockPosition = 0;
inline uint8_t globVorschau = 0;
inline uint8_t globAutoText = 0;
inline uint8_t globNotizAutoText = 0;
inline uint8_t globPDFScannen = 0;

inline bool globStartfenster = false;
inline QString globPostkorb;

// The window's background colour as a Windows colour value (0x00BBGGRR): the
// property "BackColor" when the window has one, else its palette.
uint32_t fensterHintergrund(const QWidget& fenster);
void setzeFensterHintergrund(QWidget& fenster, uint32_t farbe);

// Placement in [window name]: WS, Left, Top, Width, Height in twips.
void Fensterposition_speichern(const QWidget& fenster);
void Fensterposition_laden(QWidget& fenster);
// Whether a placement is stored for the window (a state, or a size).
bool Fensterposition_gespeichert(const QWidget& fenster);

void Startfenster_speichern(const QWidget& fenster);
void Startfenster_laden(const QWidget& fenster);

// The 20 options in [window name], in their fixed order.
void Einstellungen_speichern(const QWidget& fenster);
void Einstellungen_laden(QWidget& fenster);
// What the main window's start puts in place of zeros.
void Einstellungen_Vorgaben(QWidget& hauptfenster);

// These trap every failure; an out value keeps what it had been given.
// A path that Archiv.ini cannot hold unchanged is refused with a message
// (false) and the stored one stays; a file that cannot be written gives
// false too (logged, no message). Every setting that cannot be written is
// logged.
bool Postkorb_speichern(const QString& pfad);
void Postkorb_laden(QString& pfad);
void Proxyeinstellungen_speichern(const QString& proxyname, const QString& port);
void Proxyeinstellungen_laden(QString& proxyname, QString& port);
// [Datenbank] LastDB, the archive the quick-archive tool preselects; an
// empty path removes the key.
bool LetzteDB_speichern(const QString& pfad);
// The path [Datenbank] LastDB holds; empty when missing or unreadable.
QString LetzteDB_lesen();

// [StartBrevio]: from which date mails are taken, and whether that date counts.
// Reading throws platform::Error 13 for a Maildatum that is no date and 6 for
// a Beachten outside 0 to 255; a missing key gives none and false.
void Maileinstellungen_speichern(const QDate& maildatum, bool beachten);
void Maileinstellungen_laden(QDate& maildatum, bool& beachten);

// [Mailspeicher] Pfad: the root of the local mail store that stands where
// Outlook stood; missing or empty: the user's ~/Maildir.
// [Bilder] Speichergrenze: the megabytes one page may take decoded; 0 when
// not set (the image layer's default then holds).
qint64 Bildspeichergrenze_laden();

QString Mailspeicher_laden();
bool Mailspeicher_speichern(const QString& wurzel);
// [Mailspeicher] Gesendet: the sent folder below that root; missing or
// empty: ".Sent".
QString Mailspeicher_Gesendet_laden();
bool Mailspeicher_Gesendet_speichern(const QString& ordner);

}  // namespace core
