#pragma once

#include <QTimer>
#include <QWidget>

class QButtonGroup;
class QStackedWidget;
class QVBoxLayout;

/// A navigation pane: a stack of pages, each with a left side shown here and a content panel shown in a
/// separate stack, and one button per page to switch between them. A drag that rests on a button switches
/// to its page, so that what is dragged can be dropped on another page.
class NavigationPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NavigationPane)

public:
    /// How long a drag rests on a page's button before the page opens, in milliseconds.
    static constexpr int DragSwitchDelay = 500;

    explicit NavigationPane(QWidget* parent = nullptr);

    /// The stack that shows the content panel of the active page.
    void setContentStack(QStackedWidget* stack) { m_content = stack; }
    /// Appends a page; its object name is the page's name.
    int addPage(QWidget* leftSide, QWidget* contentPanel, const QString& caption, const QIcon& icon = {});
    void setPageCaption(int index, const QString& caption);
    int count() const;
    int currentIndex() const;
    QWidget* currentPage() const;
    QWidget* page(int index) const;
    void setCurrentIndex(int index);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStackedWidget* m_pages;
    QStackedWidget* m_content = nullptr;
    QVBoxLayout* m_buttons;
    QButtonGroup* m_group;
    QList<QWidget*> m_contentPanels;
    QTimer m_dragSwitch;
    int m_dragIndex = -1;
};
