// The floor of the start-up benchmark: a bare Qt program that shows a
// dialog of the login window's kind (a picture, two labelled entry boxes,
// a check box, three buttons), writes "angezeigt" when it is first drawn
// and ends.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <cstdio>
#include <cstdlib>

namespace {

class Gezeichnet final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            std::fputs("angezeigt\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog d;
    d.setWindowTitle(QStringLiteral("Anmeldung"));
    auto* g = new QGridLayout(&d);
    auto* bild = new QLabel(&d);
    bild->setPixmap(d.style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
    g->addWidget(bild, 0, 0, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Benutzername"), &d), 0, 1);
    g->addWidget(new QLineEdit(&d), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Kennwort"), &d), 1, 1);
    auto* kennwort = new QLineEdit(&d);
    kennwort->setEchoMode(QLineEdit::Password);
    g->addWidget(kennwort, 1, 2);
    g->addWidget(new QCheckBox(QStringLiteral("Kennwort ändern"), &d), 2, 2);
    g->addWidget(new QPushButton(QStringLiteral("?"), &d), 3, 0);
    g->addWidget(new QPushButton(QStringLiteral("OK"), &d), 3, 1);
    g->addWidget(new QPushButton(QStringLiteral("Abbruch"), &d), 3, 2);
    Gezeichnet gezeichnet;
    d.installEventFilter(&gezeichnet);
    d.show();
    return app.exec();
}
