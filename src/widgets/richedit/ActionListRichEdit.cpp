// The command list itself: registration, the body it acts on, states and the context menu. The commands
// of each category are in ActionListRichEdit_<category>.cpp.
#include "widgets/richedit/ActionListRichEdit.h"

#include "core/common/Prompter.h"
#include "core/language/Language.h"
#include "widgets/pictures/Pictures.h"
#include "widgets/richedit/RichCommandParts.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTextList>
#include <QTextTable>

// Registers the commands, gives them pictures and then follows the keyboard focus through the
// whole application. The order of the add calls is the order of actions() and categories().
ActionListRichEdit::ActionListRichEdit(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ActionListRichEdit"));
    addFileCommands();
    addEditCommands();
    addParagraphCommands();
    addTextCommands();
    addTableCommands();
    addMiscCommands();
    addInsertCommands();
    addListCommands();
    addBiDiCommands();
    // Walks m_actions, so it must come after the last registration; a command added later would
    // have no picture.
    setPictures();

    // A body served by another list (the template manager's own) is left to it: one context menu, one list.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Null when the focus goes to another kind of widget or leaves the application. The last
        // body then stays the current one, so a click on a toolbar or in a font box still acts on
        // it.
        auto* body = qobject_cast<RichBodyEdit*>(now);
        const QVariant owner = body ? body->property("richCommandList") : QVariant();
        if (body && (!owner.isValid() || owner.value<QObject*>() == this))
            setEditor(body);
    });
    // No body is set yet, so this disables every command until one takes the focus.
    updateStates();
}

ActionListRichEdit::~ActionListRichEdit() = default;

