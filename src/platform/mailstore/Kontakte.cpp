// Contacts as vCard files (2.1, 3.0 and 4.0): name and first e-mail address.
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/Zeichensatz.h"

namespace platform::mailstore {

namespace {

// Turns "=C3=A4" into the two bytes C3 A4. A "=" without two hex digits after it, as in "=ZZ" or
// at the end, stays as it is, so damaged text is kept rather than lost.
QByteArray quotedPrintable(const QByteArray& s) {
    QByteArray aus;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '=' && i + 2 < s.size()) {
            bool ok = false;
            const int b = s.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                aus.append(static_cast<char>(b));
                i += 2;
                continue;
            }
        }
        aus.append(s[i]);
    }
    return aus;
}

// When inZeichensatz yields nothing for the charset, the bytes are read as UTF-8, so a value
// always results.
QString dekodieren(const QByteArray& roh, const QByteArray& charset) {
    if (auto s = inZeichensatz(roh, charset)) return *s;
    return QString::fromUtf8(roh);
}

// Splits at ";" that are not escaped and undoes the vCard escapes.
QStringList felder(const QString& wert) {
    // Starts with one empty field, so back() has a target from the first character on.
    // "Müller;Hans\;Peter;;" gives four fields: "Müller", "Hans;Peter" and two empty ones.
    QStringList aus{QString()};
    for (qsizetype i = 0; i < wert.size(); ++i) {
        const QChar c = wert[i];
        if (c == QLatin1Char('\\') && i + 1 < wert.size()) {
            // "\n" and "\N" become a line break; any other escaped character just loses its
            // backslash. A lone backslash at the end is kept.
            const QChar n = wert[++i];
            aus.back() += (n == QLatin1Char('n') || n == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : n;
        } else if (c == QLatin1Char(';')) {
            aus << QString();
        } else {
            aus.back() += c;
        }
    }
    return aus;
}

// One property line taken apart. The name is upper case and without its group, the parameters are
// raw, and the value is decoded but still carries its vCard escapes. An empty name marks a line
// without a colon and matches no property.
struct Zeile {
    QByteArray name;
    QList<QByteArray> parameter;
    QString wert;
};

// Expects the wanted word in upper case, since the parameters are raised to it before the
// comparison.
bool hatParameter(const Zeile& z, const QByteArray& gesucht) {
    for (const QByteArray& p : z.parameter) {
        const QByteArray u = p.trimmed().toUpper().replace('"', QByteArray());
        const qsizetype gleich = u.indexOf('=');
        // "PREF", "PREF=1" and the bare values of 2.1 ("QUOTED-PRINTABLE") …
        if ((gleich < 0 ? u : u.left(gleich)) == gesucht) return true;
        // … or a value of a list: "TYPE=INTERNET,PREF", "ENCODING=QUOTED-PRINTABLE".
        if (gleich >= 0 && u.mid(gleich + 1).split(',').contains(gesucht)) return true;
    }
    return false;
}

// `unicode`: the file was UTF-16, now UTF-8, so a CHARSET of a plain value
// names the original program's code page, not these bytes.
Zeile zerlegen(const QByteArray& zeile, bool unicode) {
    Zeile z;
    // The first colon ends the head, so later ones stay in the value.
    const qsizetype doppelpunkt = zeile.indexOf(':');
    if (doppelpunkt < 0) return z;
    // split gives at least one piece even for an empty head, so takeFirst has something to take.
    QList<QByteArray> kopf = zeile.left(doppelpunkt).split(';');
    z.name = kopf.takeFirst().trimmed().toUpper();
    if (const qsizetype punkt = z.name.lastIndexOf('.'); punkt >= 0) z.name = z.name.mid(punkt + 1);  // "item1.EMAIL"
    z.parameter = kopf;
    QByteArray roh = zeile.mid(doppelpunkt + 1);
    QByteArray charset;
    for (const QByteArray& p : kopf)
        if (p.toUpper().startsWith("CHARSET=")) charset = p.mid(8).trimmed();
    const bool qp = hatParameter(z, "QUOTED-PRINTABLE");
    // Has to come before the charset decoding: a character may be spread over several escapes, as
    // ü is in "=C3=BC".
    if (qp) roh = quotedPrintable(roh);
    // Escapes are plain ASCII and came through the UTF-16 conversion unchanged, so the bytes they
    // stand for are still in the named charset. That is why a quoted-printable value keeps its
    // CHARSET.
    z.wert = dekodieren(roh, unicode && !qp ? QByteArray() : charset);
    return z;
}

void karteLesen(const QList<QByteArray>& zeilen, bool unicode, QList<ContactItem>& kontakte) {
    ContactItem k;
    QString fn, erste, bevorzugt;
    for (const QByteArray& roh : zeilen) {
        const Zeile z = zerlegen(roh, unicode);
        if (z.name == "N") {
            // N holds the last name, then the first name; value() gives an empty text for a field
            // that is missing.
            const QStringList f = felder(z.wert);
            k.LastName = f.value(0).trimmed();
            k.FirstName = f.value(1).trimmed();
        } else if (z.name == "FN") {
            // FN is a single text: felder is used to undo the escapes, and the join puts back any
            // ";" it split at.
            fn = felder(z.wert).join(QLatin1Char(';')).trimmed();
        } else if (z.name == "EMAIL") {
            const QString a = z.wert.trimmed();
            if (erste.isEmpty()) erste = a;
            // The first address marked PREF wins over the first one in the card.
            if (bevorzugt.isEmpty() && hatParameter(z, "PREF")) bevorzugt = a;
        }
    }
    // A card with only a full name keeps it as last name, so it is not nameless and sorts by it.
    // Cards without name or address are added too.
    if (k.LastName.isEmpty() && k.FirstName.isEmpty()) k.LastName = fn;
    k.Email1Address = bevorzugt.isEmpty() ? erste : bevorzugt;
    kontakte.append(k);
}

// UTF-16 (as some address books export, with or without a byte-order mark)
// becomes UTF-8; a UTF-8 byte-order mark is dropped.
QByteArray ohneBom(const QByteArray& d, bool& unicode) {
    unicode = false;
    if (d.startsWith("\xEF\xBB\xBF")) return d.mid(3);
    // Without a mark the first two bytes decide, as a card begins with an ASCII letter: "B" then
    // zero is little-endian, zero then "B" big-endian.
    std::optional<QStringConverter::Encoding> utf16;
    qsizetype ab = 0;
    if (d.startsWith("\xFF\xFE"))
        utf16 = QStringConverter::Utf16LE, ab = 2;
    else if (d.startsWith("\xFE\xFF"))
        utf16 = QStringConverter::Utf16BE, ab = 2;
    else if (d.size() >= 2 && d[0] != '\0' && d[1] == '\0')
        utf16 = QStringConverter::Utf16LE;
    else if (d.size() >= 2 && d[0] == '\0' && d[1] != '\0')
        utf16 = QStringConverter::Utf16BE;
    if (!utf16) return d;
    unicode = true;
    QStringDecoder dec(*utf16);
    // As UTF-8 the text can be split at single line-feed bytes like any other file.
    return QString(dec.decode(d.mid(ab))).toUtf8();
}

// Unfolds continuation lines (and quoted-printable soft breaks of 2.1) and
// reads every card of one file.
void dateiLesen(const QByteArray& roh, QList<ContactItem>& kontakte) {
    bool unicode = false;
    const QByteArray daten = ohneBom(roh, unicode);
    QList<QByteArray> logisch;
    // Lines are joined before values are decoded, so a line break written as "=0A" does not cut a
    // value in two.
    for (QByteArray z : daten.split('\n')) {
        if (z.endsWith('\r')) z.chop(1);
        // One blank or tab marks a continuation and is dropped; further blanks belong to the
        // value.
        if (!logisch.isEmpty() && (z.startsWith(' ') || z.startsWith('\t'))) {
            logisch.back() += z.mid(1);
        } else if (!logisch.isEmpty() && logisch.back().endsWith('=') &&
                   logisch.back().toUpper().contains("QUOTED-PRINTABLE")) {
            // Joined only when the line names QUOTED-PRINTABLE: base64 data may end in "=" as well
            // and must not swallow the next line.
            logisch.back().chop(1);
            logisch.back() += z;
        } else {
            logisch << z;
        }
    }
    QList<QByteArray> karte;
    bool drin = false;
    for (const QByteArray& z : logisch) {
        const QByteArray u = z.trimmed().toUpper();
        if (u == "BEGIN:VCARD") {
            drin = true;
            // A new BEGIN drops a card that was not closed, and so does the end of the file; an
            // END without a BEGIN is ignored.
            karte.clear();
        } else if (u == "END:VCARD") {
            if (drin) karteLesen(karte, unicode, kontakte);
            drin = false;
        } else if (drin) {
            karte << z;
        }
    }
}

}  // namespace

QList<ContactItem> MailStore::Kontakte() const {
    QList<ContactItem> kontakte;
    const QDir d(kontakte_);
    if (!d.exists()) return kontakte;
    // Name filters of QDir ignore case, so "A.VCF" is found as well. A file that cannot be opened
    // is passed over and the others are still read.
    for (const QString& n :
         d.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(n));
        if (f.open(QIODevice::ReadOnly)) dateiLesen(f.readAll(), kontakte);
    }
    QCollator c{QLocale(QLocale::German, QLocale::Germany)};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so contacts with the same last name stay in the order of the file names and of the
    // cards within a file.
    std::stable_sort(kontakte.begin(), kontakte.end(),
                     [&](const ContactItem& a, const ContactItem& b) { return c.compare(a.LastName, b.LastName) < 0; });
    return kontakte;
}

}  // namespace platform::mailstore
