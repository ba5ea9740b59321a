#pragma once

class QObject;

// Whether a key pressed now belongs to an open menu or pop-up rather than to the window under
// it: a menu or context menu, a combo box's list, a completer's list, or a menu bar being
// walked with the keyboard (the receiver of the key). A window's own Esc rule (closing it)
// applies only when this is false, so Esc on an open menu closes the menu alone.
bool popupOpen(const QObject *keyReceiver = nullptr);
