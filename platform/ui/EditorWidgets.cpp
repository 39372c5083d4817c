/*
 * Holds the widgets through which text, passwords, colours and pictures are edited. Values set
 * from code arrive silently, while the user's own actions raise signals such as colorPicked and
 * imageChanged, so an owner can tell the two apart. The colour list and the picture editor
 * announce their dialogs with dialogOpening and dialogClosed, which lets the owner keep the widget
 * alive while focus is elsewhere. Character and size rules come from EditorRules; the widgets
 * apply them and show the messages.
 */
#include "EditorWidgets.h"

#include "Desktop.h"
#include "Dialogs.h"
#include "FileDialogs.h"
#include "Guard.h"
#include "base/Errors.h"
#include "grid/GridTypes.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// --- TextFilterValidator ---------------------------------------------------------------------

TextFilterValidator::TextFilterValidator(TextFilter filter, QObject *parent)
    : QValidator(parent), m_filter(std::move(filter))
{
}

// Rewrites the input instead of rejecting it, so a paste keeps its acceptable characters. The
// cursor lands behind what is left of the text before it: with a digits filter, "1a2" and position
// 2 become "12" and position 1.
QValidator::State TextFilterValidator::validate(QString &input, int &pos) const
{
    const QString before = input.left(pos);
    const QString kept = m_filter.apply(input);
    if (kept != input) {
        pos = qMin(int(m_filter.apply(before).size()), int(kept.size()));
        input = kept;
    }
    return Acceptable;
}

void applyTextFilter(QLineEdit *edit, const TextFilter &filter)
{
    // The edit is the validator's parent and deletes it with itself.
    edit->setValidator(new TextFilterValidator(filter, edit));
    // With the edit's own limit, typing into a full line has no effect; the validator alone would
    // let the new character in and cut the last one off.
    if (filter.maxLength > 0)
        edit->setMaxLength(filter.maxLength);
}

// --- PasswordEdit ----------------------------------------------------------------------------

PasswordEdit::PasswordEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    m_reveal = new QToolButton(this);
    m_reveal->setObjectName(QStringLiteral("reveal"));
    m_reveal->setText(QStringLiteral("Ver"));
    m_reveal->setToolTip(QStringLiteral("Mostrar la clave"));
    m_reveal->setCheckable(true);
    // Clicking the button leaves the focus in the line, so revealing the password does not look
    // like leaving the editor.
    m_reveal->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_reveal);
    // Focus given to the composite goes to the line, so the owner can treat it as one editor.
    setFocusProxy(m_edit);
    connect(m_reveal, &QToolButton::toggled, this, &PasswordEdit::setRevealed);
    // textEdited comes from the user's typing and not from setText(), so loading a value is not
    // reported as a change.
    connect(m_edit, &QLineEdit::textEdited, this, &PasswordEdit::textEdited);
}

QString PasswordEdit::text() const { return m_edit->text(); }

void PasswordEdit::setText(const QString &text) { m_edit->setText(text); }

bool PasswordEdit::revealed() const { return m_edit->echoMode() == QLineEdit::Normal; }

// Called from code and by the button's toggled signal. Setting the button toggles it and calls
// back here once; by then the states agree and the comparison ends the cycle.
void PasswordEdit::setRevealed(bool revealed)
{
    m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    if (m_reveal->isChecked() != revealed)
        m_reveal->setChecked(revealed);
}

void PasswordEdit::setReadOnly(bool readOnly) { m_edit->setReadOnly(readOnly); }

// --- ColorPicker -----------------------------------------------------------------------------

