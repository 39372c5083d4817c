/*
 * Asks the user for file names through a replaceable provider and builds the filter texts the
 * dialogs take. saveFileName and openFileName get the provider from current(), which makes the
 * QFileDialog one when none is set, and hand it the request; openPicture goes through
 * openFileName. The provider pointer is guarded by a mutex, and both calls work on their own
 * shared copy, so the lock is free while a dialog is open.
 */
#include "FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <mutex>

namespace {

class FileDialogProvider : public FileDialogs::Provider {
public:
    QString saveFileName(const FileDialogs::SaveRequest &r) override
    {
        // A widget dialog needs a QApplication; under a plain QCoreApplication, or none, the
        // answer is the same empty string as a cancel.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return {};
        QFileDialog dialog(QApplication::activeWindow(), r.title, QString(), r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!r.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    QString openFileName(const FileDialogs::OpenRequest &r) override
    {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return {};
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.directory, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

std::mutex g_lock;
std::shared_ptr<FileDialogs::Provider> g_provider;

std::shared_ptr<FileDialogs::Provider> current()
{
    std::lock_guard guard(g_lock);
    if (!g_provider)
        g_provider = std::make_shared<FileDialogProvider>();
    return g_provider;
}

} // namespace

FileDialogs::Provider &FileDialogs::provider()
{
    return *current();
}

// After a null, the next current() creates a default provider. A saveFileName or openFileName call
// already under way finishes with the old one.
void FileDialogs::setProvider(std::shared_ptr<Provider> provider)
{
    std::lock_guard guard(g_lock);
    g_provider = std::move(provider);
}

QString FileDialogs::saveFileName(const SaveRequest &request)
{
    // Keep the provider alive for the whole (modal) call.
    const auto p = current();
    return p->saveFileName(request);
}

QString FileDialogs::filterFromPairs(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

QString FileDialogs::openFileName(const OpenRequest &request)
{
    const auto p = current();
    return p->openFileName(request);
}

QString FileDialogs::pictureFilter()
{
    return QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif);;Todos los archivos (*)");
}

QString FileDialogs::openPicture(const QString &title)
{
    return openFileName({title.isEmpty() ? QStringLiteral("Abrir imagen") : title, pictureFilter(), {}});
}
