#pragma once
// Annotation windows: light green, semi-transparent note windows owned by
// the main window that show a record's annotations (free texts of the
// archive's table Annotationen). One shared window shows the latest
// annotation or takes a new one; "Alle Annotationen anzeigen" opens one
// numbered window per annotation. Every window keeps the archive and record
// it was opened for, so a new text lands there even when the viewer is gone.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

#include "viewer/Haftnotiz.h"

class QPlainTextEdit;

namespace viewer {

// The archive, its password and the record an annotation belongs to.
using Annotationsziel = Notizziel;

// The text for the next numbered window, its number, and whether the shared
// window holds a new annotation to be offered for saving.
inline QString globUebergabe;
inline int16_t globAnnotationNummer = 0;
inline bool globNeueAnnotation = false;

class Annotation : public QWidget {
    Q_OBJECT
public:
    // `geteilt`: the shared window (caption " Annotation"), otherwise a
    // numbered one. Restores the stored placement and starts semi-transparent.
    explicit Annotation(bool geteilt, QWidget* parent = nullptr);

    bool geteilt() const { return geteilt_; }
    bool geschlossen() const { return geschlossen_; }
    QPlainTextEdit* text() const { return Text1_; }
    const std::optional<Annotationsziel>& ziel() const { return ziel_; }
    void setZiel(const Annotationsziel& z) { ziel_ = z; }

    // Opaque (255) and semi-transparent (120); `step` has no effect.
    void lwa_FadeIn2(int step = 1);
    void lwa_FadeIn(int step = 1);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool neueSpeichern();
    void zurueckstellen();
    void zurueckgestelltLoeschen();

    bool geteilt_;
    bool geschlossen_ = false;
    QPlainTextEdit* Text1_ = nullptr;
    std::optional<Annotationsziel> ziel_;
    QString wartet_;  // the file that keeps a text whose write failed
};

// A new annotation whose write failed waits in a file of the program folder
// ("Annotationen", keyed with the archive's key like the archive it belongs
// to, mode 0600) until its record is opened again; then the user is asked
// to store it (Ja) or let it go (Nein). A store that fails again keeps it.
void Zurueckgestellte_Annotationen_anbieten(const Annotationsziel& ziel);
// The waiting files of a record.
QStringList Zurueckgestellte_Annotationen(const Annotationsziel& ziel);

// The shared window when it exists (shown or hidden), else null.
Annotation* geteilteAnnotation();

// Opens a new numbered window with globUebergabe, placed and captioned by
// globAnnotationNummer.
Annotation* Annotation_anzeigen();

// The viewer's commands, each for the record of `ziel`.
// The record's latest annotation in the shared window; nothing without one.
void Letzte_Annotation_anzeigen(const Annotationsziel& ziel);
// One numbered window per annotation, in stored order.
void Alle_Annotationen_anzeigen(const Annotationsziel& ziel);
// Closes every window whose caption contains "Annotation"; a new annotation
// is offered for saving first.
void Alle_Annotationen_schliessen();
// The shared window, editable, for a new annotation of this record.
void Neue_Annotation_erstellen(const Annotationsziel& ziel);
// The deletion dialog, when the record has annotations.
void Annotation_loeschen(const Annotationsziel& ziel);
// A click in the tool-bar button's menu, chosen by the entry's text.
void Annotation_Menue(const QString& eintrag, const Annotationsziel& ziel);

}  // namespace viewer
