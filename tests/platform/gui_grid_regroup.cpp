// A grouped grid over a dataset whose fields come with its open: the grouping column is found
// again by name after the model's reset.
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"

#include <gtest/gtest.h>

namespace {

// A table whose fields are declared in another order once "opened", as a query's columns
// arrive with its result.
struct Tabla : MemTable {
    void reabrir(const QStringList &campos)
    {
        close();
        setStructure(campos);
        open();
    }
    void setStructure(const QStringList &campos)
    {
        std::vector<ColumnDef> cols;
        for (const QString &c : campos)
            cols.push_back({c, c == QLatin1String("KMS") ? FieldType::Float : FieldType::String, 0, {}, false});
        setDeclaredStructure(cols);
    }
};

} // namespace

TEST(GridRegroup, GroupingColumnFoundAgainAfterAReset)
{
    Tabla t;
    t.setStructure({QStringLiteral("DISPOSITIVO")});
    t.open();
    DataSetModel modelo(&t);
    GridView g;
    g.setModel(&modelo);
    g.setColumns({GridColumn(QStringLiteral("KMS")), GridColumn(QStringLiteral("DISPOSITIVO"))});
    g.setGroupBy({QStringLiteral("DISPOSITIVO")});

    t.reabrir({QStringLiteral("FECHA"), QStringLiteral("KMS"), QStringLiteral("DISPOSITIVO")});
    t.appendRecord({QStringLiteral("01/03"), 12.25, QStringLiteral("CAMION 01")});
    t.appendRecord({QStringLiteral("02/03"), 7.5, QStringLiteral("CAMION 01")});
    t.appendRecord({QStringLiteral("02/03"), 3.0, QStringLiteral("CAMION 02")});

    ASSERT_EQ(g.groupModel()->rowCount(), 2);
    EXPECT_EQ(g.groupModel()->index(0, 0).data().toString(), QStringLiteral("DISPOSITIVO : CAMION 01"));
    EXPECT_EQ(g.groupModel()->index(1, 0).data().toString(), QStringLiteral("DISPOSITIVO : CAMION 02"));
}
