/*
 * Shows the core's questions and messages as dialogs and keeps exceptions from window handlers
 * inside the window. Database failures, whether passed to the prompt or caught by guarded, end in
 * the same error report.
 */
#include "widgets/dialogprompt.h"

#include "base/errorreport.h"
#include "data/dberror.h"
#include "locale/FarDialogs.h"

#include <exception>

bool DialogPrompt::ask(const QString &question)
{
    return MessageDlg(question, mtWarning, {mbNo, mbYes}, 0, mbYes) == 6;
}

void DialogPrompt::error(const QString &message)
{
    // Echoed before the dialog, so the status bar already has the text while the dialog is open.
    if (m_echo)
        m_echo(message);
    MessageDlg(message, mtError, {mbOK}, 0, mbYes);
}

void DialogPrompt::notice(const QString &message)
{
    if (m_echo)
        m_echo(message);
    ShowMessage(message);
}

void DialogPrompt::databaseError(const QStringList &providerErrors)
{
    reportDatabaseError(providerErrors);
}

void showExceptionMessage(const QString &message)
{
    MessageDlg(message, mtError, {mbOK}, 0, mbYes);
}

void guarded(const std::function<void()> &work)
{
    // Anything thrown that is neither a DbError nor a std::exception still passes through.
    try {
        work();
    } catch (const DbError &e) {
        // In the error window, with the Persian translation (a lost server named in it).
        reportDatabaseError(e.providerErrors());
    } catch (const std::exception &e) {
        showExceptionMessage(QString::fromStdString(e.what()));
    }
}
