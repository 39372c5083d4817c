// Device list of the main window: the live rows, the grouped grid with its search, focus and
// mode handling, and the side panel (legend, sensors).
#include "Fo_principal.h"

#include "Da_base.h"
#include "Da_base_registro.h"
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "Da_rep_obd2.h"
#include "MapaPrincipal.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "dTesviCore.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"
#include "map/MapView.h"
#include "ui/CircularGauge.h"
#include "ui/Dialogs.h"

#include <QBuffer>
#include <QHash>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Makes a section heading without a parent; the layout it is added to gives it one, and with that
// an owner.
QLabel *cabecera(const QString &texto)
{
    auto *l = new QLabel(texto);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background:#09478c; color:white; font-weight:bold; padding:3px;"));
    return l;
}

// Draws a legend swatch. With the one-pixel outline the square covers pixels 1 to 16 of the 18,
// which leaves a clear pixel on every side.
QPixmap muestra(const QColor &c)
{
    QPixmap p(18, 18);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setBrush(c);
    g.setPen(Qt::gray);
    g.drawRect(1, 1, 15, 15);
    return p;
}
} // namespace

// Builds the search row and the device grid in the left bar and connects them. It needs the bar's
// layout, the context menu, the mode box and VT_dispositivos to exist already.
void TFor_principal::construir_lista()
{
    auto *izq = static_cast<QVBoxLayout *>(P_barra_izquierda->layout());
    auto *busqueda = new QHBoxLayout;
    te_buscar_disp = new QLineEdit;
    te_buscar_disp->setObjectName(QStringLiteral("te_buscar_disp"));
    te_buscar_disp->setPlaceholderText(QStringLiteral("BUSCAR"));
    busqueda->addWidget(te_buscar_disp, 1);
    btn_busq = new QPushButton;
    btn_busq->setIcon(btn_busq->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btn_busq->setToolTip(QStringLiteral("BUSCAR"));
    btn_busq->setObjectName(QStringLiteral("btn_busq"));
    btn_busq->setFixedWidth(30);
    busqueda->addWidget(btn_busq);
    bt_filtro = new QPushButton(QStringLiteral("FILTRO"));
    bt_filtro->setObjectName(QStringLiteral("bt_filtro"));
    busqueda->addWidget(bt_filtro);
    // Positions in the left bar are given by number and count the widgets already there. Adding
    // something above them means adjusting this index and the grid's index below.
    izq->insertLayout(1, busqueda);

    gr_dispositivos = new GridView;
    gr_dispositivos->setObjectName(QStringLiteral("gr_dispositivos"));
    // The grid reads VT_dispositivos directly, so the search filters that table and the grid
    // follows.
    modelo_dispositivos = new DataSetModel(Dat_base->VT_dispositivos, this);
    // The grouping column goes last: the group rows span from the first column shown.
    modelo_dispositivos->setColumns({QStringLiteral("ICONO"), QStringLiteral("ESTADOACC"), QStringLiteral("DISPOSITIVO"),
                                     QStringLiteral("ENCENDIDO"), QStringLiteral("GRUPO")});
    gr_dispositivos->setModel(modelo_dispositivos);
    GridColumn grupo(QStringLiteral("GRUPO"), QStringLiteral("GRUPO"));
    // Hidden as a column but still part of the model, because the grouping below needs its values.
    grupo.visible = false;
    GridColumn icono(QStringLiteral("ICONO"), QStringLiteral("I"), 37);
    icono.kind = GridColumnKind::Image;
    GridColumn acc(QStringLiteral("ESTADOACC"), QStringLiteral("ACC"), 36);
    acc.kind = GridColumnKind::CheckBox;
    GridColumn nombre(QStringLiteral("DISPOSITIVO"), QStringLiteral("DISPOSITIVO"), 119);
    GridColumn estado(QStringLiteral("ENCENDIDO"), QStringLiteral("E"), 25);
    estado.kind = GridColumnKind::ColorSwatch;
    gr_dispositivos->setColumns({icono, acc, nombre, estado, grupo});
    gr_dispositivos->setGroupBy({QStringLiteral("GRUPO")});
    gr_dispositivos->setContextMenu(pm_dispositivo);
    // Index 3 already counts the search row inserted above. The stretch of 1 lets the grid take
    // the spare height.
    izq->insertWidget(3, gr_dispositivos, 1);

    // textEdited reports typing but not setText(), so writing the upper-case text back does not
    // call this handler again.
    connect(te_buscar_disp, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString mayus = t.toUpper();
        if (mayus != t) {
            // setText() moves the cursor to the end, so its place is put back. Typing b in the
            // middle of AC gives ABC with the cursor still after the B.
            const int pos = te_buscar_disp->cursorPosition();
            te_buscar_disp->setText(mayus);
            te_buscar_disp->setCursorPosition(pos);
        }
        // Clearing the box shows all devices at once, whereas a text is applied when Enter or the
        // button is pressed.
        if (mayus.isEmpty())
            Dat_base->VT_dispositivos->setFiltered(false);
    });
    connect(te_buscar_disp, &QLineEdit::returnPressed, this, &TFor_principal::btn_busqClick);
    connect(btn_busq, &QPushButton::clicked, this, &TFor_principal::btn_busqClick);
    // The highlighted row is always VT_dispositivos' current row, whoever moves either (a click,
    // a locate, a report's walk, the set-up's focus step), so the commands act on the device shown.
    gr_dispositivos->setFollowsCursor(true);
    connect(gr_dispositivos, &GridView::currentRowChanged, this, [this](int fila) {
        // A negative row stands for no device row; the panel then keeps showing the previous
        // device.
        if (fila < 0)
            return;
        tv_dispositivosFocusedRecordChanged();
    });
    connect(gr_dispositivos, &GridView::cellDoubleClicked, this, [this](int fila, const QString &) {
        // The handler takes its device from the dataset's current row, so that row is moved to the
        // clicked one first.
        modelo_dispositivos->setCurrentRow(fila);
        tv_dispositivosDblClick();
    });
    connect(cxCBmodo, &QComboBox::currentIndexChanged, this, &TFor_principal::cxCBmodoPropertiesChange);
}

