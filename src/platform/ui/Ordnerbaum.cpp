/*
 * Opens a folder tree at a given folder and keeps that folder in view while the model is still
 * loading. Ordnerbaum_oeffnen selects the folder, expands its parents and leaves a helper object
 * behind as a child of the tree. The helper scrolls again whenever the model loads, inserts or
 * re-sorts rows, and removes itself at the first click, wheel turn or key press.
 */
#include "platform/ui/Ordnerbaum.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QPointer>
#include <QTreeView>

namespace platform::ui {

namespace {

constexpr char kName[] = "Ordnerbaum_Nachfuehrung";

// Follows the proposed folder until the user works in the tree; then it
// goes, and with it its connections.
class Nachfuehrung final : public QObject {
public:
    Nachfuehrung(QTreeView& baum, QFileSystemModel& modell, const QString& pfad)
        : QObject(&baum), baum_(baum), modell_(&modell), pfad_(pfad) {
        setObjectName(QLatin1String(kName));
        const auto nach = [this] { nachfuehren(); };
        connect(&modell, &QFileSystemModel::directoryLoaded, this, nach);
        connect(&modell, &QAbstractItemModel::rowsInserted, this, nach);
        connect(&modell, &QAbstractItemModel::layoutChanged, this, nach);
        baum.installEventFilter(this);
        // Mouse and wheel events arrive at the viewport, keys at the tree itself, so both are
        // watched.
        baum.viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        // Deleted later because this object is still handling the event; false lets the tree act
        // on it.
        if (t == QEvent::MouseButtonPress || t == QEvent::Wheel || t == QEvent::KeyPress) deleteLater();
        return false;
    }

private:
    void nachfuehren() {
        if (!modell_) return;
        const QModelIndex i = baum_.currentIndex();
        // Scrolls only while the proposed folder is still the current one.
        if (modell_->filePath(i) == pfad_) baum_.scrollTo(i);
    }

    QTreeView& baum_;
    QPointer<QFileSystemModel> modell_;
    QString pfad_;
};

}  // namespace

bool Ordnerbaum_oeffnen(QTreeView& baum, QFileSystemModel& modell, const QString& pfad) {
    // A folder chosen again replaces the one followed before.
    for (QObject* alt : baum.children())
        if (alt->objectName() == QLatin1String(kName)) delete alt;
    if (pfad.isEmpty()) return false;
    const QModelIndex start = modell.index(pfad);
    if (!start.isValid()) return false;
    baum.setCurrentIndex(start);
    for (QModelIndex p = start.parent(); p.isValid(); p = p.parent()) baum.expand(p);
    baum.scrollTo(start);
    // The model's own spelling of the path is kept, since nachfuehren compares it with filePath.
    new Nachfuehrung(baum, modell, modell.filePath(start));
    return true;
}

}  // namespace platform::ui
