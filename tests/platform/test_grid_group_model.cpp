#include "grid/GridGroupModel.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace {
QList<QStandardItem *> fila(const QString &grupo, const QString &nombre)
{
    return {new QStandardItem(grupo), new QStandardItem(nombre)};
}
} // namespace

TEST(GridGroupModel, ARowKeepsItsPlaceUnlessItsGroupChanges)
{
    QStandardItemModel src;
    src.appendRow(fila("NORTE", "a"));
    src.appendRow(fila("SUR", "b"));
    src.appendRow(fila("NORTE", "c"));
    GridGroupModel m;
    m.setSourceModel(&src);
    m.setGroupColumns({0});
    ASSERT_EQ(m.rowCount(), 2);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy cambios(&m, &QAbstractItemModel::dataChanged);

    // A whole-row change that leaves the group as it was: updated in place.
    src.item(1, 1)->setText("b2");
    emit src.dataChanged(src.index(1, 0), src.index(1, 1));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(cambios.count(), 1);

    // The group value changes: the groups are built again and the row moves.
    src.item(1, 0)->setText("NORTE");
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.rowCount(m.index(0, 0)), 3);
}
