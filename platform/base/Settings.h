#pragma once
// The settings file zaruruzeza.ini beside the executable (INI format). Every host, port, user,
// password, key and token the program uses is read here; defaults are given by the callers.
#include <QString>
#include <QVariant>

namespace Settings {
// Path of the settings file in use; by default zaruruzeza.ini in the executable's folder.
QString filePath();
// Points the settings at another file (tests, the sandbox).
void setFilePath(const QString &path);
QVariant value(const QString &key, const QVariant &defaultValue = {});
QString text(const QString &key, const QString &defaultValue = {});
int integer(const QString &key, int defaultValue = 0);
bool flag(const QString &key, bool defaultValue = false);
// Overrides a value for this run only (tests); nothing is written to the file.
void setOverride(const QString &key, const QVariant &value);
void clearOverrides();
// Re-reads the file on the next access.
void reload();
} // namespace Settings
