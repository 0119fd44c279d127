/*
 * Sends each qthelp: request to the engine once one is set, and leaves other addresses, or all of
 * them while there is no engine, to QTextBrowser.
 */
#include "mainwindow/HelpPageBrowser.h"

#include <QHelpEngineCore>

HelpPageBrowser::HelpPageBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Help pages never hand addresses to other programs.
    setOpenExternalLinks(false);
}

void HelpPageBrowser::setHelpEngine(const QHelpEngineCore* engine)
{
    m_engine = engine;
}

QVariant HelpPageBrowser::loadResource(int type, const QUrl& name)
{
    if (m_engine != nullptr && name.scheme() == QLatin1String("qthelp"))
        return m_engine->fileData(name);
    return QTextBrowser::loadResource(type, name);
}
