// The group rows of a grid show their text whichever place the grouping column has among the
// grid's columns.
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Pixels of a row that differ from the row's own background: its painted text. The row is
// found through a shown cell (or that many rows above it); it spans the viewport's width.
int pixelesDeTexto(QTreeView *vista, const QModelIndex &celdaVisible, int filasArriba = 0)
{
    const QRect celda = vista->visualRect(celdaVisible);
    const QRect fila(0, celda.y() - filasArriba * celda.height(), vista->viewport()->width(), celda.height());
    if (fila.height() <= 0 || fila.y() < 0)
        return 0;
    const QImage img = vista->viewport()->grab(fila).toImage();
    if (img.isNull())
        return 0;
    const QRgb fondo = img.pixel(img.width() - 1, img.height() / 2);
    int distintos = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != fondo)
                ++distintos;
    return distintos;
}

} // namespace

TEST(GridGroupRows, GroupRowShowsItsTextWhereverTheGroupingColumnIs)
{
    for (const bool primero : {true, false}) {
        SCOPED_TRACE(primero ? "grouping column first" : "grouping column last");
        MemTable t;
        t.addField(QStringLiteral("punto"), FieldType::String, 60);
        t.addField(QStringLiteral("dispositivo"), FieldType::String, 60);
        t.addField(QStringLiteral("distancia"), FieldType::Float);
        t.open();
        t.appendRecord({QStringLiteral("ALMACEN CENTRAL"), QStringLiteral("CAMION 01"), 120.0});
        t.appendRecord({QStringLiteral("ALMACEN CENTRAL"), QStringLiteral("CAMION 02"), 80.0});
        DataSetModel modelo(&t);
        GridView g;
        g.resize(600, 300);
        g.setModel(&modelo);
        const GridColumn punto(QStringLiteral("punto"), QStringLiteral("PUNTO"));
        const GridColumn disp(QStringLiteral("dispositivo"), QStringLiteral("DISPOSITIVO"));
        const GridColumn dist(QStringLiteral("distancia"), QStringLiteral("(mts)"));
        if (primero)
            g.setColumns({punto, disp, dist});
        else
            g.setColumns({disp, dist, punto});
        g.setGroupBy({QStringLiteral("punto")});
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

        QTreeView *vista = g.tableView();
        ASSERT_EQ(vista->model()->rowCount(), 1);
        const QModelIndex grupo = vista->model()->index(0, 0);
        EXPECT_EQ(grupo.data().toString(), QStringLiteral("PUNTO : ALMACEN CENTRAL"));
        ASSERT_TRUE(vista->isExpanded(grupo));
        // Column 1 (DISPOSITIVO) is shown in both layouts; the grouping column 0 is not.
        ASSERT_TRUE(vista->isColumnHidden(0));
        ASSERT_FALSE(vista->isColumnHidden(1));
        const QModelIndex primeraFila = vista->model()->index(0, 1, grupo);
        const int textoFila = pixelesDeTexto(vista, primeraFila);
        ASSERT_GT(textoFila, 0);
        // The group row, right above its first device row, is painted with its text too.
        EXPECT_GT(pixelesDeTexto(vista, primeraFila, 1), textoFila / 4);
    }
}
