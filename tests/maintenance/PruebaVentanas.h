#pragma once
// Driving the vehicle, notification and maintenance windows as a user, beside the shared fixture's
// modal, click and cell helpers: typing into a line edit, editing a cell through the editor a
// double-click opens (typing, choosing from a cell's list) and the rows of a card.
#include "SesionPrincipal.h"
#include "grid/GridView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <functional>

namespace prueba {

using sesion::celda;

inline void teclear(QLineEdit *e, const QString &texto)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
}

inline QPoint punto(GridView *g, const QModelIndex &i)
{
    g->tableView()->scrollTo(i);
    return g->tableView()->visualRect(i).center();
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

// Opens the editor of the cell at `p` of a view with a double-click, selects what it shows, types
// a text and ends with Enter; whether an editor opened.
inline bool escribirEn(QAbstractItemView *v, const QPoint &p, const QString &texto)
{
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

// Types a text into a cell through its editor.
inline bool escribir(GridView *g, int fila, const QString &campo, const QString &texto)
{
    const QModelIndex i = celda(g, fila, campo);
    return i.isValid() && escribirEn(g->tableView(), punto(g, i), texto);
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
    return i.isValid() && escribirEn(v, v->visualRect(i).center(), texto);
}

inline QString textoFicha(GridView *g, int n)
{
    return g->recordView()->model()->index(n, 0).data(Qt::DisplayRole).toString();
}

} // namespace prueba
