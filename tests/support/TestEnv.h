#pragma once
// Addresses of the test servers, read from the environment file that scripts/sandbox/start wrote
// (path in ZRZ_SANDBOX_ENV). Integration tests skip when it is missing.
#include <QMap>
#include <QString>

namespace TestEnv {
bool available();
QString value(const QString &key);
int port(const QString &key);
// Skips the current test with a clear reason when the sandbox is not running.
#define ZRZ_REQUIRE_SANDBOX()                                                                      \
    do {                                                                                           \
        if (!TestEnv::available())                                                                 \
            GTEST_SKIP() << "test servers not running (scripts/sandbox/start, ZRZ_SANDBOX_ENV)";  \
    } while (0)
} // namespace TestEnv
