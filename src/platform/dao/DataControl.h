#pragma once
// The bound data control of the forms: a database name, a connect string
// (";pwd=..."), a record source (table or Jet SQL); Refresh opens both.
#include <QString>

#include "platform/dao/Dao.h"

namespace platform::dao {

class DataControl {
public:
    explicit DataControl(Owner owner = nullptr) : owner_(owner) {}
    ~DataControl() { close(); }
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    QString databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& path) { databaseName_ = path; }
    QString connect() const { return connect_; }
    void setConnect(const QString& connect) { connect_ = connect; }
    QString recordSource() const { return recordSource_; }
    void setRecordSource(const QString& source) { recordSource_ = source; }
    bool exclusive() const { return exclusive_; }
    void setExclusive(bool on) { exclusive_ = on; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    int recordsetType() const { return type_; }
    void setRecordsetType(int type) { type_ = type; }

    // Opens the database when its name, connect string or mode changed,
    // then the recordset of the record source.
    void refresh();
    Recordset recordset() const { return recordset_; }
    Database database() const { return database_; }
    void close();

private:
    Owner owner_;
    QString databaseName_, connect_, recordSource_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    int type_ = dbOpenDynaset;
    QString openedName_, openedConnect_;
    bool openedExclusive_ = false, openedReadOnly_ = false;
    Database database_;
    Recordset recordset_;
};

}  // namespace platform::dao
