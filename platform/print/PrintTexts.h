#pragma once
// The printing layer's own texts, in Spanish.
#include <QString>

namespace PrintTexts {
inline QString pageOfPages() { return QStringLiteral("Página %1 de %2"); }
inline QString printPreview() { return QStringLiteral("Vista preliminar"); }
inline QString cannotPrint() { return QStringLiteral("NO SE PUEDE IMPRIMIR"); }
} // namespace PrintTexts
