/*
 * Shrinks pictures by averaging the block of input pixels that falls on each output pixel, and
 * flattens transparency onto white. Verkleinerer is fed rows from top to bottom through zeile,
 * sums them, writes an output row once its last input row is in, and gives up the image in
 * ergebnis. verkleinern drives it for grey and palette pictures and leaves 32-bit ones to Qt's
 * scaling. Zeilenfaden moves rows to a callback on a second thread: the caller repeats platz,
 * fill, geschrieben and finishes with ende. Its buffers travel by index between a free and a full
 * list, both guarded by one mutex.
 */
#include <QtEndian>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/imaging/Bilddatei.h"
#include "platform/imaging/Lesen.h"
#include "platform/text/Error.h"

namespace platform::imaging::intern {

// A null pointer means the load cannot be cancelled. Relaxed order is enough because the flag
// announces no other data; the exception unwinds the caller and drops its half-built image.
void abbruchPruefen(const Abbruch* abbruch) {
    if (abbruch && abbruch->load(std::memory_order_relaxed))
        throw Error(err::Abgebrochen, QStringLiteral("Das Laden des Bildes wurde abgebrochen."));
}

namespace {

// Input row y belongs to output row floor(y * th / h): the first input row
// of output row r is ceil(r * h / th).
int ersteZeile(int r, int h, int th) { return int((int64_t(r) * h + th - 1) / th); }

}  // namespace

namespace {
// Above this many samples a row is summed across as it comes (a page a
// million pixels wide, say), not sample by sample down.
constexpr quint64 kSpaltenGrenze = quint64(8) << 20;
}  // namespace

// Estimates the bytes for a reduction before one is built. Width 1000, three channels and a target
// of 100 x 50 give 12000 for the sums, 1212 for the column tables and 20000 for the image, 33212
// in all.
quint64 Verkleinerer::bedarf(int breite, QSize ziel, int kanaele) {
    const quint64 tw = quint64(std::clamp(ziel.width(), 1, std::max(1, breite)));
    const quint64 th = quint64(std::max(1, ziel.height()));
    const quint64 proben = quint64(std::max(1, breite)) * quint64(kanaele);
    const quint64 summen = proben > kSpaltenGrenze ? tw * quint64(kanaele) * 8 : proben * 4;
    return summen + (tw + 1) * 12 + tw * th * (kanaele == 1 ? 1 : 4);
}

// Width and height must be at least 1, or std::clamp gets an upper bound below its lower one.
// Clamping the target to the input gives each output column at least one input column, so no
// reciprocal divides by zero.
Verkleinerer::Verkleinerer(int breite, int hoehe, QSize ziel, int kanaele)
    : w_(breite),
      h_(hoehe),
      tw_(std::clamp(ziel.width(), 1, breite)),
      th_(std::clamp(ziel.height(), 1, hoehe)),
      k_(kanaele) {
    anfang_.resize(size_t(tw_) + 1);
    kehrwert_.resize(size_t(tw_));
    // Columns are split by the same rule as rows. Ten columns onto four start at 0, 3, 5 and 8,
    // and the extra last entry is 10, so column j covers the range from entry j up to, not
    // including, entry j + 1.
    for (int j = 0; j <= tw_; ++j) anfang_[size_t(j)] = ersteZeile(j, w_, tw_);
    for (int j = 0; j < tw_; ++j) kehrwert_[size_t(j)] = 1.0 / (anfang_[size_t(j) + 1] - anfang_[size_t(j)]);
    breit_ = quint64(w_) * quint64(k_) > kSpaltenGrenze;
    // Reduced to no less than half the width, each output column takes one
    // or two input columns: it adds the first and, masked, the next one.
    zweite_.resize(size_t(tw_));
    bisZwei_ = true;
    for (int j = 0; j < tw_; ++j) {
        const int n = anfang_[size_t(j) + 1] - anfang_[size_t(j)];
        bisZwei_ = bisZwei_ && n <= 2;
        zweite_[size_t(j)] = n == 2 ? ~uint32_t(0) : 0;
    }
    // Only one of the two buffers is allocated. The spare column lets ausgeben read the neighbour
    // of the last input column without leaving the buffer, even where the mask then discards it.
    if (breit_)
        summen_.assign(size_t(tw_) * size_t(k_), 0);
    else
        spalten_.assign(size_t(w_ + 1) * size_t(k_), 0);  // one column beyond, always 0
    // The number of input rows after which the first output row is complete: 3 for ten rows onto
    // four.
    grenze_ = ersteZeile(1, h_, th_);
    bild_ = QImage(tw_, th_, k_ == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (bild_.isNull()) throw Error(err::KeinSpeicher, QStringLiteral("Für das Bild ist nicht genug Speicher frei."));
}

// Adds one input row of w_ * k_ samples and writes an output row when its block is full. Rows must
// come in order, since the position is only counted here; rows beyond h_ are ignored.
void Verkleinerer::zeile(const uint8_t* q) {
    if (y_ >= h_) return;
    if (breit_) {
        uint64_t* s = summen_.data();
        for (int j = 0; j < tw_; ++j) {
            // Room for three channels, so k_ must not be greater than 3.
            uint64_t t[3] = {0, 0, 0};
            for (int x = anfang_[size_t(j)], e = anfang_[size_t(j) + 1]; x < e; ++x)
                for (int c = 0; c < k_; ++c) t[c] += q[size_t(x) * size_t(k_) + size_t(c)];
            for (int c = 0; c < k_; ++c) s[size_t(j) * size_t(k_) + size_t(c)] += t[c];
        }
        ++zeilen_;
        ++y_;
        if (y_ == grenze_ || y_ == h_) ausgeben();
        return;
    }
    // Here the sums run down each input column, and adding across is left to ausgeben. 32 bits
    // hold 16,843,009 rows of value 255 in one output row.
    uint32_t* s = spalten_.data();
    const size_t n = size_t(w_) * size_t(k_);
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen samples at a time: this sum is the reduction's bulk.
    const __m128i null = _mm_setzero_si128();
    // Interleaving with zero widens bytes to 16 and then 32 bits while keeping their order, so
    // teile[t] belongs to the four sums from i + 4 * t on. Loads are unaligned because q may start
    // at any address.
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        const __m128i unten = _mm_unpacklo_epi8(b, null), oben = _mm_unpackhi_epi8(b, null);
        const __m128i teile[4] = {_mm_unpacklo_epi16(unten, null), _mm_unpackhi_epi16(unten, null),
                                  _mm_unpacklo_epi16(oben, null), _mm_unpackhi_epi16(oben, null)};
        auto* z = reinterpret_cast<__m128i*>(s + i);
        for (int t = 0; t < 4; ++t) _mm_storeu_si128(z + t, _mm_add_epi32(_mm_loadu_si128(z + t), teile[t]));
    }
#endif
    // Takes the up to 15 samples left over by the SSE2 loop, or the whole row where that loop is
    // not compiled in.
    for (; i < n; ++i) s[i] += q[i];
    ++zeilen_;
    ++y_;
    if (y_ == grenze_ || y_ == h_) ausgeben();
}

// Turns the collected sums into one output row: sum times 1/columns times 1/rows, with 0.5 added
// so that the cast rounds. Two columns by three rows with sum 905 give 150.83 and so 151. Without
// collected rows it does nothing, so ergebnis may call it after the last row was already written.
void Verkleinerer::ausgeben() {
    if (zeilen_ == 0 || zielZeile_ >= th_) return;
    const double proZeile = 1.0 / zeilen_;
    uchar* aus = bild_.scanLine(zielZeile_);
    if (breit_) {
        const uint64_t* s = summen_.data();
        for (int j = 0; j < tw_; ++j) {
            const double f = kehrwert_[size_t(j)] * proZeile;
            const uint64_t* p = s + size_t(j) * size_t(k_);
            if (k_ == 1)
                aus[j] = uchar(double(p[0]) * f + 0.5);
            else
                reinterpret_cast<QRgb*>(aus)[j] =
                    qRgb(int(double(p[0]) * f + 0.5), int(double(p[1]) * f + 0.5), int(double(p[2]) * f + 0.5));
        }
        std::fill(summen_.begin(), summen_.end(), 0);
    } else if (bisZwei_) {
        // The same sums and the same arithmetic as below, without the loop
        // over a column's inputs.
        const uint32_t* s = spalten_.data();
        const uint32_t* zweite = zweite_.data();
        const int* anfang = anfang_.data();
        const double* kehrwert = kehrwert_.data();
        if (k_ == 1) {
            for (int j = 0; j < tw_; ++j) {
                const uint32_t* p = s + anfang[j];
                const uint64_t a = uint64_t(p[0]) + (p[1] & zweite[j]);
                aus[j] = uchar(double(a) * kehrwert[j] * proZeile + 0.5);
            }
        } else {
            auto* z = reinterpret_cast<QRgb*>(aus);
            for (int j = 0; j < tw_; ++j) {
                const uint32_t* p = s + 3 * size_t(anfang[j]);
                const uint32_t m = zweite[j];
                // Samples are interleaved, so p[3] to p[5] are the same three channels of the next
                // input column; the mask keeps them or makes them 0 without a branch.
                const uint64_t r = uint64_t(p[0]) + (p[3] & m), g = uint64_t(p[1]) + (p[4] & m),
                               b = uint64_t(p[2]) + (p[5] & m);
                const double f = kehrwert[j] * proZeile;
                z[j] = qRgb(int(double(r) * f + 0.5), int(double(g) * f + 0.5), int(double(b) * f + 0.5));
            }
        }
    } else if (k_ == 1) {
        const uint32_t* s = spalten_.data();
        for (int j = 0; j < tw_; ++j) {
            // 64 bits, because several 32-bit column sums are added together.
            uint64_t a = 0;
            for (int x = anfang_[size_t(j)], e = anfang_[size_t(j) + 1]; x < e; ++x) a += s[x];
            aus[j] = uchar(double(a) * kehrwert_[size_t(j)] * proZeile + 0.5);
        }
    } else {
        const uint32_t* s = spalten_.data();
        auto* z = reinterpret_cast<QRgb*>(aus);
        for (int j = 0; j < tw_; ++j) {
            uint64_t r = 0, g = 0, b = 0;
            for (int x = anfang_[size_t(j)], e = anfang_[size_t(j) + 1]; x < e; ++x) {
                r += s[3 * x];
                g += s[3 * x + 1];
                b += s[3 * x + 2];
            }
            const double f = kehrwert_[size_t(j)] * proZeile;
            z[j] = qRgb(int(double(r) * f + 0.5), int(double(g) * f + 0.5), int(double(b) * f + 0.5));
        }
    }
    // The sums must be back at zero before the next row is added. In the wide mode this vector is
    // empty and summen_ was cleared above.
    std::fill(spalten_.begin(), spalten_.end(), 0);
    zeilen_ = 0;
    ++zielZeile_;
    grenze_ = ersteZeile(zielZeile_ + 1, h_, th_);
}

// The thread starts last, when the buffers and the free list it works with are ready. From then on
// stuecke_ keeps its size, so pointers into the buffers stay valid.
Zeilenfaden::Zeilenfaden(size_t zeilenBytes, std::function<void(const uint8_t*, unsigned)> nehmen)
    : zeilenBytes_(zeilenBytes), zeilen_(zeilenJeStueck(zeilenBytes)), nehmen_(std::move(nehmen)), stuecke_(kStuecke) {
    for (unsigned i = 0; i < kStuecke; ++i) {
        stuecke_[i].bytes.resize(zeilenBytes_ * zeilen_);
        frei_.push_back(i);
    }
    voll_.reserve(kStuecke);
    faden_ = std::thread([this] { laufen(); });
}

// Stops the thread after the buffer it is working on and drops those still queued; call ende first
// if every row must arrive. The join comes before the members the thread uses are destroyed.
Zeilenfaden::~Zeilenfaden() {
    {
        std::lock_guard<std::mutex> l(sperre_);
        halt_ = true;
    }
    gefuellt_.notify_all();
    geleert_.notify_all();
    if (faden_.joinable()) faden_.join();
}

// Body of the second thread. It takes full buffers in the order they were queued and releases the
// lock while nehmen_ runs, so the caller can fill another one meanwhile. nehmen_ must not throw,
// as an exception leaving a thread function ends the program.
void Zeilenfaden::laufen() {
    std::unique_lock<std::mutex> l(sperre_);
    for (;;) {
        gefuellt_.wait(l, [this] { return halt_ || !voll_.empty() || schluss_; });
        // halt_ ends the loop even with buffers waiting, whereas schluss_ does so only once the
        // queue is empty.
        if (halt_ || voll_.empty()) return;
        const unsigned i = voll_.front();
        voll_.erase(voll_.begin());
        l.unlock();
        const Stueck& s = stuecke_[i];
        for (unsigned z = 0; z < s.anzahl; ++z) nehmen_(s.bytes.data() + size_t(z) * zeilenBytes_, s.erste + z);
        l.lock();
        frei_.push_back(i);
        geleert_.notify_all();
    }
}

void Zeilenfaden::abgeben() {
    if (aktuell_ < 0) return;
    if (stuecke_[size_t(aktuell_)].anzahl > 0) {
        std::lock_guard<std::mutex> l(sperre_);
        voll_.push_back(unsigned(aktuell_));
        gefuellt_.notify_all();
    } else {
        // An unused buffer goes straight back. Nobody needs waking: the only wait for a free
        // buffer is in platz, on this same calling thread.
        std::lock_guard<std::mutex> l(sperre_);
        frei_.push_back(unsigned(aktuell_));
    }
    aktuell_ = -1;
}

// Returns room for n consecutive rows, with n no greater than zeilen_. With 6 of 8 rows used, a
// request for 3 queues the buffer and takes a fresh one. It blocks while no buffer is free, which
// keeps a fast caller from running ahead.
uint8_t* Zeilenfaden::platz(unsigned n) {
    if (aktuell_ >= 0 && stuecke_[size_t(aktuell_)].anzahl + n > zeilen_) abgeben();
    if (aktuell_ < 0) {
        std::unique_lock<std::mutex> l(sperre_);
        geleert_.wait(l, [this] { return !frei_.empty(); });
        aktuell_ = int(frei_.back());
        frei_.pop_back();
        stuecke_[size_t(aktuell_)].erste = naechsteZeile_;
        stuecke_[size_t(aktuell_)].anzahl = 0;
    }
    Stueck& s = stuecke_[size_t(aktuell_)];
    return s.bytes.data() + size_t(s.anzahl) * zeilenBytes_;
}

// Counts rows actually written at the place platz returned, so platz must come first. No lock is
// needed: the current buffer is in neither list, and the thread does not touch it.
void Zeilenfaden::geschrieben(unsigned n) {
    stuecke_[size_t(aktuell_)].anzahl += n;
    naechsteZeile_ += n;
}

// The last, partly filled buffer must be queued before schluss_ is set, or the thread could find
// the queue empty and leave without it. After the join all queued rows have been delivered.
void Zeilenfaden::ende() {
    abgeben();
    {
        std::lock_guard<std::mutex> l(sperre_);
        schluss_ = true;
    }
    gefuellt_.notify_all();
    if (faden_.joinable()) faden_.join();
}

// Call once, after the last row: the image is moved out.
QImage Verkleinerer::ergebnis() {
    ausgeben();
    return std::move(bild_);
}

namespace {

bool grauePalette(const QVector<QRgb>& t) {
    for (QRgb c : t)
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c) || qAlpha(c) != 255) return false;
    return true;
}

