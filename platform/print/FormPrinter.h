#pragma once
// A form of fixed layout (the mobilization order): texts, lines, boxes and pictures placed in
// millimetres from the top left corner of the printable area (inside the page's margins), on one
// or more pages.
//
//     FormPrinter form;
//     form.text({0, 2, 193, 8}, "ORDEN DE MOVILIZACION", FormPrinter::font(18, true), Qt::AlignHCenter);
//     form.line({0, 13}, {193, 13});
//     form.image({78, 150, 40, 25}, qr);
//     form.printToPdf(file, setup);
#include "PageSetup.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class PrintFlow;
class QPrinter;
class QWidget;

class FormPrinter {
public:
    // Arial (or the metric-compatible face the system has) of `points`.
    static QFont font(double points, bool bold = false);

    // A text inside a box (mm), aligned in it; it wraps at the box width and is clipped to it.
    void text(const QRectF &boxMm, const QString &text, const QFont &font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
    void line(const QPointF &fromMm, const QPointF &toMm, double widthMm = 0.25);
    void rect(const QRectF &boxMm, double widthMm = 0.25);
    // A picture fitted into the box (aspect kept) and aligned in it. Pictures are drawn without
    // smoothing, so codes stay sharp.
    void image(const QRectF &boxMm, const QImage &image, Qt::Alignment alignment = Qt::AlignCenter);
    // Later items go onto a new page.
    void newPage();
    int pageCount() const { return m_pages; }

    void draw(PrintFlow &flow) const;
    int render(QPrinter &printer, const PageSetup &setup) const;
    void printToPdf(const QString &fileName, const PageSetup &setup) const;
    // The preview keeps its own copy of the form.
    void preview(const PageSetup &setup, bool modal, QWidget *parent = nullptr) const;

private:
    struct Item {
        enum class Kind { Text, Line, Rect, Image } kind = Kind::Text;
        int page = 0;
        QRectF box; // mm; a line goes from topLeft to bottomRight
        QString text;
        QFont font;
        Qt::Alignment alignment;
        double width = 0.25;
        QImage image;
    };
    QList<Item> m_items;
    int m_pages = 1;
};
