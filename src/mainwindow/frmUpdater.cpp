/*
 * Searches an update server for a newer program version and takes it through to the start of the
 * installer. One search runs as a chain of three downloads started by `laden`: version file, its
 * signature, program file. `FileDownload_Finished` uses `phase_` to decide what follows each, and
 * `Versionstest` stands between the second and third, `Programm_pruefen` after the last. The
 * signature vouches for the version file, whose checksum in turn vouches for the program, so the
 * order of the steps matters. A step that ends the search early goes through `fertig`, which makes
 * a new one possible.
 */
#include "mainwindow/frmUpdater.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/Einstellungen.h"
#include "core/Globals.h"
#include "core/Info.h"
#include "core/Installation.h"
#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/net/Download.h"
#include "platform/net/Signatur.h"
#include "platform/shell/Shell.h"
#include "platform/text/Vb.h"
#include "platform/ui/Ui.h"

namespace mainwindow {

using namespace platform::ui;

namespace {

// Both paths begin with a slash and are appended to `server_`; the signature's address is the
// version path plus ".sig".
const QString kVersionPfad = QStringLiteral("/software/version.txt");
const QString kProgrammPfad = QStringLiteral("/software/Belegarium.exe");

QString versionsdatei() { return QDir(core::tempOrdner()).filePath(QStringLiteral("version.txt")); }
QString versionssignatur() { return QDir(core::tempOrdner()).filePath(QStringLiteral("version.txt.sig")); }
// Unlike the two version files, which go to the temp folder, the download lies in the program
// folder, and its path is later handed to the installer.
QString updatedatei() { return core::imProgrammordner(QStringLiteral("Update.exe")); }
QString installer() { return core::imProgrammordner(QStringLiteral("Installer.exe")); }

// A version file or its signature, never more than a server may send of it.
QByteArray lesen(const QString& datei) {
    QFile f(datei);
    // A file that cannot be opened reads like an empty one; callers get no separate error.
    return f.open(QIODevice::ReadOnly) ? f.read(frmUpdater::kHoechstVersionsdatei) : QByteArray();
}

// The leading digits of a text without leading zeros ("0" when it starts
// otherwise): compared as text, a number of any length keeps its value.
QString fuehrendeZahl(const QString& t) {
    // Leading blanks go first, then zeros: "  007a" gives "7", while "000" and "x1" both give "0".
    qsizetype i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    while (i < t.size() && t[i] == QLatin1Char('0')) ++i;
    QString ziffern;
    // Compares against the ASCII digits, so digits of other scripts end the number and the later
    // text comparison stays numeric.
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) ziffern += t[i];
    return ziffern.isEmpty() ? QStringLiteral("0") : ziffern;
}

const QString kKeinUpdate = QStringLiteral("Kein Update verfügbar");

// An empty result means success, and callers test just for that. A transport error wins over the
// status, because without a complete answer the status says little; a status other than 200 counts
// as a failure.
QString statustext(const platform::net::clsDownload& d) {
    if (!d.transportfehler().isEmpty()) return d.transportfehler();
    if (d.status() != 200) return QStringLiteral("Der Server antwortete mit dem Status %1.").arg(d.status());
    return {};
}

}  // namespace

// Splits the first item into number texts: "6.02.11b.4,x" gives 6, 2, 11, because the "b" ends the
// reading after its part was taken. Nothing before the first comma or line end gives `nullopt`,
// which differs from a version of "0".
std::optional<QStringList> Versionsteile(const QByteArray& versionsdatei) {
    // One character per byte; the item ends at the first comma or line end.
    QString text = QString::fromLatin1(versionsdatei);
    const qsizetype ende = text.indexOf(QRegularExpression(QStringLiteral("[,\r\n]")));
    if (ende >= 0) text.truncate(ende);
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    QStringList teile;
    for (const QString& t : text.split(QLatin1Char('.'))) {
        // Added before the stop test, so the part that ends the reading still counts with its
        // leading digits; an empty part, as in "6..4", counts as 0 and ends it.
        teile << fuehrendeZahl(t);
        // Reading stops at the first character that belongs to no number.
        if (t.isEmpty() || !(t.back() >= QLatin1Char('0') && t.back() <= QLatin1Char('9'))) break;
    }
    return teile;
}

