#include "platform/grid/DataGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/text/Datum.h"

namespace platform::grid {

namespace dao = platform::dao;

namespace {

constexpr int kTwips = 15;

QString anzeige(const QVariant& v) {
    if (v.isNull()) return {};
    if (dao::isCurrency(v)) return text::waehrungText(v.value<dao::Currency>());
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? text::datumText(dt.date()) : text::datumZeitText(dt);
    }
    case QMetaType::QDate: return text::datumText(v.toDate());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case QMetaType::QByteArray: return QStringLiteral("(Binär)");
    case QMetaType::Double:
    case QMetaType::Float: return QLocale(QLocale::German).toString(v.toDouble());
    default: return v.toString();
    }
}

// Orders values of one column: Null first, numbers and dates by value,
// text without regard to case.
bool kleiner(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    if (dao::isCurrency(a) && dao::isCurrency(b)) return a.value<dao::Currency>() < b.value<dao::Currency>();
    const QPartialOrdering o = QVariant::compare(a, b);
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
    if (o == QPartialOrdering::Unordered) return a.toString() < b.toString();
    return o == QPartialOrdering::Less;
}

}  // namespace

class DataGridModel : public QAbstractTableModel {
public:
    struct Zeile {
        dao::Bookmark bookmark = 0;
        QList<QVariant> werte;
    };

    explicit DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(zeilen.size()); }
    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(namen.size());
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid() || role != Qt::DisplayRole) return {};
        const Zeile& z = zeilen[i.row()];
        return i.column() < z.werte.size() ? anzeige(z.werte[i.column()]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return section < namen.size() ? namen[section] : QVariant();
        return section + 1;
    }

    void lesen(dao::Recordset& rs) {
        beginResetModel();
        zeilen.clear();
        namen.clear();
        if (rs.isOpen()) {
            namen = rs.fields().names();
            if (!(rs.bof() && rs.eof())) {
                rs.moveFirst();
                while (!rs.eof()) {
                    Zeile z;
                    z.bookmark = rs.bookmark();
                    for (int c = 0; c < namen.size(); ++c) z.werte.append(rs.value(c));
                    zeilen.append(std::move(z));
                    rs.moveNext();
                }
            }
        }
        endResetModel();
    }

    void sortieren(int spalte, bool absteigend) {
        beginResetModel();
        std::stable_sort(zeilen.begin(), zeilen.end(), [&](const Zeile& a, const Zeile& b) {
            const QVariant& x = a.werte.value(spalte);
            const QVariant& y = b.werte.value(spalte);
            return absteigend ? kleiner(y, x) : kleiner(x, y);
        });
        endResetModel();
    }

    int zeileVon(dao::Bookmark b) const {
        for (int i = 0; i < zeilen.size(); ++i)
            if (zeilen[i].bookmark == b) return i;
        return -1;
    }

    QStringList namen;
    QList<Zeile> zeilen;
    dao::Recordset rs;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->hide();
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Tabelle"));
    model_ = new DataGridModel(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->verticalHeader()->setDefaultSectionSize(20);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(caption_);
    l->addWidget(view_);

    QHeaderView* kopf = view_->horizontalHeader();
    connect(kopf, &QHeaderView::sectionClicked, this, [this](int s) { emit HeaderClick(s + 1); });
    connect(kopf, &QHeaderView::sectionResized, this, [this](int s, int, int neu) {
        if (!layoutWirdGeladen_ && neu > 0) emit ColumnResized(s + 1);
    });
    connect(kopf, &QHeaderView::sectionMoved, this, [this](int s, int, int) {
        if (!layoutWirdGeladen_) emit ColumnMoved(s + 1);
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) emit DblClick();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { folgeZeile(); });
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
}

DataGrid::~DataGrid() = default;

void DataGrid::setCaption(const QString& c) {
    caption_->setText(c);
    caption_->setVisible(!c.isEmpty());
}

QString DataGrid::caption() const { return caption_->text(); }

void DataGrid::setRecordset(const dao::Recordset& rs) {
    model_->rs = rs;
    sortSpalte_ = 0;
    model_->lesen(model_->rs);
    if (!model_->zeilen.isEmpty()) setRow(1);
}

dao::Recordset DataGrid::Recordset() const { return model_->rs; }

long DataGrid::Rows() const { return model_->rowCount(); }
int DataGrid::Cols() const { return model_->columnCount(); }

long DataGrid::Row() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void DataGrid::setRow(long row) {
    if (row < 1 || row > Rows()) {
        view_->selectionModel()->clearSelection();
        view_->setCurrentIndex(QModelIndex());
        return;
    }
    int spalte = 0;
    while (spalte < Cols() - 1 && view_->isColumnHidden(spalte)) ++spalte;
    view_->setCurrentIndex(model_->index(static_cast<int>(row) - 1, spalte));
    view_->selectRow(static_cast<int>(row) - 1);
    folgeZeile();
}

