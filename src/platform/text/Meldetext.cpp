/*
 * Holds a message as a list of parts, each marked with its kind, and renders it in full for the
 * user or with plain values masked for the log. Each arg() overload wraps its value as parts and
 * hands them to einsetzen(), which returns a new message and leaves the old one as it was.
 */
#include "platform/text/Meldetext.h"

#include <cstring>

namespace platform {

const QString Meldetext::kPlatzhalter = QStringLiteral("\u2039\u2026\u203A");

// An empty text adds no part, so the log shows no placeholder for it; an empty value given to
// arg() does get one.
Meldetext::Meldetext(const QString& wert) {
    if (!wert.isEmpty()) teile_.append({wert, Art::Wert});
}

namespace {

// The number of a marker "%n" or "%nn" at `i`, and its length; 0 when none.
int marke(const QString& s, qsizetype i, qsizetype* laenge) {
    if (s[i] != u'%' || i + 1 >= s.size() || !s[i + 1].isDigit()) return 0;
    int n = s[i + 1].digitValue();
    *laenge = 2;
    // A second digit belongs to the marker: "%12" is marker 12, not marker 1 followed by "2".
    if (i + 2 < s.size() && s[i + 2].isDigit()) {
        n = n * 10 + s[i + 2].digitValue();
        *laenge = 3;
    }
    return n;
}

}  // namespace

// Every marker of the lowest number in the wording takes the value, as
// QString::arg does; without a marker the text stays as it is.
Meldetext Meldetext::einsetzen(const QList<Teil>& wert) const {
    // One above the highest possible marker, 99, so it stands for "none found".
    int tiefste = 100;
    for (const Teil& t : teile_) {
        // Values are not searched, so a "%1" inside an inserted file name stays plain text.
        if (t.art != Art::Wortlaut) continue;
        for (qsizetype i = 0; i < t.text.size(); ++i) {
            qsizetype l = 0;
            const int n = marke(t.text, i, &l);
            if (n > 0 && n < tiefste) tiefste = n;
        }
    }
    if (tiefste == 100) return *this;
    Meldetext r;
    for (const Teil& t : teile_) {
        if (t.art != Art::Wortlaut) {
            r.teile_.append(t);
            continue;
        }
        qsizetype von = 0;
        for (qsizetype i = 0; i < t.text.size(); ++i) {
            qsizetype l = 0;
            if (marke(t.text, i, &l) != tiefste) continue;
            // In "Bild %1 fehlt" the marker is at 5: "Bild " is kept, the value follows, and von
            // moves to 7 for the rest.
            if (i > von) r.teile_.append({t.text.mid(von, i - von), Art::Wortlaut});
            r.teile_.append(wert);
            von = i + l;
            i += l - 1;
        }
        if (von < t.text.size()) r.teile_.append({t.text.mid(von), Art::Wortlaut});
    }
    return r;
}

Meldetext Meldetext::arg(const QString& wert) const { return einsetzen({{wert, Art::Wert}}); }
// Wording inside the inserted part stays wording, so a marker still open in it can be filled by
// the next arg().
Meldetext Meldetext::arg(const Meldetext& teil) const { return einsetzen(teil.teile_); }
Meldetext Meldetext::arg(Zahl z) const { return einsetzen({{QString::number(z.wert), Art::Zahl}}); }
Meldetext Meldetext::arg(Systemfehler f) const { return einsetzen({{QString::number(f.nummer), Art::Systemfehler}}); }
Meldetext Meldetext::arg(const Programmdatei& d) const { return einsetzen({{d.pfad, Art::Programmdatei}}); }

Meldetext operator+(const Meldetext& a, const Meldetext& b) {
    Meldetext r = a;
    r.teile_.append(b.teile_);
    return r;
}

QString Meldetext::text() const {
    QString r;
    for (const Teil& t : teile_) r += t.text;
    return r;
}

QString Meldetext::fuerProtokoll() const {
    QString r;
    for (const Teil& t : teile_) {
        switch (t.art) {
        case Art::Wortlaut:
        case Art::Zahl:
        case Art::Programmdatei: r += t.text; break;
        case Art::Systemfehler: {
            const int n = t.text.toInt();
            char puffer[256];
            // The returned pointer is used because this form of strerror_r need not write into
            // puffer.
            r += QStringLiteral("%1 (%2)").arg(n).arg(QString::fromLocal8Bit(::strerror_r(n, puffer, sizeof puffer)));
            break;
        }
        case Art::Wert: r += kPlatzhalter; break;
        }
    }
    return r;
}

bool Meldetext::isEmpty() const { return text().isEmpty(); }

}  // namespace platform
