#pragma once
// A message as the program's own wording and the values put into it, kept
// apart. The user sees the whole text; the log, which lies outside the
// encrypted archives, gets the wording alone, with every value as "‹…›",
// unless the value is of one of the kinds below, none of which can hold
// anything of a record, a mail, an inbox file or a field:
//
//   Zahl           a count, an error or engine number (never a field's value)
//   Systemfehler   a system error code (errno), written with the C library's text
//   Programmdatei  a file the program keeps for itself: the program folder's
//                  (settings, Verwaltung.mdb, Wiedervorlage.mdb, TEMP), the log
//                  folder's, an archive's database files and the side files
//                  beside them, or a place in one (a section and key); never a
//                  document, an inbox file, an attachment or a typed name
//
// Only a string literal becomes wording; any QString is a value:
//
//   Meldetext("Das Bild %1 ist beschädigt.").arg(name)
#include <QList>
#include <QString>

#include <cstddef>

namespace platform {

struct Zahl {
    long long wert;
};
struct Systemfehler {
    int nummer;
};
struct Programmdatei {
    QString pfad;
};

class Meldetext {
public:
    Meldetext() = default;
    // The program's own wording (UTF-8).
    template <std::size_t N>
    Meldetext(const char (&wortlaut)[N]) {
        teile_.append({QString::fromUtf8(wortlaut, static_cast<qsizetype>(N) - 1), Art::Wortlaut});
    }
    // Any other text is a value: shown, never logged.
    Meldetext(const QString& wert);

    // As QString::arg: the lowest %1 … %99 of the wording takes the value.
    Meldetext arg(const QString& wert) const;
    // A part with its own wording and values.
    Meldetext arg(const Meldetext& teil) const;
    Meldetext arg(Zahl z) const;
    Meldetext arg(Systemfehler f) const;
    Meldetext arg(const Programmdatei& d) const;

    friend Meldetext operator+(const Meldetext& a, const Meldetext& b);

    // What the user sees.
    QString text() const;
    // What the log may hold.
    QString fuerProtokoll() const;
    bool isEmpty() const;

    static const QString kPlatzhalter;

private:
    enum class Art { Wortlaut, Wert, Zahl, Systemfehler, Programmdatei };
    struct Teil {
        QString text;
        Art art;
    };
    Meldetext einsetzen(const QList<Teil>& wert) const;
    QList<Teil> teile_;
};

}  // namespace platform
