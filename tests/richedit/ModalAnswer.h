#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

/// Answers the next modal dialog of type Dialog once it shows: answer fills it in and closes it. For the
/// dialogs that must truly run; gives up after a few seconds so that a dialog that never opens does not
/// leave the watch running.
template <typename Dialog> void answerNextDialog(std::function<void(Dialog&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, deadline] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (dialog)
            answer(*dialog);
    });
    timer->start();
}

/// The child of a dialog with that accessible name.
template <typename Widget> Widget* namedField(QWidget& dialog, const QString& name)
{
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->accessibleName() == name)
            return widget;
    }
    return nullptr;
}

/// Clicks OK (or Cancel) of a dialog's button box.
inline void closeDialog(QDialog& dialog, bool accept)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
}
