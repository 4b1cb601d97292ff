/*
 * Lets a test answer the program's dialogs from a script, and supplies helpers for files, exports,
 * CPU time, peak memory and texts cut off in a window. While a UiScript lives it is the backend of
 * platform::ui: the test first queues expectations in the order the dialogs will come, and each
 * dialog call then takes the front one through naechste() and returns its prepared answer. Wrong,
 * missing and surplus dialogs become GoogleTest failures rather than exceptions, so the code under
 * test runs on with a fallback answer. The free functions below keep no state between calls.
 */
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <time.h>

#include "platform/text/Error.h"

namespace testhilfe {

using namespace platform::ui;

UiScript::UiScript() {
    // Each test starts its file dialogs afresh, whatever an earlier one chose.
    Dateiordner_vergessen();
    vorher_ = &backend();
    // The backend is registered by address, so the script has to stay where it is until its
    // destructor has run.
    setBackend(this);
}

// Takes the script out of service first, then reports each expectation still queued, so a dialog
// that never came fails the test as well.
UiScript::~UiScript() {
    setBackend(nullptr);
    for (const Erwartung& e : erwartet_) ADD_FAILURE() << "Erwartet, aber nicht gezeigt: " << e.text.toStdString();
}

// `textTeil` need only occur in the message. An `antwort` of 0 stands for the message's own
// standard answer, and a title or icon left empty is not compared.
UiScript& UiScript::meldung(const QString& textTeil, int antwort, std::optional<QString> titel,
                            std::optional<int> icon) {
    Erwartung e{Art::Meldung, textTeil};
    e.antwort = antwort;
    e.titel = std::move(titel);
    e.icon = icon;
    erwartet_.push_back(std::move(e));
    return *this;
}

// The fixed text only names the expectation in failure messages; the prompt is not compared with
// it. An empty `antwort` reaches the caller as an empty optional.
UiScript& UiScript::eingabe(std::optional<QString> antwort) {
    Erwartung e{Art::Eingabe, QStringLiteral("Eingabe")};
    e.eingabe = std::move(antwort);
    erwartet_.push_back(std::move(e));
    return *this;
}

// Title and filters of the dialog are not checked here; dateiDialog() records the request, so a
// test can look at them afterwards.
UiScript& UiScript::datei(QStringList dateien, int filterIndex) {
    Erwartung e{Art::Datei, QStringLiteral("Dateidialog")};
    e.datei.ok = true;
    e.datei.dateien = std::move(dateien);
    e.datei.filterIndex = filterIndex;
    erwartet_.push_back(std::move(e));
    return *this;
}

// Leaves the result default-constructed, the same one dateiDialog() returns for a dialog nobody
// expected.
UiScript& UiScript::dateiAbbrechen() {
    erwartet_.push_back(Erwartung{Art::Datei, QStringLiteral("Dateidialog")});
    return *this;
}

UiScript& UiScript::farbe(std::optional<QColor> antwort) {
    Erwartung e{Art::Farbe, QStringLiteral("Farbdialog")};
    e.farbe = antwort;
    erwartet_.push_back(std::move(e));
    return *this;
}

// Here the text is the form's whole object name, not a part of it. The handler runs inside the
// form's event loop and has to close the form, or the watchdog in showModal() does.
UiScript& UiScript::dialog(const QString& objectName, std::function<void(QDialog&)> handler) {
    Erwartung e{Art::Dialog, objectName};
    e.handler = std::move(handler);
    erwartet_.push_back(std::move(e));
    return *this;
}

// The PDF path travels in the `eingabe` field; that the field is filled at all is what
// druckDialog() takes as acceptance.
UiScript& UiScript::druckdialog(const QString& pdfDatei) {
    Erwartung e{Art::Druck, QStringLiteral("Druckdialog")};
    e.eingabe = pdfDatei;
    erwartet_.push_back(std::move(e));
    return *this;
}

// The handler gets the caller's own object by reference, so it can change the choice, and its
// return value becomes the dialog's result.
UiScript& UiScript::druckerwahl(std::function<bool(Druckerwahl&)> handler) {
    Erwartung e{Art::Druckerwahl, QStringLiteral("Druckerwahl")};
    e.druckerwahl = std::move(handler);
    erwartet_.push_back(std::move(e));
    return *this;
}

// With `eingabe` left empty, druckDialog() returns false and does not touch the printer.
UiScript& UiScript::druckdialogAbbrechen() {
    erwartet_.push_back(Erwartung{Art::Druck, QStringLiteral("Druckdialog")});
    return *this;
}

// The request is recorded before the handler may change `d`. Without a matching expectation or
// with an empty handler the result is false.
bool UiScript::druckerwahl(Druckerwahl& d) {
    druckerwahlen_.push_back(d);
    auto e = naechste(Art::Druckerwahl, QStringLiteral("Druckerwahl"));
    return e && e->druckerwahl && e->druckerwahl(d);
}

// Compares the kind only; text and names are the caller's business. On a mismatch the front
// expectation stays queued: with a file dialog and then a message expected, a message shown too
// early fails, but the file dialog after it still matches. The message's own expectation is then
// left over and reported by the destructor.
std::optional<UiScript::Erwartung> UiScript::naechste(Art art, const QString& was) {
    if (erwartet_.empty() || erwartet_.front().art != art) {
        ADD_FAILURE() << "Unerwartet gezeigt: " << was.toStdString()
                      << (erwartet_.empty() ? std::string()
                                            : " (erwartet: " + erwartet_.front().text.toStdString() + ")");
        return std::nullopt;
    }
    // Moved out before pop_front(), which destroys the element that front() refers to.
    Erwartung e = std::move(erwartet_.front());
    erwartet_.pop_front();
    return e;
}

// The hook beiMeldung runs before the queue is looked at, so it also sees unexpected messages, and
// an expectation it adds can still match this one.
int UiScript::messageBox(const Meldung& m) {
    meldungen_.push_back(m);
    if (beiMeldung) beiMeldung(m);
    auto e = naechste(Art::Meldung, m.text);
    if (!e) return m.standardAntwort();
    // A wrong text is reported but does not stop the test; the expectation is used up and its
    // answer is given all the same.
    EXPECT_TRUE(m.text.contains(e->text))
        << "Meldung \"" << m.text.toStdString() << "\" statt \"" << e->text.toStdString() << "\"";
    if (e->titel) {
        EXPECT_EQ(m.titel.toStdString(), e->titel->toStdString()) << m.text.toStdString();
    }
    if (e->icon) {
        EXPECT_EQ(m.icon, *e->icon) << m.text.toStdString();
    }
    return e->antwort ? e->antwort : m.standardAntwort();
}

std::optional<QString> UiScript::inputBox(const QString& prompt, const QString&, const QString&) {
    auto e = naechste(Art::Eingabe, prompt);
    return e ? e->eingabe : std::nullopt;
}

DateiDialogErgebnis UiScript::dateiDialog(const DateiDialog& d) {
    dateiDialoge_.push_back(d);
    auto e = naechste(Art::Datei, d.titel.isEmpty() ? QStringLiteral("Dateidialog") : d.titel);
    return e ? e->datei : DateiDialogErgebnis{};
}

std::optional<QColor> UiScript::farbDialog(const QColor&) {
    auto e = naechste(Art::Farbe, QStringLiteral("Farbdialog"));
    return e ? e->farbe : std::nullopt;
}

// An unexpected form is not run at all and counts as rejected. One with the wrong name is
// reported, yet its handler still runs.
int UiScript::showModal(QDialog& dialog) {
    auto e = naechste(Art::Dialog, dialog.objectName());
    if (!e) return QDialog::Rejected;
    EXPECT_EQ(dialog.objectName().toStdString(), e->text.toStdString());
    QPointer<QDialog> p(&dialog);
    auto handler = e->handler;
    // A zero timer fires only once exec() below has started its event loop, so the handler meets a
    // running form. The dialog as context and the QPointer cover a form destroyed before that.
    QTimer::singleShot(0, &dialog, [p, handler] {
        if (p && handler) handler(*p);
    });
    // A form the handler leaves open would block the test for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &dialog, [p] {
        if (!p) return;
        ADD_FAILURE() << "Formular blieb offen: " << p->objectName().toStdString();
        p->reject();
    });
    // Counts from just before exec(), so the handler's own time is part of the 20 seconds. The
    // timer is local and ends with this call.
    watchdog.start(20000);
    return dialog.exec();
}

