#include "platform/grid/DataGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "platform/dao/JetLike.h"
#include "platform/log/Protokoll.h"
#include "platform/text/Datum.h"

namespace platform::grid {

namespace dao = platform::dao;

QString anzeigetext(const QVariant& v) {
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

namespace {

constexpr int kTwips = 15;

QString anzeige(const QVariant& v) { return anzeigetext(v); }

// While it lives, the view measures a column by the rows it draws: its own
// measure (the column header's precision) takes a thousand rows, and each
// row it takes is read from the archive. A hidden view draws none and keeps
// its measure.
class NurGezeichneteZeilen {
public:
    explicit NurGezeichneteZeilen(QTableView& v)
        : kopf_(*v.horizontalHeader()), vorher_(kopf_.resizeContentsPrecision()) {
        if (v.isVisible()) kopf_.setResizeContentsPrecision(0);
    }
    ~NurGezeichneteZeilen() { kopf_.setResizeContentsPrecision(vorher_); }
    NurGezeichneteZeilen(const NurGezeichneteZeilen&) = delete;
    NurGezeichneteZeilen& operator=(const NurGezeichneteZeilen&) = delete;

private:
    QHeaderView& kopf_;
    int vorher_;
};

// A header that measures each caption once. The table asks for the size of
// every section whenever one is reset, hidden or shown, or rows come, and the
// header lays each caption out anew to answer; every list of an archive has
// the same captions and row numbers. The answer depends only on the text, the
// font, the style, whether the header runs across or down and whether a sort
// mark is shown (the model gives no size, font or icon of its own), so the
// measures are kept for all headers by those.
class Kopfleiste : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logical) const override {
        ensurePolished();
        const QString schluessel =
            QStringLiteral("%1|%2|%3|%4|%5|")
                .arg(style()->name(), QString::number(reinterpret_cast<quintptr>(style()), 16), font().key())
                .arg(orientation() == Qt::Horizontal ? 1 : 0)
                .arg(isSortIndicatorShown() ? 1 : 0) +
            (model() ? model()->headerData(logical, orientation(), Qt::DisplayRole).toString() : QString());
        static QHash<QString, QSize> masse;
        if (const auto it = masse.constFind(schluessel); it != masse.constEnd()) return *it;
        if (masse.size() >= 4096) masse.clear();
        const QSize s = QHeaderView::sectionSizeFromContents(logical);
        masse.insert(schluessel, s);
        return s;
    }
};

// Cells of one line are measured and drawn by the font alone: the style
// lays each cell's text out once to measure it and twice more to draw it,
// the most of what drawing a page of rows costs. Here a text is shaped
// once for its width (kept for the drawing that follows the measuring) and
// once to draw it. The background, the selection and the focus frame are
// the style's; other cells are wholly the style's.
class Zellmaler : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        if (!einzeilig(o)) return QStyledItemDelegate::paint(p, option, index);
        const QWidget* w = o.widget;
        const QStyle* stil = w ? w->style() : QApplication::style();
        p->save();
        p->setClipRect(o.rect);
        stil->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, w);
        if (!o.text.isEmpty()) {
            QPalette::ColorGroup gruppe = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            if (gruppe == QPalette::Normal && !(o.state & QStyle::State_Active)) gruppe = QPalette::Inactive;
            p->setPen(
                o.palette.color(gruppe, o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
            p->setFont(o.font);
            const int r = rand(o);
            const QRect platz = o.rect.adjusted(r, 0, -r, 0);
            QString text = o.text;
            qreal b = breite(o);
            if (b > platz.width()) {
                text = o.fontMetrics.elidedText(o.text, o.textElideMode, platz.width());
                b = QFontMetricsF(o.font).horizontalAdvance(text);
            }
            const QFontMetrics& fm = o.fontMetrics;
            qreal x = platz.left();
            if (o.displayAlignment & Qt::AlignRight)
                x = platz.left() + platz.width() - b;
            else if (o.displayAlignment & Qt::AlignHCenter)
                x = platz.left() + (platz.width() - b) / 2;
            int y = platz.top() + (platz.height() - fm.height()) / 2 + fm.ascent();
            if (o.displayAlignment & Qt::AlignTop)
                y = platz.top() + fm.ascent();
            else if (o.displayAlignment & Qt::AlignBottom)
                y = platz.bottom() + 1 - fm.descent();
            p->drawText(QPointF(x, y), text);
        }
        if (o.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect f;
            f.QStyleOption::operator=(o);
            f.rect = stil->subElementRect(QStyle::SE_ItemViewItemFocusRect, &o, w);
            f.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            const QPalette::ColorGroup gruppe = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            f.backgroundColor =
                o.palette.color(gruppe, o.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
            stil->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, w);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        if (!einzeilig(o)) return QStyledItemDelegate::sizeHint(option, index);
        // The style's height of a line in this font, asked once.
        schrift(o);
        if (hoehe_ == 0)
            hoehe_ = std::max(QStyledItemDelegate::sizeHint(option, QModelIndex()).height(), o.fontMetrics.height());
        return {qCeil(breite(o)) + 2 * rand(o), hoehe_};
    }

private:
    static bool einzeilig(const QStyleOptionViewItem& o) {
        const auto nurText =
            QStyleOptionViewItem::ViewItemFeatures(QStyleOptionViewItem::HasDisplay) | QStyleOptionViewItem::Alternate;
        return !(o.features & ~nurText) && !(o.state & QStyle::State_Editing) && o.direction == Qt::LeftToRight &&
               !o.text.contains(QLatin1Char('\n')) && !o.text.contains(QChar::LineSeparator) &&
               !o.text.contains(QLatin1Char('\t'));
    }
    static int rand(const QStyleOptionViewItem& o) {
        const QStyle* stil = o.widget ? o.widget->style() : QApplication::style();
        return stil->pixelMetric(QStyle::PM_FocusFrameHMargin, &o, o.widget) + 1;
    }
    // The width of a cell's text: measured for fitting the columns, then
    // drawn. Kept for the texts of a few pages.
    qreal breite(const QStyleOptionViewItem& o) const {
        schrift(o);
        if (const auto it = breiten_.constFind(o.text); it != breiten_.constEnd()) return *it;
        if (breiten_.size() >= 4096) breiten_.clear();
        const qreal b = QFontMetricsF(o.font).horizontalAdvance(o.text);
        breiten_.insert(o.text, b);
        return b;
    }
    // What is kept holds for one font: another one starts anew.
    void schrift(const QStyleOptionViewItem& o) const {
        if (schrift_ == o.font) return;
        schrift_ = o.font;
        hoehe_ = 0;
        breiten_.clear();
    }
    mutable QFont schrift_;
    mutable int hoehe_ = 0;
    mutable QHash<QString, qreal> breiten_;
};

// Orders values of one column: Null first, numbers and dates by value,
// text without regard to case.
bool kleiner(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
    if (dao::isCurrency(a) && dao::isCurrency(b)) return a.value<dao::Currency>() < b.value<dao::Currency>();
    const QPartialOrdering o = QVariant::compare(a, b);
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return dao::jet::compareText(a.toString(), b.toString()) < 0;  // as the engine sorts: Ä beside A
    if (o == QPartialOrdering::Unordered) return a.toString() < b.toString();
    return o == QPartialOrdering::Less;
}

}  // namespace

