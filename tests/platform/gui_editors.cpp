// Cell editors of the grid over a dataset, driven with clicks and keys as a user would.
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/EditorWidgets.h"
#include "ui/Editors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCompleter>
#include <QTableView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

// Opens cell editors in a grid over in-memory tables, works them with keys and clicks, and
// compares the value that reaches the field with the text the grid shows. Each test builds its own
// Registro, sets the delegate under test on a column and shows the grid before it clicks.
// openEditor() returns the live editor widget, type() and enter() drive it, and value() and text()
// read back the two sides. Message boxes, file choices, the colour dialog and the clipboard are
// scripted, with answers set before the click that needs them.
void PrintTo(const QVariant &v, std::ostream *os) { *os << v.typeName() << '(' << v.toString().toStdString() << ')'; }
// GoogleTest finds PrintTo through the namespace of the argument's type. QString is in the global
// one, so this must stay outside the unnamed namespace.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A maintenance register and its catalogue of events.
struct Registro {
    // Members are destroyed in reverse order: the grid goes first, while the model and both tables
    // that it and its delegates point to still exist.
    MemTable eventos{QStringLiteral("Q_eventos")};
    MemTable mant{QStringLiteral("Q_mantenimientos")};
    DataSetModel model{&mant};
    GridView grid;

    Registro()
    {
        // The codes 7, 9 and 12 differ from the list positions 0, 1 and 2, so a lookup that stored
        // a position would be noticed.
        eventos.addField("codigo", FieldType::Integer);
        eventos.addField("evento", FieldType::String, 60);
        eventos.open();
        eventos.appendRecord({7, "CAMBIO DE ACEITE"});
        eventos.appendRecord({9, "REVISION DE FRENOS"});
        eventos.appendRecord({12, "ALINEACION"});

        // appendRecord() takes its values by position, so a field added here needs a value at the
        // same place in both records below.
        mant.addField("evento", FieldType::Integer);
        mant.addField("tipo", FieldType::String, 20);
        mant.addField("taller", FieldType::String, 40);
        mant.addField("km_evento", FieldType::Integer);
        mant.addField("costo", FieldType::Float);
        mant.addField("fecha_fin", FieldType::DateTime);
        mant.addField("celular", FieldType::String, 10);
        mant.addField("nombre", FieldType::String, 40);
        mant.addField("clave", FieldType::String, 20);
        mant.addField("color", FieldType::Integer);
        mant.addField("foto", FieldType::Blob);
        mant.addField("observacion", FieldType::String, 500);
        mant.addField("orden", FieldType::String, 9);
        mant.open();
        // Row 0 has an event found in the catalogue, a cost, a date, a password and a colour, for
        // tests that start from a value.
        mant.appendRecord({9, "PREVENTIVO", "CENTRAL", 50, 12.5, QDateTime(QDate(2025, 3, 1), QTime(8, 0)), "",
                           "", "Secreta#1", 0x0000FF, QVariant(), "", ""});
        // Row 1 leaves evento, costo, fecha_fin, color and foto null, for tests that start from an
        // empty cell.
        mant.appendRecord({QVariant(), "CORRECTIVO", "", 0, QVariant(), QVariant(), "", "", "", QVariant(), QVariant(),
                           "", ""});

        model.setEditable(true);
        grid.setModel(&model);
        QList<GridColumn> cols;
        for (const char *f : {"evento", "tipo", "taller", "km_evento", "costo", "fecha_fin", "celular", "nombre", "clave",
                              "color", "foto", "observacion", "orden"})
            cols << GridColumn(QString::fromLatin1(f), {}, 90);
        // 9 and 10 are the places of "color" and "foto" in the name list above, counted from 0; a
        // name inserted before them shifts both.
        cols[9].kind = GridColumnKind::ColorSwatch;
        cols[10].kind = GridColumnKind::Image;
        grid.setColumns(cols);
        grid.setEditable(true);
        // Thirteen columns of 90 take 1170 pixels, so they fit without scrolling sideways.
        grid.resize(1400, 300);
    }

