/*
 * Prepares the SQL for the users a super-user creates and for the device rows shared with them,
 * and runs it over one connection. The constructor builds each query once; the methods then bind
 * parameters, close and reopen. abrir_dispositivos comes before sharing or withdrawing, because
 * those two act on the current row of the lists it opens and do nothing while their list is closed
 * or empty. Created users pass through two dataset hooks: one fills a new record, the other checks
 * its login name before it is posted.
 */
#include "Da_consultasSUP.h"

#include "Da_base.h"
#include "Da_conexion.h"
#include "ReglasSuperusuario.h"
#include "base/Errors.h"
#include "dataset/Connection.h"
#include "dataset/SqlQuery.h"

TDat_consultasSUP *Dat_consultasSUP = nullptr;

namespace {

// The columns of usuarios the created-users list reads and writes, in order.
const QStringList &columnas_usuario()
{
    // Built on the first call and kept. CODIGO has to stay first: the INSERT leaves it out by
    // position, not by name.
    static const QStringList c = {
        QStringLiteral("CODIGO"), QStringLiteral("CI_RUC"), QStringLiteral("DESCRIPCION"),
        QStringLiteral("TELEFONO"), QStringLiteral("CELULAR"), QStringLiteral("EMAIL"),
        QStringLiteral("CONTACTO"), QStringLiteral("CONT_TELEFONO"), QStringLiteral("USUARIO"),
        QStringLiteral("CLAVE"), QStringLiteral("NRO_SMS"), QStringLiteral("NRO_SMS_RESP"),
        QStringLiteral("NRO_SMS_CERCA"), QStringLiteral("IPFIJA"), QStringLiteral("ACTIVAR_SMS"),
        QStringLiteral("ACTIVAR_MAIL"), QStringLiteral("ACTIVO"), QStringLiteral("DISTRIBUIDOR"),
        QStringLiteral("ACTIVAR_CONTROLES"), QStringLiteral("VADAVOVARUDU"), QStringLiteral("CANDADOS"),
        QStringLiteral("CARTERA"), QStringLiteral("KML"), QStringLiteral("SUPERUSUARIO"),
        QStringLiteral("COD_SUPERUSUARIO"), QStringLiteral("COLOR_POI"), QStringLiteral("FLOTA"),
        QStringLiteral("CLAVE_KELVO"), QStringLiteral("MENSAJE_REINICIO"), QStringLiteral("LOGO"),
        QStringLiteral("ROL_USUARIO"), QStringLiteral("CADUCIDAD"), QStringLiteral("NOMBRE_ENTIDAD"),
        QStringLiteral("TELEFONO_ENTIDAD"), QStringLiteral("DIRECCION_ENTIDAD"), QStringLiteral("CORREO_ENTIDAD")};
    return c;
}

// Turns column names into placeholders in the same order, "CI_RUC" into ":CI_RUC", so that the
// column list and the VALUES list of an INSERT match one to one.
QStringList parametros(const QStringList &columnas)
{
    QStringList p;
    for (const QString &c : columnas)
        p << QLatin1Char(':') + c;
    return p;
}

const QString kSeparador = QStringLiteral(", ");

} // namespace