class DataGridModel : public QAbstractTableModel {
public:
    // Rows are read from the recordset when drawn; only this many are kept.
    static constexpr int kBehalten = 1024;

    explicit DataGridModel(DataGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : static_cast<int>(anzahl); }
    int columnCount(const QModelIndex& p = {}) const override {
        return p.isValid() ? 0 : static_cast<int>(namen.size());
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (i.isValid() && role == Qt::BackgroundRole) {
            if (zeilenfarbe) {
                const QColor c = zeilenfarbe(werte(i.row()));
                if (c.isValid()) return c;
            }
            // Rows counted from 1: the first is odd.
            const QColor& wechsel = (i.row() + 1) % 2 == 0 ? gerade : ungerade;
            return wechsel.isValid() ? QVariant(wechsel) : QVariant();
        }
        // A cell too narrow for its text shows it whole as its tool tip.
        if (role == Qt::ToolTipRole) role = Qt::DisplayRole;
        if (!i.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        const QList<QVariant>& z = werte(i.row());
        return i.column() < z.size() ? anzeige(z[i.column()]) : QString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && section >= 0 && section < namen.size()) {
            // The header shows a display text where one is given; its tool
            // tip then names the field, as a typed query writes it.
            if (role == Qt::DisplayRole) return kopftext(section);
            if (role == Qt::ToolTipRole && !beschriftung.contains(section) && kopftext(section) != namen[section])
                return namen[section];
            return {};
        }
        if (role != Qt::DisplayRole) return {};
        return o == Qt::Horizontal ? QVariant() : QVariant(section + 1);
    }
    // The caption lookups and exports take: the field's name unless a
    // caption was set for the column.
    QString beschriftet(int section) const {
        if (const auto it = beschriftung.constFind(section); it != beschriftung.constEnd()) return *it;
        return section >= 0 && section < namen.size() ? namen[section] : QString();
    }
    QString kopftext(int section) const {
        if (beschriftung.contains(section)) return beschriftung.value(section);
        const QString name = section >= 0 && section < namen.size() ? namen[section] : QString();
        return kopftexte.value(name.toCaseFolded(), name);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        if (i.isValid() && grid_->AllowEdit() && editor) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        if (!i.isValid() || role != Qt::EditRole || !editor) return false;
        if (v.toString() == data(i, Qt::DisplayRole).toString()) return false;
        if (!editor(i.row() + 1, i.column() + 1, v.toString())) return false;
        vergessen(position(i.row() + 1));
        emit dataChanged(index(i.row(), 0), index(i.row(), columnCount() - 1));
        emit grid_->AfterEdit(i.row() + 1, i.column() + 1);
        return true;
    }

