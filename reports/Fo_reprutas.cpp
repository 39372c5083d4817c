/*
 * Lets the user list one device's planned visits between two dates. The constructor lays out the
 * strip, the grid and the tabs, and ties the grid to the shared query Q_rep_rutas through
 * m_modelo. Pressing CONSULTAR hands id and both dates to the data module, and the rows of that
 * query are what the grid shows. Dat_vyq_tracker must exist before the window is built.
 */
#include "Fo_reprutas.h"

#include "Da_vyq_tracker.h"
#include "base/Clock.h"
#include "dataset/DataSetModel.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "ui/Guard.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TFor_reprutas *For_reprutas = nullptr;

TFor_reprutas::TFor_reprutas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_reprutas"));
    setWindowTitle(QStringLiteral("Reporte de Rutas"));
    resize(900, 520);
    auto *raiz = new QVBoxLayout(this);
    auto *tira = new QHBoxLayout;
    auto fecha = [&](const char *nombre, const char *texto) {
        tira->addWidget(new QLabel(QString::fromUtf8(texto)));
        auto *e = new QDateEdit;
        e->setObjectName(QString::fromLatin1(nombre));
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        tira->addWidget(e);
        return e;
    };
    auto boton = [&](const char *nombre, const char *texto) {
        auto *b = new QPushButton(QString::fromUtf8(texto));
        b->setObjectName(QString::fromLatin1(nombre));
        // Push buttons in a QDialog are auto-default, so Enter in a date editor would otherwise
        // click one of them.
        b->setAutoDefault(false);
        tira->addWidget(b);
        return b;
    };
    de_desde = fecha("de_desde", "DESDE:");
    de_hasta = fecha("de_hasta", "HASTA:");
    bt_consultar = boton("bt_consultar", "CONSULTAR");
    bt_exportar = boton("bt_exportar", "EXPORTAR");
    bt_imprimir = boton("bt_imprimir", "IMPRIMIR");
    tira->addStretch();
    // The strip's widgets were created without a parent; adding the strip to the dialog's layout
    // is what makes the dialog own them.
    raiz->addLayout(tira);

    pc_reporte = new QTabWidget(this);
    pc_reporte->setObjectName(QStringLiteral("pc_reporte"));
    auto *registro = new QWidget;
    auto *fila = new QHBoxLayout(registro);
    m_modelo = new DataSetModel(Dat_vyq_tracker->Q_rep_rutas, this);
    m_modelo->setColumns({QStringLiteral("VISITADO"), QStringLiteral("FECHA"), QStringLiteral("HORA1"),
                          QStringLiteral("HORA2"), QStringLiteral("HORA_VISITA")});
    gr_registro = new GridView(registro);
    gr_registro->setObjectName(QStringLiteral("gr_registro"));
    gr_registro->setModel(m_modelo);
    // The kind is set before the column goes into the list below, which takes a copy; changing
    // visitado afterwards would not reach the grid.
    GridColumn visitado(QStringLiteral("VISITADO"), QStringLiteral("V"), 30);
    visitado.kind = GridColumnKind::CheckBox;
    gr_registro->setColumns({visitado, GridColumn(QStringLiteral("FECHA"), QStringLiteral("FECHA"), 90),
                             GridColumn(QStringLiteral("HORA1"), QStringLiteral("DESDE"), 70, QStringLiteral("hh:nn")),
                             GridColumn(QStringLiteral("HORA2"), QStringLiteral("HASTA"), 70, QStringLiteral("hh:nn")),
                             GridColumn(QStringLiteral("HORA_VISITA"), QStringLiteral("H. VISITA"), 80,
                                        QStringLiteral("hh:nn"))});
    gr_registro->setEditable(false);
    fila->addWidget(gr_registro, 1);
    // The browser area beside the grid shows nothing.
    auto *navegador = new QFrame(registro);
    navegador->setObjectName(QStringLiteral("wb_rutas"));
    navegador->setFrameShape(QFrame::StyledPanel);
    fila->addWidget(navegador, 1);
    pc_reporte->addTab(registro, QStringLiteral("REGISTRO"));
    pc_reporte->addTab(new QWidget, QStringLiteral("ESTADISTICAS"));
    raiz->addWidget(pc_reporte, 1);

    // "EXPORTAR" and "IMPRIMIR" have no action.
    Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] {
        // id and the dates are read at the click, not when the window is built, so the caller can
        // set id any time before that.
        Dat_vyq_tracker->consultar_reporte(id, de_desde->date(), de_hasta->date());
    });
}

TFor_reprutas::~TFor_reprutas()
{
    // The grid and the model are both deleted later by Qt as children, so the grid lets go of the
    // model first and does not depend on the order of deletion.
    gr_registro->setModel(nullptr);
    if (For_reprutas == this)
        For_reprutas = nullptr;
}

void TFor_reprutas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. It must keep the chosen dates and the rows; only a show made by the program resets
    // them, so rows of an earlier device do not stay on screen.
    if (event->spontaneous())
        return;
    de_desde->setDate(Clock::today());
    de_hasta->setDate(Clock::today());
    Dat_vyq_tracker->Q_rep_rutas->close();
}
