#pragma once
// The page-image control of the capture form, the viewers and the preview:
// one scrollable picture with zoom and fit modes, a page list, edits in
// memory, rubber-band zoom, a magnifying glass and the pan window
// "Navigator". Members keep the names the calling code was written against
// (Load, FitMode, ZoomFactor, RubberBandDone ...), so that the forms read
// like their description.
//
// Coordinates of events, the rubber band, ZoomToRect and the glass are
// client coordinates of the control in ScaleMode units: 1 twips, 3 pixels.
#include <QAbstractScrollArea>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "platform/imaging/Bilddatei.h"

class QRubberBand;
class QTimer;

namespace platform::imaging {

class Navigator;

class BildControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Fit { FitBreite = 2, FitSeite = 3, FitZoom = 4 };
    enum Mauszeiger {
        ZeigerStandard = 0,
        ZeigerPfeil = 1,
        ZeigerKreuz = 2,
        ZeigerText = 3,
        ZeigerVerschieben = 5,
        ZeigerSanduhr = 11,
        ZeigerPfeilSanduhr = 13
    };
    enum Einheit { Twips = 1, Pixel = 3 };
    // Flag of PasteFromClipboard: only ask whether the clipboard holds a picture.
    static constexpr int PasteTest = 0x4000;

    explicit BildControl(QWidget* parent = nullptr);
    ~BildControl() override;

    // The picture shown ("Bitmap"); an empty image means none (Bitmap = 0).
    // While a page is shown from its copy at the size shown, this waits for
    // the larger copy (printing, copying and editing get the pixels they
    // had before).
    bool hatBitmap() const { return !gehalten().isNull(); }
    const QImage& bild() const;
    void setBild(const QImage& bild);
    void FreeBitmap() { setBild(QImage()); }
    // In pixels of the file's page, also when it is shown reduced.
    int BitmapWidth() const { return qRound(bildGroesse().width()); }
    int BitmapHeight() const { return qRound(bildGroesse().height()); }
    int BitsPerPixel() const;

    // Files. Load replaces the page list with one page (1-based; 0 = first).
    void Load(const QString& datei, int bits = 0, int seite = 0, int seiten = 1);
    // The same for a TIFF page whose file `datei` is still being written:
    // shown from `quelle`, read only as far as the page needs, while the
    // larger copy, the parts at the file's pixels and the whole page read
    // the file once `bereit` is set (an exception in it: they fail, the
    // page stays shown as it is). `anfordern` is called once, when the page
    // was first drawn or something is to wait for the file before.
    void LoadVorab(const Bytequelle& quelle, const QString& datei, std::shared_future<void> bereit,
                   std::function<void()> anfordern, int bits = 0, int seite = 0);
    void GetFileInfo(const QString& datei, int seite = 0, int flags = 0);
    int FilePageCount() const { return filePageCount_; }
    // A page shown reduced is saved from the file's whole page, with the
    // edits made since it was loaded.
    void Save(const QString& datei, int formatCode, int bits, int qualitaet, int modus) const;
    // With a valid size Load reads a page larger than it reduced to fit it
    // (for showing only: zoom, fit and coordinates stay those of the file's
    // page). Invalid (the default): every page whole. With a bound, a page
    // much larger than the control shows it is decoded first at the size
    // shown and drawn at once; the copy within the bound follows from
    // another thread (zoom and the magnifier then use it).
    void setAnzeigegrenze(const QSize& s) { anzeigegrenze_ = s; }
    // True until that larger copy has arrived.
    bool kopieAusstehend() const { return bool(auftrag_); }
    // The pixels of the copy the page is drawn from now, without waiting
    // for the larger one.
    QSize gezeichneteGroesse() const;
    // Where a page reduced for the bound is shown closer than its copy
    // holds (a zoom, the magnifier), the part shown comes from the file's
    // own pixels, decoded on a worker when first drawn; the copy stands in
    // until then. True while such a part is being decoded.
    bool ausschnittAusstehend() const { return bool(ausschnittAuftrag_); }
    // The bound of the forms that show documents: enough for a fitted page
    // and a closer look on any screen.
    static QSize anzeigegrenzeVorgabe() { return {4096, 4096}; }
    // True while the page shown is a reduced copy of the file's page.
    bool verkleinert() const { return massstab() != QSizeF(1, 1); }
    // Off (the default), Load refuses a damaged page (a JPEG cut short or
    // with corrupt data) with error 20009, as a file taken in must be. On,
    // such a page is shown as far as it reads and beschaedigt() tells it,
    // for a page stored already, which is to be seen and named as damaged.
    void setBeschaedigtZeigen(bool an) { soweitLesbar_ = an; }
    bool beschaedigt() const { return beschaedigt_; }
    // The file the page shown was loaded from (empty for a picture set).
    const QString& quelldatei() const { return quelle_; }