    // The record shown in a row (0-based); empty when it cannot be read.
    const QList<QVariant>& werte(int row) const {
        static const QList<QVariant> leer;
        if (row < 0 || row >= anzahl) return leer;
        if (ungebunden) return zeilen[static_cast<size_t>(position(row + 1))];
        if (!rs.isOpen()) return leer;
        const long pos = position(row + 1);
        auto it = cache.find(pos);
        if (it != cache.end()) return *it;
        QList<QVariant> z;
        try {
            z = rs.valuesAt(pos);
        } catch (const platform::Error&) {
            return leer;
        }
        if (cache.size() >= kBehalten) {
            cache.remove(alter.front());
            alter.pop_front();
        }
        alter.push_back(pos);
        return *cache.insert(pos, std::move(z));
    }

    // Unbound mode.
    void leeren(bool spaltenAuch) {
        beginResetModel();
        rs = dao::Recordset();
        ungebunden = true;
        zeilen.clear();
        ordnung.clear();
        anzahl = 0;
        cache.clear();
        alter.clear();
        if (spaltenAuch) namen.clear();
        endResetModel();
    }
    int spalteAnhaengen(const QString& caption) {
        const int spalte = static_cast<int>(namen.size());
        beginInsertColumns(QModelIndex(), spalte, spalte);
        namen << caption;
        endInsertColumns();
        return spalte;
    }
    void zeileAnhaengen(QList<QVariant> zellen) {
        const int r = static_cast<int>(zeilen.size());
        beginInsertRows(QModelIndex(), r, r);
        zeilen.push_back(std::move(zellen));
        anzahl = static_cast<long>(zeilen.size());
        if (!ordnung.empty()) ordnung.push_back(r);
        endInsertRows();
    }

    void vergessen(long pos) {
        if (cache.remove(pos) > 0) alter.erase(std::find(alter.begin(), alter.end(), pos));
    }

    void lesen() {
        beginResetModel();
        if (ungebunden) {
            // Rows added as text stay; a sort is undone.
            ordnung.clear();
            anzahl = static_cast<long>(zeilen.size());
            endResetModel();
            return;
        }
        ordnung.clear();
        ordnung.shrink_to_fit();
        anzahl = 0;
        namen.clear();
        cache.clear();
        alter.clear();
        offen = false;
        if (rs.isOpen()) {
            namen = rs.fields().names();
            // A result opened with its first rows only shows those until the
            // first page is drawn; the others follow (alleLesen).
            offen = !rs.vollstaendig();
            anzahl = offen ? rs.bekannteZeilen() : rs.recordCount();
        }
        endResetModel();
    }

