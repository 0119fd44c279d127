/*
 * Holds the help topic table and the helpers that windows share. Help requests go from a topic
 * code to a page name and then to the window kit, which owns the windows; TPF itself only keeps
 * references to the kit and the prompter.
 */
#include "shared/PublicFunc.h"

#include "core/common/Prompter.h"
#include "shared/WindowKit.h"

#include <array>

namespace {
struct TopicPage
{
    int code;
    const char* page;
};

// Introduction has to stay first, because pageFor() falls back to the front entry.
constexpr std::array kTopics{
    TopicPage{HelpTopic::Introduction, "Introduction.htm"},
    TopicPage{HelpTopic::Calendar, "Calendar.htm"},
    TopicPage{HelpTopic::CalendarEvent, "Calendar-Events-ui.htm"},
    TopicPage{HelpTopic::Task, "Task.htm"},
    TopicPage{HelpTopic::TaskEdit, "Task-AddEdit-ui.htm"},
    TopicPage{HelpTopic::Plan, "Plan.htm"},
    TopicPage{HelpTopic::PlanEdit, "Plan-AddEdit-UI.htm"},
    TopicPage{HelpTopic::Templates, "Templates.htm"},
    TopicPage{HelpTopic::Option, "Option.htm"},
};
} // namespace

namespace HelpTopic {
QString pageFor(int code)
{
    for (const TopicPage& topic : kTopics) {
        if (topic.code == code)
            return QLatin1String(topic.page);
    }
    return QLatin1String(kTopics.front().page);
}

QStringList allPages()
{
    QStringList pages;
    for (const TopicPage& topic : kTopics)
        pages.append(QLatin1String(topic.page));
    return pages;
}
} // namespace HelpTopic

TPF::TPF(Prompter& prompter, WindowKit& kit) : m_prompter(prompter), m_kit(kit) {}

TPF::~TPF() = default;

ActionListRichEdit& TPF::actionListRichEdit()
{
    return m_kit.commandList();
}

THelpForm* TPF::helpForm() const
{
    return m_kit.helpForm();
}

void TPF::ShowHelpTopic(int code)
{
    OpenHelpPage(HelpTopic::pageFor(code));
}

void TPF::OpenHelpPage(const QString& page)
{
    if (!m_kit.showHelpPage(page))
        m_prompter.warning(QStringLiteral("Open help file error!"));
}

void TPF::LookupItemByValue(const QStringList& items, const QStringList& values, const QString& value,
                            QString& result) const
{
    // Both checks return before result is cleared, so the caller's value survives a reported
    // error.
    if (items.size() != values.size()) {
        m_prompter.warning(QStringLiteral("Error, Items and Values are not match!"));
        return;
    }
    if (value.isEmpty()) {
        m_prompter.warning(QStringLiteral("Error, Value is Null"));
        return;
    }
    result.clear();
    // Runs to the end without a break, so the last match wins: values a, b, a with items 1, 2, 3
    // give 3 for a.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] == value)
            result = items[i];
    }
}

void TPF::SplitText(const QString& text, QChar separator, QStringList& list)
{
    list.clear();
    if (text.isEmpty())
        return;
    list = text.split(separator);
    // Drops a single empty piece at the end: "a;;b;" gives "a", "" and "b", while ";" gives one
    // empty piece.
    if (list.last().isEmpty())
        list.removeLast();
}

QString TPF::NamedQuestion(const QString& question, const QString& name)
{
    constexpr qsizetype MaxShown = 100;
    if (name.isEmpty())
        return question;
    // A name of exactly 100 characters is shown whole; a longer one keeps its first 100 and gets
    // an ellipsis.
    const QString shown = name.size() > MaxShown ? name.left(MaxShown) + QChar(0x2026) : name;
    return question + QStringLiteral(" \"") + shown + QLatin1Char('"');
}