// A connection passed in wins; without one, that of Dat_conexion is taken, and it is null when
// Dat_conexion does not exist either. The choice is made once, so a default connection has to
// exist before this object is built.
TDat_consultasSUP::TDat_consultasSUP(QObject *parent, Connection *conexion)
    : QObject(parent), m_conexion(conexion ? conexion : (Dat_conexion ? Dat_conexion->DI_zavuzuzir : nullptr))
{
    using T = FieldType;
    const QStringList &cols = columnas_usuario();
    // The list query and the single-row refresh share this text, so a re-read row brings the same
    // columns as the list.
    const QString lista = cols.join(kSeparador);

    Q_usuarios_creados = consulta(QStringLiteral("Q_usuarios_creados"),
                                  QStringLiteral("SELECT %1 FROM usuarios WHERE cod_superusuario = :superusuario").arg(lista));
    Q_usuarios_creados->addField(QStringLiteral("CODIGO"), T::LargeInt);
    Q_usuarios_creados->addField(QStringLiteral("CI_RUC"), T::String, 13);
    Q_usuarios_creados->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_usuarios_creados->addField(QStringLiteral("EMAIL"), T::String, 150);
    // Q_usuarios_creadosBeforePost lets an empty login name pass and leaves its refusal to this
    // required mark, so the two belong together.
    Q_usuarios_creados->addField(QStringLiteral("USUARIO"), T::String, 60).setRequired(true);
    Q_usuarios_creados->addField(QStringLiteral("CLAVE"), T::String, 20);
    Q_usuarios_creados->addField(QStringLiteral("ACTIVO"), T::Boolean);
    Q_usuarios_creados->addField(QStringLiteral("DISTRIBUIDOR"), T::LargeInt);
    Q_usuarios_creados->addField(QStringLiteral("ACTIVAR_CONTROLES"), T::Boolean);
    Q_usuarios_creados->addField(QStringLiteral("SUPERUSUARIO"), T::Boolean);
    Q_usuarios_creados->addField(QStringLiteral("COD_SUPERUSUARIO"), T::LargeInt);
    Q_usuarios_creados->addField(QStringLiteral("COLOR_POI"), T::Integer);
    Q_usuarios_creados->addField(QStringLiteral("ROL_USUARIO"), T::String, 50);
    Q_usuarios_creados->addField(QStringLiteral("CADUCIDAD"), T::DateTime);
    Q_usuarios_creados->addField(QStringLiteral("NOMBRE_ENTIDAD"), T::String, 50);
    Q_usuarios_creados->addField(QStringLiteral("TELEFONO_ENTIDAD"), T::String, 13);
    Q_usuarios_creados->addField(QStringLiteral("DIRECCION_ENTIDAD"), T::String, 100);
    Q_usuarios_creados->addField(QStringLiteral("CORREO_ENTIDAD"), T::String, 50);
    Q_usuarios_creados->setKeyFields(QStringLiteral("CODIGO"));
    {
        // Position 0 is CODIGO. The INSERT does not send it, so a new user's code comes from the
        // database.
        const QStringList sinClave = cols.mid(1);
        Q_usuarios_creados->setSqlInsert(QStringLiteral("INSERT INTO usuarios (%1) VALUES (%2)")
                                             .arg(sinClave.join(kSeparador), parametros(sinClave).join(kSeparador)));
        QStringList asignaciones;
        // Gives pieces such as "CI_RUC = :CI_RUC". CODIGO is assigned too, which is why the WHERE
        // below uses a parameter of its own, :Old_CODIGO: the key to look for and the key to write
        // can then differ.
        for (const QString &c : cols)
            asignaciones << c + QStringLiteral(" = :") + c;
        Q_usuarios_creados->setSqlUpdate(QStringLiteral("UPDATE usuarios SET %1 WHERE CODIGO = :Old_CODIGO")
                                             .arg(asignaciones.join(kSeparador)));
        Q_usuarios_creados->setSqlDelete(QStringLiteral("DELETE FROM usuarios WHERE CODIGO = :Old_CODIGO"));
        // FOR UPDATE holds the row against other writers until the transaction ends; the key alone
        // is enough for that.
        Q_usuarios_creados->setSqlLock(
            QStringLiteral("SELECT CODIGO FROM usuarios WHERE CODIGO = :Old_CODIGO FOR UPDATE"));
        Q_usuarios_creados->setSqlRefresh(QStringLiteral("SELECT %1 FROM usuarios WHERE CODIGO = :CODIGO").arg(lista));
    }
    // Both hooks keep a plain pointer to this module, so they must not fire once it is gone.
    Q_usuarios_creados->onNewRecord = [this](DataSet &d) { Q_usuarios_creadosNewRecord(d); };
    Q_usuarios_creados->beforePost = [this](DataSet &d) { Q_usuarios_creadosBeforePost(d); };

    Q_dispositivos = consulta(QStringLiteral("Q_dispositivos"),
                              QStringLiteral("SELECT * FROM dispositivos WHERE usuario = :usuario"));
    Q_dispositivos->addField(QStringLiteral("ID"), T::String, 20);
    Q_dispositivos->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_dispositivos->addField(QStringLiteral("ID_MAIL"), T::String, 20).setDisplayLabel(QStringLiteral("PLACA"));
    Q_dispositivos->addField(QStringLiteral("BLOQUEO"), T::Boolean);
    Q_dispositivos->addField(QStringLiteral("SEGUROS"), T::Boolean);

    // A probe for one user and one device: asignar_dispositivo looks only at whether a row comes
    // back.
    Q_dispositivo_usuario = consulta(QStringLiteral("Q_dispositivo_usuario"),
                                     QStringLiteral("SELECT id, usuario FROM dispositivos WHERE usuario = :usuario AND id = :id"));

    {
        // asignar_dispositivo walks this same list to fill the parameters, so a column added to
        // columnas_copia gets its placeholder and its value together.
        const QStringList &copia = ReglasSuperusuario::columnas_copia();
        CM_insertarDisp = consulta(QStringLiteral("CM_insertarDisp"),
                                   QStringLiteral("INSERT INTO dispositivos (%1) VALUES (%2)")
                                       .arg(copia.join(kSeparador), parametros(copia).join(kSeparador)));
    }
    // The COPIA condition is what protects the user's own rows: asked to withdraw one of those,
    // the statement matches nothing and deletes nothing.
    CM_eliminarDisp = consulta(QStringLiteral("CM_eliminarDisp"),
                               QStringLiteral("DELETE FROM dispositivos WHERE USUARIO = :usuario AND ID = :id AND COPIA = 1"));

    // The same SELECT as Q_dispositivos, in a second dataset, so that the lists of two users can
    // be open at once, each with its own current row.
    Q_disp_asigandos = consulta(QStringLiteral("Q_disp_asigandos"),
                                QStringLiteral("SELECT * FROM dispositivos WHERE usuario = :usuario"));
    Q_disp_asigandos->addField(QStringLiteral("ID"), T::String, 20);
    Q_disp_asigandos->addField(QStringLiteral("DESCRIPCION"), T::String, 60);
    Q_disp_asigandos->addField(QStringLiteral("BLOQUEO"), T::Boolean);
    Q_disp_asigandos->addField(QStringLiteral("SEGUROS"), T::Boolean);
    Q_disp_asigandos->addField(QStringLiteral("ACTIVO"), T::Boolean);

    // The superusuario condition is part of the search, so an ordinary user gets no row here even
    // with the right name and password.
    Q_login = consulta(QStringLiteral("Q_login"),
                       QStringLiteral("SELECT * FROM usuarios WHERE usuario = :usuario AND clave = :clave "
                                      "AND superusuario = 1"));
    // Opens with the columns of usuarios and no rows as long as no user has code -1, the same
    // value Q_usuarios_creadosBeforePost uses for a user without a code yet.
    Q_insertar_usuario = consulta(QStringLiteral("Q_insertar_usuario"),
                                  QStringLiteral("SELECT * FROM usuarios WHERE codigo = -1"));
    Q_insertar_usuario->setKeyFields(QStringLiteral("CODIGO"));
}

