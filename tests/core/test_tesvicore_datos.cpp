// TTesviCore's dataset, CSV and file helpers, on memory tables and real files.
#include "base/Errors.h"
#include "dTesviCore.h"
#include "dataset/MemTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Opens without text mode, so CR LF pairs reach the comparisons unchanged. A file that can't be
// opened gives the same empty result as an empty one, which is why tests about existence ask
// QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a fresh two-row table, left on its first row, and a core over its own temporary
// directory. The rows hold double quotes, an apostrophe, a hidden field and a null amount, so that
// both exporters meet their escaping and empty-value cases.
class Datos : public ::testing::Test {
protected:
    void SetUp() override
    {
        mt.addField("NOMBRE", FieldType::String, 40).setDisplayLabel("Nombre del cliente");
        mt.addField("OCULTO", FieldType::Integer).setVisible(false);
        mt.addField("MONTO", FieldType::Float);
        mt.open();
        mt.appendRecord({"He said \"hi\"", 1, 2.5});
        mt.appendRecord({"O'Brien", 2, QVariant()});
        mt.first();
    }
    QTemporaryDir dir;
    TTesviCore core{nullptr, dir.path()};
    MemTable mt{QStringLiteral("MT_clientes")};
};

} // namespace

TEST_F(Datos, DataSetToCSVQuotesVisibleFieldsAndKeepsTheRow)
{
    // Leave the first row, so that an export which ends at the top would be noticed.
    mt.next();
    int scrolls = 0;
    mt.afterScroll = [&](DataSet &) { ++scrolls; };
    const QString csv = core.DataSetToCSV(&mt, ";");
    // Headings are display labels, or the field name where none was set (MONTO). The hidden OCULTO
    // is left out, inner double quotes are doubled, and the null amount becomes an empty quoted
    // value.
    EXPECT_EQ(csv.toStdString(), "\"Nombre del cliente\";\"MONTO\"\r\n"
                                 "\"He said \"\"hi\"\"\";\"2.5\"\r\n"
                                 "\"O'Brien\";\"\"\r\n");
    EXPECT_EQ(mt.field("NOMBRE").asString(), "O'Brien");  // back on the row it was on
    EXPECT_FALSE(mt.controlsDisabled());
    // The export moves the table's own cursor, so its afterScroll handler does run; code hooked
    // there must expect that.
    EXPECT_GT(scrolls, 0);

    MemTable empty;
    empty.addField("A", FieldType::String);
    empty.open();
    // A table without rows gives no text at all, not even the heading line, and stays open. A null
    // dataset gives the same empty text.
    EXPECT_EQ(core.DataSetToCSV(&empty, ","), "");
    EXPECT_TRUE(empty.active());
    EXPECT_EQ(core.DataSetToCSV(nullptr, ","), "");
}

TEST_F(Datos, ExportarMTaCSVWritesEveryFieldSingleQuoted)
{
    const QString path = dir.filePath("mt.csv");
    core.ExportarMTaCSV(&mt, path);
    // Unlike DataSetToCSV, this one uses field names and includes hidden fields. Apostrophes are
    // doubled and double quotes pass through, because the delimiter is the single quote.
    EXPECT_EQ(readAll(path).toStdString(), "'NOMBRE','OCULTO','MONTO'\r\n"
                                           "'He said \"hi\"','1','2.5'\r\n"
                                           "'O''Brien','2',''\r\n");
    mt.close();
    const QString other = dir.filePath("cerrada.csv");
    core.ExportarMTaCSV(&mt, other);  // a closed table writes nothing
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(Datos, Dataset2MTCopiesAndSavesInDocuments)
{
    const QByteArray home = qgetenv("HOME");
    // The Documents folder is looked up through the user's home, so it is pointed at the temporary
    // directory. The configuration path moves too, because a user's own folder settings could
    // otherwise send Documents elsewhere.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(".config").toUtf8());

    MemTable copia;
    // The last argument asks for the structure to be copied: copia has no fields of its own and
    // ends up with all three, the hidden one included.
    EXPECT_TRUE(core.Dataset2MT(&mt, &copia, "copia.bin", true));
    EXPECT_EQ(copia.fieldCount(), 3);
    EXPECT_EQ(copia.recordCount(), 2);
    const QString saved = QDir(dir.path()).filePath("Documents/copia.bin");
    ASSERT_TRUE(QFile::exists(saved));
    MemTable back;
    back.loadFromFile(saved);
    EXPECT_EQ(back.recordCount(), 2);

    // Into an existing structure: fields are matched by name.
    MemTable parcial;
    parcial.addField("MONTO", FieldType::Float);
    parcial.addField("EXTRA", FieldType::String, 5);
    // Without structure copy the target keeps its two fields: MONTO is filled, EXTRA has no source
    // and stays null, and the source's other fields are dropped.
    EXPECT_TRUE(core.Dataset2MT(&mt, &parcial, "", false));
    ASSERT_EQ(parcial.recordCount(), 2);
    parcial.first();
    EXPECT_EQ(parcial.field("MONTO").asFloat(), 2.5);
    EXPECT_TRUE(parcial.field("EXTRA").isNull());

    // An empty source without structure copy leaves the table closed and saves nothing.
    MemTable vacia;
    vacia.addField("X", FieldType::Integer);
    vacia.open();
    EXPECT_TRUE(core.Dataset2MT(&vacia, &parcial, "nada.bin", false));
    EXPECT_FALSE(parcial.active());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("Documents/nada.bin")));

    // Failures.
    try {
        core.Dataset2MT(nullptr, &copia, "", true);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "DataSet/MT no asignado");
    }
    try {
        // From Documents this name would climb to the temporary directory itself, which is where
        // the check below looks for the file.
        core.Dataset2MT(&mt, &copia, "../fuera.bin", true);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("TTesviCore.Dataset2MT: ")) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("fuera.bin")));
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // temporary home.
    qputenv("HOME", home);
    qunsetenv("XDG_CONFIG_HOME");
}

