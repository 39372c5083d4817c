#pragma once
// A file-dialog provider for tests: records every request and answers from a script.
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
    QString openFileName(const FileDialogs::OpenRequest &request) override
    {
        m_openRequests << request;
        if (m_openAnswers.empty())
            return {};
        QString a = m_openAnswers.front();
        m_openAnswers.pop_front();
        return a;
    }
    // The next save dialogs answer these paths in order; an empty path (or no script) cancels.
    void answer(const QString &path) { m_answers.push_back(path); }
    void cancel() { m_answers.push_back(QString()); }
    // The same for open dialogs (files and pictures).
    void answerOpen(const QString &path) { m_openAnswers.push_back(path); }
    void cancelOpen() { m_openAnswers.push_back(QString()); }
    const QList<FileDialogs::SaveRequest> &requests() const { return m_requests; }
    const QList<FileDialogs::OpenRequest> &openRequests() const { return m_openRequests; }

private:
    QList<FileDialogs::SaveRequest> m_requests;
    QList<FileDialogs::OpenRequest> m_openRequests;
    std::deque<QString> m_answers;
    std::deque<QString> m_openAnswers;
};

// Installs a scripted provider for the current test and restores the default at scope end.
struct ScriptedFileDialogsScope {
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    ScriptedFileDialogsScope() { FileDialogs::setProvider(dialogs); }
    ~ScriptedFileDialogsScope() { FileDialogs::setProvider(nullptr); }
    ScriptedFileDialogs *operator->() const { return dialogs.get(); }
};
