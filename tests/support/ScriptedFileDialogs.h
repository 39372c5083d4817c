#pragma once
// A save-dialog provider for tests: records every request and answers from a script.
#include "ui/FileDialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <memory>

class ScriptedFileDialogs : public FileDialogs::Provider {
public:
    QString saveFileName(const FileDialogs::SaveRequest &request) override
    {
        m_requests << request;
        if (m_answers.empty())
            return {};
        QString a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    // The next dialogs answer these paths in order; an empty path (or no script) cancels.
    void answer(const QString &path) { m_answers.push_back(path); }
    void cancel() { m_answers.push_back(QString()); }
    const QList<FileDialogs::SaveRequest> &requests() const { return m_requests; }

private:
    QList<FileDialogs::SaveRequest> m_requests;
    std::deque<QString> m_answers;
};

// Installs a scripted provider for the current test and restores the default at scope end.
struct ScriptedFileDialogsScope {
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    ScriptedFileDialogsScope() { FileDialogs::setProvider(dialogs); }
    ~ScriptedFileDialogsScope() { FileDialogs::setProvider(nullptr); }
    ScriptedFileDialogs *operator->() const { return dialogs.get(); }
};
