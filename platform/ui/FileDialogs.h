#pragma once
// Save dialogs go through one provider, so that tests can answer them (a file name, or cancel).
#include <QString>
#include <memory>

namespace FileDialogs {

struct SaveRequest {
    QString title;
    QString filter;        // Qt form: "Archivos de Excel (*.xlsx)"; empty shows every file
    QString defaultSuffix; // added when the user types a name without one; empty adds nothing
    QString fileName;      // proposed name
};

class Provider {
public:
    virtual ~Provider() = default;
    // The chosen file path, or an empty string when the user cancels.
    virtual QString saveFileName(const SaveRequest &request) = 0;
};

// The provider in use; by default one that shows QFileDialog.
Provider &provider();
// Installs another provider (a scripted one in tests); nullptr restores the default.
void setProvider(std::shared_ptr<Provider> provider);

QString saveFileName(const SaveRequest &request);

// "Archivos de Excel|*.xlsx|Todos|*.*" (description and pattern pairs) in the Qt filter form.
QString filterFromPairs(const QString &pairs);

} // namespace FileDialogs
