#include "core/Tempdatei.h"

#include <QDir>
#include <QFile>

#include "core/Programmordner.h"
#include "core/Prozeduren.h"
#include "platform/shell/Shell.h"
#include "platform/text/Error.h"

namespace core {

QString fTempordner() {
    const QString gefunden = platform::shell::findeOhneGross(programmordner(), QStringLiteral("TEMP"));
    return gefunden.isEmpty() ? imProgrammordner(QStringLiteral("TEMP")) : gefunden;
}

namespace {

bool buchstabenUndZiffern(const QString& s) {
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))) return false;
    }
    return true;
}

}  // namespace

bool fDokumenttypZulaessig(const QString& typ) {
    // The archive keeps at most ten characters of a type.
    return !typ.isEmpty() && typ.size() <= 10 && buchstabenUndZiffern(typ);
}

QString fTempdateiName(const QString& fenster) {
    const QString typ = globDocTyp.isEmpty() ? QStringLiteral("STP") : globDocTyp;
    if (globIstBild || globDocTyp.isEmpty()) return QStringLiteral("Bild") + fenster + QLatin1Char('.') + typ;
    return QString::number(globDateiZaehler) + QStringLiteral("Datei.") + typ;
}

QString fTempdateiPfad(const QString& fenster) { return fTempordner() + QLatin1Char('/') + fTempdateiName(fenster); }

QString Tempdatei_schreiben(const QByteArray& dokument, const QString& fenster) {
    if (globDocTyp.isEmpty()) {
        globDocTyp = QStringLiteral("STP");
        globIstBild = true;
    }
    if (!fDokumenttypZulaessig(globDocTyp) || fenster.size() > 20 || !buchstabenUndZiffern(fenster))
        throw platform::Error(platform::err::BadFileNameOrNumber, QStringLiteral("Dateiname oder -nummer falsch"));
    if (!globIstBild) ++globDateiZaehler;
    const QString ordner = fTempordner();
    if (!fVerzeichnisVorhanden(ordner) && !QDir().mkpath(ordner))
        throw platform::Error(platform::err::PathNotFound, QStringLiteral("Pfad nicht gefunden"));
    const QString pfad = ordner + QLatin1Char('/') + fTempdateiName(fenster);
    QFile f(pfad);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei"));
    if (f.write(dokument) != dokument.size() || !f.flush())
        throw platform::Error(61, QStringLiteral("Datenträger voll"));
    return pfad;
}

void Bildformat_pruefen() {
    globIstBild = true;
    for (qsizetype i = 0; i < globAnzahlFormate && i < globFormate.size(); ++i)
        if (globFormate[i] == globDocTyp) {
            globIstBild = false;
            break;
        }
}

void Fremdformat_pruefen() {
    globIstFremdformat = false;
    for (qsizetype i = 0; i < globAnzahlFremdformate && i < globFremdformate.size(); ++i)
        if (globFremdformate[i] == globDocTyp) {
            globIstFremdformat = true;
            break;
        }
}

}  // namespace core
