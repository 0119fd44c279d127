#include "widgets/keyboard/ModalCompanion.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

void ModalCompanion::follow(QWidget& window)
{
    // A modal window blocks every window but its own (those it is the transient parent of, at any depth).
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* own = window.windowHandle();
    if (!modal || modal == &window || !own || !modal->windowHandle() || own->transientParent() == modal->windowHandle())
        return;
    own->setTransientParent(modal->windowHandle());
}
