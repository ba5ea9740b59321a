#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <functional>

class QDialog;

enum TMsgDlgType
{
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

// The order matters: buttons are laid out from left to right in it.
enum TMsgDlgBtn
{
    mbHelp,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbCancel,
    mbOK,
    mbNo,
    mbYes,
    mbAbort,
    mbRetry,
    mbIgnore
};

using TMsgDlgButtons = QList<TMsgDlgBtn>; // a set: order and repeats do not matter

int MessageDlg(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons, int HelpCtx,
               TMsgDlgBtn DefultBtn);
int MessageDlgPos(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                  int HelpCtx, int X, int Y, TMsgDlgBtn DefultBtn);
int MessageDlgPosHelp(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                      int HelpCtx, int X, int Y, const QString &HelpFileName, TMsgDlgBtn DefultBtn);
void ShowMessage(const QString &Msg);
void ShowMessagePos(const QString &Msg, int X, int Y);
// The dialog, not shown; the caller shows and frees it.
QDialog *CreateMessageDialog(const QString &Msg, TMsgDlgType DlgType, const TMsgDlgButtons &Buttons,
                             TMsgDlgBtn DefultBtn);
bool PromptForFileName(QString &AFileName, const QString &AFilter, const QString &ADefaultExt,
                       const QString &ATitle, const QString &AInitialDir, bool SaveDialog);

// The application's title, in Persian as every caption is ("انبار بليت خام"): the caption of
// mtCustom dialogs and ShowMessage.
QString applicationTitle();
// "Desc|pattern|Desc|pattern" as the callers write filters, in the form QFileDialog takes.
QString qtFileFilter(const QString &filter);

// The test seam: an installed answerer receives every dialog instead of the user and returns
// what the user would have done, so no test waits on a modal window.
struct DialogRequest
{
    enum Kind
    {
        Message,
        OpenFile,
        SaveFile,
        Picker
    };
    Kind kind = Message;
    TMsgDlgType type = mtCustom;
    QString caption;
    QString text;
    TMsgDlgButtons buttons;
    QDialog *dialog = nullptr; // the built message dialog, for tests that inspect it
    // File dialogs: what the dialog would have been opened with (filter in the "Desc|pattern"
    // form as the caller passed it).
    QString filter;
    QString defaultExt;
    QString initialDir;
    QString fileName;
};

struct DialogAnswer
{
    int modalResult = 0; // the button's modal result; 0 for a cancelled file dialog
    QString fileName;    // the chosen file of a file dialog
};

using DialogAnswerer = std::function<DialogAnswer(const DialogRequest &)>;
void setDialogAnswerer(DialogAnswerer answerer); // empty: dialogs are shown to the user
bool hasDialogAnswerer();
DialogAnswer answerDialog(const DialogRequest &request); // for windows offering the seam
