#pragma once
// Printing a panel (a window, a tab, the map with its tool bar) as it stands on the screen, with
// every grid inside it printed in full where it stands: the parts of the panel above, between and
// below its grids are drawn as pictures at print size (shrunk to the page width when wider), each
// grid as a table of all its rows (its columns shrunk to the page width when wider). Pictures taller than a page run onto the next. Texts of the
// panel's own controls stay texts in the output.
#include "PageSetup.h"

#include <QRectF>
#include <QString>

class PrintFlow;
class QPainter;
class QPrinter;
class QWidget;

namespace PanelPrinter {

// Draws the panel into the flow from its position on.
void draw(QWidget *panel, PrintFlow &flow);
// The panel on the printer as its page layout stands; returns the number of pages.
int render(QWidget *panel, QPrinter &printer, const PageSetup &setup);
void printToPdf(QWidget *panel, const QString &fileName, const PageSetup &setup);
// The print preview of the panel (it draws nothing once the panel is gone).
void preview(QWidget *panel, const PageSetup &setup, bool modal, QWidget *parent = nullptr);

// The widget's picture scaled into `area` (aspect kept, centred across, from the top).
void drawPicture(QPainter &painter, QWidget *widget, const QRectF &area);

} // namespace PanelPrinter
