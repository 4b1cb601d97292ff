/*
 * Keeps one connection and one recordset for a form. Setters only store values; refresh() compares
 * them with those of the last open, so a changed record source alone reuses the connection.
 */
#include "platform/dao/DataControl.h"

namespace platform::dao {

void DataControl::refresh() {
    recordset_.close();
    if (!database_.isOpen() || openedName_ != databaseName_ || openedConnect_ != connect_ ||
        openedExclusive_ != exclusive_ || openedReadOnly_ != readOnly_) {
        database_.close();
        database_ = openDatabase(databaseName_, passwordFromConnect(connect_),
                                 {.exclusive = exclusive_, .readOnly = readOnly_, .owner = owner_});
        // Noted only once openDatabase has returned, so these describe the connection actually
        // held.
        openedName_ = databaseName_;
        openedConnect_ = connect_;
        openedExclusive_ = exclusive_;
        openedReadOnly_ = readOnly_;
    }
    if (!recordSource_.isEmpty()) {
        // A table name opens as the control's type (dynaset), not as a table.
        recordset_ = database_.openRecordset(recordSource_, type_);
    }
}

void DataControl::close() {
    recordset_.close();
    database_.close();
    recordset_ = Recordset();
    database_ = Database();
}

}  // namespace platform::dao