// Gives each command its icon once. Language changes do not touch icons, so setLanguage does not
// come back here.
void ActionListRichEdit::setPictures()
{
    // Pictures by their freedesktop names; where neither the theme nor our drawings have one, the category's.
    static const QHash<QString, QString> categoryPictures = {
        {QStringLiteral("RVE File"), QStringLiteral("text-x-generic")},
        {QStringLiteral("RVE Edit"), QStringLiteral("document-edit")},
        {QStringLiteral("RVE Paragraph"), QStringLiteral("format-justify-left")},
        {QStringLiteral("RVE Text"), QStringLiteral("format-text-color")},
        {QStringLiteral("RVE Table"), QStringLiteral("insert-table")},
        {QStringLiteral("RVE Miscellaneous"), QStringLiteral("document-properties")},
        {QStringLiteral("RVE Insert"), QStringLiteral("insert-object")},
        {QStringLiteral("RVE List"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("RVE BiDi"), QStringLiteral("format-text-direction-ltr")},
    };
    // Keyed by the commands' object names. A command missing here is no error: it takes the
    // picture of its category.
    static const QHash<QString, QString> pictures = {
        {QStringLiteral("rvActionNew1"), QStringLiteral("document-new")},
        {QStringLiteral("rvActionOpen1"), QStringLiteral("document-open")},
        {QStringLiteral("rvActionSave1"), QStringLiteral("document-save")},
        {QStringLiteral("rvActionSaveAs1"), QStringLiteral("document-save-as")},
        {QStringLiteral("rvActionExport1"), QStringLiteral("document-export")},
        {QStringLiteral("rvActionPrintPreview1"), QStringLiteral("document-print-preview")},
        {QStringLiteral("rvActionPrint1"), QStringLiteral("document-print")},
        {QStringLiteral("rvActionQuickPrint1"), QStringLiteral("document-print")},
        {QStringLiteral("rvActionPageSetup1"), QStringLiteral("document-page-setup")},
        {QStringLiteral("rvActionCut1"), QStringLiteral("edit-cut")},
        {QStringLiteral("rvActionCopy1"), QStringLiteral("edit-copy")},
        {QStringLiteral("rvActionPaste1"), QStringLiteral("edit-paste")},
        {QStringLiteral("rvActionPasteSpecial1"), QStringLiteral("edit-paste")},
        {QStringLiteral("rvActionSelectAll1"), QStringLiteral("edit-select-all")},
        {QStringLiteral("rvActionUndo2"), QStringLiteral("edit-undo")},
        {QStringLiteral("rvActionRedo2"), QStringLiteral("edit-redo")},
        {QStringLiteral("rvActionFind1"), QStringLiteral("edit-find")},
        {QStringLiteral("rvActionFindNext1"), QStringLiteral("edit-find")},
        {QStringLiteral("rvActionReplace1"), QStringLiteral("edit-find-replace")},
        {QStringLiteral("rvActionIndentInc1"), QStringLiteral("format-indent-more")},
        {QStringLiteral("rvActionIndentDec1"), QStringLiteral("format-indent-less")},
        {QStringLiteral("rvActionAlignLeft2"), QStringLiteral("format-justify-left")},
        {QStringLiteral("rvActionAlignCenter"), QStringLiteral("format-justify-center")},
        {QStringLiteral("rvActionAlignRight2"), QStringLiteral("format-justify-right")},
        {QStringLiteral("rvActionAlignJustify2"), QStringLiteral("format-justify-fill")},
        {QStringLiteral("rvActionFonts2"), QStringLiteral("preferences-desktop-font")},
        {QStringLiteral("rvActionFontEx2"), QStringLiteral("preferences-desktop-font")},
        {QStringLiteral("rvActionFontBold2"), QStringLiteral("format-text-bold")},
        {QStringLiteral("rvActionFontItalic2"), QStringLiteral("format-text-italic")},
        {QStringLiteral("rvActionFontUnderline2"), QStringLiteral("format-text-underline")},
        {QStringLiteral("rvActionFontStrikeout2"), QStringLiteral("format-text-strikethrough")},
        {QStringLiteral("rvActionFontGrow2"), QStringLiteral("format-font-size-more")},
        {QStringLiteral("rvActionFontShrink2"), QStringLiteral("format-font-size-less")},
        {QStringLiteral("rvActionFontColor2"), QStringLiteral("format-text-color")},
        {QStringLiteral("rvActionFontBackColor2"), QStringLiteral("format-text-highlight")},
        {QStringLiteral("rvActionInsertTable1"), QStringLiteral("insert-table")},
        {QStringLiteral("rvActionTableInsertRowsAbove1"), QStringLiteral("edit-table-insert-row-above")},
        {QStringLiteral("rvActionTableInsertRowsBelow1"), QStringLiteral("edit-table-insert-row-below")},
        {QStringLiteral("rvActionTableInsertColLeft1"), QStringLiteral("edit-table-insert-column-left")},
        {QStringLiteral("rvActionTableInsertColRight1"), QStringLiteral("edit-table-insert-column-right")},
        {QStringLiteral("rvActionTableDeleteRows1"), QStringLiteral("edit-table-delete-row")},
        {QStringLiteral("rvActionTableDeleteCols1"), QStringLiteral("edit-table-delete-column")},
        {QStringLiteral("rvActionTableMergeCells1"), QStringLiteral("edit-table-cell-merge")},
        {QStringLiteral("rvActionTableSplitCells1"), QStringLiteral("edit-table-cell-split")},
        {QStringLiteral("rvActionColor1"), QStringLiteral("format-fill-color")},
        {QStringLiteral("rvActionBackground1"), QStringLiteral("preferences-desktop-wallpaper")},
        {QStringLiteral("rvActionInsertPicture1"), QStringLiteral("insert-image")},
        {QStringLiteral("rvActionInsertHLine1"), QStringLiteral("insert-horizontal-rule")},
        {QStringLiteral("rvActionInsertHyperlink1"), QStringLiteral("insert-link")},
        {QStringLiteral("rvActionParaList2"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("rvActionParaBullets2"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("rvActionParaNumbering2"), QStringLiteral("format-list-ordered")},
        {QStringLiteral("rvActionTextRTL1"), QStringLiteral("format-text-direction-rtl")},
        {QStringLiteral("rvActionParaRTL1"), QStringLiteral("format-text-direction-rtl")},
        {QStringLiteral("rvActionTextLTR1"), QStringLiteral("format-text-direction-ltr")},
        {QStringLiteral("rvActionParaLTR1"), QStringLiteral("format-text-direction-ltr")},
    };
    for (QAction* action : std::as_const(m_actions)) {
        const QString fallback = categoryPictures.value(action->property("category").toString());
        // Two fallbacks work together. A command of category RVE Table without an entry asks for
        // insert-table by name; one with an entry, such as edit-table-cell-merge, tries the theme
        // and our drawing of it first and ends at our drawing of insert-table.
        action->setIcon(Pictures::icon(pictures.value(action->objectName(), fallback), fallback));
    }
}

// Creates one command and enters it in both the ordered list and the name lookup. The list owns
// the action as its parent. Names must be unique: a second command of the same name would take
// over the lookup entry while both stayed in m_actions.
QAction* ActionListRichEdit::add(const char* name, const char* category, const char* captionKey,
                                 const QKeySequence& shortcut, void (ActionListRichEdit::*run)())
{
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", QLatin1String(category));
    // The key is kept, not only the text, so that retitle can fetch the caption again in another
    // language. It must be set before the retitle call below.
    action->setProperty("captionKey", QLatin1String(captionKey));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // The body is checked when the command runs, not when it is registered, so the command
    // functions can count on m_editor being set when they are started from here.
    connect(action, &QAction::triggered, this, [this, run] {
        if (m_editor)
            (this->*run)();
    });
    m_actions.append(action);
    m_byName.insert(action->objectName(), action);
    retitle(*action);
    return action;
}

// Looks the texts up afresh from the keys stored on the action. A command without a key for its
// tool tip or status tip keeps what it has.
void ActionListRichEdit::retitle(QAction& action) const
{
    // The byte array from the property is a temporary that lives to the end of this statement,
    // long enough for the pointer into it.
    action.setText(text(action.property("captionKey").toByteArray().constData()));
    if (const QByteArray key = action.property("toolTipKey").toByteArray(); !key.isEmpty())
        action.setToolTip(text(key.constData()));
    if (const QByteArray key = action.property("statusTipKey").toByteArray(); !key.isEmpty())
        action.setStatusTip(text(key.constData()));
}

void ActionListRichEdit::setLanguage(const LanguageStrings& language)
{
    // Only the address is kept, so the language object must outlive its use by this list. Texts
    // fetched later read from it again.
    m_language = &language;
    for (QAction* action : std::as_const(m_actions))
        retitle(*action);
}

QString ActionListRichEdit::text(const char* key) const
{
    // The built-in English texts stand until a window gives the list the language of the run.
    static const LanguageStrings builtIn;
    // Both sides are const objects that live on, so this picks one by reference and copies no
    // table.
    return (m_language ? *m_language : builtIn).text(QLatin1String(key));
}

QAction* ActionListRichEdit::action(const QString& name) const
{
    return m_byName.value(name);
}

// Gathers each category once, in the order in which its first command was registered.
QStringList ActionListRichEdit::categories() const
{
    QStringList found;
    for (QAction* a : m_actions) {
        const QString category = a->property("category").toString();
        if (!found.contains(category))
            found.append(category);
    }
    return found;
}

RichBodyEdit* ActionListRichEdit::editor() const
{
    return m_editor;
}

// Moves the list's connections from the old body to the new one, then refreshes the commands and
// tells the listeners. Null is allowed and leaves the list without a body, with all commands
// disabled.
void ActionListRichEdit::setEditor(RichBodyEdit* editor)
{
    // Without this return, a body that takes the focus again would be disconnected and connected
    // anew, and editorChanged would be sent though nothing changed.
    if (editor == m_editor)
        return;
    // Drops every connection from the old body to this list. Otherwise its caret would go on
    // refreshing the states, and coming back to it would connect everything twice and open two
    // menus.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        // The first list to serve a body marks it as its own. The focus handler of any other list
        // then sees a foreign owner and leaves the body alone; an existing mark is not
        // overwritten.
        if (!editor->property("richCommandList").isValid())
            editor->setProperty("richCommandList", QVariant::fromValue<QObject*>(this));
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint& at) {
            // The menu is a child of the body and would stay until the body goes, so it is deleted
            // as soon as exec returns. The point is in viewport coordinates, hence the mapping
            // through the viewport and not the body itself.
            std::unique_ptr<QMenu> menu(popupMenu(*editor, at));
            menu->exec(editor->viewport()->mapToGlobal(at));
        });
        connect(editor, &RichBodyEdit::picturesLeftOut, this, [this](int count) {
            // Looked up when the signal comes, so a prompter set after the body was connected is
            // still used.
            if (m_prompter)
                m_prompter->information(text("Lang_RichEdit_PicturesLeftOut").arg(count));
        });
        connect(editor, &QTextEdit::currentCharFormatChanged, this, &ActionListRichEdit::updateStates);
        connect(editor, &QTextEdit::cursorPositionChanged, this, &ActionListRichEdit::updateStates);
        // Undo and redo become available when an edit block ends, which need not move the caret.
        connect(editor, &QTextEdit::undoAvailable, this, &ActionListRichEdit::updateStates);
        connect(editor, &QTextEdit::redoAvailable, this, &ActionListRichEdit::updateStates);
        // Clears the body before refreshing, so that updateStates takes the branch without a body
        // and disables everything; listeners then get null and must not touch the old body.
        connect(editor, &QObject::destroyed, this, [this] {
            m_editor = nullptr;
            updateStates();
            Q_EMIT editorChanged(nullptr);
        });
    }
    // States are refreshed before the signal, so listeners that look at the actions see those of
    // the new body.
    updateStates();
    Q_EMIT editorChanged(editor);
}

