#pragma once
// The time-stamp dialogs of the hit lists: when and by whom the current
// record was archived. `Zeitstempel` serves the floating list,
// `Zeitstempel2` the docked panel; both look the same.
#include <QDialog>
#include <QString>

class QLabel;

namespace search {

struct Zeitstempelteile {
    QString datum, uhrzeit;
    bool geteilt = false;  // the text holds a blank
};
// Date and time of a stored time stamp ("13.12.2026 21:17:04"): the text
// before and after its last blank.
Zeitstempelteile Zeitstempel_teilen(const QString& zeitstempel);

class Zeitstempel : public QDialog {
    Q_OBJECT
public:
    // `name` is "Zeitstempel" or "Zeitstempel2"; the values are those of
    // the host's current row (empty when they could not be read).
    Zeitstempel(const QString& name, const QString& zeitstempel, const QString& benutzer, QWidget* parent = nullptr);

private:
    QLabel* label4_;
    QLabel* label5_;
    QLabel* label6_;
};

}  // namespace search
