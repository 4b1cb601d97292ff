#include "capture/Texterkennung.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <exception>

#include "capture/Bildanzeige.h"
#include "core/Globals.h"
#include "core/Programmordner.h"
#include "platform/documents/Dokumentansicht.h"
#include "platform/imaging/BildControl.h"
#include "platform/imaging/Bilddatei.h"
#include "platform/ocr/Texterkennung.h"
#include "platform/text/Error.h"
#include "platform/ui/Ui.h"

namespace capture {

namespace {

using namespace platform::ui;

// While the engine works only the frame's own controls take input; the
// form and the main window cannot be closed under it.
class Wartesperre : public QObject {
public:
    Wartesperre(QWidget& form, QWidget& rahmen) : form_(&form), rahmen_(&rahmen) { qApp->installEventFilter(this); }
    ~Wartesperre() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel: {
            auto* w = qobject_cast<QWidget*>(o);
            return !(w && rahmen_ && (w == rahmen_ || rahmen_->isAncestorOf(w)));
        }
        case QEvent::Close:
            return form_ && o->isWidgetType() &&
                   (o == form_ || o == form_->parentWidget() || o == form_->window());
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> form_;
    QPointer<QWidget> rahmen_;
};

QProgressBar* fortschrittsbalken(QGroupBox& rahmen) {
    if (auto* b = rahmen.findChild<QProgressBar*>(QStringLiteral("Texterkennung_Fortschritt"))) return b;
    auto* zeile = new QHBoxLayout(&rahmen);
    zeile->setContentsMargins(8, 4, 8, 6);
    auto* balken = new QProgressBar(&rahmen);
    balken->setObjectName(QStringLiteral("Texterkennung_Fortschritt"));
    balken->setRange(0, 100);
    auto* knopf = new QPushButton(QStringLiteral("Abbrechen"), &rahmen);
    knopf->setObjectName(QStringLiteral("Texterkennung_Abbrechen"));
    zeile->addWidget(balken, 1);
    zeile->addWidget(knopf);
    return balken;
}

}  // namespace

QString ohneZeilenende(QString text) {
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

std::optional<QString> Bild_erkennen(QWidget& form, QGroupBox& rahmen, const QImage& bild,
                                     const QString& arbeitsdatei, platform::ocr::Lauf& lauf) {
    QProgressBar* balken = fortschrittsbalken(rahmen);
    auto* knopf = rahmen.findChild<QPushButton*>(QStringLiteral("Texterkennung_Abbrechen"));
    balken->setValue(0);
    knopf->setEnabled(true);
    QMetaObject::Connection abbrechen = QObject::connect(knopf, &QPushButton::clicked, knopf, [&lauf, knopf] {
        lauf.abbrechen = true;
        knopf->setEnabled(false);
    });

    std::optional<QString> text;
    std::exception_ptr fehler;
    const QString sprache = globOcrSprache;
    std::unique_ptr<QThread> arbeit(QThread::create([&] {
        try {
            platform::ocr::Engine engine(sprache);
            platform::imaging::speichern(bild, arbeitsdatei, platform::imaging::code::TiffPackBits, 1, 254, 0);
            QFile::setPermissions(arbeitsdatei, QFile::ReadOwner | QFile::WriteOwner);
            text = engine.erkennen(arbeitsdatei, &lauf);
        } catch (...) {
            fehler = std::current_exception();
        }
    }));
    {
        Wartesperre sperre(form, rahmen);
        QEventLoop warten;
        QObject::connect(arbeit.get(), &QThread::finished, &warten, &QEventLoop::quit);
        QTimer stand;
        QObject::connect(&stand, &QTimer::timeout, balken, [&] { balken->setValue(lauf.fortschritt.load()); });
        stand.start(100);
        arbeit->start();
        warten.exec();
        arbeit->wait();
    }
    QObject::disconnect(abbrechen);
    if (fehler) {
        try {
            std::rethrow_exception(fehler);
        } catch (const platform::Error&) {
            throw;
        } catch (const std::exception& e) {
            throw platform::Error(platform::ocr::err::Erkennung, QString::fromLocal8Bit(e.what()));
        }
    }
    return text;
}

namespace {

QString arbeitsdatei() { return QDir(core::tempOrdner()).filePath(QStringLiteral("konvert.tif")); }

void rahmenZeigen(QWidget& form, QGroupBox& rahmen) {
    fortschrittsbalken(rahmen)->setValue(0);
    // Over the page image: not see-through.
    rahmen.setAutoFillBackground(true);
    rahmen.resize(std::max(rahmen.width(), 300), std::max(rahmen.height(), 64));
    rahmen.move((form.width() - rahmen.width()) / 2, (form.height() - rahmen.height()) / 2);
    rahmen.show();
    rahmen.raise();
    form.repaint();
}

}  // namespace

void Bildanzeige::Volltext_erkennen() {
    if (ocrLaeuft_) return;
    ocrLaeuft_ = true;
    const QString vorher = text3_->toPlainText();
    platform::ocr::Lauf lauf;
    sanduhr(true);
    rahmenZeigen(*this, *frame5_);
    text3_->clear();
    try {
        if (!lead1_->isHidden() && lead1_->hatBitmap()) {
            // Only the page shown, at the file page's full size with the edits made.
            const std::optional<QString> text =
                Bild_erkennen(*this, *frame5_, lead1_->vollesBild(), arbeitsdatei(), lauf);
            if (text) text3_->setPlainText(*text);
        }
        if (auto* b = browser()) {
            text3_->moveCursor(QTextCursor::End);
            text3_->insertPlainText(b->text());
        }
    } catch (const platform::Error& e) {
        // Without an engine the box keeps what it held.
        if (e.number() == platform::ocr::err::KeineSprachdaten) text3_->setPlainText(vorher);
        frame5_->hide();
        mauszeigerZuruecksetzen();
        ocrLaeuft_ = false;
        MsgBox(kTexterkennungFehler, vbExclamation, e.description());
        return;
    }
    frame5_->hide();
    sanduhr(false);
    QApplication::clipboard()->clear();
    ocrLaeuft_ = false;
}

void Bildanzeige::Zonentext_erkennen() {
    if (ocrLaeuft_) return;
    ocrLaeuft_ = true;
    platform::ocr::Lauf lauf;
    Sanduhr sanduhr;
    text3_->clear();
    // The box focused when the zone was marked: focus moving while the
    // recognition waits does not redirect its text.
    const int feld = globFokusFeld;
    try {
        std::optional<QString> text = QString();
        if (lead2_->hatBitmap()) {
            rahmenZeigen(*this, *frame5_);
            text = Bild_erkennen(*this, *frame5_, lead2_->vollesBild(), arbeitsdatei(), lauf);
            frame5_->hide();
        }
        if (text) {
            if (feld >= 1 && feld <= 95 && feld < text1_.size()) {
                QLineEdit* box = text1_[feld];
                box->setFocus();
                box->setText(ohneZeilenende(*text));
                box->end(false);
            } else if (feld == 98) {
                text2_->setFocus();
                text2_->setPlainText(*text);
            } else if (feld == 99) {
                text3_->setFocus();
                text3_->setPlainText(*text);
            }
        }
    } catch (...) {
        // A zone that cannot be read leaves the box as it was.
        frame5_->hide();
    }
    core::globUebergabe.clear();
    mauszeigerZuruecksetzen();
    ocrLaeuft_ = false;
}

}  // namespace capture
