/*
 * Builds a toolbar whose buttons trigger actions of a shared list and whose font and size boxes
 * apply their values through that list. A choice in a box runs cmbFontChange or cmbFontSizeChange,
 * which calls the list and then gives the focus back to a body. In the other direction, a caret
 * format change in a bound body runs fillFontBoxes, which writes the boxes under m_guard so that
 * those handlers ignore it. In the record kind, enabling follows the focus signals that bindBody
 * connects, and m_currentBody holds the 1-based body number, 0 for none.
 */
#include "widgets/richedit/RichFormatBar.h"

#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QAction>
#include <QApplication>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWidgetAction>
#include <functional>

namespace {
// The drop-down grid of the insert-table button: hovering picks rows and columns, a click inserts.
class TableSizeGrid final : public QWidget
{
public:
    static constexpr int Cells = 8;
    static constexpr int Side = 18;
    explicit TableSizeGrid(std::function<void(int, int)> picked, QWidget* parent = nullptr)
        : QWidget(parent), m_picked(std::move(picked))
    {
        setMouseTracking(true);
        // The extra pixel holds the right and bottom outline of the last cells: 8 * 18 + 1 gives
        // 145 pixels a side.
        setFixedSize(Cells * Side + 1, Cells * Side + 1);
        setAccessibleName(QStringLiteral("Table size"));
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A position becomes a 1-based count: y = 40 gives 40 / 18 + 1 = 3 rows. The clamp covers
        // the last pixel line, where 144 / 18 + 1 would be 9, and positions outside the grid while
        // a button is held.
        m_rows = std::clamp(int(event->position().y()) / Side + 1, 1, Cells);
        m_columns = std::clamp(int(event->position().x()) / Side + 1, 1, Cells);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Takes the release point as the final choice, whether or not a move event came before it.
        mouseMoveEvent(event);
        m_picked(m_rows, m_columns);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int r = 0; r < Cells; ++r) {
            for (int c = 0; c < Cells; ++c) {
                const bool on = r < m_rows && c < m_columns;
                painter.fillRect(c * Side + 1, r * Side + 1, Side - 2, Side - 2,
                                 on ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
                painter.drawRect(c * Side, r * Side, Side, Side);
            }
        }
    }

private:
    std::function<void(int, int)> m_picked;
    int m_rows = 1;
    int m_columns = 1;
};
} // namespace

