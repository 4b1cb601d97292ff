#pragma once
// A record changed by one window, told to the others that show it: a hit
// list shows a note written in the sticky note (its print and its "Notiz"
// button follow it).
#include <QObject>
#include <QString>

namespace core {

class Satzmeldungen : public QObject {
    Q_OBJECT
public:
    static Satzmeldungen& instanz();

signals:
    // The note of record `docId` of the archive database `dbDatei` was written.
    void notizGeaendert(const QString& dbDatei, long docId);
};

// Whether two paths name the same archive database file.
bool dieselbeDatei(const QString& a, const QString& b);

}  // namespace core
