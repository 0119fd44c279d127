#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class SchedulerView;

/// What assistive technology sees of the scheduler control: a list whose children are the shown items,
/// each named by its subject and time.
class SchedulerAccessible final : public QAccessibleWidget
{
public:
    explicit SchedulerAccessible(SchedulerView* view);
    ~SchedulerAccessible() override;

    /// Factory for QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    SchedulerView* view() const;
    /// Item interfaces by item id, made on first use and kept for the life of this interface.
    mutable QHash<QString, QAccessibleInterface*> m_items;
};

/// One shown item of the scheduler control.
class SchedulerItemAccessible final : public QAccessibleInterface
{
public:
    SchedulerItemAccessible(SchedulerView* view, const QString& id);

    QString itemId() const { return m_id; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    int index() const;

    QPointer<SchedulerView> m_view;
    QString m_id;
};