// Fills the legend and sensor pages and hides three tabs. The pages are addressed by position (0
// and 5 to fill, 3, 6 and 7 to hide), so reordering the tabs means changing these numbers too.
void TFor_principal::construir_panel_lateral()
{
    // LEYENDA: icons of the states and the row colours.
    QWidget *leyenda = pc_lateral->widget(0);
    auto *l = static_cast<QVBoxLayout *>(leyenda->layout());
    l->addWidget(cabecera(QStringLiteral("ICONOGRAFIA")));
    struct Icono { QString archivo; const char *texto; };
    // The last two entries share the L_100 icon; just their texts tell below and above 100 Km/h
    // apart.
    const QList<Icono> iconos = {
        {Dat_iconos->L_A, "MOTOR APAGADO"},       {Dat_iconos->L_E, "MOTOR ENCENDIDO\nESTACIONADO"},
        {Dat_iconos->L_25, "MOTOR ENCENDIDO\nVel < 25 Km/h"}, {Dat_iconos->L_50, "MOTOR ENCENDIDO\nVel < 50 Km/h"},
        {Dat_iconos->L_75, "MOTOR ENCENDIDO\nVel < 75 Km/h"}, {Dat_iconos->L_100, "MOTOR ENCENDIDO\nVel < 100 Km/h"},
        {Dat_iconos->L_100, "MOTOR ENCENDIDO\nVel > 100 Km/h"},
    };
    auto *g = new QGridLayout;
    int fila = 0;
    for (const Icono &i : iconos) {
        auto *img = new QLabel;
        img->setPixmap(QPixmap(i.archivo).scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        g->addWidget(img, fila, 0);
        auto *t = new QLabel(QString::fromUtf8(i.texto));
        t->setWordWrap(true);
        // The row number advances here, after the picture and its text have both been placed on
        // the same row.
        g->addWidget(t, fila++, 1);
    }
    l->addLayout(g);
    l->addWidget(cabecera(QStringLiteral("ESTADOS")));
    auto *e = new QGridLayout;
    struct Muestra { QColor c; const char *texto; };
    const Muestra muestras[] = {{Qt::black, "MOTOR APAGADO"},
                                {QColor(0, 255, 0), "MOTOR ENCENDIDO"},
                                {Qt::red, "MOTOR BLOQUEADO"},
                                {QColor(0xA6, 0xCA, 0xF0), "SIN SEÑAL GPS"}};
    // The states go into a second grid, so its rows start again from zero.
    fila = 0;
    for (const Muestra &m : muestras) {
        auto *s = new QLabel;
        s->setPixmap(muestra(m.c));
        e->addWidget(s, fila, 0);
        e->addWidget(new QLabel(QString::fromUtf8(m.texto)), fila++, 1);
    }
    l->addLayout(e);
    l->addStretch();

    // SENSORES: speed and RPM gauges, odometer.
    tab_sensores = pc_lateral->widget(5);
    auto *s = static_cast<QVBoxLayout *>(tab_sensores->layout());
    s->addWidget(cabecera(QStringLiteral("VELOCIDAD (Km/H)")));
    gauge_velocidad = new CircularGauge;
    gauge_velocidad->setObjectName(QStringLiteral("gauge_velocidad"));
    gauge_velocidad->setRange(0, 200);
    s->addWidget(gauge_velocidad, 1);
    s->addWidget(cabecera(QStringLiteral("RPM/1000")));
    gauge_rpm = new CircularGauge;
    gauge_rpm->setObjectName(QStringLiteral("gauge_rpm"));
    // The scale is in thousands, so 3500 rpm reads as 3.5 and the dial ends at 10000 rpm.
    gauge_rpm->setRange(0, 10);
    s->addWidget(gauge_rpm, 1);
    s->addWidget(cabecera(QStringLiteral("ODOMETRO (Kms)")));
    lb_odometro = new QLabel(QStringLiteral("0"));
    lb_odometro->setObjectName(QStringLiteral("lb_odometro"));
    lb_odometro->setAlignment(Qt::AlignCenter);
    QFont f = lb_odometro->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lb_odometro->setFont(f);
    s->addWidget(lb_odometro);

    // GEOCERCAS, GPS and SOLICITUDES are hidden tabs.
    for (int i : {7, 6, 3})
        pc_lateral->setTabVisible(i, false);
    // The page is chosen before the signal is connected, so building the panel does not trigger an
    // update.
    pc_lateral->setCurrentIndex(0);
    // The sensor values are not refreshed while their tab is hidden, so they are loaded when it is
    // opened.
    connect(pc_lateral, &QTabWidget::currentChanged, this, [this](int i) {
        if (pc_lateral->widget(i) == tab_sensores)
            actualizar_panel_dispositivo();
    });
}

// Loads the user's devices: each query row becomes a row of VT_registro and a map marker built
// from the same values. The rows go in as one batch, and the markers are kept in marcas_carga
// together with a stamp of the table they belong to.
void TFor_principal::cargar_dispositivos()
{
    // Cleared first, so that an early return or an exception leaves no markers from a previous
    // load.
    marcas_carga.clear();
    DataSet &u = *Dat_base->Q_usuario;
    const int codUsuario = u.field(QStringLiteral("CODIGO")).asInteger();
    Dat_iconosPersonalizados->cargar_iconos_personalizados(codUsuario);
    SqlQuery &q = *Dat_base->Q_dispositivos;
    q.close();
    q.param(QStringLiteral("usuario")).setValue(codUsuario);
    q.open();
    if (q.isEmpty())
        return;
    MemTable &r = *Dat_base->VT_registro;
    // Both tables are switched off during the load, so the views are not redrawn for each change.
    // Every way out from here has to switch both on again.
    Dat_base->VT_dispositivos->disableControls();
    r.disableControls();
    QHash<QString, QByteArray> pngs;
    const TDat_iconosPersonalizados::Lote lote(Dat_iconosPersonalizados);
    QVector<MarcaCarga> marcas;
    try {
        r.emptyTable();
        // Every row is made from the query's row in one pass and the table takes them at once;
        // the markers are made from the same values.
        LectorRegistro lector(*Dat_base);
        // The column positions are looked up once before the loop, so the rows can be read by
        // number and not by name.
        const int cIcono = lector.columna("ICONO"), cId = lector.columna("ID"),
                  cDispositivo = lector.columna("DISPOSITIVO"), cPlaca = lector.columna("PLACA"),
                  cGrupo = lector.columna("GRUPO"), cColor = lector.columna("GRUPOCOLOR"),
                  cLat = lector.columna("U_LAT"), cLon = lector.columna("U_LON"), cDir = lector.columna("U_DIR"),
                  cEstado = lector.columna("U_ESTADO"), cFecha = lector.columna("U_FECHA"),
                  cDormido = lector.columna("DORMIDO"), cVelocidad = lector.columna("U_VELOCIDAD"),
                  cAcc = lector.columna("ACC"), cConductor = lector.columna("CONDUCTOR"),
                  cTipo = lector.columna("TIPO"), cIntervalo = lector.columna("INTERVALO");
        RowBatch filas(r);
        marcas.reserve(q.recordCount());
        QStringList vacios;
        for (q.first(); !q.eof(); q.next()) {
            // The row is started before anything is read into it. If a later step throws, the
            // inner catch removes this same row.
            filas.addRow();
            try {
                // A value that cannot be read is logged and left empty; the row still loads.
                vacios.clear();
                lector.llenar(filas, vacios);
                MarcaCarga c;
                const QString grupo = filas.value(cGrupo).toString();
                const QString estado = filas.value(cEstado).toString();
                const QDateTime fecha = filas.value(cFecha).toDateTime();
                const double velocidad = filas.value(cVelocidad).toDouble();
                QImage bitmap;
                // Returns the icon's key and also fills in the marker's angle and the picture. The
                // key must identify the picture, because the cache below reuses the encoded bytes
                // for equal keys.
                c.icono = icono_de(grupo, filas.value(cDir).toInt(), estado, fecha, filas.value(cDormido).toBool(),
                                   velocidad, filas.value(cAcc).toBool(), c.angulo, &bitmap);
                // A few icons serve the whole fleet: each is encoded once per load.
                auto png = pngs.constFind(c.icono);
                // A new key has its picture encoded as PNG and stored. With 300 devices that share
                // 12 icons, this block runs 12 times.
                if (png == pngs.constEnd()) {
                    QByteArray bytes;
                    QBuffer buf(&bytes);
                    buf.open(QIODevice::WriteOnly);
                    bitmap.save(&buf, "PNG");
                    png = pngs.insert(c.icono, bytes);
                }
                filas.set(cIcono, *png);
                // Group, state, date and speed were copied before this call, while position, name
                // and plate are read after it. Whatever the rules change in the row reaches the
                // marker through the later values alone.
                lector.reglas(filas, false);
                c.lat = filas.value(cLat).toDouble();
                c.lon = filas.value(cLon).toDouble();
                c.nombre = filas.value(cDispositivo).toString();
                c.titulo = filas.value(cPlaca).toString();
                c.etiqueta =
                    MapaPrincipal::etiqueta(c.nombre, fecha, grupo, filas.value(cConductor).toString(), estado, velocidad);
                c.id = filas.value(cId).toString();
                // The conversion to unsigned keeps the bits: a stored -1 becomes 4294967295.
                c.color = quint32(filas.value(cColor).toInt());
                // Type 22 is also the one for which actualizar_panel_dispositivo can enable the
                // Marcaciones1 action.
                c.marcacion = filas.value(cTipo).toInt() == 22;
                c.intervalo = filas.value(cIntervalo).toInt();
                c.fecha = fecha;
                // Added as the last step, so a device that fails earlier has neither a marker nor
                // a row, and the two stay in step.
                marcas.append(std::move(c));
            } catch (const std::exception &e) {
                // A device that cannot be read is left out; the others still load.
                filas.dropRow();
                TesviCore->registrar_error(QStringLiteral("cargar_dispositivos ") + q.field(QStringLiteral("ID")).asString()
                                               + QStringLiteral(": "),
                                           e);
            }
        }
        r.appendRows(filas);
        // The photos are fetched for the whole user here and later looked up by device id whenever
        // a row is focused.
        Dat_base->Q_dispositivo_foto->close();
        Dat_base->Q_dispositivo_foto->param(QStringLiteral("usuario")).setValue(codUsuario);
        Dat_base->Q_dispositivo_foto->open();
    } catch (...) {
        // Switches both tables back on before passing the error up. The local markers are dropped,
        // so marcas_carga stays empty.
        r.enableControls();
        Dat_base->VT_dispositivos->enableControls();
        throw;
    }
    r.enableControls();
    Dat_base->VT_dispositivos->enableControls();
    // The markers are handed over once the rows are in the table and nothing in the load can fail
    // any more.
    marcas_carga = std::move(marcas);
    // Taken after the rows were added, so it matches the table contents these markers were made
    // from; a different stamp later means the table has changed since.
    sello_carga = r.changeStamp();
    gr_dispositivos->expandAll();
}

// Brings the side panel, info text, map and photo in line with the current device. It runs on
// every change of row, whatever caused it, and leaves everything as it is when there are no
// devices.
void TFor_principal::tv_dispositivosFocusedRecordChanged()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        return;
    // Kept for the photo lookup below and as the device to follow.
    id_celda = d.field(QStringLiteral("ID")).asString();
    actualizar_panel_dispositivo();
    me_info_dispositivo->setPlainText(texto_info(d.field(QStringLiteral("DISPOSITIVO")).asString(),
                                                 d.field(QStringLiteral("U_FECHA")).asDateTime(),
                                                 d.field(QStringLiteral("U_VELOCIDAD")).asFloat(),
                                                 d.field(QStringLiteral("U_VB")).asFloat(),
                                                 d.field(QStringLiteral("U_VD")).asFloat()));
    // Index 1 is the follow mode. There, selecting a device centres the map on it and makes it the
    // followed one. A device without VISUALIZAR changes neither, so the previous one stays
    // followed.
    if (cxCBmodo->currentIndex() == 1 && d.field(QStringLiteral("VISUALIZAR")).asBoolean()) {
        map->setCenter(d.field(QStringLiteral("U_LAT")).asFloat(), d.field(QStringLiteral("U_LON")).asFloat(), 16);
        id_seguimiento = id_celda;
    }
    // Starts out empty. A closed query, a device without a photo and bytes that are no picture all
    // leave it so, and the label is then cleared so that it does not show the previous device's
    // photo.
    QPixmap foto;
    DataSet &fotos = *Dat_base->Q_dispositivo_foto;
    if (fotos.active()) {
        const QVariant bytes = fotos.lookup(QStringLiteral("ID"), id_celda, QStringLiteral("FOTO"));
        if (!bytes.isNull())
            foto.loadFromData(bytes.toByteArray());
    }
    if (foto.isNull())
        IMG_DISPOSITIVO->clear();
    else
        IMG_DISPOSITIVO->setPixmap(foto.scaled(IMG_DISPOSITIVO->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Builds three lines: name, date and speed with both voltages. A speed of 45 with vb 12 and vd 4
// gives "VEL: 45 Kms/H (12v/4v)" as the last line.
QString TFor_principal::texto_info(const QString &dispositivo, const QDateTime &fecha, double velocidad, double vb, double vd)
{
    return dispositivo + QLatin1Char('\n') + fecha.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1Char('\n')
           + QStringLiteral("VEL: ") + Numbers::general(velocidad) + QStringLiteral(" Kms/H (") + Numbers::general(vb)
           + QStringLiteral("v/") + Numbers::general(vd) + QStringLiteral("v)");
}

// Centres the map on the double-clicked device and follows it. This is for view mode, index 0; in
// follow mode, selecting the row has already done so.
void TFor_principal::tv_dispositivosDblClick()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        return;
    if (d.field(QStringLiteral("VISUALIZAR")).asBoolean() && cxCBmodo->currentIndex() == 0) {
        map->setCenter(d.field(QStringLiteral("U_LAT")).asFloat(), d.field(QStringLiteral("U_LON")).asFloat(), 17);
        id_seguimiento = d.field(QStringLiteral("ID")).asString();
    }
}

// Reacts to a change of mode for the current device. Without a device, or with one that lacks
// VISUALIZAR, nothing happens and nothing is spoken.
void TFor_principal::cxCBmodoPropertiesChange()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty() || !d.field(QStringLiteral("VISUALIZAR")).asBoolean())
        return;
    if (cxCBmodo->currentIndex() == 1) {
        if (CB_voz->isChecked())
            TesviCore->decir(QStringLiteral("MODO SEGUIMIENTO ACTIVADO"));
        const double lat = d.field(QStringLiteral("U_LAT")).asFloat();
        const double lon = d.field(QStringLiteral("U_LON")).asFloat();
        map->setCenter(lat, lon, 16);
        map->setCenter(lat, lon);
        // Following starts with the current device at once, without waiting for another row to be
        // selected. Going back to view mode leaves id_seguimiento as it is.
        id_seguimiento = d.field(QStringLiteral("ID")).asString();
    } else if (CB_voz->isChecked()) {
        TesviCore->decir(QStringLiteral("MODO VISUALIZACION ACTIVADO"));
    }
}

