#pragma once

#include <QAbstractItemView>
#include <QComboBox>

/// The reminder minutes box: an editable list that tells when its list is about to open, so that the typed
/// text can be tidied first, and that can mark a row of the open list without changing the typed text.
class ReminderComboBox final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderComboBox)

public:
    explicit ReminderComboBox(QWidget* parent = nullptr) : QComboBox(parent) { setEditable(true); }

    /// The row the list marks when it opens; -1 for the box's own choice.
    void setPopupRow(int row) { m_popupRow = row; }

    void showPopup() override
    {
        m_popupRow = -1;
        Q_EMIT aboutToShowPopup();
        const int row = m_popupRow;
        QComboBox::showPopup();
        if (row >= 0 && row < count()) {
            view()->setCurrentIndex(model()->index(row, modelColumn(), rootModelIndex()));
            view()->scrollTo(view()->currentIndex());
        }
    }

Q_SIGNALS:
    void aboutToShowPopup();

private:
    int m_popupRow = -1;
};
