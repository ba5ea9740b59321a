#pragma once

#include <QString>

namespace pdftest {

// The text of a PDF (one page, or every page with page 0), as pdftotext reads it, with the
// letters of shaped Persian text given back in their plain forms and the direction marks
// taken out, so that it compares with the program's own texts; with layout, each printed line
// is one line of text. Empty when it cannot be read.
QString pdfText(const QString &file, int page = 0, bool layout = false);

// The number of pages of a PDF, as pdfinfo reads it; -1 when it cannot be read.
int pdfPages(const QString &file);

// Whether pdftotext and pdfinfo (poppler-utils) are there to read prints back.
bool pdfToolsFound();

} // namespace pdftest
