// Form-page widgets bound to one field each: they show the current row, write into the edit
// buffer and follow the dataset.
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Clock.h"
#include "dataset/MemTable.h"
#include "ui/EditorWidgets.h"
#include "ui/FieldBinding.h"
#include "ui/Navigator.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Google Test finds PrintTo by the argument's namespace, so these stay global like the Qt types
// instead of moving into the unnamed namespace below. Printing the type name tells an integer 3
// from a string "3" when a QVariant comparison fails.
void PrintTo(const QVariant &v, std::ostream *os) { *os << v.typeName() << '(' << v.toString().toStdString() << ')'; }
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A vehicle-document page: the dataset, a kind catalogue and one widget per field.
struct Ficha {
    // The tables come before the page because members are destroyed in reverse order: the widgets
    // and their bindings go first, while the datasets they point to still exist.
    MemTable tipos{QStringLiteral("Q_tipos_documento")};
    MemTable docs{QStringLiteral("Q_doc_dispositivo")};
    QWidget page;
    // Each widget is a child of the page, which deletes it, so the struct needs no destructor.
    QLineEdit *titulo = new QLineEdit(&page);
    QComboBox *tipo = new QComboBox(&page);
    QComboBox *estado = new QComboBox(&page);
    QDateEdit *expiracion = new QDateEdit(&page);
    QCheckBox *activo = new QCheckBox(QStringLiteral("ACTIVO"), &page);
    QSpinBox *dias = new QSpinBox(&page);
    QLineEdit *costo = new QLineEdit(&page);
    PasswordEdit *clave = new PasswordEdit(&page);
    ColorPicker *color = new ColorPicker(false, &page);
    ImageEditor *documento = new ImageEditor(&page);
    QPlainTextEdit *descripcion = new QPlainTextEdit(&page);

    // Builds everything in dependency order: fields before open, rows before the lookup that lists
    // them, and the combo entries before the bindings that have to match a stored value to an
    // entry.
    Ficha()
    {
        tipos.addField("codigo", FieldType::Integer);
        tipos.addField("nombre", FieldType::String, 60);
        tipos.open();
        tipos.appendRecord({1, "MATRICULA"});
        tipos.appendRecord({2, "SOAT"});
        tipos.appendRecord({3, "REVISION TECNICA"});

        docs.addField("TITULO_DOCUMENTO", FieldType::String, 250);
        docs.addField("tipo_documento", FieldType::Integer);
        docs.addField("ESTADO", FieldType::String, 12);
        docs.addField("FECHA_EXPIRACION", FieldType::Date);
        docs.addField("activo", FieldType::Boolean);
        docs.addField("dias_alerta", FieldType::Integer);
        docs.addField("COSTO", FieldType::Float);
        docs.addField("CLAVE", FieldType::String, 20);
        docs.addField("COLOR", FieldType::Integer);
        docs.addField("DOCUMENTO", FieldType::Blob);
        docs.addField("DESCRIPCION", FieldType::String, 500);
        docs.open();
        // Values go by position, in the order of the addField calls. This row fills each field
        // except the blob; the next one leaves most of them null or empty, so that moving to it
        // exercises the blank displays.
        docs.appendRecord({"MATRICULA 2025", 1, "VIGENTE", QDate(2025, 12, 31), true, 30, 85.5, "abc#1", 0x00FF00,
                           QVariant(), "Primera línea\nSegunda"});
        docs.appendRecord({"SEGURO", 2, "", QVariant(), false, 15, QVariant(), "", QVariant(), QVariant(), ""});
        // The tests count on starting at row 1.
        docs.first();

        // The code is what gets stored and the name is what the user sees: a stored 1 shows as
        // MATRICULA.
        fillLookup(tipo, &tipos, "codigo", "nombre");
        fillPickList(estado, {"VIGENTE", "POR VENCER", "VENCIDO"}, false);
        dias->setRange(0, 365);
        auto *form = new QFormLayout(&page);
        // The element type is spelled out because the widgets have different classes, and a plain
        // braced list could not deduce a common one.
        for (QWidget *w : std::initializer_list<QWidget *>{titulo, tipo, estado, expiracion, activo, dias, costo, clave,
                                                           color, documento, descripcion})
            form->addRow(w);
        documento->setMinimumSize(200, 120);

        FieldBinding::bind(&docs, "TITULO_DOCUMENTO", titulo);
        FieldBinding::bind(&docs, "tipo_documento", tipo);
        FieldBinding::bind(&docs, "ESTADO", estado);
        FieldBinding::bind(&docs, "FECHA_EXPIRACION", expiracion);
        FieldBinding::bind(&docs, "activo", activo);
        FieldBinding::bind(&docs, "dias_alerta", dias);
        FieldBinding::bind(&docs, "COSTO", costo);
        FieldBinding::bind(&docs, "CLAVE", clave);
        FieldBinding::bind(&docs, "COLOR", color);
        FieldBinding::bind(&docs, "DOCUMENTO", documento);
        FieldBinding::bind(&docs, "DESCRIPCION", descripcion);
        page.resize(400, 600);
    }