TDat_consultasSUP::~TDat_consultasSUP() = default;

// The constructor makes its queries through here, so m_conexion has to be set before the first
// call; the initializer list sees to that. The module is passed as owner.
SqlQuery *TDat_consultasSUP::consulta(const QString &nombre, const QString &sql)
{
    auto *q = new SqlQuery(m_conexion, nombre, this);
    q->setSql(sql);
    return q;
}

// Closing first makes the query run again with the new code even when the list of another
// super-user is still open.
void TDat_consultasSUP::abrir_usuarios_creados(qint64 superusuario)
{
    Q_usuarios_creados->close();
    Q_usuarios_creados->param(QStringLiteral("superusuario")).setValue(superusuario);
    Q_usuarios_creados->open();
}

// Neither code is remembered here. asignar_dispositivo and retirar_dispositivo are given `copia`
// again and need the same user, or they would work for someone other than the user whose list is
// shown.
void TDat_consultasSUP::abrir_dispositivos(qint64 principal, qint64 copia)
{
    Q_dispositivos->close();
    Q_dispositivos->param(QStringLiteral("usuario")).setValue(principal);
    Q_dispositivos->open();
    Q_disp_asigandos->close();
    Q_disp_asigandos->param(QStringLiteral("usuario")).setValue(copia);
    Q_disp_asigandos->open();
}

void TDat_consultasSUP::asignar_dispositivo(qint64 copia)
{
    DataSet &origen = *Q_dispositivos;
    // Without an open list and a current row there is no device to share, and the call ends
    // without an error.
    if (!origen.active() || origen.isEmpty())
        return;
    const QString id = origen.field(QStringLiteral("ID")).asString();
    Q_dispositivo_usuario->close();
    Q_dispositivo_usuario->param(QStringLiteral("usuario")).setValue(copia);
    Q_dispositivo_usuario->param(QStringLiteral("id")).setValue(id);
    Q_dispositivo_usuario->open();
    // The answer is kept in a local so that the probe can be closed before the throw and is not
    // left open on either path. A row of the user's own counts as much as a shared copy, since the
    // query does not look at COPIA.
    const bool tiene = !Q_dispositivo_usuario->isEmpty();
    Q_dispositivo_usuario->close();
    if (tiene)
        throw UserError(QStringLiteral("EL USUARIO YA TIENE ASIGNADO ESTE DISPOSITIVO"));

    // Each placeholder gets a value: USUARIO and COPIA are replaced, the other columns come from
    // the source row. Sharing a device of user 5 with user 9 thus inserts a row with USUARIO 9 and
    // COPIA true. The name comparisons are case-sensitive, so columnas_copia has to spell these
    // two in capitals.
    for (const QString &columna : ReglasSuperusuario::columnas_copia()) {
        Param &p = CM_insertarDisp->param(columna);
        if (columna == QLatin1String("USUARIO"))
            p.setValue(copia);
        else if (columna == QLatin1String("COPIA"))
            p.setValue(true);
        else {
            // The field's type goes along with its value, so what is finally written for a column
            // is decided in ReglasSuperusuario.
            const Field &f = origen.field(columna);
            p.setValue(ReglasSuperusuario::valor_copia(f.value(), f.type()));
        }
    }
    CM_insertarDisp->execute();
    // The reopened list shows the new copy. Binding `copia` again also moves the list to this user
    // if it was showing another.
    Q_disp_asigandos->close();
    Q_disp_asigandos->param(QStringLiteral("usuario")).setValue(copia);
    Q_disp_asigandos->open();
}

