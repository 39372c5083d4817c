/*
 * Answers the program's message boxes without showing anything: a request is recorded first and
 * then answered from a queue the test filled beforehand. One mutex guards both the record and the
 * queue, and readers get copies.
 */
#include "ScriptedDialogs.h"

#include <QStringList>

Dialogs::Answer ScriptedDialogs::show(const Dialogs::Request &request)
{
    std::lock_guard guard(m_lock);
    m_shown.append(request);
    // A message with only an OK button takes nothing from the script, so a notice between two
    // questions does not shift their answers.
    if (request.buttons == Dialogs::Buttons::Ok)
        return Dialogs::Answer::Ok;
    if (m_script.empty())
        return request.defaultAnswer;
    const Dialogs::Answer a = m_script.front();
    m_script.pop_front();
    return a;
}

void ScriptedDialogs::answer(Dialogs::Answer a)
{
    std::lock_guard guard(m_lock);
    m_script.push_back(a);
}

QList<Dialogs::Request> ScriptedDialogs::shown() const
{
    std::lock_guard guard(m_lock);
    return m_shown;
}

QStringList ScriptedDialogs::texts() const
{
    std::lock_guard guard(m_lock);
    QStringList out;
    for (const auto &r : m_shown)
        out << r.text;
    return out;
}

QString ScriptedDialogs::lastText() const
{
    std::lock_guard guard(m_lock);
    // Empty when nothing has been shown, since last() needs a list with an element.
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}

void ScriptedDialogs::clear()
{
    std::lock_guard guard(m_lock);
    m_shown.clear();
    m_script.clear();
}

std::shared_ptr<ScriptedDialogs> ScriptedDialogs::install()
{
    auto p = std::make_shared<ScriptedDialogs>();
    Dialogs::setProvider(p);
    return p;
}
