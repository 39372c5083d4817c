#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus of text fields) in Spanish.
class QCoreApplication;

namespace Translations {

// Installs Qt's Spanish translations on the application; false when they are not on the machine
// (Qt's dialogs then keep their English texts).
bool installSpanish(QCoreApplication &app);

} // namespace Translations