    // The rows not read yet; rows the view shows stay where they are unless
    // the result changed meanwhile, which is then shown anew. A failed read
    // leaves the rows read so far, said in the log.
    void alleLesen() {
        if (!offen) return;
        offen = false;
        bool geblieben = true;
        long neu = anzahl;
        try {
            geblieben = rs.alleZeilenLesen();
            neu = rs.recordCount();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Übrige Zeilen der Liste lesen");
            return;
        }
        if (!geblieben) {
            beginResetModel();
            ordnung.clear();
            cache.clear();
            alter.clear();
            anzahl = neu;
            endResetModel();
        } else if (neu > anzahl) {
            beginInsertRows(QModelIndex(), static_cast<int>(anzahl), static_cast<int>(neu) - 1);
            anzahl = neu;
            endInsertRows();
        }
        if (!geblieben && anzahl > 0) grid_->setRow(1);
        emit grid_->AlleZeilenGelesen(!geblieben);
    }

    void sortieren(int spalte, bool absteigend) {
        alleLesen();
        beginResetModel();
        std::vector<std::pair<QVariant, long>> schluessel;
        schluessel.reserve(static_cast<size_t>(anzahl));
        for (long r = 1; r <= anzahl; ++r) {
            const long pos = position(r);
            QVariant v;
            try {
                v = ungebunden ? zeilen[static_cast<size_t>(pos)].value(spalte) : rs.valuesAt(pos).value(spalte);
            } catch (const platform::Error&) {
                platform::log::verschlucktLeise("Sortierwert einer Zeile lesen");
            }
            schluessel.emplace_back(std::move(v), pos);
        }
        std::stable_sort(schluessel.begin(), schluessel.end(), [&](const auto& a, const auto& b) {
            return absteigend ? kleiner(b.first, a.first) : kleiner(a.first, b.first);
        });
        ordnung.resize(schluessel.size());
        for (size_t i = 0; i < schluessel.size(); ++i) ordnung[i] = schluessel[i].second;
        endResetModel();
    }

    // The row (0-based) that shows the record at this position, -1 for none.
    int zeileVon(long pos) const {
        if (ordnung.empty()) return pos >= 0 && pos < anzahl ? static_cast<int>(pos) : -1;
        auto it = std::find(ordnung.begin(), ordnung.end(), pos);
        return it == ordnung.end() ? -1 : static_cast<int>(it - ordnung.begin());
    }
    // Recordset position of a row from 1; rows stand in the recordset's
    // order until sorted.
    long position(long row) const { return ordnung.empty() ? row - 1 : ordnung[static_cast<size_t>(row - 1)]; }

