/*
 * Builds small modal forms and finds what a command should act on: the table cells or the picture
 * at a cursor. The form methods each append a labelled row and return its widget, which the caller
 * reads once run() has accepted the dialog. The widgets belong to the dialog, so the pointers last
 * only as long as it does.
 */
#include "widgets/richedit/RichCommandParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace RichCommands {
FieldsDialog::FieldsDialog(QWidget* parent, const QString& title) : QDialog(parent)
{
    setWindowTitle(title);
    m_form = new QFormLayout(this);
}

QSpinBox* FieldsDialog::spin(const QString& label, int min, int max, int value)
{
    auto* box = new QSpinBox(this);
    box->setRange(min, max);
    box->setValue(value);
    box->setAccessibleName(label);
    m_form->addRow(label, box);
    return box;
}

QLineEdit* FieldsDialog::line(const QString& label, const QString& value)
{
    auto* edit = new QLineEdit(value, this);
    edit->setAccessibleName(label);
    m_form->addRow(label, edit);
    return edit;
}

QComboBox* FieldsDialog::choice(const QString& label, const QStringList& items, int current)
{
    auto* box = new QComboBox(this);
    box->addItems(items);
    box->setCurrentIndex(current);
    box->setAccessibleName(label);
    m_form->addRow(label, box);
    return box;
}

QCheckBox* FieldsDialog::check(const QString& label, bool on)
{
    auto* box = new QCheckBox(label, this);
    box->setChecked(on);
    box->setAccessibleName(label);
    m_form->addRow(box);
    return box;
}

// Call once, after the fields are added, since the buttons become the last row.
bool FieldsDialog::run()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_form->addRow(buttons);
    return exec() == QDialog::Accepted;
}

QTextTable* tableAt(const QTextCursor& cursor)
{
    return cursor.currentTable();
}

// A merged cell is visited once for each grid position it covers, six times for one of 2 by 3, so
// visit must tolerate repeats.
void CellRange::forEach(const std::function<void(QTextTableCell&)>& visit) const
{
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            visit(cell);
        }
    }
}

// The cursor must be inside a table. Without a selection across cells, the range is the cursor's
// own cell with its spans, so a merged cell counts whole.
CellRange selectedCells(const QTextCursor& cursor)
{
    CellRange range;
    range.table = tableAt(cursor);
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&range.row, &range.rows, &range.column, &range.columns);
        return range;
    }
    const QTextTableCell cell = range.table->cellAt(cursor);
    range.row = cell.row();
    range.column = cell.column();
    range.rows = cell.rowSpan();
    range.columns = cell.columnSpan();
    return range;
}
QTextCursor pictureAt(const QTextCursor& caret)
{
    const auto pictureFrom = [&caret](int position) {
        // The document's final paragraph mark can't be selected: with "ab", characterCount() is 3
        // and only positions 0 and 1 pass.
        if (position < 0 || position >= caret.document()->characterCount() - 1)
            return QTextCursor();
        QTextCursor one(caret.document());
        one.setPosition(position);
        one.setPosition(position + 1, QTextCursor::KeepAnchor);
        return one.charFormat().isImageFormat() ? one : QTextCursor();
    };
    if (caret.hasSelection())
        return caret.selectionEnd() - caret.selectionStart() == 1 ? pictureFrom(caret.selectionStart()) : QTextCursor();
    // Between two adjacent pictures the one after the caret wins. At position 0 the second try
    // asks for -1, which gives a null cursor.
    QTextCursor after = pictureFrom(caret.position());
    return after.isNull() ? pictureFrom(caret.position() - 1) : after;
}

QSize pictureSize(QTextDocument& document, const QTextImageFormat& image)
{
    const QVariant data = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
    QSize size = data.userType() == QMetaType::QPixmap ? data.value<QPixmap>().size() : data.value<QImage>().size();
    // Each side set in the format replaces the stored one independently: 800 by 600 with only a
    // width of 400 gives 400 by 600.
    if (image.width() > 0)
        size.setWidth(int(image.width()));
    if (image.height() > 0)
        size.setHeight(int(image.height()));
    return size;
}
} // namespace RichCommands