RichFormatBar::RichFormatBar(Kind kind, ActionListRichEdit& actions, QWidget* parent)
    : QToolBar(parent), m_kind(kind), m_actions(actions)
{
    setObjectName(kind == Kind::RecordEditor ? QStringLiteral("RzToolbarTools") : QStringLiteral("RzToolbar1"));
    setAccessibleName(tr("Formatting"));
    m_font = new QFontComboBox(this);
    m_font->setObjectName(QStringLiteral("cmbFont"));
    m_font->setAccessibleName(tr("Font"));
    m_font->setFixedWidth(145);
    // Typed names must not become entries, because cmbFontChange treats a name missing from the
    // list as unknown.
    m_font->setInsertPolicy(QComboBox::NoInsert);
    m_font->setEditText(QStringLiteral("Arial"));
    addWidget(m_font);
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("cmbFontSize"));
    m_size->setAccessibleName(tr("Font size"));
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    m_size->setFixedWidth(45);
    m_size->setMaxVisibleItems(20);
    m_size->addItems(initialSizeList());
    m_size->setEditText(QStringLiteral("10"));
    // Counts the starting 10 as handled, so that leaving the untouched box applies no size.
    m_handledSize = m_size->currentText();
    m_size->lineEdit()->installEventFilter(this);
    addWidget(m_size);

    const bool record = kind == Kind::RecordEditor;
    // The three tables run in parallel: index 3 is RzToolButtonFontColor or RzToolButton8, both on
    // rvActionFontColor2. A change of order in one table needs the same change in the others.
    const char* names[] = {"RzToolButtonBold",        "RzToolButtonFontItalic", "RzToolButtonFontUnderline",
                           "RzToolButtonFontColor",   "RzToolButtonBackColor",  "RzToolButtonAlignLeft",
                           "RzToolButtonAlignCenter", "RzToolButtonAlignRight"};
    const char* templateNames[] = {"RzToolButton5", "RzToolButton6",  "RzToolButton7",  "RzToolButton8",
                                   "RzToolButton9", "RzToolButton10", "RzToolButton11", "RzToolButton12"};
    const char* commands[] = {"rvActionFontBold2",   "rvActionFontItalic2",    "rvActionFontUnderline2",
                              "rvActionFontColor2",  "rvActionFontBackColor2", "rvActionAlignLeft2",
                              "rvActionAlignCenter", "rvActionAlignRight2"};
    for (int i = 0; i < 8; ++i)
        addButton(record ? names[i] : templateNames[i], commands[i]);
    if (record) {
        addButton("RzToolButtonParaList", "rvActionParaList2");
        addButton("RzToolButtonInsertHLine", "rvActionInsertHLine1");
        addSeparator();
        addButton("RzToolButtonInsertTable", "rvActionInsertTable1");
        addButton("RzToolButtonInsertPicture", "rvActionInsertPicture1");
        addButton("RzToolButtonBackground", "rvActionBackground1");
        addButton("RzToolButtonColor", "rvActionColor1");
    } else {
        addButton("RzToolButton15", "rvActionInsertHLine1");
        QToolButton* table = addButton("RzToolButton16", "rvActionInsertTable1");
        auto* menu = new QMenu(table);
        auto* grid = new QWidgetAction(menu);
        // The bodies are looked up at the time of the pick, since none are bound yet during
        // construction. The list is aimed at the first body before the insert; without a live
        // first body it keeps the editor it has.
        grid->setDefaultWidget(new TableSizeGrid([this, menu](int rows, int columns) {
            menu->close();
            if (!m_bodies.isEmpty() && m_bodies.first())
                m_actions.setEditor(m_bodies.first());
            m_actions.insertTable(rows, columns);
        }));
        menu->addAction(grid);
        table->setMenu(menu);
        table->setPopupMode(QToolButton::MenuButtonPopup);
        addButton("RzToolButton17", "rvActionInsertPicture1");
        addButton("RzToolButton18", "rvActionBackground1");
        addButton("RzToolButton19", "rvActionColor1");
    }

    // activated reports choices by the user, not index changes made in code, so refilling a box
    // does not come back here.
    connect(m_font, &QComboBox::activated, this, &RichFormatBar::cmbFontChange);
    connect(m_font->lineEdit(), &QLineEdit::returnPressed, this, &RichFormatBar::cmbFontChange);
    connect(m_size, &QComboBox::activated, this, &RichFormatBar::cmbFontSizeChange);
    // A typed size counts once, on Enter or when the box is left: never half-typed.
    connect(m_size->lineEdit(), &QLineEdit::editingFinished, this, &RichFormatBar::cmbFontSizeChange);

    if (record) {
        for (QToolButton* button : std::as_const(m_buttons))
            button->setEnabled(false);
        m_font->setEnabled(false);
        m_size->setEnabled(false);
        // Leaving the bar for a control that is neither a body nor the bar ends the formatting.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            // The state stays as it is when the application loses the focus (now is null) or
            // another window, such as a dialog, takes it. Going from the size box to a plain field
            // of the same window does switch the formatting off.
            if (old && isAncestorOf(old) && !(now && isAncestorOf(now)) && !qobject_cast<RichBodyEdit*>(now) && now &&
                now->window() == window())
                DisableFormatting();
        });
    }
}