    QStringList namen;
    QHash<int, QString> beschriftung;   // header texts other than the field name
    QHash<QString, QString> kopftexte;  // case-folded field name -> text the header shows
    long anzahl = 0;
    bool offen = false;  // rows of the recordset not read yet
    bool ungebunden = false;
    std::vector<QList<QVariant>> zeilen;  // unbound rows
    std::vector<long> ordnung;            // recordset position of each shown row, once sorted
    dao::Recordset rs;
    DataGrid::Editor editor;
    DataGrid::Zeilenfarbe zeilenfarbe;
    QColor gerade, ungerade;
    int behalten() const { return static_cast<int>(cache.size()); }

private:
    DataGrid* grid_;
    mutable QHash<long, QList<QVariant>> cache;
    mutable std::deque<long> alter;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Caption"));
    caption_->hide();
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Tabelle"));
    model_ = new DataGridModel(this);
    // Both headers as the table makes its own: the row numbers are measured
    // once each, too.
    for (const Qt::Orientation richtung : {Qt::Horizontal, Qt::Vertical}) {
        auto* kopf = new Kopfleiste(richtung, view_);
        kopf->setSectionsClickable(true);
        kopf->setHighlightSections(true);
        if (richtung == Qt::Horizontal)
            view_->setHorizontalHeader(kopf);
        else
            view_->setVerticalHeader(kopf);
    }
    view_->setModel(model_);
    view_->setItemDelegate(new Zellmaler(view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->verticalHeader()->setDefaultSectionSize(20);
    // Rows of one line: a longer text is cut with "…" (and whole in its tool
    // tip), never laid out for wrapping.
    view_->setWordWrap(false);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(caption_);
    l->addWidget(view_);

    QHeaderView* kopf = view_->horizontalHeader();
    connect(kopf, &QHeaderView::sectionClicked, this, [this](int s) { emit HeaderClick(s + 1); });
    connect(kopf, &QHeaderView::sectionResized, this, [this](int s, int, int neu) {
        if (layoutWirdGeladen_ || neu <= 0) return;
        breiteGesetzt_ = true;
        emit ColumnResized(s + 1);
    });
    connect(kopf, &QHeaderView::sectionMoved, this, [this](int s, int, int) {
        if (!layoutWirdGeladen_) emit ColumnMoved(s + 1);
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) emit DblClick();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { folgeZeile(); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& an, const QItemSelection& aus) {
                for (const QItemSelectionRange& r : aus)
                    for (int z = r.top(); z <= r.bottom(); ++z)
                        if (!view_->selectionModel()->isRowSelected(z, QModelIndex())) marken_.removeAll(z);
                for (const QItemSelectionRange& r : an)
                    for (int z = r.top(); z <= r.bottom(); ++z)
                        if (!marken_.contains(z)) marken_.append(z);
            });
    // New rows, or the same in another order: nothing is marked any more.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        marken_.clear();
        einpassenPlanen();
    });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { einpassenPlanen(); });
    // A cell the user changed may need more room than the one it had.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { einpassenPlanen(); });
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
    model_->ungebunden = false;
    model_->zeilen.clear();
    model_->rs = rs;
    sortSpalte_ = 0;
    model_->lesen();
    // Every column starts wide enough for its caption (a stored layout
    // applied afterwards keeps the user's widths).
    QHeaderView* kopf = view_->horizontalHeader();
    layoutWirdGeladen_ = true;
    for (int c = 0; c < kopf->count(); ++c)
        if (kopf->sectionSize(c) < kopf->sectionSizeHint(c)) kopf->resizeSection(c, kopf->sectionSizeHint(c));
    layoutWirdGeladen_ = false;
    if (model_->anzahl > 0) setRow(1);
}

dao::Recordset DataGrid::Recordset() const { return model_->rs; }

long DataGrid::Rows() const {
    model_->alleLesen();
    return model_->rowCount();
}

bool DataGrid::hatZeilen() const { return model_->anzahl > 0; }
bool DataGrid::alleZeilenBekannt() const { return !model_->offen; }

bool DataGrid::zeileBekannt(long row) const { return row >= 1 && (row <= model_->anzahl || row <= Rows()); }
long DataGrid::zeilenJeSeite() const {
    const int zeile = std::max(1, view_->verticalHeader()->defaultSectionSize());
    return std::max(1, height() - zeile) / zeile + 1;
}
int DataGrid::Cols() const { return model_->columnCount(); }

long DataGrid::Row() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void DataGrid::setRow(long row) {
    if (!zeileBekannt(row)) {
        view_->selectionModel()->clearSelection();
        view_->setCurrentIndex(QModelIndex());
        return;
    }
    int spalte = 0;
    while (spalte < Cols() - 1 && view_->isColumnHidden(spalte)) ++spalte;
    const long vorher = Row();
    view_->setCurrentIndex(model_->index(static_cast<int>(row) - 1, spalte));
    view_->selectRow(static_cast<int>(row) - 1);
    // A new row has announced itself; the same row only moves the recordset back.
    if (Row() == vorher) folgeZeile();
}

void DataGrid::folgeZeile() {
    const long r = Row();
    if (r > 0 && model_->rs.isOpen()) {
        try {
            model_->rs.setAbsolutePosition(model_->position(r));
        } catch (const platform::Error&) {
            platform::log::verschluckt("Datensatz der gewählten Zeile einstellen");
        }
    }
    emit RowChange();
}

bool DataGrid::columnVisible(int col) const { return col >= 1 && col <= Cols() && !view_->isColumnHidden(col - 1); }

