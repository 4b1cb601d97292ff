#pragma once
// A folder tree (a tree view over a QFileSystemModel) that opens at a
// proposed folder.
class QFileSystemModel;
class QString;
class QTreeView;

namespace platform::ui {

// Makes `pfad` the tree's current folder, its branch unfolded and in view.
// The model reads each folder on a thread of its own and sorts it
// afterwards: as the folders on the way arrive, the proposed one is brought
// into view again, until the user works in the tree (a click, the wheel, a
// key). False when the model has no such folder.
bool Ordnerbaum_oeffnen(QTreeView& baum, QFileSystemModel& modell, const QString& pfad);

}  // namespace platform::ui