// Checked states follow the format at the caret; table commands are offered inside tables only.
void ActionListRichEdit::updateStates()
{
    const bool any = m_editor;
    // Switches everything on or off first; the narrower rules for tables, undo and redo further
    // down then correct single commands, so they must stay after this loop.
    for (QAction* a : m_actions)
        a->setEnabled(any);
    if (!any)
        return;
    // For a caret without a selection, the character format is that of the character before it.
    const QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat format = cursor.charFormat();
    // setChecked does not emit triggered, so showing a state here does not run the command. The
    // commands named here are used without a null check, so each must be registered under exactly
    // this name. Weights heavier than bold count as bold too.
    action(QStringLiteral("rvActionFontBold2"))->setChecked(format.fontWeight() >= QFont::Bold);
    action(QStringLiteral("rvActionFontItalic2"))->setChecked(format.fontItalic());
    action(QStringLiteral("rvActionFontUnderline2"))->setChecked(format.fontUnderline());
    action(QStringLiteral("rvActionFontStrikeout2"))->setChecked(format.fontStrikeOut());
    action(QStringLiteral("rvActionFontOverline2"))->setChecked(format.fontOverline());
    action(QStringLiteral("rvActionFontAllCaps2"))->setChecked(format.fontCapitalization() == QFont::AllUppercase);
    const Qt::Alignment alignment = cursor.blockFormat().alignment();
    action(QStringLiteral("rvActionAlignRight2"))->setChecked(alignment & Qt::AlignRight);
    action(QStringLiteral("rvActionAlignCenter"))->setChecked(alignment & Qt::AlignHCenter);
    action(QStringLiteral("rvActionAlignJustify2"))->setChecked(alignment & Qt::AlignJustify);
    // Left is what remains when no other horizontal alignment is set, so a paragraph without an
    // alignment of its own shows as left too.
    action(QStringLiteral("rvActionAlignLeft2"))
        ->setChecked(!(alignment & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)));
    const QTextList* list = cursor.currentList();
    // Qt numbers its list styles downwards: disc, circle and square are -1 to -3, decimal is -4,
    // and letters and Roman numerals lie below it. A square list at -3 therefore checks bullets, a
    // decimal one at -4 numbering.
    action(QStringLiteral("rvActionParaBullets2"))
        ->setChecked(list && list->format().style() > -4 && list->format().style() < 0);
    action(QStringLiteral("rvActionParaNumbering2"))->setChecked(list && list->format().style() <= -4);
    action(QStringLiteral("rvActionWordWrap1"))->setChecked(m_editor->lineWrapMode() != QTextEdit::NoWrap);
    const bool inTable = cursor.currentTable();
    for (QAction* a : m_actions) {
        const QString name = a->objectName();
        // Goes by the start of the name, so a new command that needs a table must be named this
        // way. rvActionInsertTable1 does not match and stays enabled outside tables.
        if (name.startsWith(QLatin1String("rvActionTable")))
            a->setEnabled(inTable);
    }
    // Asked from the document itself, because the loop at the top has enabled both whatever the
    // history holds.
    action(QStringLiteral("rvActionUndo2"))->setEnabled(m_editor->document()->isUndoAvailable());
    action(QStringLiteral("rvActionRedo2"))->setEnabled(m_editor->document()->isRedoAvailable());
}