    void show()
    {
        // The assertion makes this a void function. A failure leaves only show(), and the calling
        // test goes on with its next line.
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    // Reads the record held by the table and not the edit buffer, so a test can tell a pending
    // value from a posted one. recNo() counts from 1 and valueAt() from 0: on record 2 it reads
    // index 1.
    QVariant stored(const char *field)
    {
        const int row = docs.recNo();
        const QVariant v = docs.valueAt(row - 1, docs.field(QString::fromLatin1(field)));
        return v;
    }
};

// Picks an entry as a user would, so the combo reports a user's choice and not a change by code.
// The row counts from 0 and the page must already be shown. Returns false if the list did not open
// or was still open after the click.
bool clickEntry(QComboBox *combo, int row)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *list = combo->view();
    if (!list->isVisible())
        return false;
    // visualRect() answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the list itself.
    const QPoint at = list->visualRect(list->model()->index(row, combo->modelColumn())).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    return !list->isVisible();
}

} // namespace

TEST(FieldBinding, ShowsTheCurrentRowAndFollowsTheDataset)
{
    Ficha f;
    f.show();
    EXPECT_EQ(f.titulo->text(), "MATRICULA 2025");
    EXPECT_EQ(f.tipo->currentText(), "MATRICULA");
    EXPECT_EQ(f.estado->currentText(), "VIGENTE");
    EXPECT_EQ(f.expiracion->date(), QDate(2025, 12, 31));
    EXPECT_TRUE(f.activo->isChecked());
    EXPECT_EQ(f.dias->value(), 30);
    EXPECT_EQ(f.costo->text(), "85.5");
    EXPECT_EQ(f.clave->text(), "abc#1");
    EXPECT_EQ(f.clave->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.color->colorValue().toLongLong(), 0x00FF00);
    EXPECT_EQ(f.descripcion->toPlainText(), QStringLiteral("Primera línea\nSegunda"));

    f.docs.next();
    EXPECT_EQ(f.titulo->text(), "SEGURO");
    EXPECT_EQ(f.tipo->currentText(), "SOAT");
    // The empty ESTADO matches none of the three entries, so nothing is selected and the previous
    // row's choice does not linger.
    EXPECT_EQ(f.estado->currentIndex(), -1);
    EXPECT_EQ(f.expiracion->text().trimmed(), ""); // a null date shows blank
    EXPECT_FALSE(f.activo->isChecked());
    EXPECT_EQ(f.costo->text(), "");
    EXPECT_TRUE(f.color->colorValue().isNull());
    // Filling the widgets changes them too; staying in Browse shows that the bindings do not take
    // their own refresh for user input.
    EXPECT_EQ(f.docs.state(), DataSetState::Browse);

    // A change of the row by code shows at once.
    f.docs.edit();
    f.docs.field("TITULO_DOCUMENTO").setValue("SEGURO OBLIGATORIO");
    f.docs.post();
    EXPECT_EQ(f.titulo->text(), "SEGURO OBLIGATORIO");
}

