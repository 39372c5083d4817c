#pragma once
// Printing of a map, or of the panel that holds it, on a printer or a PDF writer. Page bands,
// margins and previews: PanelPrinter (print/PanelPrinter.h) prints the panel with its page options.
#include <QString>

class QWidget;
class QPagedPaintDevice;

namespace MapPrint {
// The title on top, then the widget scaled to fit the rest of the page, aspect kept.
void printWidget(QWidget *widget, QPagedPaintDevice *device, const QString &title);
} // namespace MapPrint
