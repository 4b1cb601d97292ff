#pragma once
// The about box: product, tagline and version; a hidden button on the left
// picture turns it into a star field with the credits.
#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <random>

class QLabel;
class QTimer;

namespace core {

// The program's version as the about box and the window caption show it.
constexpr int kVersionHaupt = 1, kVersionNeben = 0, kVersionRevision = 0;

// Major, minor and revision joined by "." (also when a part is 0).
QString Versionstext(int haupt, int neben, int revision);

struct Stern {
    int x = 0, y = 0, z = 0;
    int d = 1;
    QPoint letzte;
};

class Info : public QDialog {
public:
    static constexpr int kSterne = 101;

    explicit Info(QWidget* owner = nullptr, int haupt = kVersionHaupt, int neben = kVersionNeben,
                  int revision = kVersionRevision);

    void xpButton4_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    bool animiert() const { return animiert_; }
    std::array<Stern, kSterne>& sterne() { return sterne_; }
    int geschwindigkeit() const { return geschwindigkeit_; }
    // Grey value c of a star at depth z (near white, far dark).
    static int helligkeit(int z);
    QTimer* timer1() const { return timer1_; }
    QTimer* timer2() const { return timer2_; }
    // The star field as drawn so far (empty before the animation).
    const QImage& feld() const { return feld_; }
    void setzeZufall(unsigned saat) { zufall_.seed(saat); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Timer_aus();
    QLabel* label(const char* name, const QString& text, QWidget* parent = nullptr);

    std::array<Stern, kSterne> sterne_{};
    int geschwindigkeit_ = -5;
    int massstab_ = 2038;
    int tiefenversatz_ = 256;
    bool animiert_ = false;
    QImage feld_;
    QTimer* timer1_;
    QTimer* timer2_;
    std::mt19937 zufall_{std::random_device{}()};
};

// Modal at start-up; owned by the main window and not waited for from the menu.
void Info_zeigen(QWidget* owner, bool modal);

}  // namespace core
