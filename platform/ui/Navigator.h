#pragma once
// A row of buttons over a dataset: first, prior, next, last, insert, append, delete, edit,
// post, cancel and refresh, and (hidden unless asked for) prior page and next page, which move
// by pageSize() rows and sit beside prior and next. Their enabled states follow the dataset (closed: none; moving
// buttons by the cursor's place; insert, append, edit and delete only when the dataset can make
// that change; post and cancel while editing or inserting).
//
//     auto *nav = new Navigator(Dat_base->Q_grupos, this);
//     nav->setButtonVisible(Navigator::Insert, false);
//     nav->beforeAction = [this](Navigator::Button b) { return b != Navigator::Delete || puede_borrar(); };
//
// Delete asks first ("¿DESEA ELIMINAR EL REGISTRO?" unless setDeleteQuestion gives another
// text; default answer No). Each action runs inside Guard::run: a refused change shows its
// message (a user error as a warning, anything else in the error box and the error log, a
// silent abort nothing) and leaves the data as it was: a
// refused post stays in edit with the user's values. The buttons take no focus, so a cell
// being edited in a grid keeps it and its value is taken by the post.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class DataSet;
class QToolButton;

class Navigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Append, Delete, Edit, Post, Cancel, Refresh, PriorPage, NextPage };

    explicit Navigator(QWidget *parent = nullptr);
    explicit Navigator(DataSet *dataSet, QWidget *parent = nullptr);
    ~Navigator() override;

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_ds; }

    void setButtonVisible(Button button, bool visible);
    bool isButtonVisible(Button button) const;
    // Object names nav_first, nav_prior, nav_next, nav_last, nav_insert, nav_append,
    // nav_delete, nav_edit, nav_post, nav_cancel, nav_refresh, nav_prior_page, nav_next_page.
    QToolButton *button(Button button) const;

    // Rows a page button moves (10 by default).
    void setPageSize(int rows) { m_pageSize = rows > 0 ? rows : 1; }
    int pageSize() const { return m_pageSize; }

    void setDeleteQuestion(const QString &text) { m_deleteQuestion = text; }
    QString deleteQuestion() const { return m_deleteQuestion; }

    // Runs before a button's action; false cancels it.
    std::function<bool(Button)> beforeAction;

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void act(Button button);
    void updateButtons();

    QPointer<DataSet> m_ds;
    QList<QToolButton *> m_buttons;
    QString m_deleteQuestion;
    int m_pageSize = 10;
    QList<QMetaObject::Connection> m_links;
};
