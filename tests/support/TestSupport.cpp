#include "support/TestSupport.h"

#include "platform/text/Error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QPrinter>
#include <QTimer>
#include <sys/stat.h>

namespace testhilfe {

using namespace platform::ui;

UiScript::UiScript() {
    // Each test starts its file dialogs afresh, whatever an earlier one chose.
    Dateiordner_vergessen();
    vorher_ = &backend();
    setBackend(this);
}

UiScript::~UiScript() {
    setBackend(nullptr);
    for (const Erwartung& e : erwartet_)
        ADD_FAILURE() << "Erwartet, aber nicht gezeigt: " << e.text.toStdString();
}

UiScript& UiScript::meldung(const QString& textTeil, int antwort, std::optional<QString> titel,
                            std::optional<int> icon) {
    Erwartung e{Art::Meldung, textTeil};
    e.antwort = antwort;
    e.titel = std::move(titel);
    e.icon = icon;
    erwartet_.push_back(std::move(e));
    return *this;
}

UiScript& UiScript::eingabe(std::optional<QString> antwort) {
    Erwartung e{Art::Eingabe, QStringLiteral("Eingabe")};
    e.eingabe = std::move(antwort);
    erwartet_.push_back(std::move(e));
    return *this;
}

UiScript& UiScript::datei(QStringList dateien, int filterIndex) {
    Erwartung e{Art::Datei, QStringLiteral("Dateidialog")};
    e.datei.ok = true;
    e.datei.dateien = std::move(dateien);
    e.datei.filterIndex = filterIndex;
    erwartet_.push_back(std::move(e));
    return *this;
}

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

UiScript& UiScript::dialog(const QString& objectName, std::function<void(QDialog&)> handler) {
    Erwartung e{Art::Dialog, objectName};
    e.handler = std::move(handler);
    erwartet_.push_back(std::move(e));
    return *this;
}

UiScript& UiScript::druckdialog(const QString& pdfDatei) {
    Erwartung e{Art::Druck, QStringLiteral("Druckdialog")};
    e.eingabe = pdfDatei;
    erwartet_.push_back(std::move(e));
    return *this;
}

UiScript& UiScript::druckerwahl(std::function<bool(Druckerwahl&)> handler) {
    Erwartung e{Art::Druckerwahl, QStringLiteral("Druckerwahl")};
    e.druckerwahl = std::move(handler);
    erwartet_.push_back(std::move(e));
    return *this;
}

UiScript& UiScript::druckdialogAbbrechen() {
    erwartet_.push_back(Erwartung{Art::Druck, QStringLiteral("Druckdialog")});
    return *this;
}

bool UiScript::druckerwahl(Druckerwahl& d) {
    druckerwahlen_.push_back(d);
    auto e = naechste(Art::Druckerwahl, QStringLiteral("Druckerwahl"));
    return e && e->druckerwahl && e->druckerwahl(d);
}

std::optional<UiScript::Erwartung> UiScript::naechste(Art art, const QString& was) {
    if (erwartet_.empty() || erwartet_.front().art != art) {
        ADD_FAILURE() << "Unerwartet gezeigt: " << was.toStdString()
                      << (erwartet_.empty() ? std::string()
                                            : " (erwartet: " + erwartet_.front().text.toStdString() + ")");
        return std::nullopt;
    }
    Erwartung e = std::move(erwartet_.front());
    erwartet_.pop_front();
    return e;
}

int UiScript::messageBox(const Meldung& m) {
    meldungen_.push_back(m);
    auto e = naechste(Art::Meldung, m.text);
    if (!e) return m.standardAntwort();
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

int UiScript::showModal(QDialog& dialog) {
    auto e = naechste(Art::Dialog, dialog.objectName());
    if (!e) return QDialog::Rejected;
    EXPECT_EQ(dialog.objectName().toStdString(), e->text.toStdString());
    QPointer<QDialog> p(&dialog);
    auto handler = e->handler;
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
    watchdog.start(20000);
    return dialog.exec();
}

bool UiScript::druckDialog(QPrinter& drucker, const DruckDialog& d) {
    druckDialoge_.push_back(d);
    auto e = naechste(Art::Druck, QStringLiteral("Druckdialog"));
    if (!e || !e->eingabe) return false;
    drucker.setOutputFormat(QPrinter::PdfFormat);
    drucker.setOutputFileName(*e->eingabe);
    return true;
}

Programmordner::Programmordner() {
    vorher_ = qgetenv("BELEGARIUM_HOME");
    qputenv("BELEGARIUM_HOME", QFile::encodeName(dir_.path()));
}

Programmordner::~Programmordner() {
    if (vorher_.isEmpty()) qunsetenv("BELEGARIUM_HOME");
    else qputenv("BELEGARIUM_HOME", vorher_);
}

void klicke(QObject* wurzel, const QString& name) {
    auto* b = finde<QAbstractButton>(wurzel, name);
    if (b) QTest::mouseClick(b, Qt::LeftButton);
}

void tippe(QObject* wurzel, const QString& name, const QString& text) {
    auto* w = finde<QWidget>(wurzel, name);
    if (!w) return;
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->clear();
    QTest::keyClicks(w, text);
}

QByteArray alleBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(static_cast<char>(i));
    return b;
}

long fehlerVon(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}

QJsonObject liesExport(const QString& art, const QString& datei, const QString& trenner) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BELEGARIUM_TEST_SUPPORT "/lies_export.py"), art, datei, trenner});
    if (!py.waitForFinished(60000)) {
        ADD_FAILURE() << "Leser hängt: " << art.toStdString();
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

QByteArray lies(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

long spitzenspeicherKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& z : f.readAll().split('\n'))
        if (z.startsWith("VmHWM:")) return z.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int modus(const QString& pfad) {
    struct stat st {};
    if (::lstat(QFile::encodeName(pfad).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << pfad.toStdString();
    f.write(inhalt);
}

QString dokumentordner() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(d).isDir() ? d : QDir::homePath();
}

}  // namespace testhilfe