TEST(FieldBinding, UserChangesGoToTheEditBuffer)
{
    ScriptedDialogsScope dialogs;
    Ficha f;
    f.show();

    f.titulo->setFocus();
    f.titulo->selectAll();
    QTest::keyClicks(f.titulo, "PERMISO");
    // No edit() was called: the typing itself moved the dataset from Browse to Edit.
    EXPECT_EQ(f.docs.state(), DataSetState::Edit);
    EXPECT_EQ(f.docs.field("TITULO_DOCUMENTO").asString(), "PERMISO");
    EXPECT_EQ(f.stored("TITULO_DOCUMENTO"), QVariant("MATRICULA 2025")); // not posted yet

    // Index 2 is the third entry, REVISION TECNICA, whose code is 3.
    ASSERT_TRUE(clickEntry(f.tipo, 2));
    EXPECT_EQ(f.docs.field("tipo_documento").value(), QVariant(3));
    ASSERT_TRUE(clickEntry(f.estado, 2));
    EXPECT_EQ(f.docs.field("ESTADO").asString(), "VENCIDO");
    f.activo->setFocus();
    QTest::keyClick(f.activo, Qt::Key_Space);
    EXPECT_FALSE(f.docs.field("activo").asBoolean());
    f.dias->setFocus();
    f.dias->selectAll();
    QTest::keyClicks(f.dias, "400"); // above the spin's 365
    // The 4 replaces the selected 30 and the first 0 makes 40; the last 0 would give 400, so the
    // spin box refuses that key and 40 remains.
    EXPECT_EQ(f.docs.field("dias_alerta").value(), QVariant(40));
    ASSERT_TRUE(clickEntry(f.color, 9)); // red
    // Red sits in the lowest byte here, the reverse of Qt's own RGB order.
    EXPECT_EQ(f.docs.field("COLOR").value().toLongLong(), 0x0000FF);
    f.clave->lineEdit()->setFocus();
    // Nothing is selected first, so the key is added after the existing text.
    QTest::keyClicks(f.clave->lineEdit(), "X");
    EXPECT_EQ(f.docs.field("CLAVE").asString(), "abc#1X");
    f.descripcion->setFocus();
    // Control+End reaches the end of the whole text; End alone would stop at the end of the first
    // line.
    QTest::keyClick(f.descripcion, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f.descripcion, "!");
    EXPECT_EQ(f.docs.field("DESCRIPCION").asString(), QStringLiteral("Primera línea\nSegunda!"));

    f.docs.post();
    EXPECT_EQ(f.stored("TITULO_DOCUMENTO"), QVariant("PERMISO"));
    EXPECT_EQ(f.stored("tipo_documento"), QVariant(3));
    EXPECT_EQ(f.stored("dias_alerta"), QVariant(40));
    EXPECT_EQ(f.stored("activo"), QVariant(false));
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(FieldBinding, NumbersAndDatesTypedInFull)
{
    ScriptedDialogsScope dialogs;
    // Fixes today's date so the expected dates below are constant. The clock is shared by the
    // whole process, hence the reset at the end of the test.
    Clock::setFixed(QDateTime(QDate(2025, 6, 10), QTime(9, 0)));
    Ficha f;
    // Row 2 has both COSTO and FECHA_EXPIRACION null, which both halves of this test start from.
    f.docs.next();
    f.show();

    // A number is written once it reads as one; a bad one is refused on leaving, and the value
    // from before the typing comes back.
    f.costo->setFocus();
    QTest::keyClicks(f.costo, "12.5");
    EXPECT_EQ(f.docs.field("COSTO").value(), QVariant(12.5));
    // Leaving the field ends this round of typing, which makes 12.5 the value to return to after
    // the bad entry.
    QTest::keyClick(f.costo, Qt::Key_Tab);
    f.costo->setFocus();
    f.costo->selectAll();
    QTest::keyClicks(f.costo, "12,x");
    QTest::keyClick(f.costo, Qt::Key_Return);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("EL VALOR '12,x' NO ES VÁLIDO PARA EL CAMPO COSTO."));
    EXPECT_EQ(f.costo->text(), "12.5");
    // The buffer is checked besides the text because the typing passed through 1 and 12, which do
    // read as numbers, before the comma spoiled it.
    EXPECT_EQ(f.docs.field("COSTO").value(), QVariant(12.5));

    // A blank date starts from today when entered and stays null until changed.
    f.expiracion->setFocus();
    EXPECT_EQ(f.expiracion->date(), QDate(2025, 6, 10));
    EXPECT_TRUE(f.docs.field("FECHA_EXPIRACION").isNull());
    // Up steps the day from the 10th shown on entry to the 11th, and only this change reaches the
    // field.
    QTest::keyClick(f.expiracion, Qt::Key_Up);
    EXPECT_EQ(f.docs.field("FECHA_EXPIRACION").value().toDate(), QDate(2025, 6, 11));
    Clock::reset();
}

