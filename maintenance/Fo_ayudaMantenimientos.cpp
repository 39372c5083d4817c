/*
 * Builds a modeless-or-modal help dialog whose whole content is fixed text; nothing is read from
 * the rest of the program except the register colours. The constructor stacks three bands: a
 * coloured header, a scrolling body and a foot with the closing button. The body alternates
 * headings and read-only text blocks made by two local helpers, plus a colour legend generated
 * from a small table. Widgets are handed to Qt parents, which delete them with the dialog.
 */
#include "Fo_ayudaMantenimientos.h"

#include "grid/GridTypes.h"
#include "ui/RegisterStatus.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Shared by the header band and the section headings, so a change here recolours both.
const QColor kMorado = colorFromBgr(0x825370);

// Changes copies of the label's own font and palette, so the heading stays one point larger than
// whatever size the label starts with.
QLabel *titulo(const QString &texto, QWidget *parent)
{
    auto *l = new QLabel(texto, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 1);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kMorado);
    l->setPalette(p);
    return l;
}

// Read-only text without a border, as tall as its lines.
QPlainTextEdit *texto(const QString &contenido, QWidget *parent, bool fija = false)
{
    auto *t = new QPlainTextEdit(contenido, parent);
    t->setReadOnly(true);
    t->setFrameShape(QFrame::NoFrame);
    // With both bars off a block offers no bar of its own and the page scrolls as one, so the
    // minimum height computed below has to make room for the text.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed text must not wrap, because its columns are lined up with spaces.
    t->setLineWrapMode(fija ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    if (fija) {
        QFont f(QStringLiteral("Consolas"));
        // If Consolas is not installed, the hint asks Qt for another monospaced font, which keeps
        // the columns aligned.
        f.setStyleHint(QFont::Monospace);
        // One point below the editor's font, but not under 7: 9 gives 8, and 7 stays 7.
        f.setPointSize(qMax(7, t->font().pointSize() - 1));
        t->setFont(f);
    }
    QPalette p = t->palette();
    // Base is the role a text editor paints its background with; white blends it into the body.
    p.setColor(QPalette::Base, Qt::white);
    t->setPalette(p);
    // Counts only the line breaks in the string; lines created by wrapping are not known here.
    const int lineas = int(contenido.count(QLatin1Char('\n'))) + 1;
    // Must follow the font change, since the metrics come from the current font. Wrapping text
    // gets two spare lines: the seven-line tab list reserves 7 line heights plus 12 pixels, while
    // a text with two breaks reserves 3 + 2 = 5 plus 12.
    const int alto = t->fontMetrics().lineSpacing() * (fija ? lineas : lineas + 2) + 12;
    t->setMinimumHeight(alto);
    t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return t;
}

} // namespace