// Compares part by part from the left; the first difference decides. Missing parts count as 0, so
// 7.1 equals 7.1.0, and equal versions give false. Both lists must hold digits without leading
// zeros, as `Versionsteile` delivers them.
bool fNeuereVersion(const QStringList& verfuegbar, const QStringList& installiert) {
    const QString null = QStringLiteral("0");
    for (qsizetype i = 0; i < std::max(verfuegbar.size(), installiert.size()); ++i) {
        const QString& a = i < verfuegbar.size() ? verfuegbar[i] : null;
        const QString& b = i < installiert.size() ? installiert[i] : null;
        // Digits without leading zeros: the longer is the larger.
        if (a.size() != b.size()) return a.size() > b.size();
        // At equal length the text order of digits is their numeric order; the length test above
        // is what makes 10 larger than 9.
        if (a != b) return a > b;
    }
    return false;
}

// Takes the first line of the form SHA256=<64 hex digits>, in upper or lower case, and returns its
// 32 raw bytes. Without such a line the result is empty, so callers check the size.
QByteArray Pruefsumme(const QByteArray& versionsdatei) {
    static const QRegularExpression zeile(
        QStringLiteral("^\\s*SHA256\\s*=\\s*([0-9A-Fa-f]{64})\\s*$"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    // The multiline option lets ^ and $ match at each line; without it the checksum would have to
    // be the whole file.
    const QRegularExpressionMatch m = zeile.match(QString::fromLatin1(versionsdatei));
    return m.hasMatch() ? QByteArray::fromHex(m.captured(1).toLatin1()) : QByteArray();
}

// --- Progress bar ---------------------------------------------------------------

void Fortschrittsbalken::zeichnen(qint64 wert, qint64 minimum, qint64 maximum, bool prozentZeigen) {
    if (wert < minimum) wert = minimum;
    if (wert > maximum) wert = maximum;
    // Rounded to the nearest whole percent: 2 of 3 shows 67, and 199 of 200 already shows 100. A
    // maximum of zero or less gives 100 and avoids the division.
    prozent_ = maximum <= 0 ? 100 : static_cast<int>(std::floor(static_cast<double>(wert) / maximum * 100 + 0.5));
    wert_ = wert;
    zeigen_ = prozentZeigen;
    // Paints at once instead of queueing the change, so the bar moves even while data keeps
    // arriving.
    repaint();
}

void Fortschrittsbalken::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRect innen = rect().adjusted(1, 1, -1, -1);
    int gefuellt = 0;
    if (wert_ > 0) {
        // The width follows the rounded percentage, not the byte count: 25 % of an inner width of
        // 200 fills 50 pixels.
        gefuellt = static_cast<int>(innen.width() / 100.0 * prozent_);
        p.fillRect(QRect(innen.left(), innen.top(), gefuellt, innen.height()), QColor(0x00, 0x00, 0xC0));
    }
    if (zeigen_) {
        const QString text = QString::number(prozent_) + QStringLiteral(" %");
        const int breite = p.fontMetrics().horizontalAdvance(text);
        const int links = innen.left() + (innen.width() - breite) / 2;
        // The whole text changes colour once the fill reaches its left edge. With an inner width
        // of 200 and a text 30 wide the edge lies at 85, so 42 % (84 pixels) is still black and 43
        // % (86) is white.
        p.setPen(wert_ > 0 && innen.left() + gefuellt >= links ? Qt::white : Qt::black);
        p.drawText(innen, Qt::AlignCenter, text);
    }
    p.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen draws the right and bottom edge just outside the given rectangle; without
    // the reduction by 1 they would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- The window -----------------------------------------------------------------

frmUpdater::frmUpdater(QWidget* besitzer)
    : QDialog(besitzer, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    // The window flags ask for a title but no close button, in keeping with `closeEvent`, which
    // refuses ordinary closing.
    setObjectName(QStringLiteral("frmUpdater"));
    setWindowTitle(QStringLiteral("Modul zum automatischen Software-Update"));
    auto* l = new QVBoxLayout(this);
    auto* label1 =
        new QLabel(QStringLiteral("Sie können im Internet nach einer aktuellen Version von Vellura suchen und "
                                  "falls eine neue Version vorhanden ist, diese herunterladen und "
                                  "automatisch installieren. (*)"),
                   this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    l->addWidget(label1);
    Check1_ = new QCheckBox(QStringLiteral("Proxy-Server nutzen"), this);
    Check1_->setObjectName(QStringLiteral("Check1"));
    l->addWidget(Check1_);
    auto* proxy = new QGridLayout;
    Label2_ = new QLabel(QStringLiteral("Name des Proxy-Servers oder IP-Adresse (xxx.xxx.xxx.xxx)"), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    txtProxy_ = new QLineEdit(this);
    txtProxy_->setObjectName(QStringLiteral("txtProxy"));
    Label4_ = new QLabel(QStringLiteral("Port"), this);
    Label4_->setObjectName(QStringLiteral("Label4"));
    txtPort_ = new QLineEdit(QStringLiteral("80"), this);
    txtPort_->setObjectName(QStringLiteral("txtPort"));
    txtPort_->setFixedWidth(twipsZuPixel(900));
    proxy->addWidget(Label2_, 0, 0);
    proxy->addWidget(Label4_, 0, 1);
    proxy->addWidget(txtProxy_, 1, 0);
    proxy->addWidget(txtPort_, 1, 1);
    l->addLayout(proxy);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    l->addWidget(lblStatus_);
    picProgress_ = new Fortschrittsbalken(this);
    picProgress_->setObjectName(QStringLiteral("picProgress"));
    picProgress_->setFixedHeight(twipsZuPixel(300));
    l->addWidget(picProgress_);
    // The two hidden fields carry the program's address from `Form_Load` to `Versionstest`, which
    // reads one or the other depending on the proxy box.
    txtURL_ = new QLineEdit(this);
    txtURL_->setObjectName(QStringLiteral("txtURL"));
    txtURL_->hide();
    txtProxyUrl_ = new QLineEdit(this);
    txtProxyUrl_->setObjectName(QStringLiteral("txtProxyUrl"));
    txtProxyUrl_->hide();
    auto* label3 = new QLabel(
        QStringLiteral("(*) Um den autom. Update zu nutzen, muss               bereits eine Internetverbindung "
                       "bestehen."),
        this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    l->addWidget(label3);
    auto* knoepfe = new QHBoxLayout;
    cmdStart_ = new QPushButton(QStringLiteral("Neue Version suchen"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    cmdStart_->setDefault(true);
    cmdAbort_ = new QPushButton(QStringLiteral("Download abbrechen"), this);
    cmdAbort_->setObjectName(QStringLiteral("cmdAbort"));
    // Buttons in a dialog are auto-default and would take the Enter key when focused; switched off
    // here and below so that Enter stays with the search button.
    cmdAbort_->setAutoDefault(false);
    auto* verlassen = new QPushButton(QStringLiteral("Update verlassen"), this);
    verlassen->setObjectName(QStringLiteral("xpButton1"));
    verlassen->setAutoDefault(false);
    knoepfe->addWidget(cmdStart_);
    knoepfe->addWidget(cmdAbort_);
    knoepfe->addStretch(1);
    knoepfe->addWidget(verlassen);
    l->addLayout(knoepfe);
    connect(Check1_, &QCheckBox::toggled, this, &frmUpdater::Check1_Click);
    connect(cmdStart_, &QPushButton::clicked, this, &frmUpdater::cmdStart_Click);
    connect(cmdAbort_, &QPushButton::clicked, this, &frmUpdater::cmdAbort_Click);
    connect(verlassen, &QPushButton::clicked, this, &frmUpdater::xpButton1_Click);
    // Fixed width; the height follows the status line and the bar when they show.
    label1->setFixedWidth(twipsZuPixel(7200));
    label3->setFixedWidth(twipsZuPixel(7200));
    l->setSizeConstraint(QLayout::SetFixedSize);
    // Runs after all widgets exist, because it fills and hides them.
    Form_Load();
    adjustSize();
    // Centres by the final size, so it must follow `adjustSize`.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

frmUpdater::~frmUpdater() {
    if (FileDownload) FileDownload->AbortDownload();
}

void frmUpdater::Form_Load() {
    QString host, port;
    core::Proxyeinstellungen_laden(host, port);
    txtProxy_->setText(host);
    // A stored port that is empty or has no leading number reads as 0 and is replaced by 80.
    const long zahl = static_cast<long>(platform::text::Val(port));
    txtPort_->setText(zahl == 0 ? QStringLiteral("80") : QString::number(zahl));
    // The update server, its key and certificate are settings of the installation.
    const core::Installation inst = core::ladeInstallation();
    server_ = inst.updateserver.trimmed();
    // Decoding reports no error here; a missing key shows up as a size other than 32 when a search
    // is started.
    schluessel_ = QByteArray::fromBase64(inst.updateschluessel.trimmed().toLatin1());
    zertifikat_ = inst.updatezertifikat.trimmed();
    while (server_.endsWith(QLatin1Char('/'))) server_.chop(1);
    // Trailing slashes were cut off above, so the joined address has a single slash before the
    // path.
    txtURL_->setText(server_ + kProgrammPfad);
    txtProxyUrl_->setText(server_ + kProgrammPfad);
    cmdStart_->show();
    cmdAbort_->hide();
    lblStatus_->hide();
    picProgress_->hide();
    // Called directly, since the box's initial state sends no `toggled` signal.
    Check1_Click();
}

void frmUpdater::Check1_Click() {
    const bool an = Check1_->isChecked();
    // The casts give the list one element type; labels and edit fields would otherwise not fit
    // together.
    for (QWidget* w : {static_cast<QWidget*>(Label2_), static_cast<QWidget*>(txtProxy_), static_cast<QWidget*>(Label4_),
                       static_cast<QWidget*>(txtPort_)})
        w->setVisible(an);
}

// Starts one step of the chain and returns without waiting for its end. False means nothing is
// running and the user has already been told why, so the caller just has to call `fertig`.
bool frmUpdater::laden(Phase phase, const QString& url, const QString& ziel) {
    phase_ = phase;
    // True for the version file and its signature: the start and progress handlers then show
    // nothing, and the bar is kept for the program.
    privVersionsabfrage = phase != Phase::Programm;
    std::optional<platform::net::Proxy> proxy;
    if (Check1_->isChecked()) {
        const QString host = txtProxy_->text().trimmed();
        const double port = platform::text::Val(txtPort_->text());
        // The port is checked as a floating-point number before the cast to 16 bits: 80.5 fails
        // the `floor` test, 70000 the range, and an empty field reads as 0.
        if (host.isEmpty() || port < 1 || port > 65535 || port != std::floor(port)) {
            MsgBox(QStringLiteral("Bitte geben Sie den Proxy-Server und einen Port von 1 bis 65535 an."), vbExclamation,
                   QStringLiteral("Proxy-Server"));
            return false;
        }
        proxy = platform::net::Proxy{host, static_cast<quint16>(port)};
    }
    auto* d = new platform::net::clsDownload(this);
    d->setZertifikat(zertifikat_);
    // The program may be far larger than the two small files, so the limit depends on the phase;
    // `lesen` uses the same limit for the small ones.
    d->setHoechstgroesse(phase == Phase::Programm ? kHoechstProgramm : kHoechstVersionsdatei);
    // Connected before `DoDownload`, so that no signal sent once it starts is missed.
    connect(d, &platform::net::clsDownload::Start, this, &frmUpdater::FileDownload_Start);
    connect(d, &platform::net::clsDownload::Progress, this, &frmUpdater::FileDownload_Progress);
    connect(d, &platform::net::clsDownload::Finished, this, &frmUpdater::FileDownload_Finished);
    if (!d->DoDownload(url, ziel, proxy)) {
        Fehlermeldung(d->fehlerNummer(),
                      platform::Meldetext("Fehler!\r\nError: %1\r\n%2")
                          .arg(platform::Zahl{d->fehlerNummer()})
                          .arg(d->fehlerText()),
                      vbCritical);
        // `FileDownload` has not been set yet, so the failed object is disposed of here.
        d->deleteLater();
        return false;
    }
    // From here on this pointer stands for the running download; finishing, aborting and closing
    // all go through it.
    FileDownload = d;
    cmdStart_->hide();
    cmdAbort_->show();
    return true;
}

void frmUpdater::cmdStart_Click() {
    // A click while a search runs (the button is hidden then) changes nothing.
    if (beschaeftigt_) return;
    // The refusals below return before `beschaeftigt_` is set and therefore need no `fertig`.
    privVersionsabfrage = true;
    picProgress_->hide();
    lblStatus_->hide();
    if (Check1_->isChecked() && !txtProxy_->text().isEmpty())
        core::Proxyeinstellungen_speichern(txtProxy_->text(), txtPort_->text());
    if (server_.isEmpty()) {
        MsgBox(QStringLiteral("Es ist kein Update-Server eingerichtet (Installation.ini, Schlüssel Updateserver)."),
               vbExclamation, kKeinUpdate);
        return;
    }
    // Without the key nothing could be trusted: nothing is asked or loaded.
    if (schluessel_.size() != 32) {
        MsgBox(QStringLiteral("Es ist kein Schlüssel zur Prüfung von Updates eingerichtet (Installation.ini, "
                              "Schlüssel Updateschluessel). Ohne ihn wird nach keinem Update gesucht."),
               vbExclamation, kKeinUpdate);
        return;
    }
    beschaeftigt_ = true;
    // Numbers the searches, so a delayed check left over from an earlier one can tell that it is
    // out of date.
    ++suche_;
    // Checksum and signature of an earlier search must not be matched with the version file
    // fetched now.
    sollPruefsumme_.clear();
    QFile::remove(versionssignatur());
    if (!laden(Phase::Version, server_ + kVersionPfad, versionsdatei())) fertig();
}

// Leaves the status line and the bar as they are, so the last message stays readable until the
// next search hides them.
void frmUpdater::fertig() {
    beschaeftigt_ = false;
    cmdStart_->show();
    cmdAbort_->hide();
}

void frmUpdater::FileDownload_Start() {
    if (privVersionsabfrage) return;
    lblStatus_->show();
    picProgress_->show();
}

void frmUpdater::FileDownload_Progress(qint32 geladen, qint32 groesse) {
    if (privVersionsabfrage) return;
    lblStatus_->setText(QStringLiteral("%1 von %2 Bytes").arg(geladen).arg(groesse));
    picProgress_->zeichnen(geladen, 0, groesse, true);
    // `setText` merely schedules the drawing; this shows the count together with the bar, which
    // repaints itself.
    lblStatus_->repaint();
}

void frmUpdater::FileDownload_Finished() {
    platform::net::clsDownload* d = FileDownload;
    // Cleared before anything else, because `laden` may put the next download here further down. A
    // null pointer means the download was aborted, and its late signal is then ignored.
    FileDownload = nullptr;
    cmdAbort_->hide();
    if (!d) return;
    // Deleted later, since this slot runs inside the object's own signal and still reads its
    // status and counts below.
    d->deleteLater();
    const QString fehler = statustext(*d);
    switch (phase_) {
    case Phase::Version:
        if (!fehler.isEmpty()) {
            MsgBox(
                QStringLiteral("Der Update-Server konnte nicht nach einer neuen Version gefragt werden.\r\n") + fehler,
                vbExclamation, kKeinUpdate);
            fertig();
            return;
        }
        // The version file counts only with its signature beside it.
        if (!laden(Phase::Versionssignatur, server_ + kVersionPfad + QStringLiteral(".sig"), versionssignatur()))
            fertig();
        return;
    case Phase::Versionssignatur: {
        // Checked and read from the same bytes.
        const QByteArray inhalt = lesen(versionsdatei());
        const QByteArray signatur = lesen(versionssignatur());
        // Removed before the verdict, so the signature file is gone whichever way the check ends.
        QFile::remove(versionssignatur());
        // A failed transfer is tested first and skips the signature check; both cases share one
        // message, with the transfer's error added if there is one.
        if (!fehler.isEmpty() || !platform::net::ed25519Pruefen(inhalt, signatur, schluessel_)) {
            MsgBox(QStringLiteral("Die Versionsangabe des Update-Servers ist nicht gültig signiert und wird nicht "
                                  "beachtet.") +
                       (fehler.isEmpty() ? QString() : QStringLiteral("\r\n") + fehler),
                   vbExclamation, kKeinUpdate);
            fertig();
            return;
        }
        // Hands on the very bytes that were checked, so a later change to the file in the temp
        // folder has no effect.
        Versionstest(inhalt);
        return;
    }
    case Phase::Programm: {
        lblStatus_->setText(QStringLiteral("Download beendet."));
        // The status stays a moment before the check goes on; the search is
        // still running meanwhile.
        const qint64 geladen = d->geladen(), angekuendigt = d->angekuendigt();
        // The counts are copied because `d` is deleted before the second is over, and `this` as
        // context cancels the timer if the window goes away. The question in `cmdAbort_Click` may
        // still be open at this point: a yes clears `beschaeftigt_`, and a new search turns
        // `suche_` from 3 to 4, so the old check does nothing even then.
        QTimer::singleShot(1000, this, [this, fehler, geladen, angekuendigt, suche = suche_] {
            // Unless the search was stopped meanwhile.
            if (beschaeftigt_ && suche == suche_) Programm_pruefen(fehler, geladen, angekuendigt);
        });
        return;
    }
    }
}

void frmUpdater::Versionstest(const QByteArray& inhalt) {
    const auto verfuegbar = Versionsteile(inhalt);
    if (!verfuegbar) {
        MsgBox(QStringLiteral("Der Update-Server hat keine Versionsangabe geliefert."), vbExclamation, kKeinUpdate);
        fertig();
        return;
    }
    const QStringList installiert{QString::number(core::kVersionHaupt), QString::number(core::kVersionNeben),
                                  QString::number(core::kVersionRevision)};
    // Equal and older versions end here, so a correctly signed but older version file does not
    // lead to a download.
    if (!fNeuereVersion(*verfuegbar, installiert)) {
        MsgBox(QStringLiteral("Es ist keine neuere Version verfügbar. \r\nDie Software ist auf dem aktuellen Stand."),
               vbInformation, kKeinUpdate);
        fertig();
        return;
    }
    sollPruefsumme_ = Pruefsumme(inhalt);
    // A SHA-256 value has 32 bytes. Tested before the question, so the user is not offered a
    // version that could not be checked afterwards.
    if (sollPruefsumme_.size() != 32) {
        MsgBox(QStringLiteral("Die Versionsangabe des Update-Servers nennt keine Prüfsumme (SHA256) der neuen "
                              "Version."),
               vbExclamation, kKeinUpdate);
        fertig();
        return;
    }
    QString item = QString::fromLatin1(inhalt);
    // The "$" alternative matches at the end of the text, so a file with neither comma nor line
    // end is kept whole; a result of -1 would cut it to nothing.
    item.truncate(item.indexOf(QRegularExpression(QStringLiteral("[,\r\n]|$"))));
    // The server's text is inserted last, so a "%1" inside it is not taken for a place marker.
    const QString frage = QStringLiteral(
                              "Eine neuere Version von Vellura ist vorhanden.\r\n"
                              "Installierte Version: %1.%2.%3\r\n"
                              "Neue Version:         %4\r\n"
                              "Soll die neue Version heruntergeladen und installiert werden? ")
                              .arg(core::kVersionHaupt)
                              .arg(core::kVersionNeben)
                              .arg(core::kVersionRevision)
                              .arg(item);
    if (MsgBox(frage, vbQuestion | vbYesNo, QStringLiteral("Neue Version gefunden")) != vbYes) {
        fertig();
        return;
    }
    if (!laden(Phase::Programm, Check1_->isChecked() ? txtProxyUrl_->text() : txtURL_->text(), updatedatei())) fertig();
}

// Runs its checks in order and keeps the first reason found; an empty `grund` at the end means the
// file passed.
void frmUpdater::Programm_pruefen(const QString& fehler, qint64 geladen, qint64 angekuendigt) {
    QString grund = fehler;
    const qint64 groesse = QFileInfo(updatedatei()).size();
    // A negative announced size means the server named none, and the file is then compared just
    // with the bytes received. With 5000 bytes on disk and 8000 announced the message reads "5000
    // von 8000".
    if (grund.isEmpty() && (groesse != geladen || (angekuendigt >= 0 && angekuendigt != groesse)))
        grund = QStringLiteral("Der Download ist unvollständig (%1 von %2 Bytes).")
                    .arg(groesse)
                    .arg(angekuendigt >= 0 ? angekuendigt : geladen);
    if (grund.isEmpty()) {
        // The file must be the one the signed version file names.
        QFile f(updatedatei());
        QCryptographicHash h(QCryptographicHash::Sha256);
        // The order matters: the file is opened, then read through the hash, then compared; a
        // failure to open or read counts as a wrong file.
        if (!f.open(QIODevice::ReadOnly) || !h.addData(&f) || h.result() != sollPruefsumme_)
            grund = QStringLiteral("Die heruntergeladene Datei ist nicht die signierte neue Version.");
    }
    if (!grund.isEmpty()) {
        Update_verwerfen(grund);
        return;
    }

    // Set before the message and the installer start, because `closeEvent` lets the window close
    // under this value.
    core::globProgrammende.globUebergabeNr = core::Programmende::ohneFrage;
    MsgBox(QStringLiteral("Um die neue Version zu installieren, muss Vellura nun beendet werden."), vbInformation,
           QStringLiteral("Update installieren..."));
    // The installer gets the checked file as its one argument, never through a shell.
    if (!platform::shell::programmStarten(installer(), {updatedatei()})) {
        // Taken back, since the program keeps running and this window should again be left through
        // its button.
        core::globProgrammende.globUebergabeNr = 0;
        MsgBox(QStringLiteral("Das Installationsprogramm %1 konnte nicht gestartet werden.\r\n"
                              "Die neue Version liegt geprüft in %2 bereit.")
                   .arg(installer(), updatedatei()),
               vbExclamation, QStringLiteral("Update installieren..."));
        fertig();
        return;
    }
    beschaeftigt_ = false;
    // Set before the main window closes, so that this dialog does not refuse a close that reaches
    // it from there.
    verlassen_ = true;
    if (QWidget* h = core::fHauptfenster()) h->close();
    // Closing the main window may already have closed this dialog; `accept` is for the case that
    // it is still open.
    if (isVisible()) accept();
}

void frmUpdater::Update_verwerfen(const QString& grund) {
    // A rejected file must not stay under the name the installer is given; it is removed before
    // the message waits for an answer.
    QFile::remove(updatedatei());
    lblStatus_->setText(QStringLiteral("Das Update wurde nicht installiert."));
    MsgBox(QStringLiteral("Das Update wurde nicht installiert.\r\n") + grund, vbExclamation,
           QStringLiteral("Update nicht installiert"));
    fertig();
}

void frmUpdater::cmdAbort_Click() {
    if (MsgBox(QStringLiteral("Download wirklich abbrechen?"), vbQuestion | vbYesNo | vbDefaultButton2,
               QStringLiteral("Download")) != vbYes)
        return;
    // Looked up after the question, because the chain goes on while it is open: the download may
    // have ended, or the next one begun, and that one is then stopped.
    if (FileDownload) {
        FileDownload->AbortDownload();
        FileDownload->deleteLater();
        FileDownload = nullptr;
    }
    lblStatus_->setText(QStringLiteral("Download abgebrochen."));
    fertig();
}

void frmUpdater::xpButton1_Click() {
    // Saves the proxy even when its box is not ticked, unlike the search button, which saves it
    // only when it is in use.
    if (!txtProxy_->text().isEmpty()) core::Proxyeinstellungen_speichern(txtProxy_->text(), txtPort_->text());
    core::globProgrammende.globUebergabeNr = 0;
    if (FileDownload) FileDownload->AbortDownload();
    // Must precede `accept`, so that `closeEvent` would let the window go.
    verlassen_ = true;
    accept();
}

void frmUpdater::closeEvent(QCloseEvent* e) {
    // Left only through "Update verlassen", or when the program ends.
    if (verlassen_ || core::globProgrammende.globUebergabeNr == core::Programmende::ohneFrage) {
        if (FileDownload) FileDownload->AbortDownload();
        e->accept();
    } else {
        e->ignore();
    }
}

void frmUpdater::keyPressEvent(QKeyEvent* e) {
    // `QDialog` answers Escape with `reject`, which would get round the rule in `closeEvent`.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void Updater_zeigen(QWidget* besitzer) {
    // Lives on the stack for one modal run; its destructor then aborts a download that is still
    // listed.
    frmUpdater dlg(besitzer);
    zeigeModal(dlg);
}

}  // namespace mainwindow