TEST_F(Datos, PersistenceLoadsAndSavesOnlyWithChanges)
{
    const QString path = dir.filePath("persistida.bin");
    core.ActivarPersistenciaMemTable(&mt, path);  // no file yet: the rows stay
    EXPECT_EQ(mt.persistentFileName(), path);
    EXPECT_EQ(mt.recordCount(), 2);
    // The rows from SetUp don't count as pending changes at this point, so there is nothing to
    // save.
    core.GuardarPersistenciaMemTable(&mt);
    EXPECT_FALSE(QFile::exists(path));  // nothing changed, nothing written
    mt.appendRecord({"Nuevo", 3, 1.0});
    core.GuardarPersistenciaMemTable(&mt);
    ASSERT_TRUE(QFile::exists(path));
    // Saving clears the pending state, which is what decides whether the next save writes.
    EXPECT_FALSE(mt.updatesPending());

    MemTable otra;
    otra.addField("NOMBRE", FieldType::String, 40);
    core.ActivarPersistenciaMemTable(&otra, path);
    // The two original rows and the appended one were all written, not just the change.
    EXPECT_EQ(otra.recordCount(), 3);
    EXPECT_FALSE(otra.updatesPending());  // loaded rows count as unchanged

    QFile bad(dir.filePath("malo.bin"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("no es una tabla");
    bad.close();
    try {
        core.ActivarPersistenciaMemTable(&otra, bad.fileName());
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("Dat_globales_cel.ActivarPersistenciaMemTable: "));
    }
    // Makes a change pending; without it the save below would have nothing to write and would
    // never reach the missing folder.
    otra.appendRecord({"X"});
    otra.setPersistentFileName(dir.filePath("no/existe/carpeta.bin"));
    try {
        core.GuardarPersistenciaMemTable(&otra);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith("TTesviCore.GuardarPersistenciaMemTable: "));
    }
}

TEST_F(Datos, RefrescarConBookmarkKeepsTheRow)
{
    // Start on the last row, since a refresh that lost its place and went back to the first would
    // show the other name.
    mt.last();
    core.RefrescarConBookmark(&mt);
    EXPECT_EQ(mt.field("NOMBRE").asString(), "O'Brien");
}

TEST_F(Datos, GuardarArchivoTXTWritesCrLfLines)
{
    const QString path = dir.filePath("texto.txt");
    core.GuardarArchivoTXT(QString::fromUtf8("uno\ndós\r\ntres\rcuatro\n"), path);
    // LF, CR LF and a lone CR each become one CR LF, and the final line break adds no empty line.
    // The bytes are UTF-8 with no byte order mark.
    EXPECT_EQ(readAll(path), QString::fromUtf8("uno\r\ndós\r\ntres\r\ncuatro\r\n").toUtf8());
    // Returns the exception's text, or an empty string when the save succeeds, so each failure can
    // be checked in one line.
    auto message = [&](const QString &datos, const QString &ruta) {
        try {
            core.GuardarArchivoTXT(datos, ruta);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message("", path), "Error: Los datos están vacíos");
    EXPECT_EQ(message("x", ""), "Error: La ruta del archivo no está especificada");
    // Missing folders are not created; the write fails with this prefix.
    EXPECT_TRUE(message("x", dir.filePath("no/hay/carpeta.txt")).startsWith("Error al guardar el archivo: "));
}
