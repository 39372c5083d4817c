#pragma once
// The environment file scripts/sandbox/start writes: KEY='value' lines.
#include <QMap>
#include <QString>

namespace EnvFile {
// The values of the file; empty when it cannot be read.
QMap<QString, QString> read(const QString &path);
// The file named by ZRZ_SANDBOX_ENV.
QMap<QString, QString> sandbox();
} // namespace EnvFile
