#pragma once
// The six-page wizard that creates a document archive. Besides the controls
// of ErstellenBasis: SSTab1 (the pages, tab strip hidden), Frame6
// "Navigation" with xpButton7 "<< Zurück" and xpButton8 "Weiter >>".
#include "archives/Erstellen.h"

class QTabWidget;

namespace archives {

class ErstellenWIZ : public ErstellenBasis {
    Q_OBJECT
public:
    explicit ErstellenWIZ(QWidget* owner = nullptr);
    int seite() const;  // 1 to 6

private:
    void weiter();
    void zurueck();
    void seitenStandard();

    QTabWidget* SSTab1;
    QPushButton* xpButton7;
    QPushButton* xpButton8;
};

}  // namespace archives
