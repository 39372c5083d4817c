#pragma once
// The quick guide of the maintenance window: what each tab does, the work flow, the colour legend
// and how documents fall due.
#include <QDialog>

class QPushButton;

class TFor_ayudaMantenimientos : public QDialog {
    Q_OBJECT
public:
    explicit TFor_ayudaMantenimientos(QWidget *parent = nullptr);

    QPushButton *bt_entendido = nullptr;
};