    // Page list of the scan form; while it holds pages the one at
    // BitmapListIndex is the picture shown.
    int BitmapListCount() const { return int(seiten_.size()); }
    int BitmapListIndex() const { return index_; }
    void setBitmapListIndex(int index);
    void BitmapListClear();
    void InsertBitmap(int index, const QImage& bild);  // -1 appends

    // Edits of the picture in memory.
    void Rotate(int hundertstelGrad, int flags, const QColor& fuellfarbe);  // flags 1: grow to fit
    void Flip();                                                            // upside down
    void Reverse();                                                         // left to right
    void Invert();
    void ChangeBrightness(int betrag);
    void ChangeContrast(int betrag);

    // Display. In the fit modes ZoomFactor tells the zoom the fit gave.
    int FitMode() const { return fitMode_; }
    void setFitMode(int modus);
    double ZoomFactor() const { return zoom_; }
    void setZoomFactor(double prozent);
    bool AutoRepaint() const { return autoRepaint_; }
    void setAutoRepaint(bool an);
    void Repaint();
    int ScaleMode() const { return scaleMode_; }
    void setScaleMode(int modus);
    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int zeiger);
    // Zooms so that the client rectangle fills the control.
    void ZoomToRect(double links, double oben, double breite, double hoehe);

    // Rubber band: armed, a left drag draws it and RubberBandDone reports it.
    bool RubberBandEnabled() const { return rubberBandEnabled_; }
    void setRubberBandEnabled(bool an) { rubberBandEnabled_ = an; }
    double RubberBandLeft() const { return inEinheit(band_.left()); }
    double RubberBandTop() const { return inEinheit(band_.top()); }
    double RubberBandWidth() const { return inEinheit(band_.width()); }
    double RubberBandHeight() const { return inEinheit(band_.height()); }

    // Auto-scroll and the pan window.
    bool AutoPan() const { return autoPan_; }
    void setAutoPan(bool an);
    int PanWindowLeft = 0, PanWindowTop = 0, PanWindowWidth = 250, PanWindowHeight = 200;
    QString PanWindowCaption;
    QIcon PanWindowIcon;
    long PanWindowRectColor = 255;
    bool PanWindowSysMenu = true;
    void ShowPanWindow(bool zeigen);
    QWidget* panFenster() const;  // null until first shown

    // Magnifying glass: started with its look, then shown, moved and hidden
    // by the mouse handlers. The glass calls answer 0 or an error number.
    void StartMagnifier(int breite, int hoehe, int zoom, const QColor& stift, const QColor& hintergrund, bool ellipse,
                        int rand, bool dreiD, int fadenkreuz, bool regionIgnorieren, bool zoomInOut);
    void StopMagnifier();
    bool MagnifierActive() const { return lupeAktiv_; }
    int ShowMagnifierGlass(bool zeigen);
    int MoveMagnifierGlass(double x, double y);
    bool glasSichtbar() const { return glasSichtbar_; }
    QRect glasRechteck() const;  // client pixels

    // Regions: while RegionMarkingMode is set (1 rectangle, 2 rounded
    // rectangle, 3 ellipse, 4 free hand) and no rubber band is armed, a left
    // drag marks a region on the picture. Its bounding rectangle is in the
    // picture's own pixels (those of the file's page), given in ScaleMode
    // units; a new picture or a turn frees it.
    int RegionMarkingMode() const { return markierModus_; }
    void setRegionMarkingMode(int modus);
    // Outline of the marked region: 0 none, otherwise a marching dashed line.
    int RegionFrameType() const { return rahmenTyp_; }
    void setRegionFrameType(int typ);
    bool HasRegion() const { return !region_.isEmpty(); }
    double RegionLeft() const { return inEinheit(regionRechteck().left()); }
    double RegionTop() const { return inEinheit(regionRechteck().top()); }
    double RegionWidth() const { return inEinheit(regionRechteck().width()); }
    double RegionHeight() const { return inEinheit(regionRechteck().height()); }
    // Marks a rectangle in picture coordinates (ScaleMode units).
    void SetRgnRect(double links, double oben, double breite, double hoehe);
    void FreeRegion();
    // The region in picture pixels.
    const QPainterPath& region() const { return region_; }
    // The floater: a movable copy of the region's content.
    bool FloaterVisible() const { return floaterSichtbar_; }
    void setFloaterVisible(bool an);
    bool hatFloater() const { return !floater_.isNull(); }
    void setFloaterBitmap(const QImage& b);
    // Copies the region's content into the floater.
    void RegionToFloater();

    // A new blank picture (white) of that size in ScaleMode units and depth.
    void CreateBitmap(double breite, double hoehe, int bits);
    // Whether pictures are converted to the colour depth asked for.
    bool ColorFlag = false;
    void ConvertColors(int bits);
    // Writes a rectangle of `quelle` (its pixels, from sx, sy) onto the
    // picture at dx, dy; all in ScaleMode units. The operation is
    // `kombination & 0xF0`: CombineKopie the source, CombineUnd / CombineOder /
    // CombineXor the bits of both, CombineAddieren / CombineAbziehen the
    // channels, clamped. With CombineQuelleInvers the source is inverted first.
    enum Kombination {
        CombineAddieren = 0x00,
        CombineUnd = 0x10,
        CombineKopie = 0x20,
        CombineOder = 0x30,
        CombineXor = 0x40,
        CombineAbziehen = 0x50,
        CombineQuelleInvers = 0x200,
        CombineQuelle = 0x100
    };
    void Combine(double dx, double dy, double breite, double hoehe, const QImage& quelle, double sx, double sy,
                 int kombination);
    // The picture at the file page's full size, with the edits made since
    // it was loaded (the shown one when it is not reduced).
    QImage vollesBild() const;

    // How the picture is drawn. A: 0 smooth while reduced, 1 never smooth,
    // 2 always smooth; B, C and D are kept for the caller. The pan window
    // draws with its own set.
    int PaintSettingA = 0, PaintSettingB = 0, PaintSettingC = 0, PaintSettingD = 0;
    int PanPaintSettingA = 0, PanPaintSettingB = 0, PanPaintSettingC = 0, PanPaintSettingD = 0;
    static bool glaetten(int einstellung, double faktor) {
        return einstellung == 2 || (einstellung == 0 && faktor < 1.0);
    }

    // Clipboard and printing.
    void CopyToClipboard(int flags = 0) const;
    int PasteFromClipboard(int flags);
    void Render(QPainter& maler, const QRectF& ziel) const;

    // Where the picture lies in client pixels, and the visible part of it in
    // picture pixels.
    QRectF bildRechteck() const;
    QRectF sichtbarerTeil() const;
    void zentriereAuf(const QPointF& bildPunkt);

