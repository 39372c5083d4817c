#pragma once
// The print preview: the pages drawn by a render function, zoomed and paged by the user, from
// which they print. A modal preview returns once closed; a non-modal one returns at once and
// stays open beside the window (it closes with its parent).
#include "PageSetup.h"

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace PrintPreview {

using Render = std::function<void(QPrinter &)>;

struct Request {
    PageSetup setup;
    Render render;
    bool modal = true;
    QWidget *parent = nullptr;
};

// The printer is prepared with `setup`; `render` draws on it (again whenever the preview changes
// its page settings). Returns the dialog of a non-modal preview (deleted when it closes), null
// for a modal one or when a handler took the request.
QPrintPreviewDialog *show(const PageSetup &setup, Render render, bool modal, QWidget *parent = nullptr);

// Replaces the preview (tests take the request and print it to a file); empty restores it.
void setHandler(std::function<void(const Request &)> handler);

} // namespace PrintPreview
