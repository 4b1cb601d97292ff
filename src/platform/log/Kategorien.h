#pragma once
// Every logging category of the program, in one list, so that the names a
// QT_LOGGING_RULES filter takes can be looked up in one place:
//   belegarium              belegariumLog: the program's own log, the one
//                           category written to its file (info and up unless
//                           a rule turns debug on)
//   belegarium.dao          lcDatenbank: opening, creating and compacting
//                           database files
//   belegarium.dao.sperren  lcSperren: the locks and the writers' queue
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(belegariumLog)
Q_DECLARE_LOGGING_CATEGORY(lcDatenbank)
Q_DECLARE_LOGGING_CATEGORY(lcSperren)
