// TTesviCore: dataset, CSV and file helpers.
#include "dTesviCore.h"

#include "base/Errors.h"
#include "dataset/MemTable.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Line end of both CSV builders and of GuardarArchivoTXT. writeUtf8 opens its file without text
// mode, so these two characters reach the disk unchanged on every platform.
const QString kCrLf = QStringLiteral("\r\n");

// Inner quotes are doubled before the outer pair is added, so O'Neil becomes 'O''Neil' and an
// empty text becomes ''.
QString quoteSingle(const QString &s)
{
    QString v = s;
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
// leaves the previous file as it was. Failures leave here as Exception with the device's text; the
// callers add the context.
void writeUtf8(const QString &path, const QString &text)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(f.errorString());
    const QByteArray bytes = text.toUtf8();
    // A short write makes the first test true and skips commit(), and the destructor then discards
    // the temporary file.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(f.errorString());
}

// The text split into lines the classic way: a final line break ends the last line.
QStringList linesOf(const QString &text)
{
    // CRLF must be reduced before lone CR; the other way round, each CRLF would turn into two
    // breaks and add an empty line.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Just one final break is dropped: "a\n" gives one line, while "a\n\n" gives "a" and an empty
    // line.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

// `name` inside the user's Documents folder; refuses names that would leave it.
QString insideDocuments(const QString &name)
{
    const QString docs = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (docs.isEmpty())
        throw Exception(QStringLiteral("No se encuentra la carpeta Documentos"));
    // The path is cleaned before the test so that ".." is already resolved: "a/../b.txt" passes as
    // b.txt, "../b.txt" does not. The slash after the folder in the prefix keeps out a sibling
    // folder whose name merely starts the same. Absolute names need their own test, because once
    // appended to the folder they would pass the prefix test.
    const QString path = QDir::cleanPath(docs + QLatin1Char('/') + name);
    if (QDir::isAbsolutePath(name) || !path.startsWith(docs + QLatin1Char('/')))
        throw Exception(QStringLiteral("El nombre de archivo '%1' sale de la carpeta Documentos").arg(name));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

// Pairs the fields by name once, then walks the source from its first row to the end. Target
// fields that are not of kind Data, or have no namesake in the source, are never set. Both sets
// must be open, and the source cursor ends past the last row.
void copyRows(DataSet &from, MemTable &to)
{
    std::vector<std::pair<Field *, Field *>> pairs;
    for (Field *target : to.fields())
        if (target->kind() == FieldKind::Data)
            if (Field *source = from.findField(target->name()))
                pairs.emplace_back(source, target);
    for (from.first(); !from.eof(); from.next()) {
        to.append();
        // A value that cannot be stored cancels the half-filled row before the error goes on, so
        // the target is not left in the middle of an append. Rows posted earlier stay.
        try {
            for (const auto &[source, target] : pairs)
                target->setValue(source->value());
            to.post();
        } catch (...) {
            to.cancel();
            throw;
        }
    }
}

} // namespace

// Doubles inner quotes and wraps the text, so 5" tubo becomes "5"" tubo". With this a separator or
// line break inside the value stays part of it.
QString TTesviCore::EntrecomillarCSV(const QString &valor)
{
    QString v = valor;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// Differs from DataSetToCSV: it takes hidden fields too, heads the columns with field names, uses
// single quotes and a fixed comma. A null or closed table returns without creating a file, an open
// one with no rows gives the header alone. The table's cursor is left past the last row.
void TTesviCore::ExportarMTaCSV(MemTable *MT, const QString &Nombre)
{
    if (!MT || !MT->active())
        return;
    QString text;
    QStringList header;
    for (Field *f : MT->fields())
        header << quoteSingle(f->name());
    text += header.join(QLatin1Char(',')) + kCrLf;
    for (MT->first(); !MT->eof(); MT->next()) {
        QStringList values;
        for (Field *f : MT->fields())
            values << quoteSingle(f->asString());
        text += values.join(QLatin1Char(',')) + kCrLf;
    }
    try {
        writeUtf8(Nombre, text);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(Nombre, exceptionMessage(e)));
    }
}

// Uses visible fields only, with their display labels as header and the caller's separator. An
// empty set gives an empty string, without even the header.
QString TTesviCore::DataSetToCSV(DataSet *dataSet, const QString &separador)
{
    QString result;
    if (!dataSet || !dataSet->active() || dataSet->isEmpty())
        return result;
    const Bookmark mark = dataSet->bookmark();
    dataSet->disableControls();
    // Runs on both the normal and the failing way out, because disableControls() must be matched
    // by one enableControls(). The bookmark is tested first, as its row may no longer be there.
    auto restore = [&] {
        if (dataSet->bookmarkValid(mark))
            dataSet->gotoBookmark(mark);
        dataSet->enableControls();
    };
    try {
        QList<Field *> visible;
        for (Field *f : dataSet->fields())
            if (f->isVisible())
                visible << f;
        QStringList header;
        for (Field *f : visible)
            header << EntrecomillarCSV(f->displayLabel());
        result += header.join(separador) + kCrLf;
        for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
            QStringList values;
            // A null is written as an empty quoted value, so a reader cannot tell it from an empty
            // text.
            for (Field *f : visible)
                values << (f->isNull() ? QStringLiteral("\"\"") : EntrecomillarCSV(f->asString()));
            result += values.join(separador) + kCrLf;
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return result;
}

// Refills MT from the source and optionally saves it under Documents. With an empty source and
// CopiarEstructura false, MT just stays closed, no file is written and the result is still true.
// Failures never come back as false; they are thrown.
bool TTesviCore::Dataset2MT(DataSet *dataSet, MemTable *MT, const QString &NombreArchivo, bool CopiarEstructura)
{
    if (!dataSet || !MT)
        throw Exception(QStringLiteral("DataSet/MT no asignado"));
    try {
        MT->close();
        if (!dataSet->isEmpty() || CopiarEstructura) {
            // The structure is taken while MT is closed, before open(). Without it, copyRows fills
            // only those fields MT already has.
            if (CopiarEstructura)
                MT->copyStructure(*dataSet);
            MT->open();
            if (dataSet->active())
                copyRows(*dataSet, *MT);
            if (!NombreArchivo.isEmpty())
                MT->saveToFile(insideDocuments(NombreArchivo));
        }
        return true;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TTesviCore.Dataset2MT: ") + exceptionMessage(e));
    } catch (const AbortOperation &) {
        // An abort also reaches the caller as an ordinary Exception, so one handler type is enough
        // there.
        throw Exception(QStringLiteral("TTesviCore.Dataset2MT: Operación cancelada"));
    }
}

void TTesviCore::ActivarPersistenciaMemTable(MemTable *MT, const QString &RutaPersistencia)
{
    try {
        if (!MT)
            throw Exception(QStringLiteral("MemTable no asignada"));
        if (!MT->active())
            MT->open();
        MT->setCachedUpdates(true);
        // The commit right after loading keeps the rows read from the file from counting as
        // changes when GuardarPersistenciaMemTable asks updatesPending().
        if (QFile::exists(RutaPersistencia)) {
            MT->loadFromFile(RutaPersistencia);
            MT->commitUpdates();
        }
        // Set even when the file does not exist yet, so the first save knows where to create it.
        MT->setPersistentFileName(RutaPersistencia);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Dat_globales_cel.ActivarPersistenciaMemTable: ") + exceptionMessage(e));
    }
}

void TTesviCore::GuardarPersistenciaMemTable(MemTable *MT)
{
    try {
        // A null, closed or unchanged table is skipped silently. The commit follows the save: if
        // saving throws, the updates stay pending and the next call tries again.
        if (MT && MT->active() && MT->updatesPending()) {
            MT->saveToFile(MT->persistentFileName());
            MT->commitUpdates();
        }
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TTesviCore.GuardarPersistenciaMemTable: ") + exceptionMessage(e));
    }
}

void TTesviCore::RefrescarConBookmark(DataSet *dataSet)
{
    if (!dataSet || !dataSet->active())
        return;
    // Must be taken before refresh(), which may move the cursor.
    const Bookmark mark = dataSet->bookmark();
    dataSet->refresh();
    dataSet->gotoBookmark(mark);
}

void TTesviCore::GuardarArchivoTXT(const QString &Datos, const QString &Ruta)
{
    if (Datos.isEmpty())
        throw Exception(QStringLiteral("Error: Los datos están vacíos"));
    if (Ruta.isEmpty())
        throw Exception(QStringLiteral("Error: La ruta del archivo no está especificada"));
    try {
        // Every line is rewritten with CRLF, the last one included: "a\nb" is stored as
        // "a\r\nb\r\n".
        QString text;
        for (const QString &l : linesOf(Datos))
            text += l + kCrLf;
        writeUtf8(Ruta, text);
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Error al guardar el archivo: ") + exceptionMessage(e));
    }
}
