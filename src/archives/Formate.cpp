/*
 * Keeps the lists of document types as text files and decides from them how a document is shown.
 * Formatlisten_laden reads the three files through Formatdatei_lesen into global lists, each with
 * a separate count. fAnzeigeart never touches the files: it consults those globals, so its answers
 * depend on the lists having been loaded before. Formatdatei_schreiben changes a file only, and
 * the lists in memory follow at the next load.
 */
#include "archives/Formate.h"

#include <QFile>
#include <QSaveFile>

#include "core/Programmordner.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ansi.h"
#include "platform/text/Error.h"

namespace archives {
namespace {

bool enthaelt(const QStringList& liste, int16_t anzahl, const QString& typ,
              Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    // Bounded by the count and by the real size, so a count larger than the list cannot read past
    // its end, and entries beyond the count are ignored.
    for (qsizetype i = 0; i < anzahl && i < liste.size(); ++i)
        if (liste[i].compare(typ, cs) == 0) return true;
    return false;
}

bool leer(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool ende(QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

}  // namespace

QStringList Formatdatei_lesen(const QString& pfad, int hoechstens) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = platform::text::fromAnsi(f.readAll());
    QStringList r;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n && (hoechstens < 0 || r.size() < hoechstens)) {
        while (pos < n && leer(text[pos])) ++pos;
        QString eintrag;
        if (pos < n && text[pos] == QLatin1Char('"')) {
            const qsizetype zu = text.indexOf(QLatin1Char('"'), pos + 1);
            // Without a closing quote the rest of the text becomes the item. With one, the text
            // after it is skipped: "doc" x,pdf gives doc and then pdf.
            eintrag = text.mid(pos + 1, (zu < 0 ? n : zu) - pos - 1);
            pos = zu < 0 ? n : zu + 1;
            while (pos < n && !ende(text[pos])) ++pos;  // whatever follows the quotes
        } else {
            const qsizetype start = pos;
            while (pos < n && !ende(text[pos])) ++pos;
            eintrag = text.mid(start, pos - start);
            while (!eintrag.isEmpty() && leer(eintrag.back())) eintrag.chop(1);
        }
        // An empty line or two commas in a row add an empty item, while a line end at the very end
        // of the text adds none.
        r << eintrag;
        if (pos < n) {
            // CR LF is passed over as one separator; otherwise the LF would count as an empty item
            // after each line.
            if (text[pos] == QLatin1Char('\r') && pos + 1 < n && text[pos + 1] == QLatin1Char('\n')) ++pos;
            ++pos;
        }
    }
    return r;
}

void Formatdatei_schreiben(const QString& pfad, const QStringList& eintraege) {
    QByteArray inhalt;
    for (const QString& e : eintraege) inhalt += platform::text::toAnsi(e) + "\r\n";
    // QSaveFile writes beside the target and replaces it only in commit(), so the three steps are
    // checked as one chain.
    QSaveFile f(pfad);
    if (!f.open(QIODevice::WriteOnly) || f.write(inhalt) != inhalt.size() || !f.commit())
        throw platform::Error(75, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei ") + pfad);
}

QString fFormatdatei(const QString& name) { return platform::shell::pfadOhneGross(core::programmordner(), name); }

void Formatliste_laden(const QString& pfad, QStringList& liste, int16_t& anzahl) {
    // The cap of kMaxFormate also keeps the size well inside int16_t for the cast below.
    liste = Formatdatei_lesen(pfad, kMaxFormate);
    anzahl = static_cast<int16_t>(liste.size());
}

void Formatlisten_laden() {
    Formatliste_laden(fFormatdatei(QStringLiteral("FremdFormate.txt")), core::globFremdformate,
                      core::globAnzahlFremdformate);
    Formatliste_laden(fFormatdatei(QStringLiteral("Formate.txt")), core::globFormate, core::globAnzahlFormate);
    Formatliste_laden(fFormatdatei(QStringLiteral("MMFormate.txt")), core::globMMFormate, core::globAnzahlMMFormate);
}

Anzeigeart fAnzeigeart(const QString& typ, Anzeigeregel regel) {
    using namespace core;
    if (regel != Anzeigeregel::Postkorb && enthaelt(globFremdformate, globAnzahlFremdformate, typ))
        return Anzeigeart::Fremdformat;
    // A type found only in the media list is therefore Pixelbild for Dokumentanzeige but Medien
    // for Erfassung; a type in both lists is Medien for either, unless it is a foreign format.
    const bool formate = enthaelt(globFormate, globAnzahlFormate, typ);
    switch (regel) {
    case Anzeigeregel::Dokumentanzeige:
        if (!formate) return Anzeigeart::Pixelbild;
        return enthaelt(globMMFormate, globAnzahlMMFormate, typ) ? Anzeigeart::Medien : Anzeigeart::Browser;
    case Anzeigeregel::Erfassung:
    case Anzeigeregel::Postkorb:
        if (enthaelt(globMMFormate, globAnzahlMMFormate, typ,
                     regel == Anzeigeregel::Postkorb ? Qt::CaseInsensitive : Qt::CaseSensitive))
            return Anzeigeart::Medien;
        return formate ? Anzeigeart::Browser : Anzeigeart::Pixelbild;
    }
    return Anzeigeart::Pixelbild;
}

}  // namespace archives
