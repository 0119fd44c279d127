/*
 * Shows a cancellable window while the data module waits, driven by a callback the module calls
 * repeatedly. A call opens the window if there is none, restarts the idle timer and handles
 * events; its result is false once the user has cancelled. When the calls stop coming, the timer
 * closes the window.
 */
#include "app/BusyNotice.h"

#include "core/language/Language.h"
#include "core/storage/FDataModule.h"

#include <QApplication>
#include <QProgressDialog>

namespace {
// The engine calls the wait every few tens of milliseconds; a pause longer than this means the wait is over.
constexpr int kIdleMs = 250;
} // namespace

BusyNotice::BusyNotice(const LanguageStrings& language, QObject* parent) : QObject(parent), m_language(language)
{
    m_idle.setInterval(kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, &BusyNotice::closeWhenIdle);
    TDM::setBusyNotice([this](qint64 waitedMs) { return wait(waitedMs); });
}

BusyNotice::~BusyNotice()
{
    // The callback captures this object, so it has to be removed before the object goes.
    TDM::setBusyNotice(nullptr);
}

bool BusyNotice::wait(qint64 /*waitedMs*/)
{
    if (!m_dialog) {
        m_dialog = std::make_unique<QProgressDialog>(m_language.text(QStringLiteral("Lang_Public_WaitingForFolder")),
                                                     m_language.text(QStringLiteral("Lang_Public_Cancel")), 0, 0,
                                                     QApplication::activeWindow());
        m_dialog->setObjectName(QStringLiteral("BusyNotice"));
        m_dialog->setWindowTitle(QApplication::applicationDisplayName());
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_lastWait.start();
    m_idle.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    // Handling events may have closed the dialog through closeWhenIdle, so the pointer is tested
    // again.
    return m_dialog && !m_dialog->wasCanceled();
}

void BusyNotice::closeWhenIdle()
{
    if (m_lastWait.isValid() && m_lastWait.elapsed() < kIdleMs)
        return;
    m_idle.stop();
    if (m_dialog) {
        m_dialog->hide();
        // This can run inside the event handling of wait(), hence the deferred deletion; release()
        // empties m_dialog so that the next wait makes a new window.
        m_dialog.release()->deleteLater();
    }
}
