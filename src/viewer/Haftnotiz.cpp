/*
 * Runs the yellow note window, from filling it with a record's text to writing that text back.
 * Haftnotiz_zeigen lets a visible note save itself and refills it, or builds a new one. setzen
 * stores the target and clears the document's modified flag, and these two decide through
 * geaendert whether speichern has anything to write. Closing, Escape and reuse pass through
 * speichern, and where its write reports a platform::Error the window keeps its text.
 */
#include "viewer/Haftnotiz.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include "archives/Notiz.h"
#include "core/Einstellungen.h"
#include "core/Fenster.h"
#include "core/Satzmeldung.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace viewer {

namespace ui = platform::ui;

namespace {
using ui::pixelZuTwips;
using ui::twipsZuPixel;

const QColor kGelb(0xFF, 0xFF, 0x93);
constexpr int kLinks = 195;       // Text1's place in the window, twips
constexpr int kRandBreite = 140;  // what the window keeps beside and below it
constexpr int kRandHoehe = 450;
}  // namespace

Haftnotiz::Haftnotiz(QWidget* parent) : core::Haftnotiz(parent) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" Haftnotiz"));
    QPalette p = palette();
    p.setColor(QPalette::Window, kGelb);
    p.setColor(QPalette::Base, kGelb);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);

    // resizeEvent uses Text1_ without a null check, so the field is created before the window gets
    // its size.
    Text1_ = new QPlainTextEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setFrameShape(QFrame::NoFrame);
    Text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1_->setPalette(p);
    QFont f = Text1_->font();
    f.setPointSize(12);
    Text1_->setFont(f);
    Text1_->move(twipsZuPixel(kLinks), 0);
    // Keys and focus changes reach the text field, not the window around it, so eventFilter has to
    // watch the field.
    Text1_->installEventFilter(this);

    // The size is set before the stored place is loaded, so the note has one even when loading
    // fails, which is only logged.
    resize(twipsZuPixel(4080), twipsZuPixel(4305));
    try {
        core::Fensterposition_laden(*this);
    } catch (...) {
        platform::log::verschluckt("Fensterplatz der Haftnotiz laden");
    }
    lwa_FadeIn(1);
}

// Replaces target and text without asking, so a caller reusing an open note must call speichern
// first, as Haftnotiz_zeigen does. Clearing the modified flag after the text is in makes only
// later edits count as changes.
void Haftnotiz::setzen(const QString& text, const std::optional<Notizziel>& ziel) {
    ziel_ = ziel;
    Text1_->setReadOnly(!ziel_ || ziel_->ort.schreibgeschuetzt);
    Text1_->setPlainText(text);
    Text1_->document()->setModified(false);
    // What the user types goes after the note, not before it.
    Text1_->moveCursor(QTextCursor::End);
}

void Haftnotiz::aktivieren() {
    raise();
    activateWindow();
    Text1_->setFocus(Qt::ActiveWindowFocusReason);
}

// A note without a target never counts as changed, so closing it writes nothing.
bool Haftnotiz::geaendert() const { return ziel_ && Text1_->document()->isModified(); }

bool Haftnotiz::speichern() {
    if (!geaendert()) return true;
    const QString text = Text1_->toPlainText();
    try {
        archives::Notiz_speichern(ziel_->ort, ziel_->kennwort, ziel_->docId, text);
    } catch (const platform::Error& e) {
        ui::mauszeigerZuruecksetzen();
        ui::Fehlermeldung(
            e.number(),
            platform::Meldetext(
                "Die Notiz konnte nicht gespeichert werden.\r\n\r\n%1\r\n\r\nDer Text bleibt im Notizfenster stehen.")
                .arg(e.meldetext()),
            ui::vbExclamation, "Notiz speichern");
        return false;
    }
    // Cleared only after the write went through: a failed save stays marked as changed and is
    // tried again at the next close. It is also cleared before the signals, so a slot that asks
    // geaendert gets false.
    Text1_->document()->setModified(false);
    emit gespeichert(ziel_->ort.dbDatei, ziel_->docId, text);
    emit core::Satzmeldungen::instanz().notizGeaendert(ziel_->ort.dbDatei, ziel_->docId);
    return true;
}

void Haftnotiz::lwa_FadeIn(int) { setWindowOpacity(120.0 / 255.0); }
void Haftnotiz::lwa_FadeIn2(int) { setWindowOpacity(1.0); }

void Haftnotiz::closeEvent(QCloseEvent* e) {
    // What was written is never dropped silently.
    if (!speichern()) {
        e->ignore();
        return;
    }
    core::Haftnotiz::closeEvent(e);
}

void Haftnotiz::resizeEvent(QResizeEvent* e) {
    core::Haftnotiz::resizeEvent(e);
    // The margins count the window with its frame, as the stored size does.
    const int breite = pixelZuTwips(width()) + 120, hoehe = pixelZuTwips(height()) + 400;
    // Example in twips, before rounding to pixels: a client area 4080 wide gives breite 4200, less
    // 335 leaves 3865 for the text. Starting at 195 it ends at 4060, 20 short of the edge. The
    // lower bound of 1 keeps the size positive in a tiny window.
    Text1_->resize(std::max(1, twipsZuPixel(breite - (kLinks + kRandBreite))),
                   std::max(1, twipsZuPixel(hoehe - kRandHoehe)));
}

bool Haftnotiz::eventFilter(QObject* o, QEvent* e) {
    if (o == Text1_) {
        // Escape closes the note; closing writes what was typed.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // close() runs closeEvent, so a failed save leaves the note open here too. Returning
            // true keeps the key from the text field.
            close();
            return true;
        }
        if (e->type() == QEvent::FocusIn)
            lwa_FadeIn2(1);
        else if (e->type() == QEvent::FocusOut)
            lwa_FadeIn(1);
    }
    return core::Haftnotiz::eventFilter(o, e);
}

// Hidden notes are passed over, and so are notes of the core base class that are not this class.
Haftnotiz* Haftnotiz_offen() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<Haftnotiz*>(w); n && n->isVisible()) return n;
    return nullptr;
}

Haftnotiz* Haftnotiz_zeigen(const QString& text, const std::optional<Notizziel>& ziel) {
    Haftnotiz* n = Haftnotiz_offen();
    if (n) {
        if (!n->speichern()) return nullptr;
    } else {
        core::Haftnotiz_entladen();  // a note of another kind
        n = new Haftnotiz(core::fHauptfenster());
    }
    n->setzen(text, ziel);
    n->show();
    // A window manager leaves a window shown alone behind the one in use.
    n->aktivieren();
    core::globNotizOffen = true;
    return n;
}

}  // namespace viewer