// Turns the print into a PDF file at the path the test gave, so no real printer is used.
bool UiScript::druckDialog(QPrinter& drucker, const DruckDialog& d) {
    druckDialoge_.push_back(d);
    auto e = naechste(Art::Druck, QStringLiteral("Druckdialog"));
    if (!e || !e->eingabe) return false;
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(*e->eingabe);
    return true;
}

// The variable has to be set before the code under test reads it, so create this object first in a
// test.
Programmordner::Programmordner() {
    vorher_ = qgetenv("BELEGARIUM_HOME");
    qputenv("BELEGARIUM_HOME", QFile::encodeName(dir_.path()));
}

// qgetenv() gives an empty array both for an unset and for an empty variable, so either one ends
// up unset here.
Programmordner::~Programmordner() {
    if (vorher_.isEmpty())
        qunsetenv("BELEGARIUM_HOME");
    else
        qputenv("BELEGARIUM_HOME", vorher_);
}

void klicke(QObject* wurzel, const QString& name) {
    auto* b = finde<QAbstractButton>(wurzel, name);
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

// Only a line edit is emptied first; in other widgets the keys add to what is there already.
void tippe(QObject* wurzel, const QString& name, const QString& text) {
    auto* w = finde<QWidget>(wurzel, name);
    if (!w) return;
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->clear();
    QTest::keyClicks(w, text);
}

// The first byte is zero, so the result has to be handled by its size and not as a C string.
QByteArray alleBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(i));
    return b;
}

