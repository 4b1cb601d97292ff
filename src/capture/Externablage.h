#pragma once
// Filing into an archive whose documents lie as files in an external store
// (kind "Extern"): the record in the archive database, one Dokumente row per
// stored file naming it, the files under the store root.
#include <QByteArray>
#include <QList>
#include <QString>

#include "archives/Archivformat.h"
#include "archives/Archivverbindung.h"

namespace capture {

// Files `datei` whole, or, when `stapelseiten` holds the pages of an inbox
// container, each page as a file of its own (DocID-n.STP). The files are
// copied under their final names inside the save's transaction; a failure
// rolls the rows back and removes what this save wrote. The inbox file is
// left alone: the caller deletes it after the commit. Returns the new DocID.
long Extern_speichern(archives::Archivverbindung& v, const archives::Archivort& ort, const QString& kennwort,
                      const archives::Datensatz& d, const QString& datei, const QList<QByteArray>& stapelseiten,
                      const archives::Speicherzusatz& zusatz);

}  // namespace capture
