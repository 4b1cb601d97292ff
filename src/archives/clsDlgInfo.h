#pragma once
// An expandable information panel below a fixed-size dialog: a separator and
// two labels that show when the dialog grows to its expanded height.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace archives {

class clsDlgInfo {
public:
    clsDlgInfo() = default;
    clsDlgInfo(const clsDlgInfo&) = delete;
    clsDlgInfo& operator=(const clsDlgInfo&) = delete;

    // Set before InitInfo; later changes do not alter the computed heights.
    void setExpandAdd(long vData) { expandAdd_ = vData; }
    void setHeadLine(const QString& vData) { headLine_ = vData; }
    void setNewsBody(const QString& vData) { newsBody_ = vData; }
    bool InfoVisible() const { return sichtbar_; }

    void InfoCollapse();
    void InfoExpand();
    void InfoToggle();
    // Adds tmpLine, tmpLbHead and tmpLbBody below the visible area. A second
    // call on the same dialog fails (error 360): the names are taken.
    void InitInfo(QWidget* oForm);

    // Heights in twips (outer height of the dialog).
    long eingeklappteHoehe() const { return hoeheZu_; }
    long ausgeklappteHoehe() const { return hoeheAuf_; }

private:
    void setzeHoehe(long twips);
    void zeigen(bool sichtbar);

    QPointer<QWidget> form_;
    long hoeheZu_ = 0;
    long hoeheAuf_ = 0;
    bool sichtbar_ = false;
    QString headLine_;
    QString newsBody_;
    long expandAdd_ = 0;
    int rahmen_ = 0;  // pixels
};

// Outer height of a window in twips (frame included where there is one).
long aeussereHoeheTwips(const QWidget& w);

}  // namespace archives
