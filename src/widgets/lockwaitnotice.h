#pragma once

class TConnection;

// While a write of this connection waits for another station's write to end, a notice over the
// active window says so and counts the seconds; the windows keep painting, and every click or
// key meanwhile is dropped, so nothing the user pressed while waiting runs once the wait is over
// (or fails: the write then reports that nothing was written).
void installLockWaitNotice(TConnection *connection);
