#pragma once
// Save and open dialogs go through one provider, so that tests can answer them (a file name, or
// cancel).
#include <QString>
#include <memory>

namespace FileDialogs {

struct SaveRequest {
    QString title;
    QString filter;        // Qt form: "Archivos de Excel (*.xlsx)"; empty shows every file
    QString defaultSuffix; // added when the user types a name without one; empty adds nothing
    QString fileName;      // proposed name
};

struct OpenRequest {
    QString title;
    QString filter;    // Qt form; empty shows every file
    QString directory; // folder the dialog starts in; empty: the last one used
};

class Provider {
public:
    virtual ~Provider() = default;
    // The chosen file path, or an empty string when the user cancels.
    virtual QString saveFileName(const SaveRequest &request) = 0;
    // An existing file chosen by the user, or an empty string when cancelled.
    virtual QString openFileName(const OpenRequest &request) = 0;
};

// The provider in use; by default one that shows QFileDialog.
Provider &provider();
// Installs another provider (a scripted one in tests); nullptr restores the default.
void setProvider(std::shared_ptr<Provider> provider);

QString saveFileName(const SaveRequest &request);
QString openFileName(const OpenRequest &request);
// An existing picture (.png, .jpg, .jpeg, .bmp, .gif), or an empty string when cancelled.
QString openPicture(const QString &title = {});
// The filter of openPicture.
QString pictureFilter();

// "Archivos de Excel|*.xlsx|Todos|*.*" (description and pattern pairs) in the Qt filter form.
QString filterFromPairs(const QString &pairs);

} // namespace FileDialogs
