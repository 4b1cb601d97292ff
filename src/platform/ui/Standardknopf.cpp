#include "platform/ui/Standardknopf.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace platform::ui {

namespace {

bool bereit(const QPushButton* k) { return k->isVisible() && k->isEnabled(); }

QPushButton* naechsterStandardknopf(QWidget& fenster) {
    // The control the key went to: the window's focus child.
    QWidget* w = fenster.focusWidget();
    if (!w || (w != &fenster && !fenster.isAncestorOf(w))) w = &fenster;
    if (auto* k = qobject_cast<QPushButton*>(w); k && bereit(k)) return k;
    for (QWidget* c = w; c; c = c == &fenster ? nullptr : c->parentWidget()) {
        for (QPushButton* k : c->findChildren<QPushButton*>())
            if (k->isDefault() && bereit(k)) return k;
    }
    return nullptr;
}

class Standardknopf : public QObject {
public:
    explicit Standardknopf(QWidget& fenster) : QObject(&fenster), fenster_(fenster) {}

protected:
    // Sees the key only once every control on the way up has left it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &fenster_ && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            const auto mods = k->modifiers() & ~Qt::KeypadModifier;
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
                if (QPushButton* knopf = naechsterStandardknopf(fenster_)) {
                    knopf->click();
                    return true;
                }
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget& fenster_;
};

class Abbruchknopf : public QObject {
public:
    Abbruchknopf(QWidget& bereich, QAbstractButton& knopf) : QObject(&bereich), bereich_(bereich), knopf_(&knopf) {}

protected:
    // Sees the key only once every control on the way up has left it (an
    // open editor of a list, say, takes it to end its editing).
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &bereich_ && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Escape && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && knopf_ &&
                knopf_->isVisible()) {
                if (knopf_->isEnabled()) knopf_->click();
                return true;
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget& bereich_;
    QPointer<QAbstractButton> knopf_;
};

}  // namespace

void abbruchknopfAktivieren(QWidget& bereich, QAbstractButton& knopf) {
    bereich.installEventFilter(new Abbruchknopf(bereich, knopf));
}

void knoepfeOhneKlickfokus(QWidget& bereich) {
    for (QPushButton* k : bereich.findChildren<QPushButton*>())
        if (k->focusPolicy() & Qt::ClickFocus) k->setFocusPolicy(Qt::TabFocus);
}

void standardknopfAktivieren(QWidget& fenster) { fenster.installEventFilter(new Standardknopf(fenster)); }

}  // namespace platform::ui
