#pragma once

#include <QDialog>
#include <QSize>
#include <QStringList>
#include <QTextCursor>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;
class QTextDocument;
class QTextImageFormat;
class QTextTable;
class QTextTableCell;

/// Pieces the command categories of the rich-text command list share.
namespace RichCommands {
inline constexpr int MaxIndent = 200;
inline constexpr qreal IndentStep = 20;

/// A dialog of labelled fields built in code, each field opening on the value it is given.
class FieldsDialog final : public QDialog
{
public:
    FieldsDialog(QWidget* parent, const QString& title);
    QSpinBox* spin(const QString& label, int min, int max, int value);
    QLineEdit* line(const QString& label, const QString& value);
    QComboBox* choice(const QString& label, const QStringList& items, int current);
    QCheckBox* check(const QString& label, bool on);
    /// Adds OK and Cancel and shows the dialog; true when OK was chosen.
    bool run();

private:
    QFormLayout* m_form;
};

/// The caret's table; nullptr outside tables.
QTextTable* tableAt(const QTextCursor& cursor);

/// The cells that the selection covers in the caret's table (the caret's cell when nothing is selected).
struct CellRange
{
    QTextTable* table = nullptr;
    int row = 0;
    int rows = 0;
    int column = 0;
    int columns = 0;

    /// Calls visit for every cell of the range.
    void forEach(const std::function<void(QTextTableCell&)>& visit) const;
};

CellRange selectedCells(const QTextCursor& cursor);

/// A cursor selecting the picture the caret stands before or after (the selection's when it is one
/// picture); a null cursor when there is none.
QTextCursor pictureAt(const QTextCursor& caret);
/// The size a picture is shown at: its own width and height, or those of its data where it has none.
QSize pictureSize(QTextDocument& document, const QTextImageFormat& image);
} // namespace RichCommands
