#pragma once
// The sticky note: one pale yellow, semi-transparent tool window for the
// whole program that shows a record's note and keeps what the user writes
// there. It remembers the archive and record it was opened for, so a later
// change of the current archive never redirects the text.
#include <QString>

#include <optional>

#include "archives/Archivformat.h"
#include "core/Prozeduren.h"

class QPlainTextEdit;

namespace viewer {

// Where a note is written back to.
struct Notizziel {
    archives::Archivort ort;
    QString kennwort;
    long docId = 0;
};

class Haftnotiz : public core::Haftnotiz {
    Q_OBJECT
public:
    explicit Haftnotiz(QWidget* parent = nullptr);

    // Shows `text`; without a target (or for a write-protected archive) the
    // text cannot be edited.
    void setzen(const QString& text, const std::optional<Notizziel>& ziel);
    // Writes an edited text to its record. False when that failed; the
    // user has been told and the text stays in the window.
    bool speichern();
    bool geaendert() const;
    // In front and active with the keyboard in its text, for typing.
    void aktivieren();
    const std::optional<Notizziel>& ziel() const { return ziel_; }

    // Semi-transparent (120 of 255) and opaque; `step` has no effect.
    void lwa_FadeIn(int step = 1);
    void lwa_FadeIn2(int step = 1);

signals:
    // After a successful write.
    void gespeichert(const QString& dbDatei, long docId, const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPlainTextEdit* Text1_ = nullptr;
    std::optional<Notizziel> ziel_;
};

// The open sticky note, or null.
Haftnotiz* Haftnotiz_offen();

// Loads the sticky note (or reuses the open one, whose edited text is
// written first), puts `text` in, shows it owned by the main window and sets
// globNotizOffen. Null when the open note's text could not be written: it
// stays as it is.
Haftnotiz* Haftnotiz_zeigen(const QString& text, const std::optional<Notizziel>& ziel = std::nullopt);

}  // namespace viewer