void DataGrid::folgeZeile() {
    const long r = Row();
    if (r > 0 && model_->rs.isOpen()) model_->rs.setBookmark(model_->zeilen[r - 1].bookmark);
    emit RowChange();
}

bool DataGrid::columnVisible(int col) const { return col >= 1 && col <= Cols() && !view_->isColumnHidden(col - 1); }

void DataGrid::setColumnVisible(int col, bool visible) {
    if (col < 1 || col > Cols()) return;
    view_->setColumnHidden(col - 1, !visible);
    if (visible && view_->columnWidth(col - 1) == 0) view_->setColumnWidth(col - 1, 100);
}

int DataGrid::columnWidth(int col) const {
    if (col < 1 || col > Cols()) return 0;
    return view_->horizontalHeader()->sectionSize(col - 1) * kTwips;
}

void DataGrid::setColumnWidth(int col, int twips) {
    if (col < 1 || col > Cols()) return;
    view_->setColumnWidth(col - 1, twips / kTwips);
}

QString DataGrid::columnCaption(int col) const { return model_->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString(); }

QString DataGrid::text(long row, int col) const {
    return model_->data(model_->index(static_cast<int>(row) - 1, col - 1), Qt::DisplayRole).toString();
}

void DataGrid::setAutoWidth(bool on) {
    autoWidth_ = on;
    view_->horizontalHeader()->setStretchLastSection(on);
}

void DataGrid::SetRedraw(bool suspend) { view_->setUpdatesEnabled(!suspend); }

// The layout: the columns in shown order, each "column:width" (column from
// 1, width in twips), separated by ";".
void DataGrid::SaveLayout(const QString& app, const QString& section, const QString& key) const {
    QStringList teile;
    const QHeaderView* kopf = view_->horizontalHeader();
    for (int v = 0; v < kopf->count(); ++v) {
        const int s = kopf->logicalIndex(v);
        const int breite = kopf->isSectionHidden(s) ? kopf->defaultSectionSize() : kopf->sectionSize(s);
        teile << QStringLiteral("%1:%2").arg(s + 1).arg(breite * kTwips);
    }
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, app, app);
    ini.setValue(section + QLatin1Char('/') + key, teile.join(QLatin1Char(';')));
}

void DataGrid::LoadLayout(const QString& app, const QString& section, const QString& key) {
    QSettings ini(QSettings::IniFormat, QSettings::UserScope, app, app);
    const QString text = ini.value(section + QLatin1Char('/') + key).toString();
    if (text.isEmpty()) return;
    layoutWirdGeladen_ = true;
    QHeaderView* kopf = view_->horizontalHeader();
    int ziel = 0;
    for (const QString& teil : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = teil.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const int spalte = p.value(0).toInt(&ok1) - 1;
        const int twips = p.value(1).toInt(&ok2);
        if (!ok1 || !ok2 || spalte < 0 || spalte >= kopf->count()) continue;
        kopf->moveSection(kopf->visualIndex(spalte), std::min(ziel++, kopf->count() - 1));
        if (twips > 0) kopf->resizeSection(spalte, twips / kTwips);
    }
    layoutWirdGeladen_ = false;
}

void DataGrid::SortByColumn(int col) {
    if (col < 1 || col > Cols()) return;
    sortAbsteigend_ = col == sortSpalte_ ? !sortAbsteigend_ : false;
    sortSpalte_ = col;
    const long r = Row();
    const dao::Bookmark b = r > 0 ? model_->zeilen[r - 1].bookmark : 0;
    model_->sortieren(col - 1, sortAbsteigend_);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(col - 1, sortAbsteigend_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (r > 0) setRow(model_->zeileVon(b) + 1);
}

void DataGrid::Refresh() {
    const long r = Row();
    const dao::Bookmark b = r > 0 ? model_->zeilen[r - 1].bookmark : 0;
    const bool warAktiv = r > 0;
    if (model_->rs.isOpen()) model_->rs.requery();
    model_->lesen(model_->rs);
    if (sortSpalte_ > 0) model_->sortieren(sortSpalte_ - 1, sortAbsteigend_);
    const int neu = warAktiv ? model_->zeileVon(b) : -1;
    if (neu >= 0) setRow(neu + 1);
    else if (!model_->zeilen.isEmpty()) setRow(std::min<long>(std::max<long>(r, 1), Rows()));
    else setRow(0);
    view_->viewport()->update();
}

bool DataGrid::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == view_->viewport() && ev->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(ev);
        const int knopf = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 4;
        emit MouseDown(knopf);
    }
    if (obj == view_ && ev->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Delete) {
        if (!allowDelete_ || Row() < 1 || !model_->rs.isOpen()) return true;
        model_->rs.setBookmark(model_->zeilen[Row() - 1].bookmark);
        model_->rs.deleteCurrent();
        Refresh();
        return true;
    }
    return QWidget::eventFilter(obj, ev);
}

}  // namespace platform::grid