void DataGrid::setColumnVisible(int col, bool visible) {
    if (col < 1 || col > Cols()) return;
    view_->setColumnHidden(col - 1, !visible);
    if (visible && view_->columnWidth(col - 1) == 0) view_->setColumnWidth(col - 1, 100);
    einpassenPlanen();
}

int DataGrid::columnWidth(int col) const {
    if (col < 1 || col > Cols()) return 0;
    return view_->horizontalHeader()->sectionSize(col - 1) * kTwips;
}

void DataGrid::setColumnWidth(int col, int twips) {
    if (col < 1 || col > Cols()) return;
    view_->setColumnWidth(col - 1, twips / kTwips);
}

void DataGrid::setColumnCaption(int col, const QString& caption) {
    model_->beschriftung.insert(col - 1, caption);
    emit model_->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

QString DataGrid::columnCaption(int col) const { return model_->beschriftet(col - 1); }

void DataGrid::setKopftexte(const QHash<QString, QString>& texte) {
    model_->kopftexte.clear();
    for (auto it = texte.constBegin(); it != texte.constEnd(); ++it)
        model_->kopftexte.insert(it.key().toCaseFolded(), it.value());
    if (Cols() > 0) emit model_->headerDataChanged(Qt::Horizontal, 0, Cols() - 1);
    einpassenPlanen();
}

QString DataGrid::columnHeader(int col) const { return model_->kopftext(col - 1); }

QString DataGrid::text(long row, int col) const {
    return model_->data(model_->index(static_cast<int>(row) - 1, col - 1), Qt::DisplayRole).toString();
}

void DataGrid::setAllowEdit(bool allow) {
    allowEdit_ = allow;
    view_->setEditTriggers(allow ? QAbstractItemView::DoubleClicked : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setEditor(Editor editor) { model_->editor = std::move(editor); }

QList<QVariant> DataGrid::rowValues(long row) const {
    if (!zeileBekannt(row)) return {};
    return model_->werte(static_cast<int>(row) - 1);
}

int DataGrid::cachedRows() const { return model_->behalten(); }

QList<long> DataGrid::markierteZeilen() const {
    QList<long> r;
    for (int z : marken_)
        if (view_->selectionModel()->isRowSelected(z, QModelIndex())) r << z + 1;
    return r;
}

void DataGrid::fitColumns(int hoechstens) {
    const NurGezeichneteZeilen nurGezeichnete(*view_);
    QHeaderView* kopf = view_->horizontalHeader();
    for (int c = 0; c < kopf->count(); ++c) {
        if (kopf->isSectionHidden(c)) continue;
        const int vorher = kopf->sectionSize(c);
        view_->resizeColumnToContents(c);
        kopf->resizeSection(c, std::max(vorher, std::min(kopf->sectionSize(c), hoechstens)));
    }
}

void DataGrid::setAutoWidth(bool on) {
    autoWidth_ = on;
    view_->horizontalHeader()->setStretchLastSection(on);
}

void DataGrid::setSpaltenEinpassen(bool an) {
    einpassen_ = an;
    einpassenPlanen();
}

// Once the events of the moment are done: the rows, the column rules and
// the size are then those that are shown.
void DataGrid::einpassenPlanen() {
    if (!einpassen_ || einpassenGeplant_) return;
    einpassenGeplant_ = true;
    QTimer::singleShot(0, this, [this] { einpassen(); });
}

void DataGrid::einpassen() {
    einpassenGeplant_ = false;
    if (!einpassen_ || breiteGesetzt_ || !layoutBreiten_.isEmpty() || !view_->isVisible()) return;
    QHeaderView* kopf = view_->horizontalHeader();
    QList<int> spalten;  // logical, in shown order
    for (int v = 0; v < kopf->count(); ++v)
        if (const int s = kopf->logicalIndex(v); !kopf->isSectionHidden(s)) spalten << s;
    if (spalten.isEmpty()) return;
    const int n = static_cast<int>(spalten.size());
    const NurGezeichneteZeilen nurGezeichnete(*view_);
    QList<int> bedarf(n);
    for (int i = 0; i < n; ++i) {
        // The table's own measure (public on its base only): the rows drawn now.
        const int zellen = static_cast<const QAbstractItemView*>(view_)->sizeHintForColumn(spalten[i]);
        bedarf[i] = std::max({zellen, kopf->sectionSizeHint(spalten[i]), kopf->minimumSectionSize()});
    }
    // Each column as wide as it needs: a squeezed column cuts its header
    // and cells. Where they do not all fit, the list scrolls sideways; where
    // they do, the last one takes the rest. No column hides the next one:
    // each leaves the next room beside it in the view, keeping half the view
    // at least for itself; the last one, which hides none, takes up to twice
    // the view (a long note). A longer text is cut there and shows whole as
    // the cell's tool tip; the header keeps what its caption needs.
    const int platz = view_->viewport()->width();
    QList<int> breite(n);
    int summe = 0;
    for (int i = n - 1; i >= 0; --i) {
        const int hoechstens = i == n - 1 ? 2 * platz : std::max(platz - breite[i + 1], platz / 2);
        breite[i] =
            std::min(bedarf[i], std::max({hoechstens, kopf->sectionSizeHint(spalten[i]), kopf->minimumSectionSize()}));
        summe += breite[i];
    }
    if (summe < platz) breite[n - 1] += platz - summe;
    layoutWirdGeladen_ = true;
    for (int i = 0; i < n; ++i)
        if (kopf->sectionSize(spalten[i]) != breite[i]) kopf->resizeSection(spalten[i], breite[i]);
    layoutWirdGeladen_ = false;
}

void DataGrid::Clear(bool spaltenAuch) {
    sortSpalte_ = 0;
    model_->leeren(spaltenAuch);
}

void DataGrid::AddColumn(const QString& key, const QString& caption, int twips) {
    Q_UNUSED(key);
    if (!model_->ungebunden) Clear(true);
    const int spalte = model_->spalteAnhaengen(caption);
    // Set by the program, not by the user: no layout notice.
    layoutWirdGeladen_ = true;
    view_->setColumnWidth(spalte, layoutBreiten_.value(spalte, twips) / kTwips);
    layoutWirdGeladen_ = false;
}

void DataGrid::AddRow(const QString& zeile) { AddRow(zeile.split(QLatin1Char('\t'))); }

void DataGrid::AddRow(const QStringList& zellen) {
    if (!model_->ungebunden) Clear(false);
    QList<QVariant> werte;
    for (const QString& z : zellen) werte << z;
    model_->zeileAnhaengen(std::move(werte));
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
    layoutBreiten_.clear();
    breiteGesetzt_ = false;
    einpassenPlanen();
    if (text.isEmpty()) return;
    layoutWirdGeladen_ = true;
    QHeaderView* kopf = view_->horizontalHeader();
    int ziel = 0;
    for (const QString& teil : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = teil.split(QLatin1Char(':'));
        bool ok1 = false, ok2 = false;
        const int spalte = p.value(0).toInt(&ok1) - 1;
        const int twips = p.value(1).toInt(&ok2);
        if (ok1 && ok2 && spalte >= 0 && twips > 0) layoutBreiten_.insert(spalte, twips);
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
    const long pos = r > 0 ? model_->position(r) : -1;
    model_->sortieren(col - 1, sortAbsteigend_);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(col - 1, sortAbsteigend_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (r > 0) setRow(model_->zeileVon(pos) + 1);
}

void DataGrid::Refresh() {
    const long r = Row();
    dao::Recordset& rs = model_->rs;
    std::optional<dao::Bookmark> b;
    if (r > 0 && rs.isOpen()) {
        try {
            rs.setAbsolutePosition(model_->position(r));
            b = rs.bookmark();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Datensatz der Zeile vor dem Neulesen merken");
        }
    }
    if (rs.isOpen()) rs.requery();
    model_->lesen();
    if (sortSpalte_ > 0) model_->sortieren(sortSpalte_ - 1, sortAbsteigend_);
    int neu = -1;
    if (b && rs.isOpen()) {
        try {
            rs.setBookmark(*b);
            neu = model_->zeileVon(rs.absolutePosition());
        } catch (const platform::Error&) {
            platform::log::verschluckt("Gemerkten Datensatz nach dem Neulesen wiederfinden");
        }
    }
    if (neu >= 0)
        setRow(neu + 1);
    else if (model_->anzahl > 0)
        setRow(std::min<long>(std::max<long>(r, 1), Rows()));
    else
        setRow(0);
    view_->viewport()->update();
}

void DataGrid::RefreshRows() {
    const long r = Row();
    dao::Recordset& rs = model_->rs;
    std::optional<dao::Bookmark> b;
    if (r > 0 && rs.isOpen()) {
        try {
            rs.setAbsolutePosition(model_->position(r));
            b = rs.bookmark();
        } catch (const platform::Error&) {
            platform::log::verschluckt("Datensatz der Zeile vor dem Neulesen merken");
        }
    }
    model_->lesen();
    if (sortSpalte_ > 0) model_->sortieren(sortSpalte_ - 1, sortAbsteigend_);
    int neu = -1;
    if (b && rs.isOpen()) {
        try {
            rs.setBookmark(*b);
            neu = model_->zeileVon(rs.absolutePosition());
        } catch (const platform::Error&) {
            platform::log::verschluckt("Gemerkten Datensatz nach dem Neulesen wiederfinden");
        }
    }
    if (neu >= 0)
        setRow(neu + 1);
    else if (model_->anzahl > 0 && r > 0)
        setRow(std::min<long>(r, Rows()));
    else
        setRow(0);
    view_->viewport()->update();
}

void DataGrid::setDarstellung(const QFont& schrift, const QColor& hintergrund, const QColor& gerade,
                              const QColor& ungerade) {
    view_->setFont(schrift);
    QFont fett = schrift;
    fett.setBold(true);
    view_->horizontalHeader()->setFont(fett);
    QPalette p = view_->palette();
    p.setColor(QPalette::Base, hintergrund);
    view_->setPalette(p);
    model_->gerade = gerade;
    model_->ungerade = ungerade;
    view_->viewport()->update();
}

bool DataGrid::PerformAction(int aktion, bool mitKoepfen) {
    const long r = Row();
    if (r < 1) return false;
    QString text;
    if (aktion == AktionZelleKopieren) {
        text = model_->data(view_->currentIndex(), Qt::DisplayRole).toString();
    } else if (aktion == AktionZeileKopieren) {
        const QList<int> spalten = exportSpalten();
        QStringList kopf, zeile;
        const QList<QVariant> werte = rowValues(r);
        for (int s : spalten) {
            kopf << columnCaption(s + 1);
            zeile << anzeigetext(werte.value(s));
        }
        text = (mitKoepfen ? kopf.join(QLatin1Char('\t')) + QStringLiteral("\r\n") : QString()) +
               zeile.join(QLatin1Char('\t'));
    } else {
        return false;
    }
    QGuiApplication::clipboard()->setText(text);
    return true;
}

void DataGrid::setRowPaint(Zeilenfarbe farbe) {
    model_->zeilenfarbe = std::move(farbe);
    view_->viewport()->update();
}

bool DataGrid::eventFilter(QObject* obj, QEvent* ev) {
    if (obj == view_->viewport() && (ev->type() == QEvent::Resize || ev->type() == QEvent::Show)) einpassenPlanen();
    // The first page is about to be drawn: the other rows once it is.
    if (obj == view_->viewport() && ev->type() == QEvent::Paint && model_->offen && !restGeplant_) {
        restGeplant_ = true;
        QTimer::singleShot(0, this, [this] {
            restGeplant_ = false;
            model_->alleLesen();
        });
    }
    if (obj == view_->viewport() && ev->type() == QEvent::MouseButtonPress) {
        const auto* m = static_cast<QMouseEvent*>(ev);
        const int knopf = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 4;
        emit MouseDown(knopf);
    }
    if (obj == view_ && ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->matches(QKeySequence::Copy)) {
        bool abbrechen = false;
        emit KeyAction(AktionZelleKopieren, &abbrechen);
        if (!abbrechen) PerformAction(AktionZelleKopieren, false);
        return true;
    }
    if (obj == view_ && ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Delete) {
        if (!allowDelete_ || Row() < 1 || !model_->rs.isOpen()) return true;
        model_->rs.setAbsolutePosition(model_->position(Row()));
        model_->rs.deleteCurrent();
        Refresh();
        return true;
    }
    return QWidget::eventFilter(obj, ev);
}

}  // namespace platform::grid
