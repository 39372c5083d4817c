/*
 * Builds the filter strip at the top of a report tab, one labelled control at a time. crear comes
 * first and returns the horizontal layout that the other helpers append to, so controls appear
 * from left to right in call order. Each editor and button gets an object name and is returned for
 * the caller to fill and connect.
 */
#pragma once
// Pieces of the report tabs' filter strips.
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace Tira {

// The tab's layout: the strip on top, then what the caller adds.
inline QHBoxLayout *crear(QWidget *pagina, QVBoxLayout **columna = nullptr)
{
    // Installs itself as the layout of pagina, which must not have one yet. Widgets later added to
    // the strip are made children of pagina by Qt, so they are created without a parent and need
    // no delete.
    auto *v = new QVBoxLayout(pagina);
    v->setContentsMargins(4, 4, 4, 4);
    auto *h = new QHBoxLayout;
    v->addLayout(h);
    if (columna)
        *columna = v;
    return h;
}

inline void etiqueta(QHBoxLayout *tira, const QString &texto)
{
    tira->addWidget(new QLabel(texto));
}

// A date editor; with `hora` it shows the time too (else it shows the date, and keeps the time).
inline QDateTimeEdit *fecha(QHBoxLayout *tira, const char *nombre, const QString &titulo, bool hora)
{
    etiqueta(tira, titulo);
    auto *e = new QDateTimeEdit;
    e->setObjectName(QString::fromLatin1(nombre));
    e->setCalendarPopup(true);
    e->setDisplayFormat(hora ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy"));
    tira->addWidget(e);
    return e;
}

inline QDateEdit *dia(QHBoxLayout *tira, const char *nombre, const QString &titulo)
{
    etiqueta(tira, titulo);
    auto *e = new QDateEdit;
    e->setObjectName(QString::fromLatin1(nombre));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    tira->addWidget(e);
    return e;
}

inline QTimeEdit *hora(QHBoxLayout *tira, const char *nombre, const QString &titulo)
{
    etiqueta(tira, titulo);
    auto *e = new QTimeEdit;
    e->setObjectName(QString::fromLatin1(nombre));
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tira->addWidget(e);
    return e;
}

inline QSpinBox *numero(QHBoxLayout *tira, const char *nombre, const QString &titulo, int minimo, int maximo,
                        int valor, const QString &unidad)
{
    etiqueta(tira, titulo);
    auto *e = new QSpinBox;
    e->setObjectName(QString::fromLatin1(nombre));
    // The range goes in before the value because QSpinBox starts at 0 to 99 and clamps: with a
    // maximum of 500, a valor of 250 set first would end up as 99.
    e->setRange(minimo, maximo);
    e->setValue(valor);
    tira->addWidget(e);
    if (!unidad.isEmpty())
        etiqueta(tira, unidad);
    return e;
}

inline QPushButton *boton(QHBoxLayout *tira, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto);
    b->setObjectName(QString::fromLatin1(nombre));
    tira->addWidget(b);
    return b;
}

} // namespace Tira
