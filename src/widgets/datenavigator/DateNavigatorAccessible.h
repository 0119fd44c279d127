#pragma once

#include <QAccessibleWidget>
#include <QDate>
#include <QHash>
#include <QPointer>

class DateNavigator;

/// What assistive technology sees of the date navigator: a list of the days in view, followed by the month
/// buttons.
class DateNavigatorAccessible final : public QAccessibleWidget
{
public:
    explicit DateNavigatorAccessible(DateNavigator* navigator);
    ~DateNavigatorAccessible() override;

    /// Factory for QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    DateNavigator* navigator() const;
    int dayCount() const;
    QAccessibleInterface* dayInterface(QDate day) const;
    /// Day interfaces by date, made on first use and kept for the life of this interface.
    mutable QHash<QDate, QAccessibleInterface*> m_days;
};

/// One day in view of the date navigator, named by its long date text.
class DateNavigatorDayAccessible final : public QAccessibleInterface
{
public:
    DateNavigatorDayAccessible(DateNavigator* navigator, QDate day);

    QDate day() const { return m_day; }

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
    QPointer<DateNavigator> m_navigator;
    QDate m_day;
};