// The command has to name an action of the list, because the result is used at once. Icon, tip and
// checkable flag are copied here once; later changes of the action carry over the checked state
// alone.
QToolButton* RichFormatBar::addButton(const char* name, const char* command)
{
    QAction* action = m_actions.action(QLatin1String(command));
    auto* button = new QToolButton(this);
    button->setObjectName(QLatin1String(name));
    button->setIcon(action->icon());
    button->setToolTip(action->text().remove(QLatin1Char('&')));
    button->setAccessibleName(button->toolTip());
    button->setCheckable(action->isCheckable());
    button->setChecked(action->isChecked());
    button->setAutoRaise(true);
    // A plain button rather than the action's own: the bar's enabled state must not follow the action.
    connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
    // A click toggles a checkable button by itself, and this brings it back in line with the
    // action. setChecked emits no clicked, so the two connections form no loop. The button as
    // context ends the connection when the button is destroyed.
    connect(action, &QAction::changed, button, [button, action] { button->setChecked(action->isChecked()); });
    addWidget(button);
    m_buttons.append(button);
    return button;
}

QStringList RichFormatBar::initialSizeList()
{
    return {QStringLiteral("5"),  QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),
            QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
            QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("24"),
            QStringLiteral("28"), QStringLiteral("30"), QStringLiteral("48"), QStringLiteral("72")};
}

QStringList RichFormatBar::sizeListFor(const QString& family)
{
    // A family the font database does not know gets the scalable list as well.
    if (!QFontDatabase::hasFamily(family) || QFontDatabase::isSmoothlyScalable(family)) {
        return {QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
                QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};
    }
    QList<int> sizes = QFontDatabase::pointSizes(family);
    // std::unique drops only neighbouring duplicates, hence the sort before it: 12, 8, 12, 10
    // becomes 8, 10, 12.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    QStringList list;
    for (int size : sizes)
        list.append(QString::number(size));
    return list;
}

// Swaps the offered sizes but keeps the text in the box. Refilling changes the edit text and an
// index of -1 empties it, so the text is saved first and written back last. With 11 in the box and
// a font offering 8, 10 and 12, no entry is selected and 11 stays.
void RichFormatBar::rebuildSizeList(const QString& family)
{
    const QString text = m_size->currentText();
    m_size->clear();
    m_size->addItems(sizeListFor(family));
    m_size->setCurrentIndex(m_size->findText(text));
    m_size->setEditText(text);
}

void RichFormatBar::setBodies(const QList<RichBodyEdit*>& bodies)
{
    m_bodies.clear();
    for (RichBodyEdit* body : bodies)
        m_bodies.append(body);
}

// The number must be at least 1. Missing places are filled with null, so bodies can be bound in
// any order: binding body 3 first gives null, null, body. Binding one body twice would connect its
// signals twice.
void RichFormatBar::bindBody(RichBodyEdit* body, int number, bool exitHandler)
{
    while (m_bodies.size() < number)
        m_bodies.append(nullptr);
    m_bodies[number - 1] = body;
    if (m_kind == Kind::RecordEditor) {
        connect(body, &RichBodyEdit::entered, this, [this, number] {
            m_currentBody = number;
            EnableFormatting();
        });
        if (exitHandler)
            connect(body, &RichBodyEdit::left, this, &RichFormatBar::DisableFormatting);
    }
    connect(body, &QTextEdit::currentCharFormatChanged, this, [this, body] { fillFontBoxes(*body); });
}

// A nonzero number is stored as given. With 0, the loop stops at the first focused body: if the
// second body has the focus, 2 is stored.
void RichFormatBar::setCurrentBody(int body)
{
    // A page change hands the focus to a body of the new page before the change is announced: that body stays
    // the current one.
    for (qsizetype n = 0; body == 0 && n < m_bodies.size(); ++n) {
        if (m_bodies[n] && m_bodies[n]->hasFocus())
            body = int(n) + 1;
    }
    m_currentBody = body;
}

