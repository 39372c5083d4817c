#pragma once
// Every message box and question of the program goes through one provider, so that tests can
// answer a modal flow without a person.
#include <QString>
#include <memory>

namespace Dialogs {

enum class Icon { Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No, Cancel };

struct Request {
    Icon icon = Icon::Information;
    QString title;
    QString text;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual Answer show(const Request &request) = 0;
};

// The provider in use; by default one that shows QMessageBox.
Provider &provider();
// Installs another provider (a scripted one in tests); nullptr restores the default.
void setProvider(std::shared_ptr<Provider> provider);

// Shortcuts.
void information(const QString &text, const QString &title = {});
void warning(const QString &text, const QString &title = {});
void error(const QString &text, const QString &title = {});
bool question(const QString &title, const QString &text, Answer defaultAnswer = Answer::No);

} // namespace Dialogs
