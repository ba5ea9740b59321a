#pragma once

#include "base/errorreport.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The error window: the provider's errors of one failed statement in English and in Persian,
// with saving to a log file and automatic logging of every error shown. Created afresh for each
// failure and destroyed when it closes.
class Terrorsform : public QDialog
{
    Q_OBJECT

public:
    explicit Terrorsform(QWidget *parent = nullptr);
    ~Terrorsform() override;

    // Fills both memos, one line per error.
    void setReport(const ErrorReport &report);
    ErrorReport report() const;

    QGroupBox *englishGroup;
    QPlainTextEdit *englishMemo;
    QGroupBox *persianGroup;
    QPlainTextEdit *persianMemo;
    QPushButton *saveButton;
    QPushButton *exitButton;
    QCheckBox *autoSaveBox;

    void firstShow();
    // `from` is the check box for the automatic save to "Errors.Log", anything else when the
    // user presses "ذخيره خطا" and picks the file.
    void saveReport(QObject *from);
    void exitWindow();
    void autoSaveToggled();

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mouseMoved();
};

// Shows one report in the error window, modally (through the dialog answerer when one is
// installed, so that no test waits on the window).
void showErrorWindow(const ErrorReport &report);

// Makes reportDatabaseError show its reports in the error window and an unreadable translation
// list as an ordinary error message.
void installErrorWindow();
