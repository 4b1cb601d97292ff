/*
 * Reads text from image files with Tesseract. An Engine loads its language data once and can then
 * recognise one image after another; an optional Lauf carries the stop request in and the progress
 * out through Tesseract's callbacks. threadgrenzeSichern stands apart: it restarts the process
 * with a limit on OpenMP threads.
 */
#include "platform/ocr/Texterkennung.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <unistd.h>

#include "platform/text/Error.h"

namespace platform::ocr {

namespace {

bool abbrechenGewuenscht(void* lauf, int) { return static_cast<Lauf*>(lauf)->stop(); }

bool fortschrittMelden(tesseract::ETEXT_DESC* monitor, int, int, int, int) {
    auto* lauf = static_cast<Lauf*>(monitor->cancel_this);
    lauf->fortschritt.store(monitor->progress);
    if (lauf->melden) lauf->melden(monitor->progress);
    return true;
}

}  // namespace

Engine::Engine(const QString& sprache, const QString& datenordner) : api_(std::make_unique<tesseract::TessBaseAPI>()) {
    const QByteArray ordner = QFile::encodeName(datenordner);
    // Recognition must not write debug files or print into the program's output.
    api_->SetVariable("debug_file", "/dev/null");
    // An empty folder is passed as null, which leaves Tesseract to find its data by its own rules.
    if (api_->Init(ordner.isEmpty() ? nullptr : ordner.constData(), sprache.toLatin1().constData()) != 0) {
        api_.reset();
        throw Error(err::KeineSprachdaten,
                    QStringLiteral("Die Sprachdaten der Texterkennung (%1) sind nicht installiert.").arg(sprache));
    }
    // A page or zone is read as one block of text, the engine's own default
    // (the benchmark asks the command for the same mode).
    api_->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
}

Engine::~Engine() {
    if (api_) api_->End();
}

std::optional<QString> Engine::erkennen(const QString& datei, Lauf* lauf) {
    const QByteArray pfad = QFile::encodeName(datei);
    Pix* pix = pixRead(pfad.constData());
    if (!pix)
        throw Error(err::Lesefehler, QStringLiteral("Die Datei %1 kann nicht als Bild gelesen werden.").arg(datei));
    api_->SetImage(pix);
    tesseract::ETEXT_DESC monitor;
    if (lauf) {
        monitor.cancel = &abbrechenGewuenscht;
        monitor.cancel_this = lauf;
        monitor.progress_callback2 = &fortschrittMelden;
    }
    const int rc = api_->Recognize(lauf ? &monitor : nullptr);
    pixDestroy(&pix);
    // Tested before `rc`, so that a requested stop gives nullopt and not an exception, whatever
    // the engine returned.
    if (lauf && lauf->stop()) {
        api_->Clear();
        return std::nullopt;
    }
    if (rc != 0) {
        api_->Clear();
        throw Error(err::Erkennung, QStringLiteral("Die Texterkennung ist an der Seite gescheitert."));
    }
    std::unique_ptr<char[]> text(api_->GetUTF8Text());
    // Frees the page's image and results but keeps the language data for the next call.
    api_->Clear();
    if (lauf) {
        lauf->fortschritt.store(100);
        if (lauf->melden) lauf->melden(100);
    }
    return text ? QString::fromUtf8(text.get()) : QString();
}

void threadgrenzeSichern(char** argv) {
    // A set variable is respected and also marks the second start, which keeps the restart from
    // repeating forever. The restart is needed because OpenMP reads its limits when it is loaded.
    // execv discards the running program on success, so call this before any other work.
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execv("/proc/self/exe", argv);
    // Started as it is: recognition works, only wider.
}

}  // namespace platform::ocr
