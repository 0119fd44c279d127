#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextEdit>

class QMimeData;
class QTextTable;

/// One named text style of a style table.
struct RichTextStyle
{
    QString name;
    QString fontName;
    int size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color; // invalid: the default text colour
    bool jump = false;
};

/// One named paragraph style of a style table.
struct RichParaStyle
{
    QString name;
    Qt::Alignment alignment = Qt::AlignLeft;
};

/// The named styles offered to the user of a body editor; may be shared by several editors.
struct RichStyleTable
{
    QList<RichTextStyle> textStyles;
    QList<RichParaStyle> paraStyles;

    /// The table every body editor starts with: six text styles and two paragraph styles.
    static RichStyleTable starting();
    /// The character format of a text style (font name and size, font style, colour).
    QTextCharFormat charFormat(int textStyle) const;
    /// The number of the text style whose font, font style and colour a format has; -1 when none has.
    int findTextStyle(const QTextCharFormat& format) const;
};

/// The rich-text body editor: formatted text, lists, nested tables, pictures, lines, page breaks,
/// background and hyperlinks in a document whose pictures are embedded. Paste and drop take HTML, plain
/// text and pictures, inserted once and converted so that nothing outside the document is referenced.
class RichBodyEdit final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RichBodyEdit)

public:
    /// Longest side of an inserted picture; larger pictures are scaled down to it.
    static constexpr int MaxPictureSide = 2560;
    /// Largest picture file read from disk.
    static constexpr qint64 MaxPictureFileBytes = 20 * 1024 * 1024;
    /// Largest text or HTML file opened or inserted as a body.
    static constexpr qint64 MaxBodyFileBytes = 64 * 1024 * 1024;
    /// Characters besides white space that end a word for a double click.
    static QString wordDelimiters();

    explicit RichBodyEdit(QWidget* parent = nullptr);

    /// The style table of this editor; set a shared one with setStyleTable (not owned).
    RichStyleTable& styleTable() const { return *m_styles; }
    void setStyleTable(RichStyleTable* table);
    /// Number of the text style at the caret (what new typing gets); -1 when the caret's format is
    /// not one of the table.
    int currentTextStyle() const;
    /// Applies a text style of the table to the selection (or to new typing).
    void applyTextStyle(int textStyle);
    /// Applies a paragraph style of the table to the paragraphs of the selection.
    void applyParaStyle(int paraStyle);

    /// Empties the document; keeps the default font.
    void clearBody();
    /// Inserts a picture at the caret, scaled down to MaxPictureSide, embedded as PNG data.
    void insertPicture(const QImage& image);
    /// Inserts a horizontal line as a paragraph of its own.
    void insertHorizontalLine();
    /// Starts a new page at the caret's paragraph (or removes such a break).
    void setPageBreak(bool on);
    /// Inserts a table with the cell spacing of the command list; nested tables stop at the stored limit.
    QTextTable* insertBodyTable(int rows, int columns);
    /// Makes the selection (or a blank at the caret) a hyperlink to target.
    void insertHyperlink(const QString& text, const QString& target);
    /// Background of the document: a colour (invalid: none) or a picture (null: none).
    void setBackgroundColor(const QColor& color);
    void setBackgroundPicture(const QImage& image);
    QColor backgroundColor() const;
    /// Inserts a clipboard or dropped content at the caret once; false when it holds nothing usable.
    bool insertContent(const QMimeData* source);

    /// Data URI of an image as embedded in the document.
    static QString embedImage(const QImage& image, QSize* shownSize = nullptr);
    /// Reads a picture from a file the user dropped or chose. Only a regular file of at most
    /// MaxPictureFileBytes is read, opened without waiting, so that a pipe or a device cannot freeze the
    /// editor. A null image, with the reason in error, when the file is refused or holds no picture.
    static QImage readPictureFile(const QString& path, QString* error = nullptr);
    /// The bytes of a file the user chose, read the same careful way: a regular file of at most limit
    /// bytes. Empty, with the reason in error, when the file is refused.
    static QByteArray readRegularFile(const QString& path, qint64 limit, QString* error = nullptr);

    /// Remembers the stored bytes the document was just loaded from and whether they could be read
    /// (LoadBodyFromField does this). A body that could not be read shows a note in the empty editor.
    void setLoadedBody(const QByteArray& bytes, bool readable, const QString& error = QString());
    /// True while the document is unchanged since the last setLoadedBody: a save then has nothing of the
    /// user's to write.
    bool unchangedSinceLoad() const { return m_loadState != LoadState::None && !m_changedSinceLoad; }
    /// True while the document is unchanged since a load whose bytes could not be read.
    bool holdsUnreadableBody() const { return m_loadState == LoadState::Unreadable && !m_changedSinceLoad; }
    /// The anchor name that marks a hint of a template: text that says what to write there, taken away as a
    /// whole by the first key that writes in it.
    static QString promptAnchor() { return QStringLiteral("prompt"); }

    /// The bytes of the last load, and why they could not be read (empty when they could).
    const QByteArray& loadedBytes() const { return m_loadedBytes; }
    const QString& loadError() const { return m_loadError; }

Q_SIGNALS:
    /// Focus entered or left the editor (the formatting bars' enter and exit handlers).
    void entered();
    void left();
    /// A paste or drop left out count pictures that name an outside address (never fetched).
    void picturesLeftOut(int count);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followBackground();
    bool takePromptAway(const QKeyEvent& event);

    enum class LoadState
    {
        None,
        Read,
        Unreadable
    };
    void forgetLoadedBody();

    RichStyleTable m_ownStyles;
    RichStyleTable* m_styles = &m_ownStyles;
    LoadState m_loadState = LoadState::None;
    bool m_changedSinceLoad = false;
    QByteArray m_loadedBytes;
    QString m_loadError;
};

/// Pastes the clipboard into editor at the caret, once, converted to a body (HTML, plain text or a
/// picture); the clipboard keeps what it had. Nothing is inserted when it holds nothing usable.
void PasteAsUnicode(RichBodyEdit& editor);
