#pragma once
// German text recognition on Tesseract. One engine reads one-bit TIFF work
// files and returns their text with line ends; it may run on any thread, one
// engine a thread. Make one per run: loading the language data is the
// costly part, recognising a page reuses it.
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tesseract {
class TessBaseAPI;
}

namespace platform::ocr {

namespace err {
constexpr long KeineSprachdaten = 429;  // the engine cannot be made
constexpr long Lesefehler = 20007;      // the work file cannot be read
constexpr long Erkennung = 1004;        // the engine failed on the page
}  // namespace err

// Shared with the thread that waits: how far the page is (0 to 100), and
// the wish to stop. `gestoppt` and `melden`, when set, are asked and told
// from the engine's thread as well.
struct Lauf {
    std::atomic<int> fortschritt{0};
    std::atomic<bool> abbrechen{false};
    std::function<bool()> gestoppt;
    std::function<void(int)> melden;
    bool stop() const { return abbrechen.load() || (gestoppt && gestoppt()); }
};

class Engine {
public:
    // Throws platform::Error KeineSprachdaten when the language data is
    // missing. `sprache` is Tesseract's code; `datenordner` empty is the
    // installation's own tessdata folder.
    explicit Engine(const QString& sprache = QStringLiteral("deu"), const QString& datenordner = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The text of the image file's first page; nullopt when `lauf` asked to
    // stop. Throws platform::Error (Lesefehler, Erkennung).
    std::optional<QString> erkennen(const QString& datei, Lauf* lauf = nullptr);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

// OpenMP in the engine otherwise starts a team per core for every line and
// costs three times the processor time for the same wall time, against every
// other program on the machine. OMP_THREAD_LIMIT is read once when the
// process loads the runtime, so a program that finds it unset sets it and
// starts itself again; call first thing in main(). Returns only when the
// limit holds (or the new start failed).
void threadgrenzeSichern(char** argv);

}  // namespace platform::ocr
