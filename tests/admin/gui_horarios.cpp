// The schedule window: a day chosen from its list in a new row, kept in memory only.
#include "Fo_horarios.h"
#include "ScriptedDialogs.h"
#include "dataset/MemTable.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

// Takes one schedule row through the shown window: Append opens a row, F2 opens the list in its
// day cell, the Down key picks an entry and Post puts the row in MT_horario. The steps rely on the
// row being inserted and on where the keyboard focus is, so their order matters.
TEST(Horarios, DiaElegidoDeLaLista)
{
    ScriptedDialogsScope dialogos;
    TFor_horarios w;
    w.show();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // events below are sent to that widget.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.windowTitle(), "HORARIOS");
    EXPECT_EQ(w.MT_horario->recordCount(), 0);

    QTest::mouseClick(w.nav_horario->button(Navigator::Append), Qt::LeftButton);
    QApplication::processEvents();
    GridView *g = w.cxGrid1;
    // The row is not posted yet, so its place comes from insertPosition(); mapFromSource then
    // turns the model row into the row the view draws.
    const QModelIndex src = g->model()->index(w.MT_horario->insertPosition(), g->sourceColumn("DIA_SEMANA"));
    const QRect celda = g->tableView()->visualRect(g->filterModel()->mapFromSource(src));
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QApplication::processEvents();
    auto *dias = qobject_cast<QComboBox *>(QApplication::focusWidget());
    ASSERT_NE(dias, nullptr);
    QStringList textos;
    for (int i = 0; i < dias->count(); ++i)
        textos << dias->itemText(i);
    EXPECT_EQ(textos, QStringList({"LUNES", "MARTES", "MIERCOLES", "JUEVES", "VIERNES", "SABADO", "DOMINGO"}));
    EXPECT_FALSE(dias->isEditable()) << "only the listed days";
    // An empty cell opens without a day; the first key down picks the first one.
    QTest::keyClick(dias, Qt::Key_Down);
    QApplication::processEvents();
    QTest::mouseClick(w.nav_horario->button(Navigator::Post), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(w.MT_horario->recordCount(), 1);
    w.MT_horario->first();
    EXPECT_EQ(w.MT_horario->field("DIA_SEMANA").asString(), "LUNES");
}
