#pragma once

#include "app/programwindows.h"
#include "base/datau.h"
#include "base/errorreport.h"
#include "data/datamodu.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "support/dbfixture.h"

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <type_traits>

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

// The program's windows on the test's data module and session, as the program makes them at
// start-up: the context a test makes its windows with, and the two pickers. The data module is
// the one the test database opens, made here when no test made one yet (for a window that reads
// nothing).
class TestWindows : public TProgramWindows
{
public:
    TestWindows() : TProgramWindows(dataModule(), cur) {}

    static TDataMod &dataModule()
    {
        if (!DataMod)
            attachReports(*new TDataMod());
        return *DataMod;
    }
};

// The program's windows for the whole run of a test program, for tests that open windows
// without a fixture of their own: made at the first call and never freed (their pickers are
// windows, which must not outlive the application object).
inline TestWindows &testWindows()
{
    static TestWindows *const windows = new TestWindows;
    return *windows;
}

// One window of type Form on a fresh test database, shown and active, its dialogs recorded.
template <typename Form> struct WindowUnderTest
{
    DialogRecorder dialogs; // first in, last out: it outlives the window
    dbtest::TestDatabase db;
    std::unique_ptr<TestWindows> windows;
    std::unique_ptr<Form> form;

    bool open()
    {
        windows = std::make_unique<TestWindows>();
        if constexpr (std::is_constructible_v<Form, const WindowContext &>)
            form = std::make_unique<Form>(windows->context());
        else
            form = std::make_unique<Form>();
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }
};