bool palettMitAlpha(const QVector<QRgb>& t) {
    for (QRgb c : t)
        if (qAlpha(c) != 255) return true;
    return false;
}

// Alpha over white, pixel by pixel in the picture's own memory; colour
// times alpha (premultiplied) plus white for the rest.
void ueberWeissLegen(QImage& b) {
    if (b.format() != QImage::Format_ARGB32_Premultiplied) b.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < b.height(); ++y) {
        auto* z = reinterpret_cast<QRgb*>(b.scanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = z[x];
            // Alpha 128 with premultiplied red 64 leaves 127 for white: red becomes 191, green and
            // blue 127, and alpha is set to 255.
            const uint32_t weiss = 255 - qAlpha(p);
            if (weiss == 0) continue;
            // Premultiplied channels never exceed alpha: no carry between them.
            z[x] = (p | 0xFF000000u) + ((weiss << 16) | (weiss << 8) | weiss);
        }
    }
}

// Scales the dots per metre with the pixel count, so the physical size stays: 2000 pixels at 8000
// per metre become 1000 at 4000.
void aufloesungUebertragen(const QImage& von, QImage& nach) {
    if (von.dotsPerMeterX() > 0)
        nach.setDotsPerMeterX(qRound(von.dotsPerMeterX() * double(nach.width()) / von.width()));
    if (von.dotsPerMeterY() > 0)
        nach.setDotsPerMeterY(qRound(von.dotsPerMeterY() * double(nach.height()) / von.height()));
}

}  // namespace

