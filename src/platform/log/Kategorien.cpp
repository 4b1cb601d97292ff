/*
 * Defines the three logging categories, belegariumLog starting at info level.
 */
#include "platform/log/Kategorien.h"

Q_LOGGING_CATEGORY(belegariumLog, "belegarium", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDatenbank, "belegarium.dao")
Q_LOGGING_CATEGORY(lcSperren, "belegarium.dao.sperren")