namespace {

QIcon swatch(qint64 bgr)
{
    QPixmap pm(32, 14);
    pm.fill(colorFromBgr(bgr));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height, so
    // the rectangle is shrunk to 31 by 13 to keep the right and bottom lines on the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

// The role under which QComboBox stores the user data given to addItem and insertItem.
constexpr int kColorRole = Qt::UserRole;

} // namespace

ColorPicker::ColorPicker(bool moreColors, QWidget *parent) : QComboBox(parent), m_more(moreColors)
{
    setIconSize(QSize(32, 14));
    for (qint64 c : EditorRules::standardColors())
        addItem(swatch(c), QString(), c);
    if (m_more)
        addItem(EditorRules::moreColorsText());
    // Filling an empty combo selects its first row, which would show black before a value is set.
    setCurrentIndex(-1);
    // activated comes from the user's choice and not from setCurrentIndex(), so setColorValue does
    // not end in colorPicked.
    connect(this, &QComboBox::activated, this, &ColorPicker::onActivated);
}

int ColorPicker::indexOf(qint64 bgr) const
{
    for (int i = 0; i < count(); ++i) {
        const QVariant v = itemData(i, kColorRole);
        // The entry for more colours has no data; without the isValid() test it would read as 0,
        // which is black.
        if (v.isValid() && v.toLongLong() == bgr)
            return i;
    }
    return -1;
}

// Selects row 0, reusing it once it exists. The first call inserts that row and moves the others
// down by one, so a row number saved earlier no longer fits; both callers read m_last again from
// currentIndex() afterwards.
void ColorPicker::showCustom(qint64 bgr)
{
    // The row's own colour sits first, before the standard ones.
    if (m_hasCustom) {
        setItemIcon(0, swatch(bgr));
        setItemData(0, bgr, kColorRole);
    } else {
        insertItem(0, swatch(bgr), QString(), bgr);
        m_hasCustom = true;
    }
    setCurrentIndex(0);
}

void ColorPicker::setColorValue(const QVariant &bgr)
{
    if (bgr.isNull() || !bgr.isValid()) {
        setCurrentIndex(-1);
    } else {
        // Keeps the three colour bytes: 0x01C0C0C0 becomes 0xC0C0C0 and finds the standard silver.
        const qint64 v = bgr.toLongLong() & 0xFFFFFF;
        const int standard = [&] {
            // Starts behind the row's own colour, so a standard colour selects its standard row
            // even if row 0 happens to hold the same value.
            for (int i = m_hasCustom ? 1 : 0; i < count(); ++i) {
                const QVariant d = itemData(i, kColorRole);
                if (d.isValid() && d.toLongLong() == v)
                    return i;
            }
            return -1;
        }();
        if (standard >= 0)
            setCurrentIndex(standard);
        else
            showCustom(v);
    }
    m_last = currentIndex();
}

QVariant ColorPicker::colorValue() const
{
    const int i = currentIndex();
    // The entry for more colours is current while its dialog is open and counts as no colour.
    if (i < 0 || i == moreIndex())
        return {};
    return itemData(i, kColorRole).toLongLong();
}

void ColorPicker::onActivated(int index)
{
    if (index >= 0 && index == moreIndex()) {
        // The combo already stands on the entry for more colours, so m_last supplies the colour to
        // start the dialog from and the row to return to on cancel.
        const QVariant now = m_last >= 0 ? itemData(m_last, kColorRole) : QVariant();
        const QColor initial = now.isValid() ? colorFromBgr(now.toLongLong()) : QColor(Qt::white);
        Q_EMIT dialogOpening();
        const auto chosen = Desktop::pickColor(initial, m_title);
        Q_EMIT dialogClosed();
        if (!chosen || !chosen->isValid()) {
            setCurrentIndex(m_last);
            return;
        }
        const qint64 v = bgrFromColor(*chosen);
        const int standard = indexOf(v);
        if (standard >= 0)
            setCurrentIndex(standard);
        else
            showCustom(v);
        // Updated before the signal, as a receiver may react by closing the editor.
        m_last = currentIndex();
        Q_EMIT colorPicked(v);
        return;
    }
    if (index < 0)
        return;
    m_last = index;
    Q_EMIT colorPicked(itemData(index, kColorRole).toLongLong());
}

// --- ImageEditor -----------------------------------------------------------------------------

namespace {

QString loadText() { return QStringLiteral("Cargar..."); }
QString pasteText() { return QStringLiteral("Pegar"); }
QString clearText() { return QStringLiteral("Quitar"); }

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Builds a picture area that takes the spare height above a row of three buttons. The buttons and
// the context menu lead to the same three actions.
ImageEditor::ImageEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_view = new QLabel(this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setMinimumSize(32, 32);
    // The label's size hint follows its pixmap. Ignoring it keeps a newly scaled picture from
    // changing the layout and causing another resize.
    m_view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_view->setFrameShape(QFrame::StyledPanel);
    m_view->setAutoFillBackground(true);
    layout->addWidget(m_view, 1);
    m_buttons = new QWidget(this);
    auto *bl = new QHBoxLayout(m_buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(2);
    m_loadButton = new QPushButton(loadText(), m_buttons);
    m_pasteButton = new QPushButton(pasteText(), m_buttons);
    m_clearButton = new QPushButton(clearText(), m_buttons);
    for (QPushButton *b : {m_loadButton, m_pasteButton, m_clearButton})
        bl->addWidget(b);
    layout->addWidget(m_buttons);
    setFocusPolicy(Qt::StrongFocus);
    Guard::connect(m_loadButton, &QPushButton::clicked, this, [this] { loadFile(); });
    Guard::connect(m_pasteButton, &QPushButton::clicked, this, [this] { paste(); });
    Guard::connect(m_clearButton, &QPushButton::clicked, this, [this] { clear(); });
}

// Keeps the bytes as given even when they cannot be decoded. The view is then blank, but
// imageData() still returns them and clear() can still remove them.
void ImageEditor::setImageData(const QByteArray &data)
{
    m_data = data;
    m_image = data.isEmpty() ? QImage() : QImage::fromData(data);
    showImage();
}

void ImageEditor::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Disabling the buttons does not cover calls from code, so the actions test m_readOnly
    // themselves.
    for (QPushButton *b : {m_loadButton, m_pasteButton, m_clearButton})
        b->setEnabled(!readOnly);
}

void ImageEditor::setButtonsVisible(bool visible) { m_buttons->setVisible(visible); }

void ImageEditor::showImage()
{
    if (m_image.isNull()) {
        m_view->setPixmap(QPixmap());
        return;
    }
    const QSize room = m_view->contentsRect().size();
    // Fits the picture into the label, enlarging or shrinking it: 400 by 200 in a space of 100 by
    // 100 gives 100 by 50. The lower bound of one pixel covers a label that has no room yet.
    const QSize s = m_image.size().scaled(room.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    // Scales from the full picture each time, so repeated resizing does not add up losses.
    m_view->setPixmap(QPixmap::fromImage(m_image.scaled(s, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ImageEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showImage();
}

void ImageEditor::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_readOnly)
        return;
    QMenu menu(this);
    menu.addAction(loadText(), this, [this] { Guard::run([this] { loadFile(); }); });
    menu.addAction(pasteText(), this, [this] { Guard::run([this] { paste(); }); });
    // Tests the bytes and not the decoded picture, so undecodable data can be removed too.
    menu.addAction(clearText(), this, [this] { Guard::run([this] { clear(); }); })->setEnabled(!m_data.isEmpty());
    menu.exec(event->globalPos());
}

QByteArray ImageEditor::readPicture(const QString &path, qint64 maxBytes, bool asPng)
{
    const QFileInfo info(path);
    // A missing path or a directory counts as -1, which the size rule refuses before anything is
    // read.
    const qint64 size = info.exists() && info.isFile() ? info.size() : -1;
    const QString problem = EditorRules::imageSizeProblem(size, maxBytes);
    if (!problem.isEmpty())
        throw UserError(problem);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(EditorRules::imageSizeMessage(maxBytes));
    const QByteArray bytes = file.readAll();
    // The content decides whether this is a picture; the file name is not consulted.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw UserError(EditorRules::notAnImageMessage());
    if (!asPng)
        return bytes;
    const QByteArray png = pngBytes(image);
    // Encoding as PNG can make a compressed picture larger than its file, so the limit is tested
    // again on the bytes to be stored.
    if (maxBytes > 0 && png.size() > maxBytes)
        throw UserError(EditorRules::imageSizeMessage(maxBytes));
    return png;
}

// The common end of load, paste and clear. The data is in place before the signal, so a receiver
// can read imageData().
void ImageEditor::take(const QByteArray &data)
{
    setImageData(data);
    Q_EMIT imageChanged();
}

bool ImageEditor::loadFile()
{
    if (m_readOnly)
        return false;
    Q_EMIT dialogOpening();
    const QString path = FileDialogs::openPicture(m_title);
    Q_EMIT dialogClosed();
    if (path.isEmpty())
        return false;
    return loadFromPath(path);
}

bool ImageEditor::loadFromPath(const QString &path)
{
    if (m_readOnly)
        return false;
    try {
        // readPicture throws before take() runs, so a refused file leaves the present picture as
        // it was. Exceptions other than UserError go on to the caller.
        take(readPicture(path, m_maxBytes, m_png));
        return true;
    } catch (const UserError &e) {
        Dialogs::warning(e.message());
    }
    return false;
}

bool ImageEditor::paste()
{
    if (m_readOnly)
        return false;
    const QImage image = Desktop::clipboardImage();
    if (image.isNull()) {
        Dialogs::warning(QStringLiteral("EL PORTAPAPELES NO CONTIENE UNA IMAGEN."));
        return false;
    }
    // The clipboard gives pixels and no file bytes, so a pasted picture is stored as PNG whatever
    // m_png says, and the limit applies to the encoded size.
    const QByteArray png = pngBytes(image);
    if (m_maxBytes > 0 && png.size() > m_maxBytes) {
        Dialogs::warning(EditorRules::imageSizeMessage(m_maxBytes));
        return false;
    }
    take(png);
    return true;
}

bool ImageEditor::clear()
{
    // Clearing an empty editor reports no change and emits nothing.
    if (m_readOnly || m_data.isEmpty())
        return false;
    take(QByteArray());
    return true;
}
