#pragma once
// The editor widgets that grid cells and form pages share: a character-filter validator, a
// password edit with a reveal button, the colour list and the image blob editor.
#include "EditorRules.h"

#include <QComboBox>
#include <QImage>
#include <QValidator>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;

// Drops the characters a TextFilter refuses as they are typed or pasted, and upper-cases.
class TextFilterValidator : public QValidator {
    Q_OBJECT
public:
    explicit TextFilterValidator(TextFilter filter, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    const TextFilter &filter() const { return m_filter; }

private:
    TextFilter m_filter;
};

// Puts the filter (and its length limit) on a line edit.
void applyTextFilter(QLineEdit *edit, const TextFilter &filter);

// A masked password line with a button that shows the text while it is down.
class PasswordEdit : public QWidget {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool revealed() const;
    void setRevealed(bool revealed);
    void setReadOnly(bool readOnly);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *revealButton() const { return m_reveal; }

Q_SIGNALS:
    // The user changed the text.
    void textEdited(const QString &text);

private:
    QLineEdit *m_edit = nullptr;
    QToolButton *m_reveal = nullptr;
};

// A drop-down list of the 16 standard colours (swatches without names), the row's own colour
// when it is none of them, and optionally a last entry that opens the colour dialog. Values are
// stored colours (0x00BBGGRR); null shows no row.
class ColorPicker : public QComboBox {
    Q_OBJECT
public:
    explicit ColorPicker(bool moreColors = false, QWidget *parent = nullptr);

    void setColorValue(const QVariant &bgr);
    // The colour shown (a qint64 0x00BBGGRR), null when none.
    QVariant colorValue() const;
    bool hasMoreColors() const { return m_more; }
    void setDialogTitle(const QString &title) { m_title = title; }

Q_SIGNALS:
    // The user chose a colour from the list or from the dialog.
    void colorPicked(qint64 bgr);
    // The colour dialog opens and closes (an editor in a cell keeps its place meanwhile).
    void dialogOpening();
    void dialogClosed();

private:
    void onActivated(int index);
    int indexOf(qint64 bgr) const;
    int moreIndex() const { return m_more ? count() - 1 : -1; }
    void showCustom(qint64 bgr);

    bool m_more = false;
    bool m_hasCustom = false;
    int m_last = -1;
    QString m_title;
};

// A picture kept as bytes in a blob field: shows it scaled proportionally and offers load
// from a file (open-picture dialog, size limit), paste from the clipboard and clear.
class ImageEditor : public QWidget {
    Q_OBJECT
public:
    explicit ImageEditor(QWidget *parent = nullptr);

    QByteArray imageData() const { return m_data; }
    QImage image() const { return m_image; }
    // Shows stored bytes (not a user change; emits nothing).
    void setImageData(const QByteArray &data);

    // Files and pasted pictures larger than this are refused (0: no limit). 5 000 000 bytes
    // unless set.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maxBytes() const { return m_maxBytes; }
    // Files are stored as PNG instead of their own bytes.
    void setStoreAsPng(bool png) { m_png = png; }
    void setDialogTitle(const QString &title) { m_title = title; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setButtonsVisible(bool visible);

    // The user's actions; each message goes through Dialogs. True when the picture changed.
    bool loadFile();
    bool loadFromPath(const QString &path);
    bool paste();
    bool clear();

    // The bytes to store for a picture file, or UserError with the message that refuses it.
    static QByteArray readPicture(const QString &path, qint64 maxBytes, bool asPng);

    QPushButton *loadButton() const { return m_loadButton; }
    QPushButton *pasteButton() const { return m_pasteButton; }
    QPushButton *clearButton() const { return m_clearButton; }

Q_SIGNALS:
    // The user loaded, pasted or cleared the picture.
    void imageChanged();
    // The picture dialog opens and closes.
    void dialogOpening();
    void dialogClosed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showImage();
    void take(const QByteArray &data);

    QLabel *m_view = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_loadButton = nullptr;
    QPushButton *m_pasteButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QByteArray m_data;
    QImage m_image;
    qint64 m_maxBytes = 5'000'000;
    bool m_png = false;
    bool m_readOnly = false;
    QString m_title;
};
