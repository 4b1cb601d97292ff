/*
 * Builds a small frameless, always-on-top window with two lines of text and keeps it as a single
 * shared instance behind a file-wide guarded pointer. Loading creates the window on demand without
 * showing it, showing loads it first if needed, and unloading forgets the pointer before the
 * window is destroyed. The functions work on widgets, so they belong on the GUI thread.
 */
#include "core/Initialisierung.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/text/Texte.h"
#include "platform/ui/Ui.h"

namespace core {
namespace {
// Becomes null by itself when the window is destroyed elsewhere, so a later load builds a new one
// instead of returning a dangling pointer.
QPointer<Initialisierung> instanz;
}

Initialisierung::Initialisierung(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    using platform::ui::twipsZuPixel;
    setObjectName(QStringLiteral("Initialisierung"));
    setFixedSize(twipsZuPixel(4890), twipsZuPixel(1365));

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(4, 4, 4, 4);
    aussen->addWidget(frame);

    label2_ = new QLabel(frame);
    label2_->setObjectName(QStringLiteral("Label2"));
    QFont fett = label2_->font();
    fett.setPointSize(12);
    fett.setBold(true);
    label2_->setFont(fett);
    label1_ = new QLabel(frame);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont normal = label1_->font();
    normal.setPointSize(12);
    label1_->setFont(normal);
    auto* innen = new QVBoxLayout(frame);
    innen->addWidget(label2_, 0, Qt::AlignHCenter);
    innen->addWidget(label1_, 0, Qt::AlignHCenter);

    // Form_Load
    label2_->setText(platform::text::LoadResString(111));
    label1_->setText(platform::text::LoadResString(112));
}

Initialisierung* Initialisierung_laden() {
    if (!instanz) instanz = new Initialisierung();
    return instanz;
}

void Initialisierung_zeigen() {
    Initialisierung* w = Initialisierung_laden();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    w->raise();
    // Paints at once instead of queueing a paint event, since the caller may go on working without
    // returning to the event loop.
    w->repaint();
}

void Initialisierung_entladen() {
    if (!instanz) return;
    Initialisierung* w = instanz;
    // Cleared first: deleteLater() leaves the window alive until the event loop runs, and a load
    // in between must not get the dying one.
    instanz = nullptr;
    w->hide();
    w->deleteLater();
}

Initialisierung* Initialisierung_instanz() { return instanz; }

}  // namespace core
