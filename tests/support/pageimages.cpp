/*
 * Turns a PDF into one image per page with pdftoppm, and measures how far the ink of two images
 * disagrees. The images are loaded before the temporary folder goes, so they outlive it.
 */
#include "support/pageimages.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pdftest {

QList<QImage> pageImages(const QString &file, int dpi)
{
    QTemporaryDir dir;
    QProcess render;
    render.start(u"pdftoppm"_s,
                 {u"-r"_s, QString::number(dpi), u"-png"_s, file, dir.filePath(u"page"_s)});
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // pdftoppm pads page numbers to equal width, so sorting by name gives page order.
    const QStringList names =
        QDir(dir.path()).entryList({u"page-*.png"_s}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        pages << QImage(dir.filePath(name));
    return pages;
}

double inkMismatch(const QImage &a, const QImage &b, int threshold)
{
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    // Only the area common to both images is compared; ink beyond it is not counted.
    const int width = std::min(x.width(), y.width());
    const int height = std::min(x.height(), y.height());
    constexpr int reach = 2;
    const auto inked = [threshold](const QImage &image, int row, int col) {
        return image.constScanLine(row)[col] < threshold;
    };
    const auto inkNear = [&](const QImage &image, int row, int col) {
        for (int r = std::max(0, row - reach); r <= std::min(height - 1, row + reach); ++r)
            for (int c = std::max(0, col - reach); c <= std::min(width - 1, col + reach); ++c)
                if (inked(image, r, c))
                    return true;
        return false;
    };
    qint64 ink = 0;
    qint64 differ = 0;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const bool inX = inked(x, row, col);
            const bool inY = inked(y, row, col);
            // Ink is counted on both sides: with 10 dark pixels in each image and 2 of them
            // unmatched in one, the result is 2 / 20 = 0.1. Two blank pages give 0.
            ink += int(inX) + int(inY);
            differ += int(inX && !inkNear(y, row, col)) + int(inY && !inkNear(x, row, col));
        }
    }
    return ink == 0 ? 0.0 : double(differ) / double(ink);
}

} // namespace pdftest
