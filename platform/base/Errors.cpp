/*
 * Supplies the error log's texts, preferring what an Exception carries over the run-time type name
 * and what().
 */
#include "Errors.h"

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

Exception::Exception(QString message, QString className)
    : m_message(std::move(message)), m_className(std::move(className)), m_what(m_message.toStdString())
{
}

QString exceptionClassName(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->className();
    int status = 0;
    // __cxa_demangle() allocates with malloc, hence std::free; if it fails, the raw type name is
    // returned.
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

QString exceptionMessage(const std::exception &e)
{
    if (auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}
