// The yardstick of the start-up benchmark: a bare Qt program that shows one dialog with a few fields and ends,
// printing "shown <milliseconds since the epoch>", once the dialog has been painted.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

namespace {
class PaintWatcher final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                std::printf("shown %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Folder"), new QComboBox(&dialog));
    form->addRow(QStringLiteral("User"), new QLineEdit(&dialog));
    form->addRow(QStringLiteral("Password"), new QLineEdit(&dialog));
    form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
    PaintWatcher watcher;
    dialog.installEventFilter(&watcher);
    dialog.show();
    return QApplication::exec();
}