    void show()
    {
        grid.show();
        // Clicks are aimed with visualRect(), so the grid has to be on screen and laid out first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // The row is one of the view's rows, which matches the table's row as long as no filter or
    // sort is applied.
    QModelIndex viewIndex(int row, const char *field) const
    {
        QAbstractItemModel *m = grid.tableView()->model();
        return m->index(row, grid.sourceColumn(QString::fromLatin1(field)));
    }

    // Clicks the cell and presses F2, as a user opens a cell's editor; null when none opens.
    QWidget *openEditor(int row, const char *field)
    {
        QTreeView *v = grid.tableView();
        const QModelIndex idx = viewIndex(row, field);
        // A cell outside the visible part has a rectangle outside the viewport, and the click
        // would miss it.
        v->scrollTo(idx);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(idx).center());
        QTest::keyClick(v, Qt::Key_F2);
        return v->indexWidget(idx);
    }

    // Reads through the table's cursor and leaves it there: row 0 becomes record 1. Tests that
    // read while an editor is open therefore ask for that editor's own row.
    QVariant value(int row, const char *field)
    {
        mant.setRecNo(row + 1);
        return mant.field(QString::fromLatin1(field)).value();
    }

    // The text as the grid shows it, through the column's delegate. The field must be one of the
    // grid's columns, as the result of column() is dereferenced.
    QString text(int row, const char *field) const
    {
        return grid.cellText(row, *grid.column(QString::fromLatin1(field)));
    }
};

