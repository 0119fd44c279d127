#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class LanguageStrings;
class QProgressDialog;

/// While a statement of the window thread waits for another program that writes to the data folder (an import
/// from the command line, a sync), a small window says so after a second and offers Cancel, which makes the
/// statement fail as busy. Events run meanwhile, so the windows repaint; the data module refuses statements
/// from inside the wait. The window goes once the wait is over. One lives for the run, installed at start.
class BusyNotice final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyNotice)

public:
    explicit BusyNotice(const LanguageStrings& language, QObject* parent = nullptr);
    ~BusyNotice() override;

    /// The window shown during a wait, nullptr when none is (for tests).
    QProgressDialog* dialog() const { return m_dialog.get(); }

private:
    bool wait(qint64 waitedMs);
    void closeWhenIdle();

    const LanguageStrings& m_language;
    std::unique_ptr<QProgressDialog> m_dialog;
    QTimer m_idle;
    QElapsedTimer m_lastWait;
};
