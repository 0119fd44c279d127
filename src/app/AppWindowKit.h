#pragma once

#include "shared/WindowKit.h"

#include <memory>

class LanguageStrings;
class ProgramSettings;
class Prompter;

/// The help window and the rich-text command list of a run, handed to the shared helpers.
class AppWindowKit final : public WindowKit
{
public:
    AppWindowKit(const ProgramSettings& program, const LanguageStrings& language, Prompter& prompter);
    ~AppWindowKit() override;
    AppWindowKit(const AppWindowKit&) = delete;
    AppWindowKit& operator=(const AppWindowKit&) = delete;

    bool showHelpPage(const QString& page) override;
    THelpForm* helpForm() const override { return m_helpForm.get(); }
    ActionListRichEdit& commandList() override;

private:
    const ProgramSettings& m_program;
    const LanguageStrings& m_language;
    Prompter& m_prompter;
    std::unique_ptr<THelpForm> m_helpForm;
    std::unique_ptr<ActionListRichEdit> m_commandList;
};
