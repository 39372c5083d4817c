#pragma once
// A dialog provider for tests: records every message and answers questions from a script.
#include "ui/Dialogs.h"

#include <QList>
#include <deque>
#include <memory>
#include <mutex>

class ScriptedDialogs : public Dialogs::Provider {
public:
    Dialogs::Answer show(const Dialogs::Request &request) override;

    // Answers for the next questions, in order; an unscripted question takes its default answer.
    void answer(Dialogs::Answer a);
    void answerYes() { answer(Dialogs::Answer::Yes); }
    void answerNo() { answer(Dialogs::Answer::No); }

    QList<Dialogs::Request> shown() const;
    QStringList texts() const;
    QString lastText() const;
    void clear();

    // Installs a fresh provider for the current test and removes it at scope end.
    static std::shared_ptr<ScriptedDialogs> install();

private:
    mutable std::mutex m_lock;
    QList<Dialogs::Request> m_shown;
    std::deque<Dialogs::Answer> m_script;
};

// Restores the default provider when a test ends.
struct ScriptedDialogsScope {
    std::shared_ptr<ScriptedDialogs> dialogs = ScriptedDialogs::install();
    ~ScriptedDialogsScope() { Dialogs::setProvider(nullptr); }
    ScriptedDialogs *operator->() const { return dialogs.get(); }
};
