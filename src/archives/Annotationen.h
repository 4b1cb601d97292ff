#pragma once
// A record's annotations: free texts in the archive's table Annotationen,
// any number per record, read in the order they were added.
#include <QList>
#include <QString>

#include "archives/Archivformat.h"

namespace archives {

struct Annotation {
    long id = 0;   // ID, the row's own number
    QString text;  // NoteTxT
};

// The annotations of record `docId` in stored order. Throws platform::Error.
QList<Annotation> Annotationen_lesen(const Archivort& ort, const QString& kennwort, long docId);

// Appends one annotation to record `docId` in a single statement and returns
// its ID. Throws platform::Error: 3027 for a write-protected archive; nothing
// is written then.
long Annotation_anfuegen(const Archivort& ort, const QString& kennwort, long docId, const QString& text);

// Deletes annotation `id` of record `docId` (one of another record is never
// touched). Throws platform::Error: 3027 for a write-protected archive, 3021
// when that annotation is no longer there.
void Annotation_entfernen(const Archivort& ort, const QString& kennwort, long docId, long id);

}  // namespace archives