void TDat_consultasSUP::retirar_dispositivo(qint64 copia)
{
    // The same object as Q_disp_asigandos, seen through its base class; the parameter further down
    // is set through the SqlQuery pointer.
    DataSet &asignados = *Q_disp_asigandos;
    if (!asignados.active() || asignados.isEmpty())
        return;
    CM_eliminarDisp->param(QStringLiteral("usuario")).setValue(copia);
    // The ID has to be taken while the list is still open; after the close below there is no
    // current row to read it from.
    CM_eliminarDisp->param(QStringLiteral("id")).setValue(asignados.field(QStringLiteral("ID")).asString());
    CM_eliminarDisp->execute();
    asignados.close();
    Q_disp_asigandos->param(QStringLiteral("usuario")).setValue(copia);
    asignados.open();
}

void TDat_consultasSUP::Q_usuarios_creadosNewRecord(DataSet &ds)
{
    // With nobody signed in, the owner and the distributor stay unset. Such a user would not
    // appear in abrir_usuarios_creados, which filters by COD_SUPERUSUARIO.
    const SqlQuery *u = Dat_base ? Dat_base->Q_usuario : nullptr;
    if (u && u->active() && !u->isEmpty()) {
        ds.field(QStringLiteral("COD_SUPERUSUARIO")).setValue(u->field(QStringLiteral("CODIGO")).value());
        ds.field(QStringLiteral("DISTRIBUIDOR")).setValue(u->field(QStringLiteral("DISTRIBUIDOR")).value());
    }
    // Q_login asks for superusuario = 1, so a user created with this default is not found by it.
    ds.field(QStringLiteral("SUPERUSUARIO")).setValue(false);
    ds.field(QStringLiteral("ROL_USUARIO")).setValue(QStringLiteral("ADMINISTRADOR"));
    for (const char *c : {"NRO_SMS", "NRO_SMS_RESP", "NRO_SMS_CERCA"})
        ds.field(QString::fromLatin1(c)).setValue(0);
    for (const char *c : {"ACTIVAR_SMS", "ACTIVAR_MAIL", "ACTIVO", "ACTIVAR_CONTROLES", "VADAVOVARUDU"})
        ds.field(QString::fromLatin1(c)).setValue(true);
}

void TDat_consultasSUP::Q_usuarios_creadosBeforePost(DataSet &ds)
{
    const Field &login = ds.field(QStringLiteral("USUARIO"));
    const bool nuevo = ds.state() == DataSetState::Insert;
    // Saving an edit that leaves the name alone costs no query. The comparison is exact, so a
    // change from "ana" to "ANA" still goes on to the check.
    if (!nuevo && login.value() == login.oldValue())
        return;
    if (login.asString().trimmed().isEmpty())
        return; // the required field refuses it
    // The same comparison as sign-in's.
    const QVariant codigo = nuevo ? QVariant(qint64(-1)) : ds.field(QStringLiteral("CODIGO")).oldValue();
    // A new user has code -1 here, which excludes nobody. An edited one is excluded by the code he
    // was read with, so he never collides with himself: when user 7 changes "ana" to "ANA" the
    // count is 0 and the post goes on, but if user 9 is called "Ana" the count is 1 and it is
    // refused.
    const int otros = m_conexion
                          ->scalar(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE UPPER(USUARIO) = UPPER(:usuario) "
                                                  "AND CODIGO <> :codigo"),
                                   {{QStringLiteral("usuario"), login.asString()}, {QStringLiteral("codigo"), codigo}})
                          .toInt();
    // The exception leaves the hook before the record is posted, so the user can correct the name
    // and try again.
    if (otros > 0)
        throw UserError(QStringLiteral("EL NOMBRE DE USUARIO \"%1\" YA EXISTE, INGRESE OTRO").arg(login.asString()));
}
