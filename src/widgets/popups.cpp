#include "widgets/popups.h"

#include <QApplication>
#include <QMenuBar>

bool popupOpen(const QObject *keyReceiver)
{
    if (QApplication::activePopupWidget())
        return true;
    // A menu bar entered with Alt or F10 takes the keys itself while no menu is open yet.
    const auto *bar = qobject_cast<const QMenuBar *>(keyReceiver);
    return bar && bar->activeAction() && bar->hasFocus();
}