// Brings a picture to Mono, Grayscale8 or RGB32 without transparency; a null image comes back
// unchanged. A palette with alpha leaves the switch and is blended like a true-colour picture.
QImage aufWeiss(QImage b) {
    if (b.isNull()) return b;
    switch (b.format()) {
    case QImage::Format_Mono: return b;
    case QImage::Format_MonoLSB: return b.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Grayscale8: return b;
    case QImage::Format_RGB32: return b;
    case QImage::Format_Grayscale16: return b.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_Indexed8:
        if (grauePalette(b.colorTable())) return b.convertToFormat(QImage::Format_Grayscale8);
        if (!palettMitAlpha(b.colorTable())) return b.convertToFormat(QImage::Format_RGB32);
        break;
    default: break;
    }
    if (!b.hasAlphaChannel()) {
        b.convertTo(QImage::Format_RGB32);
        return b;
    }
    ueberWeissLegen(b);
    // Every alpha is 255 by now, so the pixels are valid RGB32 and only the label changes.
    b.reinterpretAsFormat(QImage::Format_RGB32);
    return b;
}

// Never enlarges: the target is cut to the picture's size and raised to at least 1 x 1. If nothing
// is left to shrink, only the flattening takes place.
QImage verkleinern(QImage bild, QSize ziel, const Abbruch* abbruch) {
    if (bild.isNull()) return bild;
    ziel = ziel.boundedTo(bild.size()).expandedTo(QSize(1, 1));
    if (ziel == bild.size()) return aufWeiss(std::move(bild));
    const int w = bild.width(), h = bild.height();
    QImage aus;
    switch (bild.format()) {
    case QImage::Format_Grayscale8: {
        Verkleinerer v(w, h, ziel, 1);
        for (int y = 0; y < h; ++y) {
            if (y % 256 == 0) abbruchPruefen(abbruch);
            v.zeile(bild.constScanLine(y));
        }
        aus = v.ergebnis();
        break;
    }
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const QVector<QRgb> tabelle = bild.colorTable();
        if (palettMitAlpha(tabelle)) return verkleinern(bild.convertToFormat(QImage::Format_ARGB32), ziel, abbruch);
        const bool grau = grauePalette(tabelle);
        const int k = grau ? 1 : 3;
        // Indices beyond the palette find zeros, that is black, instead of reading past the table.
        std::vector<uint8_t> karte(256 * 3, 0);
        for (int i = 0; i < tabelle.size() && i < 256; ++i) {
            karte[size_t(3 * i)] = uint8_t(qRed(tabelle[i]));
            karte[size_t(3 * i + 1)] = uint8_t(qGreen(tabelle[i]));
            karte[size_t(3 * i + 2)] = uint8_t(qBlue(tabelle[i]));
        }
        std::vector<uint8_t> zeile(size_t(w) * size_t(k));
        Verkleinerer v(w, h, ziel, k);
        const QImage::Format f = bild.format();
        for (int y = 0; y < h; ++y) {
            if (y % 256 == 0) abbruchPruefen(abbruch);
            const uchar* q = bild.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                // Mono stores the leftmost pixel in the highest bit, MonoLSB in the lowest: pixel
                // 10 is in byte 1, shifted by 5 or by 2.
                const int i = f == QImage::Format_Indexed8 ? q[x]
                              : f == QImage::Format_Mono   ? (q[x >> 3] >> (7 - (x & 7))) & 1
                                                           : (q[x >> 3] >> (x & 7)) & 1;
                if (grau) {
                    zeile[size_t(x)] = karte[size_t(3 * i)];
                } else {
                    std::copy_n(&karte[size_t(3 * i)], 3, &zeile[size_t(3 * x)]);
                }
            }
            v.zeile(zeile.data());
        }
        aus = v.ergebnis();
        break;
    }
    case QImage::Format_ARGB32:
        // Alpha multiplied in, in the picture's own memory when it is ours:
        // averages of premultiplied pixels laid over white are exact.
        bild.convertTo(QImage::Format_ARGB32_Premultiplied);
        [[fallthrough]];
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // Checked only here, since the scaling is a single call that does not look at the flag.
        abbruchPruefen(abbruch);
        // Qt's smooth scaling averages the area each pixel covers.
        aus = bild.scaled(ziel, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        aus = aufWeiss(std::move(aus));
        break;
    case QImage::Format_Grayscale16: return verkleinern(bild.convertToFormat(QImage::Format_Grayscale8), ziel, abbruch);
    default:
        // Both formats chosen here have their own case above, so the recursion goes just one level
        // deep.
        return verkleinern(bild.convertToFormat(bild.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32),
                           ziel, abbruch);
    }
    aufloesungUebertragen(bild, aus);
    return aus;
}

}  // namespace platform::imaging::intern
