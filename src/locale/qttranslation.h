#pragma once

// Installs Qt's own Persian translation (the file, print and page-setup dialogs and the
// standard buttons) from Qt's translations folder, and the program's own Persian for the words
// of the print dialogs that Qt's translation lacks ("Pages", the double-sided printing choices).
// False, with nothing installed, when Qt's translation is not there (package
// qt6-translations-l10n): the dialogs then stay in English.
bool installQtTranslation();
