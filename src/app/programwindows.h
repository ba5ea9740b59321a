#pragma once

#include "widgets/dialogprompt.h"
#include "widgets/windowcontext.h"

#include <memory>

class QDialog;
class Tcustlistform;
class Tuserlistform;

// The program's windows: which window each StockWindow is, and the two pickers, made with it,
// hidden and reused by every code box for as long as it lives. The program makes one at
// start-up on its data module and session and hands its context to the splash, which hands it
// to the main window, which hands it to every window it opens; a test makes one of its own.
class TProgramWindows : public WindowOpener
{
public:
    TProgramWindows(TDataMod &data, const current &session);
    ~TProgramWindows() override;
    TProgramWindows(const TProgramWindows &) = delete;
    TProgramWindows &operator=(const TProgramWindows &) = delete;

    // What every window of the program is handed.
    const WindowContext &context() const { return m_context; }

    // The window, made with the program's context, owned by `owner`; not shown yet.
    std::unique_ptr<QDialog> make(StockWindow window, QWidget *owner) const;

    void open(StockWindow window, QWidget *owner) override;
    void openHistory(qint32 artid, QWidget *owner) override;
    QString pickAgency() override;
    QString pickUser() override;

    Tcustlistform &agencyPicker() const { return *m_agencies; }
    Tuserlistform &userPicker() const { return *m_users; }

private:
    DialogPrompt m_prompt;
    WindowContext m_context;
    std::unique_ptr<Tcustlistform> m_agencies;
    std::unique_ptr<Tuserlistform> m_users;
};
