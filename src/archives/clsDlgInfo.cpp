/*
 * Lays an information panel under the bottom edge of a dialog and shows it by making the dialog
 * taller. InitInfo creates the separator and two labels there, measures the collapsed and expanded
 * outer heights in twips and hides the three widgets again. Collapse, expand and toggle then all
 * go through zeigen, which changes height and visibility together.
 */
#include "archives/clsDlgInfo.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace archives {

using platform::ui::pixelZuTwips;
using platform::ui::twipsZuPixel;

namespace {

// A window that has not been shown yet reports no frame, so the result is then 0.
int rahmenHoehe(const QWidget& w) {
    const int rahmen = w.frameGeometry().height() - w.height();
    return rahmen > 0 ? rahmen : 0;
}

QLabel* neuesLabel(QWidget* form, const QString& name, const QString& text, int punkt, bool fett) {
    auto* l = new QLabel(text, form);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setAutoFillBackground(false);
    QFont f(QStringLiteral("Verdana"), punkt);
    f.setBold(fett);
    f.setUnderline(fett);
    l->setFont(f);
    l->setTextFormat(Qt::PlainText);
    // No layout sizes these labels, and InitInfo reads their height right after this call, so the
    // size must fit font and text by now.
    l->adjustSize();
    return l;
}

}  // namespace

long aeussereHoeheTwips(const QWidget& w) { return pixelZuTwips(w.height() + rahmenHoehe(w)); }

void clsDlgInfo::setzeHoehe(long twips) {
    if (!form_) return;
    // The frame as it was measured with the heights, so that collapsing gives
    // back exactly the height the dialog had.
    const int innen = twipsZuPixel(static_cast<int>(twips)) - rahmen_;
    // Equal limits mean a fixed height, which resize() could not leave; the limits themselves have
    // to move.
    if (form_->minimumHeight() == form_->maximumHeight())
        form_->setFixedHeight(innen);
    else
        form_->resize(form_->width(), innen);
    form_->update();
}

// The panel's controls only while it is open: folded away they would lie
// outside the dialog, where Tab could still reach them.
void clsDlgInfo::zeigen(bool sichtbar) {
    sichtbar_ = sichtbar;
    setzeHoehe(sichtbar ? hoeheAuf_ : hoeheZu_);
    if (!form_) return;
    for (const char* name : {"tmpLine", "tmpLbHead", "tmpLbBody"})
        if (auto* w = form_->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            w->setVisible(sichtbar);
}

void clsDlgInfo::InfoCollapse() { zeigen(false); }

void clsDlgInfo::InfoExpand() { zeigen(true); }

void clsDlgInfo::InfoToggle() { zeigen(!sichtbar_); }

void clsDlgInfo::InitInfo(QWidget* oForm) {
    if (!oForm) return;
    // All three names are checked before anything is created, so a refused call adds no widget.
    for (const char* name : {"tmpLine", "tmpLbHead", "tmpLbBody"})
        if (oForm->findChild<QWidget*>(QLatin1String(name), Qt::FindDirectChildrenOnly))
            throw platform::Error(360, QStringLiteral("Objekt bereits geladen"));
    form_ = oForm;

    const int innenHoehe = pixelZuTwips(oForm->height());
    const int innenBreite = pixelZuTwips(oForm->width());

    auto* linie = new QFrame(oForm);
    linie->setObjectName(QStringLiteral("tmpLine"));
    linie->setAutoFillBackground(true);
    QPalette p = linie->palette();
    p.setColor(QPalette::Window, oForm->palette().color(QPalette::Window));
    linie->setPalette(p);
    // Starts exactly at the lower inner edge, out of sight until the dialog grows; 300 is the 150
    // margin on both sides.
    linie->setGeometry(twipsZuPixel(150), twipsZuPixel(innenHoehe), twipsZuPixel(innenBreite - 300), twipsZuPixel(90));
    linie->show();

    QLabel* kopf = neuesLabel(oForm, QStringLiteral("tmpLbHead"), headLine_, 9, true);
    const int kopfTop = pixelZuTwips(linie->y()) + 200;
    kopf->move(twipsZuPixel(150), twipsZuPixel(kopfTop));
    kopf->show();

    QLabel* rumpf = neuesLabel(oForm, QStringLiteral("tmpLbBody"),
                               QString(newsBody_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), 8, false);
    const int rumpfTop = pixelZuTwips(kopf->y()) + pixelZuTwips(kopf->height()) + 100;
    rumpf->move(twipsZuPixel(150), twipsZuPixel(rumpfTop));
    rumpf->show();

    rahmen_ = rahmenHoehe(*oForm);
    hoeheZu_ = aeussereHoeheTwips(*oForm);
    // Adds what the text needs below the old inner edge. With hoeheZu_ 3000, innenHoehe 2700, the
    // body ending at 3900 and expandAdd_ 0, the result is 3000 + (3900 + 150 - 2700) = 4350.
    hoeheAuf_ = hoeheZu_ + expandAdd_ + (pixelZuTwips(rumpf->y()) + pixelZuTwips(rumpf->height()) + 150 - innenHoehe);
    for (QWidget* w : {static_cast<QWidget*>(linie), static_cast<QWidget*>(kopf), static_cast<QWidget*>(rumpf)})
        w->hide();
}

}  // namespace archives
