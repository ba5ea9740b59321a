#pragma once

// Installs Qt's own Persian translation (the file, print and page-setup dialogs and the
// standard buttons) from Qt's translations folder. False, with nothing installed, when the
// translation is not there (package qt6-translations-l10n): the dialogs then stay in English.
bool installQtTranslation();