signals:
    // Buttons 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt.
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void RubberBandDone();
    // The user has finished marking a region (after MouseUp).
    void RegionDone();
    // The larger copy of the page shown arrived and is in use.
    void KopieDa();
    // A part at the file's own pixels arrived and is drawn.
    void AusschnittDa();
    // Code 2: the user closed the pan window.
    void PanWindowEvent(int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Auftrag;
    // The picture held, without waiting for a larger copy.
    const QImage& gehalten() const { return seiten_.isEmpty() ? einzel_ : seiten_.at(index_); }
    QImage& bildRef();
    // The copy drawn into a rectangle that wide in device pixels.
    const QImage& zeichenbild(double breite) const;
    // The zoom factor the fit mode gives a page of that size, in percent.
    double zoomFuer(const QSizeF& seite) const;
    QSize gezeigteGroesse(const QSize& masse) const;
    void einsetzen(Anzeigeseite neu, const QString& datei, int seite, int bits, std::shared_future<void> bereit,
                   std::function<void()> anfordern);
    void quelleAnfordern() const;
    // The larger copy is made on a worker once the page was first drawn;
    // a control never drawn makes it when something needs it.
    void auftragStarten(std::function<QImage(const std::atomic<bool>&)> machen);
    void auftragAbschicken();
    void auftragVerwerfen();
    void kopieEinsetzen();
    // The first copy, made for a smaller showing (the window grew or was
    // maximised, the fit changed, before the larger copy came), made again
    // at `geraete` device pixels instead of drawn scaled up.
    void ersteKopieNachziehen(const QSizeF& geraete);
    // Whether a page drawn at `geraeteFaktor` device pixels a page pixel
    // shows more than its reduced copy holds.
    bool naeherAlsKopie(double geraeteFaktor) const;
    bool ausschnittDeckt(const QRectF& teil) const;
    // `teil` in the page's pixels; a part around it is decoded.
    void ausschnittAnfordern(const QRectF& teil);
    void ausschnittVerwerfen();
    void aufKopieWarten() const;
    // `lage`: what the edit does to where pixels lie (see Aenderung).
    void bearbeiten(std::function<QImage(const QImage&)> aenderung, int lage = 0);
    // File pixels per shown pixel, across and down.
    QSizeF massstab() const { return seiten_.isEmpty() ? massstab_ : QSizeF(1, 1); }
    QSizeF bildGroesse() const {
        return {gehalten().width() * massstab().width(), gehalten().height() * massstab().height()};
    }
    void bildGeaendert();
    void anordnen();
    void neuZeichnen();
    void zeigerSetzen();
    double faktor() const { return zoom_ / 100.0; }
    double inEinheit(double pixel) const { return scaleMode_ == Twips ? pixel * 15.0 : pixel; }
    double inPixel(double wert) const { return scaleMode_ == Twips ? wert / 15.0 : wert; }
    QPointF ursprung() const;
    void zeichneGlas(QPainter& p);
    // Region marking by the mouse, in client pixels.
    QPointF imBild(const QPointF& client) const;
    QRectF regionRechteck() const;
    void markierenBeginnen(const QPointF& client);
    void markierenZiehen(const QPointF& client);
    bool markierenBeenden();
    void zeichneRegion(QPainter& p) const;

    QImage einzel_;
    // The copy at the size shown, kept for drawing once the larger one is in.
    QImage klein_;
    std::shared_ptr<Auftrag> auftrag_;
    // While the larger copy is being made: the page decoded at another size shown.
    std::function<QImage(const QSize&)> neuZeigen_;
    // A part of a reduced page at the file's pixels, and the one being made.
    QImage ausschnitt_;
    QRect ausschnittRechteck_, ausschnittAngefordert_, ausschnittGewuenscht_;
    std::shared_ptr<Auftrag> ausschnittAuftrag_;
    bool abgeschickt_ = false;
    // The pages loaded, and the one whose first paint has asked for its
    // larger copy.
    quint64 ladungNr_ = 0, vorgemerkt_ = 0;
    bool soweitLesbar_ = false, beschaedigt_ = false;
    QSize anzeigegrenze_;
    QSizeF massstab_{1, 1};
    // Where a reduced page came from, and what was done to it since.
    QString quelle_;
    std::shared_future<void> quelleBereit_;  // valid while the file may still be being written
    mutable std::function<void()> quelleAnfordern_;
    int quellSeite_ = 0, quellBits_ = 0;
    // An edit made since the page was loaded, and where it puts the pixels:
    // 0 where they were, 1 to 3 a quarter turn clockwise that many times,
    // 4 upside down, 5 left to right, -1 anywhere else (a turn by another
    // angle). A part of the file's page edited the same is that part of
    // the edited page unless -1.
    struct Aenderung {
        std::function<QImage(const QImage&)> machen;
        int lage = 0;
    };
    std::vector<Aenderung> aenderungen_;
    QSize quellMasse_;  // the file page's size, before the edits
    QList<QImage> seiten_;
    int index_ = 0;
    int filePageCount_ = 0;

    int fitMode_ = FitZoom;
    double zoom_ = 100.0;
    bool autoRepaint_ = true;
    int scaleMode_ = Pixel;
    int mousePointer_ = ZeigerStandard;

    bool rubberBandEnabled_ = false;
    bool bandZiehen_ = false;
    QPoint bandStart_;
    QRectF band_;
    QRubberBand* bandWidget_ = nullptr;

    bool autoPan_ = false;
    bool panZiehen_ = false;
    QPoint panStart_;
    QPoint panScroll_;
    QPointer<Navigator> navigator_;

    bool lupeAktiv_ = false;
    bool glasSichtbar_ = false;
    QPointF glasPunkt_;
    int lupeBreite_ = 200, lupeHoehe_ = 150, lupeZoom_ = 400, lupeRand_ = 1, lupeKreuz_ = 0;
    QColor lupeStift_ = Qt::red, lupeHintergrund_ = Qt::gray;
    bool lupeEllipse_ = false;

    int markierModus_ = 0;
    int rahmenTyp_ = 0;
    bool markieren_ = false;
    QPointF markStart_;
    QPolygonF markPunkte_;
    QPainterPath region_;
    QImage floater_;
    bool floaterSichtbar_ = false;
    int ameisen_ = 0;
    QTimer* ameisenUhr_ = nullptr;

    friend class Navigator;
};

}  // namespace platform::imaging
