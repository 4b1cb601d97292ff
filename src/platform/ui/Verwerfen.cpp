/*
 * Turns the state of a window's controls into a sorted list of strings and lets Escape ask before
 * that state is lost. A window takes a snapshot with merken once its controls are filled, and
 * geaendert reads them again and compares. The Escape filter knows nothing of snapshots: it calls
 * the function handed to verwerfenFragen, which may use geaendert or any other test, and puts the
 * question when that returns true.
 */
#include "platform/ui/Verwerfen.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include "platform/ui/Ui.h"

namespace platform::ui {

namespace {

// Depth first: a row comes before its own children, its columns joined by tabs. The item passed in
// is not written itself, so the invisible root can start the walk.
void zeilen(QStringList& r, const QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QTreeWidgetItem* kind = item->child(i);
        QStringList spalten;
        for (int c = 0; c < kind->columnCount(); ++c) spalten << kind->text(c);
        r << spalten.join(QLatin1Char('\t'));
        zeilen(r, kind);
    }
}

// The prefix keeps a control's value non-empty even when nothing is entered: an empty line edit
// gives "T:", an empty list "L:". An empty result therefore means there is nothing to compare, as
// for a label or a plain push button.
QString wert(const QWidget* w) {
    // What the window writes into its read-only boxes is nobody's typing.
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly() ? QString() : QStringLiteral("T:") + e->text();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->isReadOnly() ? QString() : QStringLiteral("P:") + e->toPlainText();
    if (const auto* e = qobject_cast<const QTextEdit*>(w))
        return e->isReadOnly() ? QString() : QStringLiteral("H:") + e->toPlainText();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return QStringLiteral("C:") + c->currentText();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return QStringLiteral("S:") + s->text();
    if (const auto* s = qobject_cast<const QAbstractSlider*>(w)) return QStringLiteral("R:%1").arg(s->value());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
        return b->isChecked() ? QStringLiteral("B:1") : QStringLiteral("B:0");
    // Rows count by their texts; selecting another row changes nothing here.
    if (const auto* t = qobject_cast<const QTreeWidget*>(w)) {
        QStringList r;
        zeilen(r, t->invisibleRootItem());
        return QStringLiteral("L:") + r.join(QLatin1Char('\n'));
    }
    if (const auto* l = qobject_cast<const QListWidget*>(w)) {
        QStringList r;
        for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
        return QStringLiteral("L:") + r.join(QLatin1Char('\n'));
    }
    return {};
}

class Verwerfenfrage : public QObject {
public:
    Verwerfenfrage(QWidget& fenster, std::function<bool()> ungesichert)
        : QObject(&fenster), fenster_(fenster), ungesichert_(std::move(ungesichert)) {}

protected:
    // Installed last, so it sees the key before the window's own Escape
    // filter and after every control inside has passed it on.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &fenster_ && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // The keypad bit is masked out, while Shift, Ctrl or Alt with Escape passes unasked.
            if (k->key() == Qt::Key_Escape && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                ungesichert_ && ungesichert_())
                return !Verwerfen_bestaetigt();
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget& fenster_;
    std::function<bool()> ungesichert_;
};

}  // namespace

QStringList Eingabestand::lesen(const QWidget& bereich) {
    QStringList r;
    for (const QWidget* w : bereich.findChildren<QWidget*>()) {
        // The window's controls carry their names; the parts Qt adds (a
        // list's scroll bars, a combo box's line) do not.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        const QString v = wert(w);
        // A box "ort" holding "Ulm" becomes "ort=T:Ulm"; once cleared it is "ort=T:", which still
        // differs.
        if (!v.isEmpty()) r << w->objectName() + QLatin1Char('=') + v;
    }
    // By name: the order of the children changes as a wizard's pages show.
    r.sort();
    return r;
}

void Eingabestand::merken(const QWidget& bereich) { werte_ = lesen(bereich); }

// Before the first merken the stored list is empty, so any control with a value counts as a
// change.
bool Eingabestand::geaendert(const QWidget& bereich) const { return lesen(bereich) != werte_; }

bool Verwerfen_bestaetigt() {
    // The second button, "Nein", is the default, so a hasty Enter keeps the input.
    return MsgBox(QStringLiteral("Ihre Eingaben in diesem Fenster sind noch nicht gespeichert.") +
                      QStringLiteral("\r\n") + QStringLiteral("Wollen Sie die Eingaben verwerfen?"),
                  vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Wichtige Frage")) == vbYes;
}

void verwerfenFragen(QWidget& fenster, std::function<bool()> ungesichert) {
    // The window owns the filter as its parent; whatever `ungesichert` captures must stay valid as
    // long as the window.
    fenster.installEventFilter(new Verwerfenfrage(fenster, std::move(ungesichert)));
}

}  // namespace platform::ui
