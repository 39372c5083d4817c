#pragma once
// Exceptions carried across the program: a class name (as reported in the error log) and a message.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message, QString className = QStringLiteral("Exception"));
    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    QString m_className;
    std::string m_what;
};

// An error a user can meet: its upper-case Spanish message is shown once, by the caller that
// catches it; the data stays as it was.
class UserError : public Exception {
public:
    explicit UserError(QString message) : Exception(std::move(message), QStringLiteral("EUserError")) {}
};

// Silent abort: cancels a post or delete without a message.
struct AbortOperation {};

// Class name and message of any standard exception, for the error log.
QString exceptionClassName(const std::exception &e);
QString exceptionMessage(const std::exception &e);
