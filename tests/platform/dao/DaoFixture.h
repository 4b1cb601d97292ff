#pragma once
// Small helpers for the database tests: a temporary folder and a file's bytes.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include "platform/dao/Dao.h"

namespace daotest {

inline const QString kKennwort = QStringLiteral("Geh3im!pw");

// The number of the platform::Error that `call` throws, 0 when none.
template <class F>
long fehlerNummer(F&& call) {
    try {
        call();
    } catch (const platform::Error& e) {
        EXPECT_FALSE(e.description().contains(kKennwort)) << "password in error text";
        return e.number();
    }
    return 0;
}

inline QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

inline QStringList entries(const QString& dir) {
    // The side file that keeps a database's locks across processes stays
    // beside it for good; one beside a file that is gone is a leftover.
    QStringList r = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    r.removeIf([&](const QString& n) {
        return n.startsWith(u'.') && n.endsWith(QLatin1String("-sperre")) &&
               QFileInfo::exists(dir + QLatin1Char('/') + n.mid(1, n.size() - 8));
    });
    return r;
}

// Appends a field to a table definition.
inline platform::dao::Field feld(platform::dao::TableDef& td, const char* name, int type, long size = 0,
                                 bool leerErlaubt = false) {
    platform::dao::Field f = td.createField(QString::fromUtf8(name), type, size);
    f.setAllowZeroLength(leerErlaubt);
    td.fields().append(f);
    return f;
}

// A table Name Text(size), DocID counter, with the given names in order.
inline void tabelleMitNamen(platform::dao::Database& db, const QString& table, const QStringList& namen,
                            long size = 50) {
    using namespace platform::dao;
    TableDef td = db.createTableDef(table);
    feld(td, "DocID", dbLong).setAttributes(dbAutoIncrField);
    feld(td, "Name", dbText, size, true);
    db.tableDefs().append(td);
    Recordset rs = db.openRecordset(table);
    for (const QString& n : namen) {
        rs.addNew();
        rs.setValue(QStringLiteral("Name"), n);
        rs.update();
    }
    rs.close();
}

inline QStringList column(platform::dao::Recordset rs, const QString& field) {
    QStringList out;
    if (rs.recordCount() == 0) return out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) out << rs.value(field).toString();
    return out;
}

}  // namespace daotest
