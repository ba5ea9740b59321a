#pragma once

#include "base/errorreport.h"
#include "locale/FarDialogs.h"
#include "support/dbfixture.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// What the window tests share. Header only: the message dialogs belong to the windows' library,
// which only the window tests link.

// While it lives, every message dialog is answered with its first button's result (OK) and kept
// by type, and every error window is kept as its English lines, so a test reads what the user
// would have been shown. A question (No and Yes) takes the next of `answers` (Yes when true),
// after `whileAsking` has run (another station's work while the question is on screen).
class DialogRecorder
{
public:
    QStringList errors;        // mtError message dialogs
    QStringList otherMessages; // every other message dialog
    QStringList errorWindows;  // one entry per error window
    QList<bool> answers;
    std::function<void()> whileAsking;

    DialogRecorder()
    {
        setDialogAnswerer([this](const DialogRequest &r) {
            (r.type == mtError ? errors : otherMessages).append(r.text);
            DialogAnswer a;
            a.modalResult = 1;
            if (r.buttons.contains(mbYes) && !answers.isEmpty()) {
                if (whileAsking)
                    whileAsking();
                a.modalResult = answers.takeFirst() ? 6 : 7;
            }
            return a;
        });
        setErrorReportHandler(
            [this](const ErrorReport &r) { errorWindows.append(r.english.join(u'\n')); });
    }
    ~DialogRecorder()
    {
        setDialogAnswerer({});
        setErrorReportHandler({});
    }
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    // Every message dialog, errors first.
    QStringList messages() const { return errors + otherMessages; }
};

// One window of type Form on a fresh test database, shown and active, its dialogs recorded.
template <typename Form> struct WindowUnderTest
{
    DialogRecorder dialogs; // first in, last out: it outlives the window
    dbtest::TestDatabase db;
    std::unique_ptr<Form> form;

    bool open()
    {
        form = std::make_unique<Form>();
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
};
