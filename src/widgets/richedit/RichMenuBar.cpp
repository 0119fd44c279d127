/*
 * Fills a menu bar with the actions of a command list, sorted into menus by their category
 * property, and keeps that list aimed at a body of its own window. The constructor builds the
 * menus, gives them access keys, then adds the actions to menu and window alike. focusChanged
 * records the last focused body, which currentBody prefers over its fallbacks. aimList hands the
 * result to the list; it runs when a menu opens, a shortcut arrives, or the window is shown or
 * activated.
 */
#include "widgets/richedit/RichMenuBar.h"

#include "core/language/Language.h"
#include "widgets/mnemonics/Mnemonics.h"
#include "widgets/richedit/ActionListRichEdit.h"
#include "widgets/richedit/RichBodyEdit.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMenu>

namespace {
// The category has to equal the category property of the actions, and the key looks up the menu's
// caption. A command whose category has no row here gets no menu entry.
struct CategoryMenu
{
    const char* category;
    const char* objectName;
    const char* key;
};

// File, Edit, Insert, Format, Paragraph, List, Table, Tools and Direction, as word processors order them.
constexpr CategoryMenu kMenus[] = {
    {"RVE File", "menuRichFile", "Lang_RichEdit_MenuFile"},
    {"RVE Edit", "menuRichEdit", "Lang_RichEdit_MenuEdit"},
    {"RVE Insert", "menuRichInsert", "Lang_RichEdit_MenuInsert"},
    {"RVE Text", "menuRichFormat", "Lang_RichEdit_MenuFormat"},
    {"RVE Paragraph", "menuRichParagraph", "Lang_RichEdit_MenuParagraph"},
    {"RVE List", "menuRichList", "Lang_RichEdit_MenuList"},
    {"RVE Table", "menuRichTable", "Lang_RichEdit_MenuTable"},
    {"RVE Miscellaneous", "menuRichTools", "Lang_RichEdit_MenuTools"},
    {"RVE BiDi", "menuRichDirection", "Lang_RichEdit_MenuDirection"},
};

// Commands that open a group of their own inside a menu.
bool startsGroup(const QString& name)
{
    static const QStringList firsts = {
        QStringLiteral("rvActionPrintPreview1"),
        QStringLiteral("rvActionCut1"),
        QStringLiteral("rvActionUndo2"),
        QStringLiteral("rvActionFind1"),
        QStringLiteral("rvActionIndentInc1"),
        QStringLiteral("rvActionAlignLeft2"),
        QStringLiteral("rvActionParaColor1"),
        QStringLiteral("rvActionFontBold2"),
        QStringLiteral("rvActionFontGrow2"),
        QStringLiteral("rvActionFontColor2"),
        QStringLiteral("rvActionTableInsertRowsAbove1"),
        QStringLiteral("rvActionTableDeleteRows1"),
        QStringLiteral("rvActionTableMergeCells1"),
        QStringLiteral("rvActionTableSelectTable1"),
        QStringLiteral("rvActionTableCellVAlignTop1"),
        QStringLiteral("rvActionTableProperties1"),
        QStringLiteral("rvActionTableCellLeftBorder1"),
        QStringLiteral("rvActionInsertPageBreak1"),
        QStringLiteral("rvActionItemProperties1"),
        QStringLiteral("rvActionParaRTL1"),
    };
    return firsts.contains(name);
}
} // namespace

RichMenuBar* RichMenuBar::install(QWidget& window, ActionListRichEdit& list, const LanguageStrings& language)
{
    auto* bar = new RichMenuBar(window, list, language);
    if (QLayout* layout = window.layout())
        layout->setMenuBar(bar);
    return bar;
}

RichMenuBar::RichMenuBar(QWidget& window, ActionListRichEdit& list, const LanguageStrings& language)
    : QMenuBar(&window), m_window(window), m_list(list)
{
    setObjectName(QStringLiteral("RichMenuBar"));
    setNativeMenuBar(false);
    list.setLanguage(language);
    for (const CategoryMenu& entry : kMenus) {
        QMenu* menu = addMenu(language.text(QLatin1String(entry.key)));
        menu->setObjectName(QLatin1String(entry.objectName));
        m_menus.insert(QLatin1String(entry.category), menu);
        // The list is aimed before the menu appears, so the command picked from it already has its
        // body.
        connect(menu, &QMenu::aboutToShow, this, &RichMenuBar::aimList);
    }
    // Access keys for the menus from their captions as translated; the commands keep their captions.
    QStringList titles;
    // At this point the bar holds one action per row of kMenus, so titles and actions() share
    // their indexes, and keyed is written back by the same index. The loop therefore has to run
    // after the last menu was added.
    for (QAction* entry : actions())
        titles.append(entry->menu()->title());
    const QStringList keyed = Mnemonics::assign(titles);
    for (qsizetype i = 0; i < keyed.size(); ++i)
        actions().at(i)->menu()->setTitle(keyed.at(i));
    const QStringList left = aliases();
    for (QAction* action : list.actions()) {
        // A command without a menu, or one among the aliases, is skipped as a whole: it is not
        // added to the window either, so this bar gives it no shortcut.
        QMenu* menu = m_menus.value(action->property("category").toString());
        if (!menu || left.contains(action->objectName()))
            continue;
        // The test for an empty menu avoids a separator at the top: rvActionCut1 gets one only if
        // something stands before it.
        if (startsGroup(action->objectName()) && !menu->isEmpty())
            menu->addSeparator();
        menu->addAction(action);
        // Shortcuts fire in this window whichever control has the focus; the body's own keys come first.
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        // Shortcut events are delivered to the action, so the filter has to sit there to aim the
        // list before the command runs.
        action->installEventFilter(this);
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
    window.installEventFilter(this);
}

QStringList RichMenuBar::categoryOrder()
{
    QStringList order;
    for (const CategoryMenu& entry : kMenus)
        order.append(QLatin1String(entry.category));
    return order;
}

QStringList RichMenuBar::aliases()
{
    return {QStringLiteral("rvActionFontEx2")};
}

// m_current turns null when its body is destroyed. Then the window's own focus widget is tried,
// and after that the first body found among its descendants; without a body the result is null.
RichBodyEdit* RichMenuBar::currentBody() const
{
    if (m_current)
        return m_current;
    if (auto* focused = qobject_cast<RichBodyEdit*>(m_window.focusWidget()))
        return focused;
    return m_window.findChild<RichBodyEdit*>();
}

// Focus on a menu, a toolbar box or another window leaves m_current as it is, so commands chosen
// there still reach the last body.
void RichMenuBar::focusChanged(QWidget* now)
{
    auto* body = qobject_cast<RichBodyEdit*>(now);
    if (body && body->window() == &m_window)
        m_current = body;
}

// Without a body in the window the list keeps the editor it has, and an editor already in place is
// not set again.
void RichMenuBar::aimList()
{
    if (RichBodyEdit* body = currentBody(); body && m_list.editor() != body)
        m_list.setEditor(body);
}

// Bars of several windows can watch the same actions; the check for the active window leaves the
// aiming to the bar of the window in use. The event itself goes on to the base class.
bool RichMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    // A shortcut reaches the command before it runs: aim it at this window's body when this window has it.
    if (event->type() == QEvent::Shortcut && m_window.isActiveWindow())
        aimList();
    else if (watched == &m_window && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show))
        aimList();
    return QMenuBar::eventFilter(watched, event);
}