// The number of the platform::Error that `f` throws, or 0 if it returns normally. Exceptions of
// other types pass through to the test.
long fehlerVon(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}

// Has a Python script read an exported file back and returns the JSON object it prints. A bad exit
// code or broken JSON is reported as a failure, and the caller still gets an object, possibly an
// empty one.
QJsonObject liesExport(const QString& art, const QString& datei, const QString& trenner) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(BELEGARIUM_TEST_SUPPORT "/lies_export.py"), art, datei, trenner});
    if (!py.waitForFinished(60000)) {
        ADD_FAILURE() << "Leser hängt: " << art.toStdString();
        // Killed and then waited for, so that the QProcess is not destroyed while its child still
        // runs.
        py.kill();
        py.waitForFinished();
        return {};
    }
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QJsonParseError fehler;
    const QJsonDocument d = QJsonDocument::fromJson(py.readAllStandardOutput(), &fehler);
    EXPECT_EQ(fehler.error, QJsonParseError::NoError) << fehler.errorString().toStdString();
    return d.object();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray lies(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// CPU time of the calling thread only: sleeping, waiting and the work of other threads do not
// count. 2 s and 5 ns give 2000000005.
qint64 fadenCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Takes the smallest of several runs, since disturbances mostly add time: 9, 7 and 8 ms give 7.
// `a` and `b` take turns, so a slow phase of the machine hits both. With no runs both results stay
// at the largest qint64.
std::pair<qint64, qint64> kuerzesteCpuZeiten(int laeufe, const std::function<void()>& a,
                                             const std::function<void()>& b) {
    const auto dauer = [](const std::function<void()>& f) {
        const qint64 vorher = fadenCpuNs();
        f();
        return fadenCpuNs() - vorher;
    };
    std::pair<qint64, qint64> beste{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
    for (int i = 0; i < laeufe; ++i) {
        beste.first = std::min(beste.first, dauer(a));
        beste.second = std::min(beste.second, dauer(b));
    }
    return beste;
}

// The peak of the whole process so far, including what earlier tests in it used; -1 if it cannot
// be read. From "VmHWM: 20480 kB" the part after the colon is trimmed and its first word, 20480,
// returned.
long spitzenspeicherKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// lstat() looks at a symbolic link itself, not at its target. The mask drops the file type and
// keeps the permission, setuid, setgid and sticky bits: 0100640 becomes 0640.
int modus(const QString& pfad) {
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// ASSERT_TRUE leaves only this function, which must return void for it; the calling test goes on
// after a failed open.
void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << pfad.toStdString();
    f.write(inhalt);
}

namespace {

QString bezeichnung(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The text as drawn: "&&" is one "&", a single "&" marks the access key.
QString ohneZugriffstaste(QString t) {
    static const QRegularExpression taste(QStringLiteral("&(.)"));
    // Each match also consumes the character after the "&", so a kept "&" is not looked at again:
    // "&Datei" becomes "Datei" and "A && B" becomes "A & B".
    return t.replace(taste, QStringLiteral("\\1"));
}

// A control that stands out of its window or of a frame it sits in (the
// contents of a scrolled area may).
bool ragtHeraus(const QWidget* w, const QWidget* fenster) {
    // All rectangles are compared in the window's coordinates, whatever the depth of nesting.
    const QRect r(w->mapTo(fenster, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // Has to come before the size check: a viewport is often smaller than its contents, which
        // can be scrolled into view.
        if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport() == p)
            return false;
        // Each ancestor on the way up is checked, because a frame in between clips its children
        // even where the window itself has room.
        if (!QRect(p->mapTo(fenster, QPoint(0, 0)), p->size()).contains(r)) return true;
        if (p == fenster) break;
    }
    return false;
}

}  // namespace

// Returns one line for each finding, so an empty list means nothing was found. It compares the
// space a text needs with the geometry the widgets have now, so the layout must be done before the
// call.
QStringList abgeschnitteneTexte(QWidget* fenster) {
    QStringList r;
    const auto melde = [&r](const QWidget* w, const QString& text, const QString& warum) {
        r << QStringLiteral("%1 \"%2\": %3").arg(bezeichnung(w), text, warum);
    };
    const auto breiter = [&](const QWidget* w, const QString& text, int braucht, int hat) {
        if (braucht > hat) melde(w, text, QStringLiteral("braucht %1 px, hat %2").arg(braucht).arg(hat));
    };
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        // isVisibleTo() asks whether the widget would show if the window did, so the window itself
        // may still be hidden, while pages not in front are left out.
        if (!w->isVisibleTo(fenster) || w->isWindow()) continue;
        const QFontMetrics fm(w->font());
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = ohneZugriffstaste(b->text());
            if (text.isEmpty()) continue;
            // Measured from the raw text with the mnemonic flag, so the "&" of an access key takes
            // no width.
            const QSize gross = fm.size(Qt::TextShowMnemonic, b->text());
            QStyleOptionButton o;
            o.initFrom(b);
            o.text = b->text();
            o.icon = b->icon();
            o.iconSize = b->iconSize();
            // Icon plus a gap of 4 px: a 16 px icon adds 20 to the width needed.
            const int bild = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
                // The style's own measure of box, spacing and text.
                const QSize noetig = b->style()->sizeFromContents(
                    qobject_cast<QCheckBox*>(b) ? QStyle::CT_CheckBox : QStyle::CT_RadioButton, &o,
                    QSize(gross.width() + bild, gross.height()), b);
                breiter(b, text, noetig.width(), b->width());
                if (gross.height() > b->height()) melde(b, text, QStringLiteral("zu niedrig"));
            } else if (auto* t = qobject_cast<QToolButton*>(b)) {
                const Qt::ToolButtonStyle art = t->toolButtonStyle();
                if (art == Qt::ToolButtonIconOnly) continue;
                const int neben = art == Qt::ToolButtonTextBesideIcon ? bild : 0;
                // Holds back 4 px of the button's width: a 60 px text beside a 16 px icon needs
                // 80, so the button must be at least 84 wide.
                breiter(b, text, gross.width() + neben, b->width() - 4);
                const int unter = art == Qt::ToolButtonTextUnderIcon ? b->iconSize().height() : 0;
                if (gross.height() + unter > b->height()) melde(b, text, QStringLiteral("zu niedrig"));
            } else {
                // The style says what its frame and padding leave for text and icon.
                const QRect platz = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
                breiter(b, text, gross.width() + bild, platz.width());
                if (gross.height() > platz.height()) melde(b, text, QStringLiteral("zu niedrig"));
            }
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            if (text.isEmpty() || !l->pixmap().isNull()) continue;
            const QRect platz = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            // Makes the same choice between rich and plain text as QLabel, so that tags are not
            // measured as letters.
            const bool reich =
                l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (reich) {
                QTextDocument d;
                // QTextDocument has a margin of its own by default, which would count as text.
                d.setDocumentMargin(0);
                d.setDefaultFont(l->font());
                d.setHtml(text);
                if (l->wordWrap()) {
                    d.setTextWidth(platz.width());
                    // With wrapping on, the ideal width exceeds the space only when something,
                    // such as a long word, cannot be broken.
                    breiter(l, d.toPlainText(), qCeil(d.idealWidth()), platz.width());
                    if (qCeil(d.size().height()) > platz.height())
                        melde(l, d.toPlainText(), QStringLiteral("zu niedrig"));
                } else {
                    breiter(l, d.toPlainText(), qCeil(d.idealWidth()), platz.width());
                }
            } else {
                const QString gezeigt = ohneZugriffstaste(text);
                const int flags = Qt::TextShowMnemonic | Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
                // The very tall rectangle leaves the width as the only limit, so a wrapped text
                // shows its full height: three lines of 15 px need 45, and a label 30 px high is
                // reported.
                const QRect noetig = fm.boundingRect(QRect(0, 0, platz.width(), 100000), flags, text);
                breiter(l, gezeigt, noetig.width(), platz.width());
                if (noetig.height() > platz.height()) melde(l, gezeigt, QStringLiteral("zu niedrig"));
            }
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            if (h->orientation() != Qt::Horizontal || !h->model()) continue;
            const QFontMetrics hf(h->font());
            const int rand = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
                const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
                if (t.isEmpty()) continue;
                int braucht = hf.horizontalAdvance(t) + rand;
                // The sort arrow shares the section with the text. With a margin of 4 px, a 50 px
                // title needs 58, and with a 10 px arrow 72.
                if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                    braucht += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + rand / 2;
                if (braucht > h->sectionSize(i))
                    r << QStringLiteral("%1 Spalte \"%2\": braucht %3 px, hat %4")
                             .arg(bezeichnung(h->parentWidget() ? h->parentWidget() : h), t)
                             .arg(braucht)
                             .arg(h->sectionSize(i));
            }
            // Sections are reported one by one above; the font and overhang checks at the end are
            // for buttons and labels.
            continue;
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w);
                   v && v->model() && !qobject_cast<QTableView*>(v) && !qobject_cast<QHeaderView*>(v)) {
            // The rows of lists and trees (a grid's cells may hold more than
            // their column shows; its headers are measured above).
            const QFontMetrics vf(v->font());
            const int rand = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
            const int spalten = v->model()->columnCount(v->rootIndex());
            // Looks at the first 200 rows directly below the root; child rows of a tree are not
            // visited.
            for (int zeile = 0; zeile < v->model()->rowCount(v->rootIndex()) && zeile < 200; ++zeile) {
                for (int spalte = 0; spalte < spalten; ++spalte) {
                    const QModelIndex i = v->model()->index(zeile, spalte, v->rootIndex());
                    const QRect platz = v->visualRect(i);
                    const QString t = i.data().toString();
                    if (platz.isEmpty() || t.isEmpty()) continue;
                    // A view without an icon size of its own uses the style's small icon size.
                    const int symbol = v->iconSize().isValid() ? v->iconSize().width()
                                                               : v->style()->pixelMetric(QStyle::PM_SmallIconSize);
                    const int bild = i.data(Qt::DecorationRole).isNull() ? 0 : symbol + 4;
                    const int braucht = vf.horizontalAdvance(t) + rand + qMax(0, bild);
                    if (braucht > platz.width())
                        r << QStringLiteral("%1 Zeile \"%2\": braucht %3 px, hat %4")
                                 .arg(bezeichnung(v), t)
                                 .arg(braucht)
                                 .arg(platz.width());
                }
            }
            continue;
        } else {
            continue;
        }
        // A font set in pixels has a point size of -1 and is left out; exactly 8 pt passes.
        if (w->font().pointSizeF() > 0 && w->font().pointSizeF() < 8)
            melde(w, text, QStringLiteral("Schrift %1 pt").arg(w->font().pointSizeF()));
        if (ragtHeraus(w, fenster)) melde(w, text, QStringLiteral("ragt aus dem Fenster"));
    }
    return r;
}

// QStandardPaths names the documents folder whether or not it exists, so the home folder steps in
// when it is missing.
QString dokumentordner() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(d).isDir() ? d : QDir::homePath();
}

}  // namespace testhilfe
