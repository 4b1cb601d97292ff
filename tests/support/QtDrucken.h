#pragma once
// How GoogleTest prints Qt values in its failure messages. Included into every
// test source by the build, so no test prints a QString as raw bytes.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QDateTime& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
