#pragma once

#include "benchsupport.h"

#include <functional>
#include <memory>

class TConnection;
class WindowContext;

// What the benchmarks of windows share: the data module on this run's copy of the stock, the
// session and the dialogs of a run, and an operation on a window kept open for the whole run.

// Opens the data module's connection on the stock, unless it is open on it already.
void attachDataModule(TConnection *stock);

// What the windows of a run are made with: the program's windows on the data module (attached
// first) and the session.
const WindowContext &windowContext();

// The company's administrator as the session; every dialog answered OK, so none waits. Call
// once the application object exists.
void prepareWindowRun();

// An operation on a window `W` (made from the stock's connection, with `open()` showing it and
// `form` holding it), opened before the first iteration and freed after the last; `step`
// measures one iteration.
template <typename W>
Operation windowOperation(const char *name, std::function<Timing(TConnection *, W &)> step)
{
    return {name, [step](TConnection *c) {
                auto w = std::make_shared<W>(c);
                w->open();
                Run run;
                run.iteration = [c, w, step] { return step(c, *w); };
                run.finish = [w] { w->form.reset(); };
                return run;
            }};
}