// Applies the text of the search box to the device list, matching any part of FILTRO without
// regard to case.
void TFor_principal::btn_busqClick()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    // The old filter is switched off before its condition is replaced. With an empty box it stays
    // off and all devices are listed.
    d.setFiltered(false);
    const QString texto = te_buscar_disp->text();
    // The condition holds its own copy of the text, so further typing does not affect the list
    // until the next search.
    d.setFilter([texto](DataSet &ds) {
        return ds.field(QStringLiteral("FILTRO")).asString().contains(texto, Qt::CaseInsensitive);
    });
    if (!texto.isEmpty())
        d.setFiltered(true);
    // The groups are opened again so that matching devices are not hidden inside a closed one.
    gr_dispositivos->expandAll();
}

// Sets the command buttons for the current device and, if the sensor tab is showing, its speed,
// RPM and odometer.
void TFor_principal::actualizar_panel_dispositivo()
{
    DataSet &d = *Dat_base->VT_dispositivos;
    if (!d.active() || d.isEmpty())
        return;
    const int tipo = d.field(QStringLiteral("TIPO")).asInteger();
    // Needs both a device of type 22 and an action that is not listed in sin_ventana().
    accion(QStringLiteral("Marcaciones1"))->setEnabled(tipo == 22 && !sin_ventana().contains(QStringLiteral("Marcaciones1")));
    // Without ACTIVAR_CONTROLES the buttons are left in whatever state they have. With it, the
    // device's BLOQUEO flag governs blocking and unblocking together, and SEGURO the locks.
    if (Dat_base->Q_usuario->field(QStringLiteral("ACTIVAR_CONTROLES")).asBoolean()) {
        const bool bloqueo = d.field(QStringLiteral("BLOQUEO")).asBoolean();
        B_bloqueo->setEnabled(bloqueo);
        B_desbloqueo->setEnabled(bloqueo);
        B_seguros->setEnabled(d.field(QStringLiteral("SEGURO")).asBoolean());
    }
    // Stops here while another tab is showing, which saves a query each time a different device is
    // selected.
    if (pc_lateral->currentWidget() != tab_sensores)
        return;
    gauge_velocidad->setValue(d.field(QStringLiteral("U_VELOCIDAD")).asFloat());
    // RPM and odometer go back to zero before any reading, so a device without data does not show
    // the figures of the one before it. Type 28 stops at that point, with just its speed shown.
    gauge_rpm->setValue(0);
    lb_odometro->setText(QStringLiteral("0"));
    if (tipo == 28)
        return;
    try {
        if (tipo == 14) {
            double rpm = 0, odo = 0;
            // Type 14 takes both values from the OBD data. 2347 rpm is shown as 2.347 to suit the
            // dial's scale, and the odometer is shown unscaled.
            if (leer_obd(d.field(QStringLiteral("ID")).asString(), rpm, odo)) {
                gauge_rpm->setValue(Numbers::roundTo(rpm / 1000.0, 3));
                lb_odometro->setText(Numbers::general(odo));
            }
        } else {
            // The other types get an odometer alone, looked up by device code. The value is
            // divided by 1000 and rounded to two decimals, so 123456 becomes 123.46.
            SqlQuery &odo = *Q_odometro;
            odo.close();
            odo.param(QStringLiteral("cod")).setValue(d.field(QStringLiteral("CODIGO")).asInteger());
            odo.open();
            if (!odo.isEmpty())
                lb_odometro->setText(
                    Numbers::general(Numbers::roundTo(odo.field(QStringLiteral("odometro")).asFloat() / 1000.0, 2)));
        }
    } catch (const std::exception &e) {
        // A failed reading is logged without a dialog, and whatever was not yet read stays at
        // zero.
        TesviCore->registrar_error_debug(QStringLiteral("actualizar_panel_dispositivo"), e);
    }
}

// Reads RPM and odometer for one device id. When it returns false, rpm and odo keep the values the
// caller gave them.
bool TFor_principal::leer_obd(const QString &id, double &rpm, double &odo)
{
    // Dat_rep_obd2 can be null, which is treated like a device without readings.
    if (!Dat_rep_obd2)
        return false;
    SqlQuery &obd = *Dat_rep_obd2->Q_obd2;
    // Closed before the id changes, so that opening it runs the query again for this device.
    obd.close();
    obd.param(QStringLiteral("id")).setValue(id);
    obd.open();
    if (obd.isEmpty())
        return false;
    rpm = obd.field(QStringLiteral("rpm")).asFloat();
    odo = obd.field(QStringLiteral("ODO")).asFloat();
    return true;
}
