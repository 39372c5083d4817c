/*
 * Declares an abstract interface whose operations return text, and the registry that announces it
 * by name, namespace and SOAP action. registrar_II_quernavis() has to run before
 * interfaces_registradas() can list the interface; no implementing object is needed for that.
 */
#pragma once
// The invokable interface of the program: registered at start, neither served nor called.
#include <QString>
#include <QStringList>

class II_quernavis {
public:
    // Virtual, so deleting an implementation through a pointer to this class runs its own
    // destructor.
    virtual ~II_quernavis() = default;
    virtual QString enviar_comando_sms(const QString &key, int distribuidor, int nro_corto, const QString &usuario,
                                       const QString &celular, const QString &comando) = 0;
    virtual QString info_dispositivo(const QString &key, const QString &id) = 0;
    virtual QString gen_cod(const QString &datos) = 0;
    virtual QString enviar_sms_ftc(const QString &numero, const QString &sms) = 0;
    virtual QString enviar_push_ios(const QString &certificado, const QString &mensaje, const QString &token) = 0;
    virtual QString enviar_push_ios_dev(const QString &certificado, const QString &mensaje, const QString &token) = 0;
    virtual QString enviar_push_android(const QString &key, const QString &titulo, const QString &mensaje,
                                        const QString &tokens) = 0;
    virtual QString listar_tramas(const QString &key) = 0;
    virtual QString enviar_mail_alertas(const QString &key, const QString &sdispositivo, int cod_usuario,
                                        const QString &pais_usuario, const QString &ndispositivo) = 0;
    virtual QString enviar_mail_cercas(const QString &key, const QString &sdispositivo, int cod_usuario,
                                       const QString &pais_usuario, const QString &ndispositivo,
                                       const QString &tipo, const QString &cerca) = 0;
    virtual QString enviar_mail_mantenimientos(const QString &key) = 0;
};

// The name alone decides whether an entry is already present; the other two fields are not
// compared.
struct InvokableRegistration {
    QString name;
    QString nameSpace;
    // Registration stores the text %operationName% here unreplaced, so a reader has to fill in the
    // operation.
    QString soapAction;
};

// Registers II_quernavis under its namespace and default SOAP action.
void registrar_II_quernavis();
// What is registered so far.
QList<InvokableRegistration> interfaces_registradas();
