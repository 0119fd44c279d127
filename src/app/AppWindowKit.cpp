/*
 * Creates the help window and the command list at their first request and keeps both as long as
 * the kit, so later requests reuse the same objects.
 */
#include "app/AppWindowKit.h"

#include "core/language/Language.h"
#include "core/storage/ProgramSettings.h"
#include "mainwindow/HelpForm.h"
#include "widgets/richedit/ActionListRichEdit.h"

#include <QFileInfo>

AppWindowKit::AppWindowKit(const ProgramSettings& program, const LanguageStrings& language, Prompter& prompter)
    : m_program(program), m_language(language), m_prompter(prompter)
{
}

AppWindowKit::~AppWindowKit() = default;

bool AppWindowKit::showHelpPage(const QString& page)
{
    const QString helpFile = m_program.helpFilePath(m_language.code());
    // A missing help file ends the call before a window is made, so helpForm() stays null until a
    // file has been found once.
    if (!QFileInfo(helpFile).isFile())
        return false;
    // Made on first use only: most runs never open the help.
    if (!m_helpForm)
        m_helpForm = std::make_unique<THelpForm>();
    if (!m_helpForm->ShowPage(helpFile, page))
        return false;
    // The window may already be open behind others, so it is also raised and activated.
    m_helpForm->show();
    m_helpForm->raise();
    m_helpForm->activateWindow();
    return true;
}

ActionListRichEdit& AppWindowKit::commandList()
{
    if (!m_commandList) {
        m_commandList = std::make_unique<ActionListRichEdit>();
        m_commandList->setLanguage(m_language);
        m_commandList->setPrompter(&m_prompter);
    }
    return *m_commandList;
}
