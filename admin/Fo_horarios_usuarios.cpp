/*
 * Lays out a navigator above a grid whose columns and cell editors come from TFor_horarios, so a
 * change to those static functions changes this dialog too; neither control is given a dataset or
 * model here.
 */
#include "Fo_horarios_usuarios.h"

#include "Fo_horarios.h"
#include "dataset/DataSet.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"

#include <QVBoxLayout>

TFor_horarios_usuarios *For_horarios_usuarios = nullptr;

TFor_horarios_usuarios::TFor_horarios_usuarios(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_horarios_usuarios"));
    setWindowTitle(QStringLiteral("ORARIOS"));
    resize(380, 300);
    auto *raiz = new QVBoxLayout(this);
    nav_horarios = new Navigator(this);
    raiz->addWidget(nav_horarios);
    cxGrid1 = new GridView(this);
    cxGrid1->setColumns(TFor_horarios::columnas());
    TFor_horarios::editores(cxGrid1);
    raiz->addWidget(cxGrid1, 1);
}
