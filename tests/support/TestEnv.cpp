/*
 * Answers lookups from the sandbox environment, read on first use and kept for the process, so
 * later changes go unseen.
 */
#include "TestEnv.h"

#include "base/EnvFile.h"

namespace {
const QMap<QString, QString> &values()
{
    static const QMap<QString, QString> map = EnvFile::sandbox();
    return map;
}
} // namespace

bool TestEnv::available() { return values().contains(QStringLiteral("DB_PORT")); }
QString TestEnv::value(const QString &key) { return values().value(key); }
int TestEnv::port(const QString &key) { return values().value(key).toInt(); }