TEST(FieldBinding, ImageLoadsIntoTheBlob)
{
    ScriptedDialogsScope dialogs;
    ScriptedFileDialogsScope files;
    QTemporaryDir dir;
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(QColor(200, 20, 90));
    const QString path = dir.filePath("doc.jpg");
    // The format is given explicitly, so the content is PNG in spite of the .jpg name. PNG is
    // lossless, which lets the pixel colour below be compared exactly.
    ASSERT_TRUE(img.save(path, "PNG"));
    Ficha f;
    f.show();
    // The answer has to be in place before the click, since the file is asked for while the click
    // is being handled.
    files->answerOpen(path);
    QTest::mouseClick(f.documento->loadButton(), Qt::LeftButton);
    EXPECT_EQ(f.docs.state(), DataSetState::Edit);
    const QImage back = QImage::fromData(f.docs.field("DOCUMENTO").asBytes());
    EXPECT_EQ(back.size(), QSize(8, 6));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(200, 20, 90));
    // The file's own bytes are kept.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.docs.field("DOCUMENTO").asBytes(), file.readAll());
    QTest::mouseClick(f.documento->clearButton(), Qt::LeftButton);
    // Clearing leaves a null field, not merely an empty run of bytes.
    EXPECT_TRUE(f.docs.field("DOCUMENTO").isNull());
}

TEST(FieldBinding, ReadOnlyFieldsAndBindingsOnlyShow)
{
    Ficha f;
    f.docs.field("ESTADO").setReadOnly(true);
    f.docs.first(); // as when the window opens its dataset
    // The binding is a child of the widget it serves, so it can be found there and dies with it.
    auto *binding = f.titulo->findChild<FieldBinding *>();
    ASSERT_NE(binding, nullptr);
    binding->setReadOnly(true);
    f.show();
    EXPECT_TRUE(f.titulo->isReadOnly());
    // QComboBox has no read-only mode as a line edit has, so the widget is disabled instead.
    EXPECT_FALSE(f.estado->isEnabled());
    QTest::keyClicks(f.titulo, "X");
    EXPECT_EQ(f.titulo->text(), "MATRICULA 2025");
    EXPECT_EQ(f.docs.state(), DataSetState::Browse);
    // Other widgets still edit.
    EXPECT_FALSE(f.costo->isReadOnly());
}

TEST(FieldBinding, FollowsTheNavigatorsCancelAndPost)
{
    ScriptedDialogsScope dialogs;
    Ficha f;
    // Declared after the form, so it is destroyed first and leaves the page's child list;
    // otherwise the page would try to delete an object that lives on the stack.
    Navigator nav(&f.docs, &f.page);
    f.show();

    f.titulo->setFocus();
    QTest::keyClicks(f.titulo, " BIS");
    EXPECT_EQ(f.docs.state(), DataSetState::Edit);
    QTest::mouseClick(nav.button(Navigator::Cancel), Qt::LeftButton);
    EXPECT_EQ(f.docs.state(), DataSetState::Browse);
    // Cancel discards the buffer, and the widget goes back to the stored title without the added "
    // BIS".
    EXPECT_EQ(f.titulo->text(), "MATRICULA 2025");

    // A value set by code while editing shows at once.
    QTest::mouseClick(nav.button(Navigator::Edit), Qt::LeftButton);
    f.docs.field("ESTADO").setValue("POR VENCER");
    EXPECT_EQ(f.estado->currentText(), "POR VENCER");

    // The post takes what is being typed; the field keeps the focus meanwhile.
    f.costo->setFocus();
    f.costo->selectAll();
    QTest::keyClicks(f.costo, "99.75");
    QTest::mouseClick(nav.button(Navigator::Post), Qt::LeftButton);
    // As the focus never left, the value cannot have been taken by a focus-out check.
    EXPECT_TRUE(f.costo->hasFocus());
    EXPECT_EQ(f.docs.state(), DataSetState::Browse);
    EXPECT_EQ(f.stored("COSTO"), QVariant(99.75));
    EXPECT_EQ(f.stored("ESTADO"), QVariant("POR VENCER"));
    EXPECT_TRUE(dialogs->texts().isEmpty());

    // Moving shows the next row.
    QTest::mouseClick(nav.button(Navigator::Next), Qt::LeftButton);
    EXPECT_EQ(f.titulo->text(), "SEGURO");
}
