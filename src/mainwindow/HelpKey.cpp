/*
 * Turns a plain F1 press in any widget of the program into a request for a help topic. A filter on
 * the whole application finds the top-level window of the widget, looks up its class in a fixed
 * table and hands the topic found to TPF.
 */
#include "mainwindow/HelpKey.h"

#include "shared/PublicFunc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <array>
#include <utility>

namespace {
// Topic 0 is no page of its own: it makes topicOf ask m_mainTopic.
struct WindowTopic
{
    const char* className;
    int topic;
};

// By class name, so that this key needs none of the windows' headers.
constexpr std::array<WindowTopic, 6> kTopics{{{"TMainForm", 0},
                                              {"TcxSchedulerEventEditorForm", HelpTopic::CalendarEvent},
                                              {"TTaskFormModify", HelpTopic::TaskEdit},
                                              {"TPlanAllForm", HelpTopic::PlanEdit},
                                              {"TModualFor", HelpTopic::Templates},
                                              {"TConfigFor", HelpTopic::Option}}};
} // namespace

HelpKey::HelpKey(TPF& pf, std::function<int()> mainTopic, QObject* parent)
    : QObject(parent), m_pf(pf), m_mainTopic(std::move(mainTopic))
{
    qApp->installEventFilter(this);
}

int HelpKey::topicOf(const QWidget* window) const
{
    for (const WindowTopic& entry : kTopics) {
        // inherits goes by class name through the base classes, so a renamed window class would
        // fall back to the introduction.
        if (window && window->inherits(entry.className))
            return entry.topic == 0 ? m_mainTopic() : entry.topic;
    }
    return HelpTopic::Introduction;
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    // The help window itself has nothing further to open.
    if (window->inherits("THelpForm"))
        return false;
    m_pf.ShowHelpTopic(topicOf(window));
    // True ends the key press here, so the focused widget does not get it too.
    return true;
}
