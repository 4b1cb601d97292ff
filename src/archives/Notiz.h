#pragma once
// A record's note (Archivdaten.Notizen), read and written by itself.
#include <QString>

#include "archives/Archivformat.h"

namespace archives {

// The note of record `docId` (empty when it has none). Throws platform::Error,
// 3021 when the record is not there.
QString Notiz_lesen(const Archivort& ort, const QString& kennwort, long docId);

// Replaces the note of record `docId`. Throws platform::Error: 3027 for a
// write-protected archive, 3021 when the record is not there (nothing is
// written then).
void Notiz_speichern(const Archivort& ort, const QString& kennwort, long docId, const QString& text);

// How a window that shows a stored record names it in its messages, never
// by a temporary copy's name: "des Datensatzes 12 (Muster GmbH)", its
// number and the value of its first field; the number alone where that is
// empty or cannot be read.
QString Satzname(const Archivort& ort, const QString& kennwort, long docId);

}  // namespace archives
