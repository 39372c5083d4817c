#pragma once
// Driving the vehicle and notification windows as a user: modal windows, buttons, grid cells
// (typing, ticking, choosing from a cell's list) and the rows of a card.
#include "grid/GridView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

namespace prueba {

// Runs `paso` on the next modal window that opens (while its opener waits in exec()), then
// closes it when `paso` left it open.
inline void enModal(std::function<void(QDialog *)> paso)
{
    QWidget *antes = QApplication::activeModalWidget();
    auto *t = new QTimer;
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, antes, paso] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == antes)
            return;
        t->stop();
        t->deleteLater();
        auto *d = qobject_cast<QDialog *>(w);
        paso(d);
        if (d && d->isVisible())
            d->reject();
    });
    t->start();
}

inline void pulsar(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

inline void teclear(QLineEdit *e, const QString &texto)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

// The view index of a source row's cell in the table view.
inline QModelIndex celda(GridView *g, int fila, const QString &campo)
{
    QAbstractItemModel *m = g->tableView()->model();
    std::function<QModelIndex(const QModelIndex &)> buscar = [&](const QModelIndex &padre) -> QModelIndex {
        for (int r = 0; r < m->rowCount(padre); ++r) {
            for (int c = 0; c < m->columnCount(padre); ++c) {
                const QModelIndex i = m->index(r, c, padre);
                const QModelIndex src = g->sourceIndex(i);
                if (src.isValid() && src.row() == fila && src.column() == g->sourceColumn(campo))
                    return i;
            }
            const QModelIndex hijo = buscar(m->index(r, 0, padre));
            if (hijo.isValid())
                return hijo;
        }
        return {};
    };
    return buscar({});
}

inline QPoint punto(GridView *g, const QModelIndex &i)
{
    g->tableView()->scrollTo(i);
    return g->tableView()->visualRect(i).center();
}

inline void clic(GridView *g, int fila, const QString &campo)
{
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, punto(g, celda(g, fila, campo)));
    QApplication::processEvents();
}

// The cell editor a view has open (the focused widget when the window is active).
inline QWidget *editorAbierto(QAbstractItemView *v)
{
    QWidget *f = QApplication::focusWidget();
    if (f && f != v && v->viewport()->isAncestorOf(f))
        return f;
    for (QWidget *w : v->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            return w;
    return nullptr;
}

// Types a text into a cell through its editor (double-click, select all, type, Enter).
inline bool escribir(GridView *g, int fila, const QString &campo, const QString &texto)
{
    const QModelIndex i = celda(g, fila, campo);
    if (!i.isValid())
        return false;
    QTreeView *v = g->tableView();
    const QPoint p = punto(g, i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QWidget *editor = editorAbierto(v);
    if (!editor)
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

// Opens the cell's list editor and picks `texto` from its drop-down.
inline bool elegir(GridView *g, int fila, const QString &campo, const QString &texto)
{
    const QModelIndex i = celda(g, fila, campo);
    if (!i.isValid())
        return false;
    QTreeView *v = g->tableView();
    const QPoint p = punto(g, i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    auto *combo = v->viewport()->findChild<QComboBox *>();
    if (!combo)
        return false;
    const int n = combo->findText(texto);
    if (n < 0)
        return false;
    combo->showPopup();
    QAbstractItemView *lista = combo->view();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(lista->model()->index(n, 0)).center());
    QApplication::processEvents();
    return true;
}

// Types into row `n` (0-based, the card's visible columns in order) of a grid in card mode.
inline bool escribirFicha(GridView *g, int n, const QString &texto)
{
    QTableView *v = g->recordView();
    const QModelIndex i = v->model()->index(n, 0);
    if (!i.isValid())
        return false;
    const QPoint p = v->visualRect(i).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
    QWidget *editor = editorAbierto(v);
    if (!editor)
        return false;
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        e->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return true;
}

inline QString textoFicha(GridView *g, int n)
{
    return g->recordView()->model()->index(n, 0).data(Qt::DisplayRole).toString();
}

} // namespace prueba