TFor_ayudaMantenimientos::TFor_ayudaMantenimientos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_ayudaMantenimientos"));
    setWindowTitle(QStringLiteral("Mantenimientos — Guía rápida"));
    QFont fuente(QStringLiteral("Segoe UI"));
    fuente.setPointSize(font().pointSize());
    setFont(fuente);
    resize(820, 620);
    // Needs the size set just before. On an available area of 1920 x 1040 at the origin, the
    // centres (959, 519) and (409, 309) put the corner at (550, 210). Without a screen the
    // position is left alone.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *cabecera = new QFrame(this);
    cabecera->setObjectName(QStringLiteral("pn_cabecera"));
    cabecera->setFixedHeight(48);
    // A plain child frame does not paint its palette's Window colour unless this is on.
    cabecera->setAutoFillBackground(true);
    QPalette pc = cabecera->palette();
    pc.setColor(QPalette::Window, kMorado);
    cabecera->setPalette(pc);
    auto *lc = new QHBoxLayout(cabecera);
    lc->setContentsMargins(16, 0, 16, 0);
    auto *t = new QLabel(QStringLiteral("Guía rápida — Módulo de Mantenimientos"), cabecera);
    QFont ft = t->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 4);
    t->setFont(ft);
    QPalette pt = t->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    t->setPalette(pt);
    lc->addWidget(t);
    lay->addWidget(cabecera);

    auto *scroll = new QScrollArea(this);
    // Lets the body follow the viewport's width, so paragraphs rewrap on resizing; the horizontal
    // bar is off and could not reveal a wider body.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("pn_cuerpo"));
    cuerpo->setAutoFillBackground(true);
    QPalette pb = cuerpo->palette();
    pb.setColor(QPalette::Window, Qt::white);
    cuerpo->setPalette(pb);
    auto *lb = new QVBoxLayout(cuerpo);
    lb->setContentsMargins(20, 14, 20, 14);
    lb->setSpacing(6);

    lb->addWidget(titulo(QStringLiteral("¿QUÉ HACE ESTE MÓDULO?"), cuerpo));
    lb->addWidget(texto(QStringLiteral(
        "Gestiona el mantenimiento preventivo y correctivo de la flota, más el control documental de vehículos y "
        "conductores.\n\n"
        "El servicio acumula automáticamente los kilómetros y las horas de motor de cada unidad. Cuando una orden "
        "llega a su umbral (fecha, km u horas) o un documento se acerca a su vencimiento, el sistema lo marca y el "
        "servicio envía las alertas por correo electrónico."), cuerpo));

    // The number is typed by hand and must match the entries in the list below.
    lb->addWidget(titulo(QStringLiteral("LAS 7 PESTAÑAS"), cuerpo));
    lb->addWidget(texto(QStringLiteral(
        "REGISTRO        Mantenimientos pendientes. Aquí se crean y editan. Color por urgencia.\n"
        "HISTORIAL       Mantenimientos ya realizados, filtrados por fecha. Verde = a tiempo, amarillo = tarde.\n"
        "EVENTOS DE MANT.  Catálogo de tipos de mantenimiento. Los grises son globales del proveedor (no editables).\n"
        "DOCUMENTOS      Comprobantes de costo (facturas, fotos) de mantenimientos realizados.\n"
        "DOCUMENTOS VEHICULO   Documentos del vehículo (matrícula, SOAT, revisión...). Color por estado de vigencia.\n"
        "DOCUMENTOS CONDUCTOR  Documentos del conductor (licencia, certificados...). Color por estado de vigencia.\n"
        "TIPOS DE DOCUMENTO    Catálogo de tipos de documento y sus días de alerta. Los inactivos salen en gris."),
        cuerpo, true));

    lb->addWidget(titulo(QStringLiteral("FLUJO DE TRABAJO"), cuerpo));
    lb->addWidget(texto(QStringLiteral(
        "1. REGISTRAR  —  en la pestaña REGISTRO, agregar el mantenimiento: evento, umbral de km u horas y/o fecha límite.\n"
        "2. SEGUIMIENTO  —  el servicio acumula automáticamente los km y las horas de la unidad; las columnas RESTANTES "
        "se descuentan solas.\n"
        "3. ALERTA  —  al llegar al umbral la fila se pone en rojo y el servicio envía un correo si EMAIL está marcado.\n"
        "4. REALIZADO  —  marcar la casilla REALIZADO. El registro pasa a HISTORIAL con la fecha en que se hizo."),
        cuerpo));

    lb->addWidget(titulo(QStringLiteral("LEYENDA DE COLORES"), cuerpo));
    // Each entry yields one row, in this order, so a new colour needs only a new entry.
    const std::pair<int, const char *> leyenda[] = {
        {RegisterColors::Green, "VIGENTE / AL DÍA  —  mantenimiento o documento sin urgencia"},
        {RegisterColors::Yellow, "POR VENCER  —  próximo al umbral, o documento dentro de sus días de alerta"},
        {RegisterColors::Red, "VENCIDO  —  fecha pasada o umbral de km/horas alcanzado"},
        {RegisterColors::Grey, "GLOBAL / INACTIVO  —  catálogo del proveedor (no editable) o registro inactivo"},
    };
    for (const auto &l : leyenda) {
        auto *fila = new QHBoxLayout;
        auto *muestra = new QFrame(cuerpo);
        muestra->setFixedSize(18, 18);
        // name() gives the colour as #rrggbb, a form style sheets accept.
        muestra->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 1px solid #808080; }")
                                   .arg(colorFromBgr(l.first).name()));
        fila->addWidget(muestra);
        // The literals hold accents and dashes, hence the UTF-8 decoding. The stretch gives the
        // text the remaining width and keeps the swatches at the left.
        fila->addWidget(new QLabel(QString::fromUtf8(l.second), cuerpo), 1);
        lb->addLayout(fila);
    }

    lb->addWidget(titulo(QStringLiteral("DOCUMENTOS Y VENCIMIENTOS"), cuerpo));
    lb->addWidget(texto(QStringLiteral(
        "Cada documento se clasifica con un tipo de documento, que fija cuántos días antes de su vencimiento pasa a "
        "POR VENCER (días de alerta).\n"
        "El correo del responsable permite que el servicio le envíe un aviso diario mientras el documento esté en "
        "alerta o vencido.\n"
        "El estado VIGENTE / POR VENCER / VENCIDO se calcula solo a partir de la fecha de expiración y los días de "
        "alerta del tipo."), cuerpo));
    // Absorbs spare height so the sections stay together at the top.
    lb->addStretch(1);
    // Called once the body has its layout and contents, as QScrollArea expects.
    scroll->setWidget(cuerpo);
    // Only this band stretches; header and foot keep their 48 pixels.
    lay->addWidget(scroll, 1);

    auto *pie = new QFrame(this);
    pie->setFixedHeight(48);
    auto *lp = new QHBoxLayout(pie);
    lp->setContentsMargins(16, 0, 16, 0);
    lp->addStretch(1);
    bt_entendido = new QPushButton(QStringLiteral("Entendido"), pie);
    bt_entendido->setObjectName(QStringLiteral("bt_entendido"));
    // Makes Enter press the button, which closes the dialog with the Accepted result.
    bt_entendido->setDefault(true);
    bt_entendido->setMinimumWidth(110);
    lp->addWidget(bt_entendido);
    lay->addWidget(pie);
    connect(bt_entendido, &QPushButton::clicked, this, &QDialog::accept);
}
