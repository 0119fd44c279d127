/*
 * Shows one of several pages above a column of buttons, one button per page. The index from the
 * page stack is also the button's id and the position in m_contentPanels, and this shared number
 * ties the three together. Clicks, drags resting on a button and calls from code all end in
 * setCurrentIndex(), which brings button, content panel and page into line.
 */
#include "widgets/navpane/NavigationPane.h"

#include <QButtonGroup>
#include <QDragMoveEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

NavigationPane::NavigationPane(QWidget* parent)
    : QWidget(parent), m_pages(new QStackedWidget(this)), m_buttons(new QVBoxLayout), m_group(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The stretch gives the pages all spare height, while the buttons keep theirs at the bottom.
    layout->addWidget(m_pages, 1);
    m_buttons->setSpacing(1);
    layout->addLayout(m_buttons);
    m_group->setExclusive(true);
    // idClicked comes from clicks and not from setChecked(), so checking a button in
    // setCurrentIndex() does not call back into it.
    connect(m_group, &QButtonGroup::idClicked, this, &NavigationPane::setCurrentIndex);
    // Fires once per start, so a drag that stays on a button switches the page a single time.
    m_dragSwitch.setSingleShot(true);
    m_dragSwitch.setInterval(DragSwitchDelay);
    connect(&m_dragSwitch, &QTimer::timeout, this, [this] { setCurrentIndex(m_dragIndex); });
}

bool NavigationPane::eventFilter(QObject* watched, QEvent* event)
{
    // The id is -1 for anything that is not one of the page buttons.
    const int index = m_group->id(qobject_cast<QAbstractButton*>(watched));
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
        // Taken so that the moves and the leaving are told; the button itself takes no drop.
        event->accept();
        // Entering another button restarts the delay for that button's page.
        m_dragIndex = index;
        m_dragSwitch.start();
        return true;
    case QEvent::DragMove:
        // Refuses the drop at this place, while returning true keeps the button from handling the
        // move itself.
        static_cast<QDragMoveEvent*>(event)->ignore();
        return true;
    case QEvent::DragLeave:
    case QEvent::Drop:
        // Leaving before the delay has run out keeps the current page.
        m_dragSwitch.stop();
        event->ignore();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Page, content panel and button must be added together and in this order, or their shared index
// would no longer match.
int NavigationPane::addPage(QWidget* leftSide, QWidget* contentPanel, const QString& caption, const QIcon& icon)
{
    const int index = m_pages->addWidget(leftSide);
    m_contentPanels.append(contentPanel);
    // Several pages may share a content panel, which goes into the content stack just once.
    if (m_content && m_content->indexOf(contentPanel) < 0)
        m_content->addWidget(contentPanel);

    auto* button = new QToolButton(this);
    button->setObjectName(leftSide->objectName() + QStringLiteral("Button"));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(30);
    button->setAcceptDrops(true);
    button->installEventFilter(this);
    m_group->addButton(button, index);
    m_buttons->addWidget(button);
    setPageCaption(index, caption);
    // The page stack already shows its first widget by itself, so this call checks the button and
    // sets the content panel but returns before currentChanged.
    if (index == 0)
        setCurrentIndex(0);
    return index;
}

void NavigationPane::setPageCaption(int index, const QString& caption)
{
    if (QAbstractButton* button = m_group->button(index)) {
        button->setText(caption);
        // Keeps the name that screen readers use the same as the visible text.
        button->setAccessibleName(caption);
    }
}

int NavigationPane::count() const
{
    return m_pages->count();
}

int NavigationPane::currentIndex() const
{
    return m_pages->currentIndex();
}

QWidget* NavigationPane::currentPage() const
{
    return m_pages->currentWidget();
}

QWidget* NavigationPane::page(int index) const
{
    return m_pages->widget(index);
}

void NavigationPane::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    // The group is exclusive, so checking this button releases the previous one.
    if (QAbstractButton* button = m_group->button(index))
        button->setChecked(true);
    if (m_content)
        m_content->setCurrentWidget(m_contentPanels[index]);
    // Comes after the button and content panel are set, so selecting the current page again still
    // brings those two into line but sends no signal.
    if (index == m_pages->currentIndex() && m_pages->currentWidget())
        return;
    // Switched before the signal, so a receiver that asks for currentPage() gets the new page.
    m_pages->setCurrentIndex(index);
    Q_EMIT currentChanged(index);
}
