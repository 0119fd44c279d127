#pragma once

#include <QObject>

#include <functional>

class TPF;

/// F1 in any window of the program opens the help page of what that window is about: the editors their
/// own pages, the main window the page of its active module, any other window the introduction.
class HelpKey final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpKey)

public:
    /// mainTopic tells the topic of the main window at the moment of the key press.
    HelpKey(TPF& pf, std::function<int()> mainTopic, QObject* parent = nullptr);

    /// The topic of a top-level window.
    int topicOf(const QWidget* window) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPF& m_pf;
    std::function<int()> m_mainTopic;
};
