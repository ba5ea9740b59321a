#pragma once

#include <QString>

class QWidget;
class TConnection;

// The status line at a window's foot: what was just done, refused or found. It is read right to
// left like every text of the program (a label of its own on the window's status bar, named
// "StatusText"), and it holds one text at a time: the next action clears it as it starts.

// Shows `text` in the status line of `window`, or of the first window that owns it and has a
// status bar (a picker over the operations window). Nothing when none has one.
void showStatusText(QWidget *window, const QString &text);
// Clears the status line, as an action starts.
void clearStatusText(QWidget *window);
// What the status line of `window` shows now (empty when it has none).
QString statusText(const QWidget *window);

// A lost database connection opened again is told beside the status line of the active window
// (its label "ReopenNotice"), where it stays half a minute, next to what the actions say.
void installReopenNotice(TConnection *connection);
QString reopenNotice(const QWidget *window);