void RichFormatBar::EnableFormatting()
{
    // The bar itself is enabled too, because children of a disabled widget stay disabled whatever
    // their own flag says.
    setEnabled(true);
    for (QToolButton* button : std::as_const(m_buttons))
        button->setEnabled(true);
    m_font->setEnabled(true);
    m_size->setEnabled(true);
}

void RichFormatBar::DisableFormatting()
{
    // The focus moving from a body into this bar keeps the bar usable from the keyboard.
    if (QWidget* now = QApplication::focusWidget(); now && isAncestorOf(now))
        return;
    for (QToolButton* button : std::as_const(m_buttons))
        button->setEnabled(false);
    // The boxes go off only when no body was current. Leaving body 2 switches off the buttons,
    // keeps the boxes and sets the number to 0; a further call then switches off the boxes as
    // well.
    if (m_currentBody == 0) {
        m_font->setEnabled(false);
        m_size->setEnabled(false);
    }
    m_currentBody = 0;
}

void RichFormatBar::fillFontBoxes(const RichBodyEdit& body)
{
    m_guard = true;
    const QFont font = body.textCursor().charFormat().font().resolve(body.document()->defaultFont());
    const QString family = font.families().value(0, font.family());
    m_font->setCurrentIndex(m_font->findText(family, Qt::MatchFixedString));
    // An unknown family gives index -1, which empties the edit text; writing the name afterwards
    // shows it all the same.
    m_font->setEditText(family);
    m_size->setEditText(QString::number(qRound(font.pointSizeF())));
    // Sizes are shown rounded, 10.4 as 10. Recording the shown text keeps a mere visit to the box
    // from applying the rounded size.
    m_handledSize = m_size->currentText();
    rebuildSizeList(family);
    m_guard = false;
}

void RichFormatBar::refuse()
{
    QApplication::beep();
    Q_EMIT refused();
}

// Looks the name up without regard to case, so a typed arial finds an entry Arial, and the entry's
// spelling is what gets applied. A name without an entry is refused and nothing is applied, though
// the size list has been rebuilt by then.
void RichFormatBar::cmbFontChange()
{
    const QString typed = m_font->currentText();
    if (m_guard)
        return;
    m_guard = true;
    rebuildSizeList(typed);
    m_guard = false;
    const int entry = m_font->findText(typed, Qt::MatchFixedString);
    if (entry < 0) {
        refuse();
    } else {
        m_font->setCurrentIndex(entry);
        m_actions.applyFontName(m_font->itemText(entry));
    }
    focusCurrentBody();
}

void RichFormatBar::cmbFontSizeChange()
{
    // Enter reaches here both as the box's choice and as the end of editing: the second is the same size.
    if (m_guard || m_size->currentText() == m_handledSize)
        return;
    // Recorded before the check and before the focus moves: taking the focus from the box can emit
    // editingFinished again, and the same text must not be refused or applied twice.
    m_handledSize = m_size->currentText();
    bool ok = false;
    const int size = m_size->currentText().toInt(&ok);
    // Accepts 1 to 1638: an empty box already fails in toInt, while 0 and 1639 fail the range.
    if (!ok || size <= 0 || size > 1638)
        refuse();
    else
        m_actions.applyFontSize(size);
    focusCurrentBody();
}

// The template bar returns to the first body whatever the current number is. With number 0, a
// number past the list or a destroyed body, the focus stays where it is.
void RichFormatBar::focusCurrentBody()
{
    const int body = m_kind == Kind::TemplateManager ? 1 : m_currentBody;
    if (body >= 1 && body <= m_bodies.size() && m_bodies[body - 1])
        m_bodies[body - 1]->setFocus();
}

// The size box takes digits, editing keys and Enter; every other printable key is refused.
bool RichFormatBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_size->lineEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrow keys carry no text, and Backspace and Enter carry control characters, so none of
        // them counts as printable.
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        if (printable && !text.at(0).isDigit()) {
            refuse();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