// The menu follows the place clicked: table commands in a table, Object Properties on a picture (then
// selected, so that the command acts on it), Hypertext Link for a selection or in a link.
QMenu* ActionListRichEdit::popupMenu(RichBodyEdit& editor, const QPoint& at) const
{
    // The body is the parent, but the caller is expected to delete the menu when done, as
    // setEditor does.
    auto* menu = new QMenu(&editor);
    menu->setObjectName(QStringLiteral("RVAPopupMenu1"));
    // This is a copy of the body's cursor: moves made on it show only after setTextCursor, yet the
    // choices below read the copy, so both are kept in step.
    QTextCursor cursor = editor.textCursor();
    // Turns the viewport point into a document point by adding the scroll offsets: a click at
    // height 40 in a view scrolled down by 300 lies at 340.
    const QPointF inDocument =
        QPointF(at) + QPointF(editor.horizontalScrollBar()->value(), editor.verticalScrollBar()->value());
    const bool onPicture = editor.document()->documentLayout()->formatAt(inDocument).isImageFormat();
    const bool onLink = !editor.anchorAt(at).isEmpty();
    // Both are needed: a picture under the mouse and one that pictureAt finds from the cursor.
    // Replacing the cursor makes the tests further down see the picture as the selection.
    if (const QTextCursor picture = RichCommands::pictureAt(cursor); onPicture && !picture.isNull()) {
        cursor = picture;
        editor.setTextCursor(cursor);
    } else if (onLink && !cursor.hasSelection() && !cursor.charFormat().isAnchor()) {
        // The caret stands just before the link clicked: step into it.
        cursor.movePosition(QTextCursor::NextCharacter);
        editor.setTextCursor(cursor);
    }
    // An empty name stands for a separator; the loop at the end turns it into one.
    QStringList names{QStringLiteral("rvActionCut1"),     QStringLiteral("rvActionCopy1"),
                      QStringLiteral("rvActionPaste1"),   QString(),
                      QStringLiteral("rvActionFonts2"),   QStringLiteral("rvActionParagraph1"),
                      QStringLiteral("rvActionParaList2")};
    // Tested after the cursor may have moved, so it is the table of the new place that counts.
    if (cursor.currentTable()) {
        names << QString() << QStringLiteral("rvActionTableInsertRowsAbove1")
              << QStringLiteral("rvActionTableInsertRowsBelow1") << QStringLiteral("rvActionTableInsertColLeft1")
              << QStringLiteral("rvActionTableInsertColRight1") << QStringLiteral("rvActionTableDeleteRows1")
              << QStringLiteral("rvActionTableDeleteCols1") << QStringLiteral("rvActionTableMergeCells1")
              << QStringLiteral("rvActionTableSplitCells1") << QStringLiteral("rvActionTableProperties1");
    }
    // Covers a picture that is already selected while the click itself landed elsewhere.
    const bool pictureSelected = cursor.hasSelection() && !RichCommands::pictureAt(cursor).isNull();
    // The picture goes before the link, so a picture inside a link offers its properties and not
    // the hyperlink command.
    if (onPicture || pictureSelected)
        names << QString() << QStringLiteral("rvActionItemProperties1");
    else if (cursor.hasSelection() || onLink || cursor.charFormat().isAnchor())
        names << QString() << QStringLiteral("rvActionInsertHyperlink1");
    for (const QString& name : names) {
        if (name.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(action(name));
    }
    return menu;
}
