#include "capture/Texterkennung.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cmath>

#include "capture/Bildanzeige.h"
#include "capture/Erfassung.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "intake/Stapeldatei.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/documents/Pdf.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/log/Protokoll.h"
#include "platform/ocr/Texterkennung.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"
#include "platform/ui/Ui.h"

namespace capture {

using namespace platform::ui;

namespace {

// A PDF page drawn for reading: at `dpi`, a large page at less, so that it
// stays within some 40 million pixels.
QImage seiteZumLesen(const QString& pdf, int seite, double dpi) {
    const QSizeF punkte = platform::documents::pdfSeitengroesse(pdf, seite);
    const double pixel = punkte.width() * punkte.height() * (dpi / 72) * (dpi / 72);
    constexpr double kHoechstens = 40e6;
    if (pixel > kHoechstens) dpi *= std::sqrt(kHoechstens / pixel);
    return platform::documents::pdfSeite(pdf, seite, dpi);
}

}  // namespace

QString ohneZeilenende(QString text) {
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

std::optional<QString> Seiten_erkennen(QWidget* eltern, const QList<Erkennungsseite>& seiten,
                                       const QString& arbeitsdatei) {
    const std::optional<QStringList> texte = Seitentexte_erkennen(eltern, seiten, arbeitsdatei);
    if (!texte) return std::nullopt;
    // Each page's text on lines of its own.
    QString alles;
    for (const QString& t : *texte) {
        if (!alles.isEmpty() && !alles.endsWith(QLatin1Char('\n'))) alles += QLatin1Char('\n');
        alles += t;
    }
    return alles;
}

std::optional<QString> Pdf_erkennen(QWidget* eltern, const QString& pdf, QStringList texte,
                                    const QString& arbeitsdatei) {
    QList<Erkennungsseite> gescannt;
    QList<int> stellen;
    for (int n = 1; n <= texte.size(); ++n) {
        if (!texte[n - 1].trimmed().isEmpty()) continue;
        Erkennungsseite s;
        s.datei = pdf;
        s.seite = n;
        s.pdfDpi = kErkennungDpi;
        gescannt << s;
        stellen << n - 1;
    }
    if (!gescannt.isEmpty()) {
        const std::optional<QStringList> gelesen = Seitentexte_erkennen(eltern, gescannt, arbeitsdatei);
        if (!gelesen) return std::nullopt;
        for (qsizetype i = 0; i < stellen.size() && i < gelesen->size(); ++i) texte[stellen[i]] = gelesen->at(i);
    }
    return texte.join(QStringLiteral("\r\n"));
}

std::optional<QStringList> Seitentexte_erkennen(QWidget* eltern, const QList<Erkennungsseite>& seiten,
                                                const QString& arbeitsdatei) {
    LangeArbeitOptionen o;
    o.eltern = eltern;
    o.titel = QStringLiteral("Texterkennung");
    o.text = QStringLiteral("Texterkennung läuft ...   bitte warten ...");
    const QString sprache = globOcrSprache;
    const int anzahl = int(seiten.size());
    try {
        return langeArbeit(o, [&, seiten](Fortschritt& f) -> std::optional<QStringList> {
            // Loading the language data is the slow part: a stop meanwhile
            // is taken before a page is read.
            platform::ocr::Engine engine(sprache);
            QStringList texte;
            for (int i = 0; i < anzahl; ++i) {
                if (f.abgebrochen()) return std::nullopt;
                const QString seitentext =
                    anzahl > 1 ? QStringLiteral("Texterkennung läuft ...   Seite %1 von %2 ...").arg(i + 1).arg(anzahl)
                               : QString();
                f.melde(i * 100LL, anzahl * 100LL, seitentext);
                platform::ocr::Lauf lauf;
                lauf.gestoppt = [&f] { return f.abgebrochen(); };
                lauf.melden = [&f, i, anzahl](int prozent) { f.melde(i * 100LL + prozent, anzahl * 100LL); };
                const Erkennungsseite& s = seiten[i];
                const QImage bild = !s.bild.isNull() ? s.bild
                                    : s.pdfDpi > 0   ? seiteZumLesen(s.datei, s.seite, s.pdfDpi)
                                                     : platform::imaging::ladeSeite(s.datei, s.seite);
                platform::imaging::speichern(bild, arbeitsdatei, platform::imaging::code::TiffPackBits, 1, 254, 0);
                QFile::setPermissions(arbeitsdatei, QFile::ReadOwner | QFile::WriteOwner);
                const std::optional<QString> text = engine.erkennen(arbeitsdatei, &lauf);
                if (!text) return std::nullopt;
                texte << *text;
            }
            return texte;
        });
    } catch (const platform::Error&) {
        throw;
    } catch (const std::exception& e) {
        throw platform::Error(platform::ocr::err::Erkennung, QString::fromLocal8Bit(e.what()));
    }
}

std::optional<QString> Bild_erkennen(QWidget* eltern, const QImage& bild, const QString& arbeitsdatei) {
    Erkennungsseite s;
    s.bild = bild;
    return Seiten_erkennen(eltern, {s}, arbeitsdatei);
}

namespace {

QString arbeitsdatei() { return QDir(core::tempOrdner()).filePath(QStringLiteral("konvert.tif")); }

// The page as the engine read it and the sheets written for it hold the
// document in the clear: they go once it is read.
struct Arbeitsdateien {
    ~Arbeitsdateien() { Erkennungsdateien_entfernen(); }
};

}  // namespace

void Erkennungsdateien_entfernen() {
    QDir temp(core::tempOrdner());
    QFile::remove(temp.filePath(QStringLiteral("konvert.tif")));
    for (const QString& n : temp.entryList({QStringLiteral("volltext*.pic")}, QDir::Files))
        QFile::remove(temp.filePath(n));
}

QList<Erkennungsseite> Bildanzeige::Erkennungsseiten() {
    // The page shown as it is shown: at the file page's full size with the edits made.
    Erkennungsseite gezeigt;
    gezeigt.bild = lead1_->vollesBild();
    QList<Erkennungsseite> seiten;
    if (globMehrseitig) {
        // The page box, not nSeite: the save has set that back to 1 already.
        const int gezeigteSeite = text4_->text().toInt();
        for (int n = 1; n <= dok_.blattzahl; ++n) {
            if (n == gezeigteSeite) {
                seiten << gezeigt;
                continue;
            }
            Erkennungsseite s;
            s.datei = globPostkorbdatei;
            s.seite = n;
            seiten << s;
        }
        return seiten;
    }
    if (globPostkorbdatei.startsWith(QLatin1Char('@'))) {
        // Each sheet of a container whole, the sheet shown with its edits.
        const QString pfad = stapelPfad();
        const int anzahl = intake::Stapeldatei_Seitenzahl(pfad);
        for (int n = 1; n <= anzahl; ++n) {
            const QString blatt = QDir(core::tempOrdner()).filePath(QStringLiteral("volltext%1.pic").arg(n));
            intake::Stapeldatei_Seite_ausgeben(pfad, n, blatt);
            const int teile = std::max(1, platform::imaging::seitenzahl(blatt));
            for (int t = 1; t <= teile; ++t) {
                if (n == dok_.seite && t == 1) {
                    seiten << gezeigt;
                    continue;
                }
                Erkennungsseite s;
                s.datei = blatt;
                s.seite = t;
                seiten << s;
            }
        }
        return seiten;
    }
    seiten << gezeigt;
    return seiten;
}

void Bildanzeige::Volltext_erkennen() {
    if (ocrLaeuft_) return;
    ocrLaeuft_ = true;
    const QString vorher = text3_->toPlainText();
    const Arbeitsdateien weg;
    sanduhr(true);
    // The progress dialog is the one display of the reading; the wait frame
    // beside it stays hidden (it looked like a second, empty bar).
    text3_->clear();
    try {
        if (!lead1_->isHidden() && lead1_->hatBitmap()) {
            const std::optional<QString> text = Seiten_erkennen(this, Erkennungsseiten(), arbeitsdatei());
            if (text) text3_->setPlainText(*text);
        }
        if (auto* b = browser()) {
            QString text = b->text();
            // A scanned PDF has pictures where a text layer would be: its pages are read.
            if (b->art() == platform::documents::Dokumentansicht::Art::Pdf)
                text = Pdf_erkennen(this, b->datei(), b->seitentexte(), arbeitsdatei()).value_or(QString());
            text3_->moveCursor(QTextCursor::End);
            text3_->insertPlainText(text);
        }
    } catch (const platform::Error& e) {
        // Without an engine the box keeps what it held.
        if (e.number() == platform::ocr::err::KeineSprachdaten) text3_->setPlainText(vorher);
        mauszeigerZuruecksetzen();
        ocrLaeuft_ = false;
        MsgBox(kTexterkennungFehler, vbExclamation, e.description());
        return;
    }
    sanduhr(false);
    QApplication::clipboard()->clear();
    ocrLaeuft_ = false;
}

void Bildanzeige::Zonentext_erkennen() {
    if (ocrLaeuft_) return;
    ocrLaeuft_ = true;
    Sanduhr sanduhr;
    const Arbeitsdateien weg;
    text3_->clear();
    // The box focused when the zone was marked: focus moving while the
    // recognition waits does not redirect its text.
    const int feld = globFokusFeld;
    try {
        std::optional<QString> text = QString();
        if (lead2_->hatBitmap()) text = Bild_erkennen(this, lead2_->vollesBild(), arbeitsdatei());
        if (text) {
            if (feld >= 1 && feld <= 95 && feld < text1_.size()) {
                QLineEdit* box = text1_[feld];
                box->setFocus();
                box->setText(ohneZeilenende(*text));
                box->end(false);
            } else if (feld == 98) {
                text2_->setFocus();
                text2_->setPlainText(*text);
            } else if (feld == 99) {
                text3_->setFocus();
                text3_->setPlainText(*text);
            }
        }
    } catch (...) {
        // A zone that cannot be read leaves the box as it was.
        platform::log::verschluckt("Zone erkennen");
    }
    core::globUebergabe.clear();
    mauszeigerZuruecksetzen();
    ocrLaeuft_ = false;
}

}  // namespace capture