// Types a text key by key, letters outside ASCII (Ñ, accents) included.
void type(QWidget *w, const QString &text)
{
    // Qt's key codes for accented Latin letters equal the code of the capital: ñ (U+00F1) is sent
    // as key 0xD1, the code of Ñ, while the event's text keeps the small letter. Filters that turn
    // text into capitals are thus really put to work.
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// Enter in a cell editor: the grid stores the value once the key is handled.
void enter(QWidget *w)
{
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
}

// Opens a combo's list with the keyboard and clicks the entry with this text.
bool clickEntry(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *list = combo->view();
    if (!list->isVisible())
        return false;
    // The whole text must match, case included, so a name that is part of a longer entry is not
    // picked by mistake.
    const int row = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    // The index is built with the combo's model column and the list's root, the same place the
    // list draws its entries from.
    const QModelIndex idx = list->model()->index(row, combo->modelColumn(), list->rootIndex());
    list->scrollTo(idx);
    const QPoint at = list->visualRect(idx).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    // False when the list stayed open after the click, so callers can assert that the pick was
    // taken.
    return !list->isVisible();
}

// PNG loses nothing and RGB32 has no transparency, so a test can compare pixels exactly after the
// round trip.
QByteArray pngOf(const QSize &size, const QColor &color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// ASSERT_TRUE returns without a value, so the helper must be void, and a failure ends only the
// helper. The data is flushed when f closes at the end of the scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(GridEditors, LookupShowsTheTextAndStoresTheKey)
{
    Registro r;
    r.grid.setColumnDelegate("evento", new LookupDelegate(&r.eventos, "codigo", "evento", &r.grid));
    r.show();
    // Row 0 stores 9 and shows its name; the null in row 1 shows as empty text.
    EXPECT_EQ(r.text(0, "evento"), "REVISION DE FRENOS");
    EXPECT_EQ(r.text(1, "evento"), "");

    auto *combo = qobject_cast<QComboBox *>(r.openEditor(1, "evento"));
    ASSERT_NE(combo, nullptr);
    // A null key selects no entry, rather than the first one.
    EXPECT_EQ(combo->currentIndex(), -1);
    ASSERT_TRUE(clickEntry(combo, "ALINEACION"));
    QApplication::processEvents();
    // The stored value is the entry's codigo, 12, and not its position, 2.
    EXPECT_EQ(r.value(1, "evento"), QVariant(12));
    EXPECT_EQ(r.text(1, "evento"), "ALINEACION");
    EXPECT_EQ(r.grid.tableView()->indexWidget(r.viewIndex(1, "evento")), nullptr); // the pick closed it

    // The catalogue changes: the cell shows the new name.
    r.eventos.locate("codigo", 12);
    r.eventos.edit();
    r.eventos.field("evento").setValue("ALINEACION Y BALANCEO");
    r.eventos.post();
    EXPECT_EQ(r.text(1, "evento"), "ALINEACION Y BALANCEO");
    // The search panel finds rows by the shown text.
    r.grid.setSearchText("frenos");
    // Row 0 stores the number 9, so it can only match by its shown name, and the small letters
    // show that case is ignored.
    EXPECT_EQ(r.grid.shownSourceRows(), QList<int>({0}));
}

TEST(GridEditors, ClosedPickListTakesOnlyListedValues)
{
    Registro r;
    r.grid.setColumnDelegate("tipo", new PickListDelegate({"PREVENTIVO", "CORRECTIVO"}, PickListDelegate::Closed, &r.grid));
    r.show();

    auto *combo = qobject_cast<QComboBox *>(r.openEditor(0, "tipo"));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    // No entry begins with these letters, so the selection stays and Enter stores the old value
    // again.
    type(combo, "XYZ");
    enter(combo);
    EXPECT_EQ(r.value(0, "tipo"), QVariant("PREVENTIVO"));

    combo = qobject_cast<QComboBox *>(r.openEditor(0, "tipo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(clickEntry(combo, "CORRECTIVO"));
    // The click on an entry is enough to store it; no Enter follows.
    EXPECT_EQ(r.value(0, "tipo"), QVariant("CORRECTIVO"));
}

TEST(GridEditors, OpenPickListTakesFreeTextAndProposes)
{
    Registro r;
    auto *talleres = new PickListDelegate({"CENTRAL", "NORTE"}, PickListDelegate::Open, &r.grid);
    talleres->setUpperCase(true);
    r.grid.setColumnDelegate("taller", talleres);
    r.show();

    auto *combo = qobject_cast<QComboBox *>(r.openEditor(1, "taller"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isEditable());
    type(combo->lineEdit(), "taller sur");
    // The capitals appear while typing, before the value is stored.
    EXPECT_EQ(combo->lineEdit()->text(), "TALLER SUR");
    enter(combo->lineEdit());
    // This text is not in the list, and an open list stores it all the same.
    EXPECT_EQ(r.value(1, "taller"), QVariant("TALLER SUR"));

    // A listed value is proposed as the user types.
    combo = qobject_cast<QComboBox *>(r.openEditor(1, "taller"));
    ASSERT_NE(combo, nullptr);
    // The editor opens with "TALLER SUR", so it is selected for the typing to replace it. "no"
    // becomes "NO", which begins "NORTE".
    combo->lineEdit()->selectAll();
    type(combo->lineEdit(), "no");
    EXPECT_EQ(combo->completer()->currentCompletion(), "NORTE");
}

TEST(GridEditors, TextFiltersDropRefusedCharacters)
{
    Registro r;
    r.grid.setColumnDelegate("celular", TextDelegate::digits(10, &r.grid));
    r.grid.setColumnDelegate("nombre", new TextDelegate(TextFilter::names(40), &r.grid));
    r.grid.setColumnDelegate("orden", TextDelegate::masked("9999-0000", &r.grid));
    r.show();

    // The digits filter drops letters, dashes and spaces, so "09a9-12b34 567" leaves ten digits,
    // and it cuts a thirteen-digit entry after the tenth. The names filter makes capitals and
    // drops # and the dash but keeps the apostrophe, the space and digits. The mask supplies its
    // own dash and skips the x of "2025x17".
    struct Case {
        const char *field;
        QString typed;
        QString stored;
    } cases[] = {
        {"celular", "09a9-12b34 567", "0991234567"},
        {"celular", "0991234567891", "0991234567"},
        {"nombre", QStringLiteral("josé peña d'ávila #3"), QStringLiteral("JOSÉ PEÑA D'ÁVILA 3")},
        {"nombre", QStringLiteral("ñandú-Ü"), QStringLiteral("ÑANDÚÜ")},
        {"orden", "2025x17", "2025-17"},
        {"orden", "20251799", "2025-1799"},
        {"orden", "202", "2025-1799"}, // the four digits before the dash are required
    };
    // The cases share row 1 and run in order: "202" is refused, so the cell must still hold
    // "2025-1799" from the case before.
    for (const auto &c : cases) {
        auto *edit = qobject_cast<QLineEdit *>(r.openEditor(1, c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        edit->selectAll();
        type(edit, c.typed);
        enter(edit);
        EXPECT_EQ(r.value(1, c.field).toString(), c.stored) << c.field << " " << c.typed.toStdString();
    }
}

TEST(GridEditors, SpinsKeepTheirLimits)
{
    Registro r;
    // The third argument decides the decimals: with 0 the editor is a QSpinBox, with 1 a
    // QDoubleSpinBox.
    r.grid.setColumnDelegate("km_evento", new SpinDelegate(0, 200, 0, &r.grid));
    r.grid.setColumnDelegate("costo", new SpinDelegate(0, 99.5, 1, &r.grid));
    r.show();

    // Limits apply key by key. For "250" the editor takes 2 and 25 and refuses the 0, as 250 is
    // over 200; for "100" it stops at 10, as 100 is over 99.5. The second decimal of "12.34" is
    // refused, and the arrow keys stay at the limit.
    struct Case {
        const char *field;
        QString typed;
        int key; // pressed after typing (0: none)
        QVariant stored;
    } cases[] = {
        {"km_evento", "250", 0, 25},      // the 0 would pass 200
        {"km_evento", "-7", 0, 7},        // no sign below 0
        {"km_evento", "200", Qt::Key_Up, 200},
        {"km_evento", "0", Qt::Key_Down, 0},
        {"costo", "100", 0, 10.0},
        {"costo", "12.34", 0, 12.3},
        {"costo", "99.5", Qt::Key_Up, 99.5},
    };
    for (const auto &c : cases) {
        auto *spin = qobject_cast<QAbstractSpinBox *>(r.openEditor(0, c.field));
        ASSERT_NE(spin, nullptr) << c.field;
        spin->selectAll();
        type(spin, c.typed);
        if (c.key)
            QTest::keyClick(spin, Qt::Key(c.key));
        enter(spin);
        // Compared as text, so 10.0 and a stored 10 both read "10" whatever number type the field
        // returns.
        EXPECT_EQ(r.value(0, c.field).toString(), c.stored.toString()) << c.field << " " << c.typed.toStdString();
    }

    // A null cell left untouched stays null.
    auto *spin = qobject_cast<QDoubleSpinBox *>(r.openEditor(1, "costo"));
    ASSERT_NE(spin, nullptr);
    // A spin box holds a number even when nobody typed one, so Enter alone must not turn the null
    // into 0.
    enter(spin);
    EXPECT_TRUE(r.value(1, "costo").isNull());
}

TEST(GridEditors, NumberEditTakesSignAndDecimalPoint)
{
    Registro r;
    r.grid.setColumnDelegate("costo", new NumberDelegate(-1, &r.grid));
    r.show();
    // The comma becomes a decimal point and letters are dropped, so "1e5" is not read as an
    // exponent but as 15.
    struct Case {
        QString typed;
        QString stored; // empty: null
    } cases[] = {{"-12,75", "-12.75"}, {"3.5x", "3.5"}, {"1e5", "15"}, {"", ""}};
    for (const auto &c : cases) {
        auto *edit = qobject_cast<QLineEdit *>(r.openEditor(0, "costo"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        // In the last case type() sends no key at all, so Delete is what empties the editor;
        // without it the 15 of the case before would be stored again.
        QTest::keyClick(edit, Qt::Key_Delete);
        type(edit, c.typed);
        enter(edit);
        const QVariant v = r.value(0, "costo");
        // An emptied editor must store null, not 0, so null is checked apart from the text.
        EXPECT_EQ(v.isNull(), c.stored.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(v.isNull() ? QString() : v.toString(), c.stored) << c.typed.toStdString();
    }
}

TEST(GridEditors, DateTimeEditorWritesOnlyWhatTheUserChanged)
{
    Registro r;
    r.grid.setColumnDelegate("fecha_fin", new DateTimeDelegate(DateTimeDelegate::DateTime, &r.grid));
    r.show();

    auto *edit = qobject_cast<QDateTimeEdit *>(r.openEditor(0, "fecha_fin"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "01/03/2025 08:00:00");
    EXPECT_TRUE(edit->calendarPopup());
    QTest::keyClick(edit, Qt::Key_Home); // the day
    // Up raises only the section with the cursor: day 01 becomes 02, while month, year and time
    // stay.
    QTest::keyClick(edit, Qt::Key_Up);
    enter(edit);
    EXPECT_EQ(r.value(0, "fecha_fin").toDateTime(), QDateTime(QDate(2025, 3, 2), QTime(8, 0)));

    edit = qobject_cast<QDateTimeEdit *>(r.openEditor(1, "fecha_fin"));
    ASSERT_NE(edit, nullptr);
    // The editor needs some date to display, so Enter without a change must leave the null alone.
    enter(edit);
    EXPECT_TRUE(r.value(1, "fecha_fin").isNull());
}

TEST(GridEditors, PasswordShowsMaskedAndReveals)
{
    Registro r;
    r.grid.setColumnDelegate("clave", new PasswordDelegate(&r.grid));
    r.show();
    // "Secreta#1" has nine characters but shows five asterisks, so the cell does not give away its
    // length. An empty password shows nothing.
    EXPECT_EQ(r.text(0, "clave"), "*****");
    EXPECT_EQ(r.text(1, "clave"), "");

    auto *edit = qobject_cast<PasswordEdit *>(r.openEditor(0, "clave"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_NE(edit->lineEdit()->displayText(), "Secreta#1");
    // The button works as a switch: the first click reveals the text and the second hides it
    // again.
    QTest::mouseClick(edit->revealButton(), Qt::LeftButton);
    EXPECT_EQ(edit->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->lineEdit()->displayText(), "Secreta#1");
    QTest::mouseClick(edit->revealButton(), Qt::LeftButton);
    EXPECT_EQ(edit->lineEdit()->echoMode(), QLineEdit::Password);

    edit->lineEdit()->selectAll();
    // Keys go to the inner line edit, since PasswordEdit is a widget around it.
    type(edit->lineEdit(), "Nueva#2025");
    enter(edit->lineEdit());
    EXPECT_EQ(r.value(0, "clave"), QVariant("Nueva#2025"));
    EXPECT_EQ(r.text(0, "clave"), "*****");
}

TEST(GridEditors, ColourPickerWritesTheColour)
{
    RecordingDesktopScope desktop;
    Registro r;
    r.grid.setColumnDelegate("color", new ColorDelegate(true, &r.grid));
    r.show();

    auto *picker = qobject_cast<ColorPicker *>(r.openEditor(1, "color"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), 17); // 16 colours and "Más colores…"
    EXPECT_EQ(picker->itemText(16), QStringLiteral("Más colores…"));
    // Blue is the 13th swatch.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_F4);
    QAbstractItemView *list = picker->view();
    const QPoint blue = list->visualRect(list->model()->index(12, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, blue);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, blue);
    // Blue is the high byte in the stored order 0x00BBGGRR, so pure blue is 0xFF0000.
    EXPECT_EQ(r.value(1, "color").toLongLong(), 0xFF0000);

    // The full dialog: its colour is stored as 0x00BBGGRR and shown as the row's own entry.
    desktop->colors.push_back(QColor(0x12, 0x34, 0x56));
    picker = qobject_cast<ColorPicker *>(r.openEditor(1, "color"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(clickEntry(picker, QStringLiteral("Más colores…")));
    ASSERT_EQ(desktop->colorRequests.size(), 1);
    // The dialog was opened on the cell's present colour, the blue picked before.
    EXPECT_EQ(desktop->colorRequests.first(), QColor(0, 0, 255));
    EXPECT_EQ(r.value(1, "color").toLongLong(), 0x563412);

    picker = qobject_cast<ColorPicker *>(r.openEditor(1, "color"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->colorValue().toLongLong(), 0x563412);
    // The colour is not among the 16 swatches, so it gets an entry of its own: 17 + 1.
    EXPECT_EQ(picker->count(), 18);
    // A cancelled dialog changes nothing.
    ASSERT_TRUE(clickEntry(picker, QStringLiteral("Más colores…")));
    enter(picker);
    EXPECT_EQ(r.value(1, "color").toLongLong(), 0x563412);
}

TEST(GridEditors, ImageEditorRefusesLargeFilesAndLoadsPictures)
{
    ScriptedDialogsScope dialogs;
    ScriptedFileDialogsScope files;
    RecordingDesktopScope desktop;
    QTemporaryDir dir;
    const QString big = dir.filePath("grande.png");
    QByteArray bigBytes = pngOf(QSize(4, 4), Qt::red);
    // A real PNG padded with zeros to 5,000,001 bytes, one over the limit given to the delegate,
    // so the refusal is due to size and not content.
    bigBytes.append(QByteArray(5'000'001 - bigBytes.size(), '\0'));
    writeFile(big, bigBytes);
    const QString small = dir.filePath("foto.png");
    writeFile(small, pngOf(QSize(3, 2), QColor(10, 200, 30)));
    const QString text = dir.filePath("nota.png");
    // The name ends in .png but the content is text, so the check must look at the bytes.
    writeFile(text, "no es una imagen");

    Registro r;
    r.grid.setColumnDelegate("foto", new ImageDelegate(5'000'000, true, &r.grid));
    r.show();

    // One editor serves all the steps below, and its buttons write to the field at once: no Enter
    // is sent before the values are read.
    auto *editor = qobject_cast<ImageEditor *>(r.openEditor(0, "foto"));
    ASSERT_NE(editor, nullptr);
    files->answerOpen(big);
    QTest::mouseClick(editor->loadButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastText(), "LA IMAGEN NO DEBE SUPERAR LOS 5 MB.");
    EXPECT_TRUE(r.value(0, "foto").isNull());

    files->answerOpen(text);
    QTest::mouseClick(editor->loadButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("EL ARCHIVO SELECCIONADO NO ES UNA IMAGEN VÁLIDA."));
    EXPECT_TRUE(r.value(0, "foto").isNull());

    files->answerOpen(small);
    QTest::mouseClick(editor->loadButton(), Qt::LeftButton);
    const QImage stored = QImage::fromData(r.value(0, "foto").toByteArray());
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(3, 2));
    // (2, 1) is the last pixel of a 3 by 2 picture, so the whole picture arrived.
    EXPECT_EQ(stored.pixelColor(2, 1), QColor(10, 200, 30));
    // The two refused files count too: each click on load asked for a file once.
    EXPECT_EQ(files->openRequests().size(), 3);

    // Paste from the clipboard, then clear.
    QImage pasted(5, 5, QImage::Format_RGB32);
    pasted.fill(Qt::blue);
    desktop->clipboardPicture = pasted;
    QTest::mouseClick(editor->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(QImage::fromData(r.value(0, "foto").toByteArray()).size(), QSize(5, 5));
    QTest::mouseClick(editor->clearButton(), Qt::LeftButton);
    // Clearing stores null, the same state the cell had before the first picture.
    EXPECT_TRUE(r.value(0, "foto").isNull());
    // A null QImage plays a clipboard without a picture.
    desktop->clipboardPicture = QImage();
    QTest::mouseClick(editor->pasteButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs->lastText(), "EL PORTAPAPELES NO CONTIENE UNA IMAGEN.");
}

TEST(GridEditors, MemoTakesSeveralLines)
{
    Registro r;
    r.grid.setColumnDelegate("observacion", new MemoDelegate(&r.grid));
    r.show();
    auto *memo = qobject_cast<QPlainTextEdit *>(r.openEditor(0, "observacion"));
    ASSERT_NE(memo, nullptr);
    type(memo, "primera");
    // Enter adds a line here instead of closing the editor, so the same memo can be typed in
    // again.
    enter(memo);
    type(memo, "segunda");
    EXPECT_TRUE(r.value(0, "observacion").toString().isEmpty()); // still typing
    QTest::keyClick(memo, Qt::Key_Tab);                            // leaves the cell
    EXPECT_EQ(r.value(0, "observacion"), QVariant("primera\nsegunda"));
}

TEST(GridEditors, RichTextIsShownAsTextAndNotEdited)
{
    Registro r;
    r.grid.setColumnDelegate("observacion", new RichTextDelegate(&r.grid));
    // The text is set through the table, because this delegate opens no editor. \'f1 is the ANSI
    // code of ñ, and the closing \par leaves no line break in the shown text.
    r.mant.first();
    r.mant.edit();
    r.mant.field("observacion").setValue("{\\rtf1\\ansi Atendida por \\b Pe\\'f1a\\b0\\par}");
    r.mant.post();
    r.show();
    EXPECT_EQ(r.text(0, "observacion"), QStringLiteral("Atendida por Peña"));
    EXPECT_EQ(r.openEditor(0, "observacion"), nullptr);
}

TEST(GridEditors, ReadOnlyByColumnAndByRowLeavesTheFieldWritable)
{
    Registro r;
    r.grid.setColumnDelegate("km_evento", new SpinDelegate(0, 200, 0, &r.grid));
    QList<GridColumn> cols = r.grid.columns();
    for (GridColumn &c : cols)
        if (c.field == "tipo")
            c.readOnly = true;
    r.grid.setColumns(cols);
    // Corrective orders keep their kilometres.
    r.grid.setReadOnlyRule([&r](int row, const QString &field) {
        // Asked per cell and based on the shown "tipo", so km_evento is locked in row 1
        // (CORRECTIVO) and open in row 0 (PREVENTIVO). The lambda holds r by reference, and r owns
        // the grid that calls it.
        return field == "km_evento" && r.grid.cellText(row, *r.grid.column("tipo")) == "CORRECTIVO";
    });
    r.show();

    // Refused by the column's flag, and the next one by the rule; a refused cell gives no editor
    // at all.
    EXPECT_EQ(r.openEditor(0, "tipo"), nullptr);
    EXPECT_EQ(r.openEditor(1, "km_evento"), nullptr);
    auto *spin = qobject_cast<QSpinBox *>(r.openEditor(0, "km_evento"));
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    type(spin, "120");
    enter(spin);
    EXPECT_EQ(r.value(0, "km_evento"), QVariant(120));

    // The fields stay writable by code.
    EXPECT_FALSE(r.mant.field("tipo").isReadOnly());
    // Record 2 is grid row 1, the one whose km_evento the rule locks; an edit made on the table
    // does not pass through the grid.
    r.mant.setRecNo(2);
    r.mant.edit();
    r.mant.field("km_evento").setValue(30);
    r.mant.post();
    EXPECT_EQ(r.value(1, "km_evento"), QVariant(30));

    // The record view follows the same rules, each row with its column's editor.
    r.grid.setMode(GridView::Mode::Record);
    // Row 0 is chosen because the rule lets its km_evento be edited.
    r.grid.setCurrentSourceRow(0);
    QTableView *rec = r.grid.recordView();
    // The record view has a row for each visible column, so the place of km_evento among them is
    // its row. The -1 for a missing column is caught by the assert below.
    const int kmRow = [&] {
        const QList<GridColumn> vis = r.grid.visibleColumns();
        for (int i = 0; i < vis.size(); ++i)
            if (vis[i].field == "km_evento")
                return i;
        return -1;
    }();
    ASSERT_GE(kmRow, 0);
    const QModelIndex kmIndex = rec->model()->index(kmRow, 0);
    QTest::mouseClick(rec->viewport(), Qt::LeftButton, {}, rec->visualRect(kmIndex).center());
    QTest::keyClick(rec, Qt::Key_F2);
    EXPECT_NE(qobject_cast<QSpinBox *>(rec->indexWidget(kmIndex)), nullptr);
}
