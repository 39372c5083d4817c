/*
 * Changes the waiting minutes of one device. inicializar keeps the id and preloads the spin box
 * from the live table VT_registro; bt_cambiarClick then checks the value, stores it through
 * Q_cambiarIntervalo and copies it to the live row. inicializar has to run before the dialog is
 * shown, because the click handler finds both rows by the stored id. A refused value leaves as a
 * UserError before any write, so accept is not reached.
 */
#include "Fo_esperaTracker.h"

#include "Da_base.h"
#include "ReglasMapas.h"
#include "base/Errors.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "ui/Guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TFor_esperaTracker *For_esperaTracker = nullptr;

TFor_esperaTracker::TFor_esperaTracker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_esperaTracker"));
    setWindowTitle(QStringLiteral("TIEMPO DE ESPERA"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("MINUTOS"), this));
    te_minutos = new QSpinBox(this);
    te_minutos->setObjectName(QStringLiteral("te_minutos"));
    // The database column holds at most 32767.
    te_minutos->setRange(0, ReglasMapas::kEsperaMaxima);
    lay->addWidget(te_minutos);
    bt_cambiar = new QPushButton(QStringLiteral("Cambiar"), this);
    bt_cambiar->setObjectName(QStringLiteral("bt_cambiar"));
    bt_cambiar->setAutoDefault(false);
    lay->addWidget(bt_cambiar);
    setFixedSize(340, 70);

    Guard::connect(bt_cambiar, &QPushButton::clicked, this, [this] { bt_cambiarClick(); });
}

void TFor_esperaTracker::inicializar(const QString &id)
{
    id_disp = id;
    MemTable &r = *Dat_base->VT_registro;
    // locate leaves the table on the device's row, so the field read next belongs to that device.
    if (r.active() && r.locate(QStringLiteral("ID"), id))
        te_minutos->setValue(r.field(QStringLiteral("INTERVALO")).asInteger());
}

void TFor_esperaTracker::bt_cambiarClick()
{
    // Digits still being typed are turned into the value first; otherwise value() could return the
    // earlier number.
    te_minutos->interpretText();
    const int minutos = te_minutos->value();
    // The device type is not known before its row is read, so 0 is passed here and the check is
    // repeated below with the real type.
    const QString problema = ReglasMapas::revisar_espera(minutos, 0);
    if (!problema.isEmpty())
        throw UserError(problema);

    // The database first: a device the user no longer has (no row) changes nothing.
    SqlQuery &q = *Dat_base->Q_cambiarIntervalo;
    // A failed post leaves this query open, so it is closed before the new parameters are set.
    q.close();
    q.param(QStringLiteral("usuario")).setValue(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger());
    q.param(QStringLiteral("id")).setValue(id_disp);
    q.open();
    if (q.isEmpty()) {
        q.close();
        accept();
        return;
    }
    const QString tipo = ReglasMapas::revisar_espera(minutos, q.field(QStringLiteral("TIPO_DISPOSITIVO")).asInteger());
    if (!tipo.isEmpty()) {
        q.close();
        throw UserError(tipo);
    }
    q.edit();
    try {
        q.field(QStringLiteral("INTERVALO")).setValue(minutos);
        q.post();
    } catch (...) {
        // Only a row still being edited is cancelled, so the shared query is not left in mid-edit;
        // the original error then travels on.
        if (q.state() == DataSetState::Edit)
            q.cancel();
        throw;
    }
    q.close();

    // Then the live row.
    MemTable &r = *Dat_base->VT_registro;
    // A device absent from the live table is no error: the stored value stands and the dialog
    // closes as usual.
    if (r.active() && r.locate(QStringLiteral("ID"), id_disp)) {
        r.edit();
        try {
            r.field(QStringLiteral("INTERVALO")).setValue(minutos);
            r.post();
        } catch (...) {
            if (r.state() == DataSetState::Edit)
                r.cancel();
            throw;
        }
    }
    accept();
}
