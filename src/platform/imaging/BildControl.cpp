/*
 * Shows a page in a scroll area and edits, marks, magnifies and saves it, while the image in
 * memory may be a smaller copy of the page in the file. Loading puts in a first copy; after its
 * first paint a background job makes a larger one, and closer views decode just the part they
 * need. Positions count in file pixels, and massstab_ gives the file pixels per pixel of the copy.
 * Edits on a copy are logged in aenderungen_ and repeated on what is read from the file later. The
 * jobs share nothing with the control but their Auftrag.
 */
#include "platform/imaging/BildControl.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Bildoperationen.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Error.h"
#include "platform/ui/LangeArbeit.h"

namespace platform::imaging {

// The pan window: the whole page with the visible part framed; a press or
// drag inside it moves the visible part there.
class Navigator : public QWidget {
public:
    // Has no parent, so the control deletes it in its destructor. Without the attribute an open
    // pan window would keep the application running after its last main window is closed.
    explicit Navigator(BildControl* ansicht)
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), ansicht_(ansicht) {
        setAttribute(Qt::WA_QuitOnClose, false);
        setObjectName(QStringLiteral("Navigator"));
    }

    // Hidden from code: no close event, so the owner hears nothing.
    void verbergen() { hide(); }

protected:
    // The page fitted into the window and centred, or an empty rectangle without a picture, which
    // the callers test for. A page of 2000 x 3000 in a window of 200 x 200 gets 133.3 x 200,
    // starting at x = 33.3.
    QRectF seitenRechteck() const {
        if (!ansicht_ || !ansicht_->hatBitmap()) return {};
        const QSizeF s = ansicht_->bildGroesse().scaled(QSizeF(size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QRectF seite = seitenRechteck();
        if (seite.isEmpty()) return;
        const QImage& b = ansicht_->zeichenbild(seite.width());
        // The scale handed over is that of the copy drawn, which differs from the page's own scale
        // when the copy is smaller than the page.
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        BildControl::glaetten(ansicht_->PanPaintSettingA, seite.width() / b.width()));
        p.drawImage(seite, b);
        // Window pixels per file pixel; the visible part comes in file pixels and is brought to
        // the window's scale with it.
        const double m = seite.width() / ansicht_->bildGroesse().width();
        const QRectF teil = ansicht_->sichtbarerTeil();
        p.setPen(QPen(farbeAusBgr(ansicht_->PanWindowRectColor), 1));
        p.setBrush(Qt::NoBrush);
        // Taken in by one pixel at the right and the bottom, so that the frame's line stays inside
        // the page when all of it is visible.
        p.drawRect(QRectF(seite.topLeft() + teil.topLeft() * m, teil.size() * m).adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent* e) override { hinfuehren(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) hinfuehren(e->position());
    }

    void closeEvent(QCloseEvent* e) override {
        QWidget::closeEvent(e);
        if (ansicht_) emit ansicht_->PanWindowEvent(2);
    }

private:
    // Turns a window point into file pixels, the reverse of the drawing. With the page of 2000 x
    // 3000 in 200 x 200, a press at x = 100 gives (100 - 33.3) / 0.0667, about 1000, the middle of
    // the page.
    void hinfuehren(const QPointF& p) {
        const QRectF seite = seitenRechteck();
        if (seite.isEmpty()) return;
        const double m = seite.width() / ansicht_->bildGroesse().width();
        ansicht_->zentriereAuf((p - seite.topLeft()) / m);
    }

    // Turns null when the control goes, which is why the methods above test it first.
    QPointer<BildControl> ansicht_;
};

namespace {

// For the one button that caused an event. The values are the bits that vbKnoepfe adds up for the
// buttons held.
int vbKnopf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// A sum of bits: left and right held together give 3.
int vbKnoepfe(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Shift, Ctrl and Alt as bits 1, 2 and 4, so Ctrl with Alt gives 6.
int vbShift(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

BildControl::BildControl(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt would deliver mouse moves just while a button is held, and MouseMove
    // would be silent in between.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so a fill by Qt before it would be wasted.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    PanWindowCaption = QStringLiteral("Navigator");
}

// The larger copy of a page being made: by a worker of the thread pool, or
// here when the window needs it before the worker got to it.
struct BildControl::Auftrag {
    // Guards stand, ergebnis and gelungen. abbruch is atomic instead, because it is read in the
    // middle of the decoding, when the lock is not held.
    std::mutex sperre;
    std::condition_variable erledigt;
    // Moves in this order and not back, so a job is run once at most.
    enum { Wartet, Laeuft, Fertig } stand = Wartet;
    std::function<QImage(const std::atomic<bool>&)> machen;
    std::atomic<bool> abbruch{false};
    QImage ergebnis;
    bool gelungen = false;

    // Decides between the worker and the window: the first caller gets true and must then call
    // ausfuehren, or everyone in warten blocks for good.
    bool beanspruchen() {
        std::lock_guard<std::mutex> l(sperre);
        if (stand != Wartet) return false;
        stand = Laeuft;
        return true;
    }
    // The decoding runs without the lock, so that others can ask for the state meanwhile. A
    // cancelled, failed or empty result still ends as Fertig, since somebody may be waiting.
    void ausfuehren() {
        QImage r;
        bool ok = false;
        if (!abbruch) {
            try {
                r = machen(abbruch);
                ok = !r.isNull();
            } catch (...) {
                // The page stays shown from its copy at the size shown.
                platform::log::verschluckt("Seite in der gezeigten Größe neu berechnen");
            }
        }
        std::lock_guard<std::mutex> l(sperre);
        // Releases what the function captured as soon as it has done its work, although the job
        // itself may be held longer.
        machen = nullptr;
        ergebnis = std::move(r);
        gelungen = ok;
        stand = Fertig;
        erledigt.notify_all();
    }
    // For those who did not get the job in beanspruchen; a job that nobody has claimed would not
    // wake them. The condition also covers a job that was finished before the wait began.
    void warten() {
        std::unique_lock<std::mutex> l(sperre);
        erledigt.wait(l, [this] { return stand == Fertig; });
    }
};

// Running jobs are told to stop but are not waited for: the worker holds its own reference to the
// Auftrag, which therefore outlives the control.
BildControl::~BildControl() {
    auftragVerwerfen();
    ausschnittVerwerfen();
    delete navigator_.data();
}

// For users who need the best copy in hand. It may decode or wait on the calling thread, so
// painting takes gehalten() instead.
const QImage& BildControl::bild() const {
    aufKopieWarten();
    return gehalten();
}

// Stores the job without starting it. auftragAbschicken sends it after the first paint, unless
// aufKopieWarten needs it earlier.
void BildControl::auftragStarten(std::function<QImage(const std::atomic<bool>&)> machen) {
    auto a = std::make_shared<Auftrag>();
    a->machen = std::move(machen);
    auftrag_ = a;
    abgeschickt_ = false;
}

void BildControl::auftragAbschicken() {
    // The page is on the screen: its file may be read now.
    quelleAnfordern();
    // Sent once for each job, however often this is called.
    if (!auftrag_ || abgeschickt_) return;
    abgeschickt_ = true;
    const std::shared_ptr<Auftrag> a = auftrag_;
    platform::ui::imHintergrund(
        this,
        [a](platform::ui::Fortschritt&) {
            // If the window has claimed the job in the meantime, the worker finds nothing left to
            // do.
            if (a->beanspruchen()) a->ausfuehren();
            return true;
        },
        [this, a](std::optional<bool>, std::exception_ptr) {
            // By now the control may show another page or have put the copy in already; then
            // auftrag_ is no longer this job and the result is dropped.
            if (auftrag_ == a) kopieEinsetzen();
        });
}

// klein_ and neuZeigen_ belong to the same page as the job, so they go with it.
void BildControl::auftragVerwerfen() {
    if (auftrag_) auftrag_->abbruch = true;
    auftrag_.reset();
    neuZeigen_ = nullptr;
    klein_ = QImage();
}

void BildControl::aufKopieWarten() const {
    if (!auftrag_) return;
    // Comes before the claim, because the job may wait for the file, and that wait would not end
    // if nobody had asked for the file to be fetched.
    quelleAnfordern();
    if (auftrag_->beanspruchen())
        auftrag_->ausfuehren();
    else
        auftrag_->warten();
    // The getters are const, as the page stays the same for the caller; it is just held in more
    // pixels.
    const_cast<BildControl*>(this)->kopieEinsetzen();
}

void BildControl::kopieEinsetzen() {
    // Taken out of the member first, so that a call coming in through the signal at the end finds
    // no job left.
    const std::shared_ptr<Auftrag> a = std::move(auftrag_);
    auftrag_.reset();
    neuZeigen_ = nullptr;
    if (!a) return;
    a->warten();
    // After a failed or cancelled job the first copy simply stays in use.
    if (!a->gelungen) return;
    // The page keeps its size in file pixels (turned with the edits); the
    // edits made meanwhile are made on the larger copy too.
    const QSizeF seite = bildGroesse();
    QImage gross = std::move(a->ergebnis);
    for (const auto& aenderung : aenderungen_) gross = aenderung.machen(gross);
    // The former copy is kept for small views, where zeichenbild prefers it to scaling the larger
    // one down.
    klein_ = std::move(einzel_);
    einzel_ = std::move(gross);
    // A page 4000 wide held in a copy 2000 wide gets 2.0. The two directions are kept apart, as
    // each was rounded to whole pixels on its own.
    massstab_ = QSizeF(seite.width() / einzel_.width(), seite.height() / einzel_.height());
    // With the copy as large as the page, the image held is the page with its edits, and no later
    // read needs them repeated. The tolerance takes up the rounding of the division.
    if (qAbs(massstab_.width() - 1) < 1e-6 && qAbs(massstab_.height() - 1) < 1e-6) {
        massstab_ = QSizeF(1, 1);
        aenderungen_.clear();
    }
    neuZeichnen();
    emit KopieDa();
}

// Called by paintEvent while the larger copy is still due. If the first copy is smaller than the
// page is now shown, for instance because the window has grown since loading, it is read again at
// that size right here.
void BildControl::ersteKopieNachziehen(const QSizeF& geraete) {
    if (!auftrag_ || !neuZeigen_ || !seiten_.isEmpty() || !quellMasse_.isValid()) return;
    const QImage& jetzt = gehalten();
    // Up to one pixel more is accepted, since sizes were rounded and another decode would gain
    // nothing visible.
    if (geraete.width() <= jetzt.width() + 1.0 && geraete.height() <= jetzt.height() + 1.0) return;
    // Device pixels per file pixel, and those of the larger copy: shown
    // beyond two thirds of it (a zoom), that copy is what comes next.
    const QSizeF seite = bildGroesse();
    // One factor for both directions, so it also fits quellMasse_ when a quarter turn has swapped
    // the sides of the page shown.
    const double f = std::max(geraete.width() / seite.width(), geraete.height() / seite.height());
    double gross = 1.0;
    if (anzeigegrenze_.isValid())
        gross = std::min({1.0, double(anzeigegrenze_.width()) / quellMasse_.width(),
                          double(anzeigegrenze_.height()) / quellMasse_.height()});
    // For a page 6000 wide and a bound of 3000, gross is 0.5. At f = 0.3 the page is read again
    // here (0.9 against 1.0); at f = 0.4 (1.2 against 1.0) the larger copy is waited for.
    if (f * 3 > gross * 2) return;
    QImage neu;
    try {
        quelleAnfordern();
        neu = neuZeigen_(QSize(qCeil(quellMasse_.width() * f), qCeil(quellMasse_.height() * f)));
    } catch (...) {
        // The first copy stays until the larger one is in.
        platform::log::verschluckt("Seite in der gezeigten Größe neu lesen");
        // No second try at the next paint, which would run into the same error. The exception is
        // held back here, as it must not leave paintEvent.
        neuZeigen_ = nullptr;
        return;
    }
    if (neu.isNull()) return;
    for (const auto& aenderung : aenderungen_) neu = aenderung.machen(neu);
    einzel_ = std::move(neu);
    massstab_ = QSizeF(seite.width() / einzel_.width(), seite.height() / einzel_.height());
}

// Tells whether a view needs more pixels than the copy has and the file can supply them.
// geraeteFaktor is device pixels per file pixel: a page 4000 wide held in 2000 needs the file at
// 0.75, where 3000 are shown, but not at 0.5.
bool BildControl::naeherAlsKopie(double geraeteFaktor) const {
    // Turned or edited since it was loaded, the page is shown closer from
    // its copy within the bound: the edits would need the whole page.
    // While the larger copy is being made, it is what comes next.
    if (!seiten_.isEmpty() || quelle_.isEmpty() || !verkleinert() || auftrag_) return false;
    // Turned by an angle other than a quarter: the edited page's parts are
    // no parts of the file's page; its copy within the bound stands in.
    for (const Aenderung& a : aenderungen_)
        if (a.lage < 0) return false;
    // Closer than the copy holds by more than the pixel its size was
    // rounded to.
    const QSizeF gezeigt = bildGroesse() * geraeteFaktor;
    return gezeigt.width() > gehalten().width() + 1.0 || gezeigt.height() > gehalten().height() + 1.0;
}

// The wanted part is cut to the page and rounded outwards to whole pixels. Once a part is held, a
// view wholly outside the page counts as covered, so it starts no decode.
bool BildControl::ausschnittDeckt(const QRectF& teil) const {
    if (ausschnitt_.isNull()) return false;
    const QRect noetig = teil.intersected(QRectF(QPointF(0, 0), bildGroesse())).toAlignedRect();
    return noetig.isEmpty() || ausschnittRechteck_.contains(noetig);
}

void BildControl::ausschnittAnfordern(const QRectF& teil) {
    const QRect seite(0, 0, BitmapWidth(), BitmapHeight());
    const QRect noetig = teil.toAlignedRect().intersected(seite);
    // A running job that includes the wanted part, margin and all, answers this request too.
    if (noetig.isEmpty() || (ausschnittAuftrag_ && ausschnittAngefordert_.contains(noetig))) return;
    // One part at a time (a whole page may be decoded for it): a part
    // wanted meanwhile is asked for once the one being made is in.
    if (ausschnittAuftrag_) {
        // A later wish replaces an earlier one, so that after a long scroll only the last position
        // is decoded.
        ausschnittGewuenscht_ = noetig;
        return;
    }
    ausschnittGewuenscht_ = QRect();
    quelleAnfordern();
    // A margin around it, so that scrolling or moving the glass a little
    // needs no new decode.
    const int rand = 512;
    // Cut to the page again. A part of 800 x 600 at 1000, 1000 becomes 1824 x 1624 at 488, 488.
    const QRect r = noetig.adjusted(-rand, -rand, rand, rand).intersected(seite);
    auto a = std::make_shared<Auftrag>();
    // Edited since: the part of the file's page that the edits move there,
    // edited the same.
    QRect imOriginal = r;
    QSize groesse = quellMasse_;
    std::vector<QSize> groessen;
    // First pass, forwards: notes the size of the page before each edit, since the way back needs
    // that size and a quarter turn swaps the sides.
    for (const Aenderung& a : aenderungen_) {
        groessen.push_back(groesse);
        if (a.lage == 1 || a.lage == 3) groesse.transpose();
    }
    // Second pass, backwards: the last edit is undone first, until the rectangle lies on the page
    // as it is in the file.
    for (size_t i = aenderungen_.size(); i-- > 0;) {
        const int w = groessen[i].width(), h = groessen[i].height();
        const QRect t = imOriginal;
        // For a page of 1000 x 2000 and lage 1, a part of 300 x 200 at 100, 50 comes from 200 x
        // 300 at 50, 1600, where 1600 is 2000 - 100 - 300. 4 mirrors top and bottom, 5 left and
        // right; edits that move no pixel take the default.
        switch (aenderungen_[i].lage) {
        case 1: imOriginal = QRect(t.y(), h - t.x() - t.width(), t.height(), t.width()); break;
        case 2: imOriginal = QRect(w - t.x() - t.width(), h - t.y() - t.height(), t.width(), t.height()); break;
        case 3: imOriginal = QRect(w - t.y() - t.height(), t.x(), t.height(), t.width()); break;
        case 4: imOriginal = QRect(t.x(), h - t.y() - t.height(), t.width(), t.height()); break;
        case 5: imOriginal = QRect(w - t.x() - t.width(), t.y(), t.width(), t.height()); break;
        default: break;
        }
    }
    // Captures copies of all it needs and not the control, because it runs on a worker thread and
    // the control may change its page or be gone by then.
    a->machen = [pfad = quelle_, bereit = quelleBereit_, s = quellSeite_, bits = quellBits_, imOriginal,
                 aenderungen = aenderungen_, soweit = soweitLesbar_](const std::atomic<bool>& abbruch) {
        // A file still being written is waited for. A page loaded with Load has no future, hence
        // the test.
        if (bereit.valid()) bereit.get();
        bool schaden = false;
        QImage teil = ladeAusschnitt(pfad, s, bits, imOriginal, &abbruch, soweit ? &schaden : nullptr);
        for (const Aenderung& aenderung : aenderungen) teil = aenderung.machen(teil);
        return teil;
    };
    ausschnittAuftrag_ = a;
    // The rectangle with its margin is remembered, since the result is checked against it and
    // placed by it.
    ausschnittAngefordert_ = r;
    platform::ui::imHintergrund(
        this,
        [a](platform::ui::Fortschritt&) {
            if (a->beanspruchen()) a->ausfuehren();
            return true;
        },
        [this, a](std::optional<bool>, std::exception_ptr) {
            // After a change of page or an edit this is an outdated part, and the member already
            // belongs to another job or to none.
            if (ausschnittAuftrag_ != a) return;
            // Cleared before the waiting wish is looked at; otherwise ausschnittAnfordern would
            // take the finished job for a running one and just note the wish again.
            ausschnittAuftrag_.reset();
            a->warten();
            const QRect weiter = ausschnittGewuenscht_;
            // Image and rectangle must have the same size, as drawing maps one onto the other; a
            // part that came out differently is not used.
            if (a->gelungen && a->ergebnis.size() == ausschnittAngefordert_.size()) {
                ausschnitt_ = std::move(a->ergebnis);
                ausschnittRechteck_ = ausschnittAngefordert_;
            }
            if (weiter.isValid() && !ausschnittDeckt(weiter)) ausschnittAnfordern(weiter);
            viewport()->update();
            // Raised when no further part is on its way, so a listener hears of the part for the
            // latest position.
            if (!ausschnittAuftrag_ && !ausschnitt_.isNull()) emit AusschnittDa();
        });
}

// Called for every change of page and every edit, as a part decoded earlier would show the old
// content on top of the copy.
void BildControl::ausschnittVerwerfen() {
    if (ausschnittAuftrag_) ausschnittAuftrag_->abbruch = true;
    ausschnittAuftrag_.reset();
    ausschnitt_ = QImage();
    ausschnittRechteck_ = ausschnittAngefordert_ = ausschnittGewuenscht_ = QRect();
}

// breite is in device pixels. The smaller copy serves while it has at least 98 percent of them:
// for 1000 a width of 980 is enough, for less the larger copy is taken. Pages of the list have no
// smaller copy.
const QImage& BildControl::zeichenbild(double breite) const {
    if (!klein_.isNull() && seiten_.isEmpty() && klein_.width() >= breite * 0.98) return klein_;
    return gehalten();
}

QSize BildControl::gezeichneteGroesse() const {
    return hatBitmap() ? zeichenbild(bildRechteck().width() * devicePixelRatioF()).size() : QSize();
}

// The list goes before the single page: once it holds something, edits and setBild work on its
// current entry.
QImage& BildControl::bildRef() { return seiten_.isEmpty() ? einzel_ : seiten_[index_]; }

// The way of all edits. lage tells how the pixels move, which ausschnittAnfordern needs for its
// way back: 1 to 3 quarter turns, 4 and 5 mirrored, 0 unmoved, and below 0 a move that it cannot
// follow.
void BildControl::bearbeiten(std::function<QImage(const QImage&)> aenderung, int lage) {
    if (!hatBitmap()) return;
    ausschnittVerwerfen();
    const QSize vorher = gehalten().size();
    bildRef() = aenderung(gehalten());
    // The smaller copy gets the same edit, or the picture would change back when zoomed out.
    if (!klein_.isNull() && seiten_.isEmpty()) klein_ = aenderung(klein_);
    // A page held in full needs no log, since it is not read from the file again.
    if (!verkleinert()) return bildGeaendert();
    // A quarter turn turns the scales with the page.
    if (gehalten().size() == vorher.transposed() && vorher.width() != vorher.height()) massstab_.transpose();
    // Logged after it has been applied, in the order of the calls; later reads repeat the list in
    // just this order.
    aenderungen_.push_back({std::move(aenderung), lage});
    bildGeaendert();
}

// Takes a picture that comes from code instead of a file. It counts as full size, so scales and
// log are reset and nothing is read later on its behalf.
void BildControl::setBild(const QImage& b) {
    auftragVerwerfen();
    ausschnittVerwerfen();
    FreeRegion();
    massstab_ = QSizeF(1, 1);
    aenderungen_.clear();
    beschaedigt_ = false;
    if (b.isNull()) {
        einzel_ = QImage();
        seiten_.clear();
        index_ = 0;
        glasSichtbar_ = false;
    } else {
        // With a list in place the picture replaces its current page and the others stay.
        bildRef() = b;
    }
    bildGeaendert();
}

int BildControl::BitsPerPixel() const { return bitsProPixel(bild()); }

void BildControl::Load(const QString& datei, int bits, int seite, int seiten) {
    Q_UNUSED(seiten);
    Anzeigeseite neu;
    // The larger copy of the page shown before is no longer wanted: its
    // worker stops now rather than compete with this decode.
    if (auftrag_) auftrag_->abbruch = true;
    // With a bound the page comes first at the size it will be shown in, which the callback works
    // out once the page's size is known. Without one it is decoded in full, and no second copy
    // follows.
    if (anzeigegrenze_.isValid()) {
        neu = ladeZumZeigen(
            datei, seite, bits, [this](const QSize& masse) { return gezeigteGroesse(masse); }, anzeigegrenze_,
            soweitLesbar_);
    } else {
        neu.bild = ladeSeite(datei, seite, bits, soweitLesbar_ ? &neu.beschaedigt : nullptr);
    }
    // Comes after the decoding, so that a load which throws leaves the page shown before in place.
    einsetzen(std::move(neu), datei, seite, bits, {}, {});
}

// Shows a page from the bytes at hand while its file may still be on the way. bereit tells when
// the file can be read, and anfordern asks for it; both are kept for the later reads.
void BildControl::LoadVorab(const Bytequelle& quelle, const QString& datei, std::shared_future<void> bereit,
                            std::function<void()> anfordern, int bits, int seite) {
    if (auftrag_) auftrag_->abbruch = true;
    const QSize grenze = anzeigegrenze_;
    Anzeigeseite neu = ladeZumZeigen(
        quelle, seite, bits,
        [this, grenze](const QSize& masse) { return grenze.isValid() ? gezeigteGroesse(masse) : QSize(); }, grenze,
        soweitLesbar_);
    // The size the larger copy will have. With a bound of 3000 x 3000 a page of 4000 x 6000 gives
    // 2000 x 3000. A very narrow page could round to zero, hence at least one pixel each way.
    const QSize gross =
        !grenze.isValid() || (neu.masse.width() <= grenze.width() && neu.masse.height() <= grenze.height())
            ? neu.masse
            : neu.masse.scaled(grenze, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // When the first decode already has that size, no second copy is made and no job is started.
    if (neu.bild.size() != gross) {
        neu.groesser = [datei, seite, bits, grenze, bereit, soweit = soweitLesbar_](const std::atomic<bool>& abbruch) {
            bereit.get();
            bool schaden = false;
            return ladeSeiteVerkleinert(datei, seite, bits, grenze, &abbruch, soweit ? &schaden : nullptr);
        };
        // From the whole file, once it is written: its first part is read no more.
        neu.neuZeigen = [datei, seite, bits, bereit, soweit = soweitLesbar_](const QSize& gezeigt) {
            bereit.get();
            bool schaden = false;
            return ladeSeiteVerkleinert(datei, seite, bits, gezeigt, nullptr, soweit ? &schaden : nullptr);
        };
    }
    einsetzen(std::move(neu), datei, seite, bits, std::move(bereit), std::move(anfordern));
}

// Asks for the file once per page. The member is emptied before the call, so that a call coming
// back in from f() does nothing. Everything that waits for quelleBereit_ has to come through here
// first.
void BildControl::quelleAnfordern() const {
    if (!quelleAnfordern_) return;
    const std::function<void()> f = std::move(quelleAnfordern_);
    quelleAnfordern_ = nullptr;
    f();
}

void BildControl::einsetzen(Anzeigeseite neu, const QString& datei, int seite, int bits,
                            std::shared_future<void> bereit, std::function<void()> anfordern) {
    // The new number tells the queued step of an earlier page's paint that its page is gone.
    ++ladungNr_;
    // The old page's job has to go before auftragStarten below sets the new one, as this call
    // would discard that too.
    auftragVerwerfen();
    ausschnittVerwerfen();
    seiten_.clear();
    index_ = 0;
    FreeRegion();
    massstab_ = QSizeF(1, 1);
    const QSize masse = neu.masse;
    // A first copy of 1000 x 1500 for a page of 4000 x 6000 gives 4 both ways. Without a known
    // page size the picture itself counts as the page.
    if (masse.isValid() && !neu.bild.isNull() && neu.bild.size() != masse)
        massstab_ = QSizeF(double(masse.width()) / neu.bild.width(), double(masse.height()) / neu.bild.height());
    quelle_ = datei;
    quellMasse_ = masse.isValid() ? masse : neu.bild.size();
    quelleBereit_ = std::move(bereit);
    quelleAnfordern_ = std::move(anfordern);
    quellSeite_ = seite;
    quellBits_ = bits;
    aenderungen_.clear();
    beschaedigt_ = neu.beschaedigt;
    einzel_ = std::move(neu.bild);
    if (neu.groesser) {
        auftragStarten(std::move(neu.groesser));
        neuZeigen_ = std::move(neu.neuZeigen);
    }
    bildGeaendert();
}

QSize BildControl::gezeigteGroesse(const QSize& masse) const {
    // A control without a size yet cannot tell: the page comes in one decode.
    // (A window not shown yet has its size, but not yet its viewport's.)
    const QSize vp = maximumViewportSize();
    // The invalid size returned here means that no size can be told.
    if (vp.width() < 32 || vp.height() < 32 || !masse.isValid()) return {};
    // Zoom and the screen's pixel ratio together: 4000 file pixels at 25 percent and a ratio of
    // 1.5 need 1500.
    const double f = zoomFuer(QSizeF(masse)) / 100.0 * devicePixelRatioF();
    return QSize(qMax(1, qCeil(masse.width() * f)), qMax(1, qCeil(masse.height() * f)));
}

void BildControl::GetFileInfo(const QString& datei, int seite, int flags) {
    Q_UNUSED(seite);
    Q_UNUSED(flags);
    filePageCount_ = seitenzahl(datei);
}

void BildControl::Save(const QString& datei, int formatCode, int bits, int qualitaet, int modus) const {
    speichern(vollesBild(), datei, formatCode, bits, qualitaet, modus);
}

// The page in full size with its edits. If just a copy is held, the page is read from the file
// once more and the log repeated on it; the result goes to the caller, and the control goes on
// with its copy.
QImage BildControl::vollesBild() const {
    aufKopieWarten();
    if (!verkleinert()) return gehalten();
    quelleAnfordern();
    // get() also passes on an exception from the writing of the file, so that saving fails instead
    // of reading an incomplete file.
    if (quelleBereit_.valid()) quelleBereit_.get();
    bool schaden = false;
    QImage ganz = ladeSeite(quelle_, quellSeite_, quellBits_, soweitLesbar_ ? &schaden : nullptr);
    for (const auto& a : aenderungen_) ganz = a.machen(ganz);
    return ganz;
}

void BildControl::setBitmapListIndex(int index) {
    // An empty list has no valid index, so even 0 throws then.
    if (index < 0 || index >= seiten_.size())
        throw Error(err::Bereich, QStringLiteral("Die Seite %1 ist nicht in der Liste.").arg(index));
    index_ = index;
    FreeRegion();
    bildGeaendert();
}

void BildControl::BitmapListClear() {
    auftragVerwerfen();
    ausschnittVerwerfen();
    FreeRegion();
    seiten_.clear();
    index_ = 0;
    // The single page is emptied as well; otherwise it would show up again once the list is gone.
    einzel_ = QImage();
    massstab_ = QSizeF(1, 1);
    aenderungen_.clear();
    beschaedigt_ = false;
    bildGeaendert();
}

// Any index outside the list appends. With the first insertion the list takes the place of the
// single page.
void BildControl::InsertBitmap(int index, const QImage& b) {
    if (index < 0 || index > seiten_.size())
        seiten_.append(b);
    else
        seiten_.insert(index, b);
    bildGeaendert();
}

void BildControl::Rotate(int hundertstel, int flags, const QColor& fuell) {
    // A region marked on the picture does not follow it round.
    FreeRegion();
    // The remainder keeps the sign in C++, so a turn to the left is brought into 0..35999: -9000
    // becomes 27000 and gives lage 3.
    int rest = hundertstel % 36000;
    if (rest < 0) rest += 36000;
    // Quarter turns move every pixel exactly (as drehen does them).
    const int lage = rest == 0 ? 0 : rest % 9000 == 0 && ((flags & 1) || rest == 18000) ? rest / 9000 : -1;
    // lage is -1 for 9000 without bit 0 of flags, but 2 for 18000 with or without it. With -1,
    // closer views stay with the copy.
    bearbeiten([=](const QImage& b) { return drehen(b, hundertstel, flags & 1, fuell); }, lage);
}

void BildControl::Flip() {
    FreeRegion();
    bearbeiten(kippen, 4);
}
void BildControl::Reverse() {
    FreeRegion();
    bearbeiten(spiegeln, 5);
}
// Colour edits move no pixel, so a marked region stays valid and is not freed here.
void BildControl::Invert() { bearbeiten(invertieren); }
void BildControl::ChangeBrightness(int betrag) {
    bearbeiten([=](const QImage& b) { return helligkeit(b, betrag); });
}
void BildControl::ChangeContrast(int betrag) {
    bearbeiten([=](const QImage& b) { return kontrast(b, betrag); });
}

void BildControl::setFitMode(int modus) {
    // An unknown mode counts as FitZoom, which leaves zoom_ as it is.
    fitMode_ = (modus == FitBreite || modus == FitSeite) ? modus : FitZoom;
    anordnen();
    neuZeichnen();
}

void BildControl::setZoomFactor(double prozent) {
    // The zoom is a divisor in the conversions to file pixels, so zero must not get in. In the two
    // fitting modes anordnen replaces the value at once.
    if (prozent <= 0) throw Error(err::Parameter, QStringLiteral("Ungültiger Zoomfaktor."));
    zoom_ = prozent;
    anordnen();
    neuZeichnen();
}

void BildControl::setAutoRepaint(bool an) {
    autoRepaint_ = an;
    // Shows what changed while repainting was off.
    if (an) viewport()->update();
}

void BildControl::Repaint() {
    anordnen();
    viewport()->update();
    if (navigator_) navigator_->update();
}

void BildControl::setScaleMode(int modus) { scaleMode_ = modus == Twips ? Twips : Pixel; }

void BildControl::setMousePointer(int zeiger) {
    mousePointer_ = zeiger;
    zeigerSetzen();
}

// The glass takes the place of the pointer while it is visible. A pointer set meanwhile is
// remembered and comes into effect when the glass goes.
void BildControl::zeigerSetzen() {
    if (glasSichtbar_) {
        viewport()->setCursor(Qt::BlankCursor);
        return;
    }
    switch (mousePointer_) {
    case ZeigerKreuz: viewport()->setCursor(Qt::CrossCursor); break;
    case ZeigerText: viewport()->setCursor(Qt::IBeamCursor); break;
    case ZeigerVerschieben: viewport()->setCursor(Qt::SizeAllCursor); break;
    case ZeigerSanduhr: viewport()->setCursor(Qt::WaitCursor); break;
    case ZeigerPfeilSanduhr: viewport()->setCursor(Qt::BusyCursor); break;
    case ZeigerPfeil: viewport()->setCursor(Qt::ArrowCursor); break;
    default: viewport()->unsetCursor(); break;
    }
}

// The rectangle comes in the control's unit relative to the viewport. It is turned into file
// pixels with the old origin and factor, so this has to happen before the zoom changes.
void BildControl::ZoomToRect(double links, double oben, double breite, double hoehe) {
    if (!hatBitmap() || breite <= 0 || hoehe <= 0) return;
    const double f = faktor();
    const QPointF o = ursprung();
    const QRectF imBild((inPixel(links) - o.x()) / f, (inPixel(oben) - o.y()) / f, inPixel(breite) / f,
                        inPixel(hoehe) / f);
    const QSize vp = viewport()->size();
    // The smaller factor keeps the whole rectangle visible: 400 x 200 file pixels in a viewport of
    // 800 x 600 allow 2 and 3, so the zoom becomes 200 percent.
    const double neu = qMin(vp.width() / imBild.width(), vp.height() / imBild.height());
    fitMode_ = FitZoom;
    zoom_ = neu * 100.0;
    // Sets the scroll ranges for the new zoom; centring before that would be cut off at the old
    // ranges.
    anordnen();
    zentriereAuf(imBild.center());
    neuZeichnen();
}

void BildControl::setAutoPan(bool an) {
    autoPan_ = an;
    // Ends a drag in progress, which would otherwise go on until the button is released.
    if (!an) panZiehen_ = false;
}

void BildControl::ShowPanWindow(bool zeigen) {
    if (!zeigen) {
        if (navigator_) navigator_->verbergen();
        return;
    }
    // Made at the first call and then reused; later calls bring caption, flags and position up to
    // date.
    if (!navigator_) navigator_ = new Navigator(this);
    Qt::WindowFlags f = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint;
    if (PanWindowSysMenu)
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    else
        f |= Qt::CustomizeWindowHint;
    // Changing the flags hides a visible window in Qt, so show() has to follow.
    navigator_->setWindowFlags(f);
    navigator_->setWindowTitle(PanWindowCaption);
    if (!PanWindowIcon.isNull()) navigator_->setWindowIcon(PanWindowIcon);
    navigator_->setGeometry(PanWindowLeft, PanWindowTop, qMax(1, PanWindowWidth), qMax(1, PanWindowHeight));
    navigator_->show();
    navigator_->update();
}

QWidget* BildControl::panFenster() const { return navigator_.data(); }

// Only stores the settings, with lower limits for the sizes and the zoom so that the later
// divisions have no zero. The glass appears with ShowMagnifierGlass.
void BildControl::StartMagnifier(int breite, int hoehe, int zoom, const QColor& stift, const QColor& hintergrund,
                                 bool ellipse, int rand, bool dreiD, int fadenkreuz, bool regionIgnorieren,
                                 bool zoomInOut) {
    Q_UNUSED(dreiD);
    Q_UNUSED(regionIgnorieren);
    Q_UNUSED(zoomInOut);
    lupeBreite_ = qMax(8, breite);
    lupeHoehe_ = qMax(8, hoehe);
    lupeZoom_ = qMax(1, zoom);
    lupeStift_ = stift;
    lupeHintergrund_ = hintergrund;
    lupeEllipse_ = ellipse;
    lupeRand_ = qMax(0, rand);
    lupeKreuz_ = fadenkreuz;
    lupeAktiv_ = true;
}

void BildControl::StopMagnifier() {
    lupeAktiv_ = false;
    if (glasSichtbar_) {
        glasSichtbar_ = false;
        zeigerSetzen();
        viewport()->update();
    }
}

// Errors come back as a number, with 0 for success. Hiding is possible without a picture, showing
// is not.
int BildControl::ShowMagnifierGlass(bool zeigen) {
    if (!lupeAktiv_) return int(err::Parameter);
    if (zeigen && !hatBitmap()) return int(err::KeinBild);
    glasSichtbar_ = zeigen;
    zeigerSetzen();
    viewport()->update();
    return 0;
}

int BildControl::MoveMagnifierGlass(double x, double y) {
    if (!lupeAktiv_) return int(err::Parameter);
    if (!hatBitmap()) return int(err::KeinBild);
    // Stored while the glass is hidden too, so that it appears in the right place when shown.
    glasPunkt_ = QPointF(inPixel(x), inPixel(y));
    if (glasSichtbar_) viewport()->update();
    return 0;
}

QRect BildControl::glasRechteck() const {
    return QRect(qRound(glasPunkt_.x() - lupeBreite_ / 2.0), qRound(glasPunkt_.y() - lupeHoehe_ / 2.0), lupeBreite_,
                 lupeHoehe_);
}

void BildControl::CopyToClipboard(int flags) const {
    Q_UNUSED(flags);
    if (!hatBitmap()) throw Error(err::KeinBild, QStringLiteral("Es ist kein Bild geladen."));
    QApplication::clipboard()->setImage(bild());
}

int BildControl::PasteFromClipboard(int flags) {
    const QMimeData* daten = QApplication::clipboard()->mimeData();
    const bool hatBild = daten && daten->hasImage();
    // The test just answers and leaves page and clipboard alone.
    if (flags & PasteTest) return hatBild ? 1 : 0;
    if (!hatBild) throw Error(err::Dateiformat, QStringLiteral("Die Zwischenablage enthält kein Bild."));
    QImage neu = qvariant_cast<QImage>(daten->imageData());
    auftragVerwerfen();
    ausschnittVerwerfen();
    FreeRegion();
    seiten_.clear();
    index_ = 0;
    massstab_ = QSizeF(1, 1);
    aenderungen_.clear();
    // A bitonal picture stays at 1 bit, a purely grey one gets 8 and everything else 24.
    einzel_ = mitTiefe(neu, neu.depth() == 1 ? 1 : neu.allGray() ? 8 : 24);
    bildGeaendert();
    return 0;
}

// Takes bild(), so a print or drawing elsewhere waits for the larger copy instead of using the
// first one.
void BildControl::Render(QPainter& maler, const QRectF& ziel) const {
    if (!hatBitmap()) return;
    maler.save();
    maler.setRenderHint(QPainter::SmoothPixmapTransform);
    maler.drawImage(ziel, bild());
    maler.restore();
}

// Where the page's top left corner lies in the viewport, each direction for itself. In a viewport
// 800 wide, a page shown 600 wide starts at 100; one 1200 wide and scrolled by 150 starts at -150.
QPointF BildControl::ursprung() const {
    const QSize vp = viewport()->size();
    const double w = bildGroesse().width() * faktor(), h = bildGroesse().height() * faktor();
    const double x = w < vp.width() ? (vp.width() - w) / 2 : -horizontalScrollBar()->value();
    const double y = h < vp.height() ? (vp.height() - h) / 2 : -verticalScrollBar()->value();
    return {x, y};
}

QRectF BildControl::bildRechteck() const {
    if (!hatBitmap()) return {};
    return QRectF(ursprung(), bildGroesse() * faktor());
}

// The visible part in file pixels, whatever copy is held; the pan window and the part decoding
// both build on it.
QRectF BildControl::sichtbarerTeil() const {
    if (!hatBitmap()) return {};
    const QRectF sicht(QPointF(0, 0), QSizeF(viewport()->size()));
    const QRectF r = bildRechteck();
    const QRectF teil = sicht.intersected(r);
    return QRectF((teil.topLeft() - r.topLeft()) / faktor(), teil.size() / faktor());
}

// The scroll bars limit the values to their range, so a point near the edge comes as close to the
// middle as the page allows.
void BildControl::zentriereAuf(const QPointF& p) {
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setValue(qRound(p.x() * faktor() - vp.width() / 2.0));
    verticalScrollBar()->setValue(qRound(p.y() * faktor() - vp.height() / 2.0));
    viewport()->update();
    if (navigator_) navigator_->update();
}

void BildControl::bildGeaendert() {
    anordnen();
    neuZeichnen();
}

void BildControl::neuZeichnen() {
    if (autoRepaint_) viewport()->update();
    if (navigator_) navigator_->update();
}

// Has to run after each change of page, zoom, mode or size, as the drawing relies on the scroll
// values being in range.
void BildControl::anordnen() {
    if (!hatBitmap()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const double iw = bildGroesse().width(), ih = bildGroesse().height();
    // In the fitting modes this sets the zoom anew, before the extents below are worked out from
    // it.
    zoom_ = zoomFuer(bildGroesse());
    const QSize vp = viewport()->size();
    const int w = qCeil(iw * faktor()), h = qCeil(ih * faktor());
    horizontalScrollBar()->setRange(0, qMax(0, w - vp.width()));
    verticalScrollBar()->setRange(0, qMax(0, h - vp.height()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
}

double BildControl::zoomFuer(const QSizeF& seite) const {
    // The viewport's size as if no scroll bars were there. With the current size, a bar coming or
    // going would change the zoom, which in turn could change the bar.
    const QSize voll = maximumViewportSize();
    const double iw = seite.width(), ih = seite.height();
    if (iw <= 0 || ih <= 0) return zoom_;
    if (fitMode_ == FitBreite) {
        const int leiste = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        double f = voll.width() / iw;
        // A page too high for the window gets a vertical bar, whose width is taken off. In 1000 x
        // 800 with a bar of 16, a page of 2000 x 3000 would be 1500 high at 0.5, so the factor
        // becomes 984 / 2000 and the zoom 49.2 percent.
        if (ih * f > voll.height()) f = qMax(1, voll.width() - leiste) / iw;
        return f * 100.0;
    }
    if (fitMode_ == FitSeite) return qMin(voll.width() / iw, voll.height() / ih) * 100.0;
    return zoom_;
}

void BildControl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    anordnen();
}

// Repaints everything instead of shifting the pixels, since the glass stays in place while the
// page moves.
void BildControl::scrollContentsBy(int, int) {
    viewport()->update();
    if (navigator_) navigator_->update();
}

void BildControl::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().dark());
    if (!hatBitmap()) return;
    const QRectF ziel = bildRechteck();
    // Has to come before zeichenbild, whose result is a reference: this call may replace the image
    // behind it.
    ersteKopieNachziehen(ziel.size() * devicePixelRatioF());
    const QImage& b = zeichenbild(ziel.width() * devicePixelRatioF());
    // A copy made at the size shown is drawn pixel for pixel, not scaled
    // by the fraction of a pixel the zoom leaves.
    const bool genau =
        devicePixelRatioF() == 1.0 && qAbs(ziel.width() - b.width()) < 1.0 && qAbs(ziel.height() - b.height()) < 1.0;
    // Within one pixel of the copy's size the picture goes to a whole pixel position unscaled,
    // which keeps fine lines sharp.
    if (genau) {
        p.drawImage(ziel.topLeft().toPoint(), b);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform, glaetten(PaintSettingA, faktor()));
        p.drawImage(ziel, b);
    }
    if (naeherAlsKopie(faktor() * devicePixelRatioF())) {
        const QRectF teil = sichtbarerTeil();
        // Until the new part is in, the earlier one is still drawn where it belongs, and the copy
        // below fills the rest.
        if (!ausschnittDeckt(teil)) ausschnittAnfordern(teil);
        if (!ausschnitt_.isNull())
            p.drawImage(QRectF(ziel.topLeft() + QPointF(ausschnittRechteck_.topLeft()) * faktor(),
                               QSizeF(ausschnittRechteck_.size()) * faktor()),
                        ausschnitt_);
    }
    zeichneRegion(p);
    if (glasSichtbar_) zeichneGlas(p);
    // The page is on the screen once this paint is flushed: then the larger
    // copy and the file's read, without competing with it.
    if (vorgemerkt_ != ladungNr_ && ((auftrag_ && !abgeschickt_) || quelleAnfordern_)) {
        // Once for each load, so further paints queue nothing. The queued call comes back through
        // the event loop, after this paint event has ended.
        vorgemerkt_ = ladungNr_;
        QMetaObject::invokeMethod(
            this,
            [this, nr = ladungNr_] {
                // A page loaded meanwhile waits for its own first paint.
                if (nr == ladungNr_) auftragAbschicken();
            },
            Qt::QueuedConnection);
    }
}

void BildControl::zeichneGlas(QPainter& p) {
    const QRectF glas = glasRechteck();
    QPainterPath form;
    if (lupeEllipse_)
        form.addEllipse(glas);
    else
        form.addRect(glas);
    // The glass magnifies what is shown under its centre.
    const double f = faktor() * lupeZoom_ / 100.0;
    // The page point under the centre of the glass, in file pixels. At a factor of 0.5 and a glass
    // zoom of 200, f is 1 and a glass 200 wide shows 200 file pixels.
    const QPointF mitte = (glasPunkt_ - ursprung()) / faktor();
    const QRectF quelle(mitte.x() - glas.width() / (2 * f), mitte.y() - glas.height() / (2 * f), glas.width() / f,
                        glas.height() / f);
    p.save();
    p.setClipPath(form);
    p.fillRect(glas, lupeHintergrund_);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSizeF m = massstab();
    // Asked with the factor of the glass, which may need the file's pixels although the page
    // around it does not.
    const bool naeher = naeherAlsKopie(f * devicePixelRatioF());
    if (naeher && !ausschnittDeckt(quelle)) ausschnittAnfordern(quelle);
    // Used when it covers the whole glass; otherwise the copy fills it, with the source rectangle
    // brought from file pixels to those of the copy by m. The two are not mixed within one glass.
    if (naeher && ausschnittDeckt(quelle))
        p.drawImage(glas, ausschnitt_, quelle.translated(-QPointF(ausschnittRechteck_.topLeft())));
    else
        p.drawImage(glas, gehalten(),
                    QRectF(quelle.x() / m.width(), quelle.y() / m.height(), quelle.width() / m.width(),
                           quelle.height() / m.height()));
    if (lupeKreuz_ != 0) {
        p.setPen(QPen(lupeStift_, 1));
        p.drawLine(QPointF(glas.left(), glas.center().y()), QPointF(glas.right(), glas.center().y()));
        p.drawLine(QPointF(glas.center().x(), glas.top()), QPointF(glas.center().x(), glas.bottom()));
    }
    // Ends the clipping before the border is drawn, as the clip would cut off the outer half of
    // its line.
    p.restore();
    if (lupeRand_ > 0) {
        p.setPen(QPen(lupeStift_, lupeRand_));
        p.setBrush(Qt::NoBrush);
        p.drawPath(form);
    }
}

void BildControl::mousePressEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    // Raised before the control acts on the press, so a slot can still switch panning, the band or
    // marking for this very press.
    emit MouseDown(vbKnopf(e->button()), vbShift(e->modifiers()), inEinheit(pos.x()), inEinheit(pos.y()));
    if (e->button() != Qt::LeftButton || !hatBitmap()) return;
    // One action for each press, in this order: panning, the rubber band, marking. The last two
    // pause while the glass is visible.
    if (autoPan_) {
        panZiehen_ = true;
        panStart_ = pos.toPoint();
        panScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    } else if (rubberBandEnabled_ && !glasSichtbar_) {
        bandZiehen_ = true;
        bandStart_ = pos.toPoint();
        if (!bandWidget_) bandWidget_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        bandWidget_->setGeometry(QRect(bandStart_, QSize()));
        bandWidget_->show();
    } else if (markierModus_ != 0 && !glasSichtbar_) {
        markierenBeginnen(pos);
    }
}

void BildControl::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (panZiehen_) {
        // Counted from the position at the press and not from the last move, so the page stays
        // under the pointer and no rounding adds up.
        horizontalScrollBar()->setValue(panScroll_.x() - (pos.x() - panStart_.x()));
        verticalScrollBar()->setValue(panScroll_.y() - (pos.y() - panStart_.y()));
    } else if (bandZiehen_) {
        // Dragging up or left would give a negative size, which normalized() turns round.
        bandWidget_->setGeometry(QRect(bandStart_, pos).normalized());
    } else if (markieren_) {
        markierenZiehen(e->position());
    }
    emit MouseMove(vbKnoepfe(e->buttons()), vbShift(e->modifiers()), inEinheit(e->position().x()),
                   inEinheit(e->position().y()));
}

void BildControl::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    bool markiert = false;
    if (e->button() == Qt::LeftButton) {
        if (markieren_) {
            // The release may lie beyond the last move reported, so its position is taken in
            // before the marking ends.
            markierenZiehen(e->position());
            markiert = markierenBeenden();
        }
        panZiehen_ = false;
        if (bandZiehen_) {
            bandZiehen_ = false;
            bandWidget_->hide();
            // In viewport pixels and with a size that is not negative, whichever way it was
            // dragged; a plain click gives a band of size zero.
            band_ = QRectF(QPointF(qMin(pos.x(), bandStart_.x()), qMin(pos.y(), bandStart_.y())),
                           QSizeF(qAbs(pos.x() - bandStart_.x()), qAbs(pos.y() - bandStart_.y())));
            emit RubberBandDone();
        }
    }
    emit MouseUp(vbKnopf(e->button()), vbShift(e->modifiers()), inEinheit(e->position().x()),
                 inEinheit(e->position().y()));
    // Comes after MouseUp, and the region is asked for anew, because a slot of that signal may
    // have freed it.
    if (markiert && HasRegion()) emit RegionDone();
}

}  // namespace platform::imaging
