/*
 * Supplies the fixed wording of the grid's header menu, search panel and empty table, one inline
 * function per text, so the view code names a text instead of spelling it out. The functions are
 * inline so that several source files can include them without clashing definitions, and
 * QStringLiteral builds the strings at compile time.
 */
#pragma once
// The grid's own texts (menus, captions, search panel), in Spanish.
#include <QString>

namespace GridTexts {
inline QString sortAscending() { return QStringLiteral("Orden ascendente"); }
inline QString sortDescending() { return QStringLiteral("Orden descendente"); }
inline QString clearSorting() { return QStringLiteral("Quitar orden"); }
inline QString groupByThisField() { return QStringLiteral("Agrupar por este campo"); }
inline QString ungroup() { return QStringLiteral("Desagrupar"); }
inline QString removeThisColumn() { return QStringLiteral("Quitar esta columna"); }
inline QString columnChooser() { return QStringLiteral("Selector de columnas"); }
inline QString bestFit() { return QStringLiteral("Mejor ajuste"); }
inline QString bestFitAll() { return QStringLiteral("Mejor ajuste (todas las columnas)"); }
inline QString footer() { return QStringLiteral("Pie"); }
inline QString fullExpand() { return QStringLiteral("Expandir todo"); }
inline QString fullCollapse() { return QStringLiteral("Contraer todo"); }
inline QString searchPanel() { return QStringLiteral("Panel de búsqueda"); }
inline QString searchPlaceholder() { return QStringLiteral("Introduzca el texto a buscar..."); }
inline QString find() { return QStringLiteral("Buscar"); }
inline QString clear() { return QStringLiteral("Borrar"); }
// The angle brackets belong to the shown text: the empty table paints it with QPainter::drawText,
// which does not read markup.
inline QString noData() { return QStringLiteral("<No hay datos para mostrar>"); }
} // namespace GridTexts
