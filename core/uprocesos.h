#pragma once
// Other running copies of the program: found through /proc (same executable file name, same
// user), asked to close with SIGTERM, waited for, then killed.
#include <QList>
#include <QString>
#include <sys/types.h>

class TProcesos {
public:
    // How many other processes run an executable of that file name.
    static int ContarOtrasInstancias(const QString &exeName);
    // Closes the other processes of that file name; returns how many of them are gone.
    static int CerrarOtrasInstancias(const QString &exeName, unsigned timeoutMs);

private:
    friend class TProcesosTest;
    static QList<pid_t> ListarProcesos(const QString &exeName);
    static void CerrarVentanasProceso(pid_t pid);
    static bool ProcesoActivo(pid_t pid);
};
