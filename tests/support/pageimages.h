#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace pdftest {

// Every page of a PDF as pdftoppm renders it, at this resolution (dots per inch); empty when
// it cannot be read.
QList<QImage> pageImages(const QString &file, int dpi = 100);

// The share of the ink of either page that the other has no ink within two pixels of: the
// renderers' different rounding of an edge or a stroke is forgiven; a word drawn elsewhere,
// a row on another page, a border of another shade is not. Ink is any pixel darker than
// threshold (0-255): 128 sees text, 230 sees borders and shaded cells too.
double inkMismatch(const QImage &a, const QImage &b, int threshold = 128);

} // namespace pdftest
