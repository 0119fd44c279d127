#pragma once

#include <QStyledItemDelegate>

/// Paints a cell as a progress bar: the share done, 0 to 1, from ProgressRole and the bar's text from the
/// display role. A cell without a share is painted as usual, so rows with nothing to measure stay plain.
class ProgressBarDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressBarDelegate)

public:
    /// The role that holds the share done, a double from 0 to 1.
    static constexpr int ProgressRole = Qt::UserRole + 40;

    explicit ProgressBarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
