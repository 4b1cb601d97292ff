#pragma once
// What the tests of the mail take-over share: the protocol texts, the
// closing messages and a run of the dialog.
#include <QPlainTextEdit>
#include <QTimeZone>

#include "Mailtesthilfe.h"
#include "mail/StartBrevio.h"
#include "platform/text/Datum.h"
#include "platform/ui/Ui.h"
#include "platform/zip/Zip.h"
#include "support/TestSupport.h"

namespace uebernahmetest {

namespace dao = platform::dao;
using namespace platform::ui;
using testhilfe::finde;
using testhilfe::klicke;

inline QString ortszeit(int j, int m, int t, int h, int mi, int s) {
    return platform::text::datumZeitText(QDateTime(QDate(j, m, t), QTime(h, mi, s), QTimeZone::utc()).toLocalTime());
}

inline QString protokoll(int gesamt, int archiviert, const QString& ordner = QStringLiteral("Posteingang")) {
    return QString::number(gesamt) + QStringLiteral(" Mails insgesamt im Ordner ") + ordner + QStringLiteral(".\n") +
           QString::number(archiviert) + QStringLiteral(" Mails erfolgreich archiviert.");
}

inline QString protokollUngelesen(int gesamt, int ungelesen, int archiviert) {
    return QString::number(gesamt) + QStringLiteral(" Mails insgesamt im Ordner Posteingang.\n") +
           QString::number(ungelesen) + QStringLiteral(" Ungelesene Mails im Postkorb gefunden.\n") +
           QString::number(archiviert) + QStringLiteral(" Mails erfolgreich archiviert.");
}

// The box keeps its lines, not their CR LF.
inline QString text1(mail::StartBrevio& d) {
    return finde<QPlainTextEdit>(&d, QStringLiteral("Text1"))->toPlainText().replace(QLatin1Char('\r'), QString());
}

inline QStringList anhaenge(long id) {
    dao::Database db = dao::openDatabase(mail::anhangdatei(core::globDBDatei), testarchiv::kKennwort);
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT * FROM Anhang WHERE AID = ?"), dao::dbOpenSnapshot,
                                         {static_cast<qlonglong>(id)});
    QStringList r;
    while (!rs.eof()) {
        r << rs.value(QStringLiteral("AName")).toString();
        rs.moveNext();
    }
    return r;
}

inline const QString kFertig = QStringLiteral("Die Mails wurden erfolgreich archiviert.");
// A run that archived nothing says so.
inline const QString kNichtsNeues = QStringLiteral("Es wurden keine neuen Mails archiviert.");

// Runs "Alle Mails" on a fresh dialog; the closing message is expected.
inline QString alleMails(const QString& meldung = kFertig) {
    testhilfe::UiScript ui;
    ui.meldung(meldung, 0, QStringLiteral("Fertig"), vbInformation);
    mail::StartBrevio d;
    d.show();
    klicke(&d, QStringLiteral("xpButton2"));
    return text1(d);
}

// The stored attachments of a mail, name and bytes, from the archive or
// its zip store.
inline QList<QPair<QString, QByteArray>> gespeicherteAnlagen(const QVariantMap& mail, bool extern_) {
    const long id = static_cast<long>(mail.value(QStringLiteral("ID")).toLongLong());
    QList<QPair<QString, QByteArray>> r;
    for (const mail::Anlage& a : mail::Anlagen_lesen(core::globDBDatei, testarchiv::kKennwort, id, false))
        r.append({a.name, extern_ ? platform::zip::zipLesen(
                                        mail::zipPfad(core::globAblageLaufwerk, core::globDBName, id), a.name)
                                  : a.inhalt});
    return r;
}

}  // namespace uebernahmetest
