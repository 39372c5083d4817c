/*
 * Installs the Spanish translation before building a save dialog, then checks texts that Qt itself
 * supplies.
 */
#include "ui/Translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so failures show readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

TEST(Translations, QtDialogsSpeakSpanish)
{
    ASSERT_TRUE(Translations::installSpanish(*qApp));
    QFileDialog dialogo;
    // A native dialog would not expose its buttons and labels as Qt children.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    auto *botones = dialogo.findChild<QDialogButtonBox *>();
    ASSERT_NE(botones, nullptr);
    EXPECT_EQ(botones->button(QDialogButtonBox::Cancel)->text(), "Cancelar");
    QStringList etiquetas;
    // Gathers every label, so a failure lists them all.
    for (QLabel *l : dialogo.findChildren<QLabel *>())
        etiquetas << l->text();
    EXPECT_TRUE(etiquetas.contains("&Nombre de fichero:")) << etiquetas.join(" | ").toStdString();
}
