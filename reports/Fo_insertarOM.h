#pragma once
// "INSERTAR ORDEN MOVILIZACION": one order field by field, started and saved with the navigator.
#include <QDialog>

class GridView;
class Navigator;

class Tfor_insertarOM : public QDialog {
    Q_OBJECT
public:
    explicit Tfor_insertarOM(QWidget *parent = nullptr);
    ~Tfor_insertarOM() override;

    Navigator *DBNavigator1 = nullptr;
    GridView *cxDBVerticalGrid1 = nullptr;

    // The message that keeps the editor open while an order is still being edited.
    static QString texto_pendiente();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // False (the message shown) while the order is being edited or inserted.
    bool FormClose();
};

extern Tfor_insertarOM *for_insertarOM;
