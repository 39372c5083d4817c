// The live device rows of the main data module: loading 5 000 devices into VT_registro, and one
// post of a random row (with its colour handler and the grid's clone cursor) with 50 or 5 000 rows.
// A post should cost the same whatever the table's size.
#include "Da_base.h"
#include "SesionPrincipal.h"
#include "dataset/MemTable.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <random>

namespace {

void llenar(int n)
{
    MemTable *r = Dat_base->VT_registro;
    r->disableControls();
    r->emptyTable();
    for (int i = 0; i < n; ++i) {
        r->append();
        r->field("ID").setValue(QStringLiteral("86450703%1").arg(i, 7, 10, QLatin1Char('0')));
        r->field("DISPOSITIVO").setValue(QStringLiteral("UNIDAD %1 - ABC-%1").arg(i));
        r->field("GRUPO").setValue(QStringLiteral("GRUPO %1").arg(i % 20));
        r->field("U_ESTADO").setValue(QStringLiteral("000010000000"));
        r->field("U_LAT").setValue(-12.0 - i * 1e-4);
        r->field("U_LON").setValue(-77.0);
        r->field("TIPO").setValue(5);
        r->field("VISUALIZAR").setValue(true);
        r->post();
    }
    r->enableControls();
}

void BM_CargarRegistro(benchmark::State &state)
{
    for (auto _ : state)
        llenar(int(state.range(0)));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CargarRegistro)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PostFilaAlAzar(benchmark::State &state)
{
    const int n = int(state.range(0));
    llenar(n);
    MemTable *r = Dat_base->VT_registro;
    DataSet *v = Dat_base->VT_dispositivos;
    v->setRecNo(n / 2);
    std::mt19937 azar(12345);
    std::uniform_int_distribution<int> fila(1, n);
    const QString estados[] = {QStringLiteral("000010000000"), QStringLiteral("010000000000"),
                               QStringLiteral("000000001000"), QStringLiteral("000000000000")};
    int k = 0;
    for (auto _ : state) {
        r->setRecNo(fila(azar));
        r->edit();
        r->field("U_VELOCIDAD").setValue(double(k % 90));
        r->field("U_ESTADO").setValue(estados[k % 4]);
        Dat_base->espera_agotada = (k % 7) == 0;
        r->post();
        ++k;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostFilaAlAzar)->Arg(50)->Arg(5000)->Iterations(10000);

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's first modules, off the sandbox: the rows never reach the database.
    sesion::Programa programa;
    programa.iniciar(false);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    programa.terminar();
    return 0;
}
