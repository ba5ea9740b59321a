#pragma once

// What the report component (report.cpp) and its page engine (reportpages.cpp) share: the
// template's attribute names, walks over its elements and the resolution reports are laid out
// at. Not for use outside src/printing.

#include <QDomElement>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>

class QPaintDevice;

namespace reportparts {

inline const QString kName = QStringLiteral("data-name");
inline const QString kBand = QStringLiteral("data-band");
inline const QString kField = QStringLiteral("data-field");
inline const QString kDataset = QStringLiteral("data-dataset");
inline const QString kRowNumber = QStringLiteral("@row");

// Reports are laid out as for a device of this resolution (dots per inch), the PDF's own.
constexpr int kLayoutDpi = 300;

// The device whose metrics the layout takes: it is never painted on.
QPaintDevice &layoutDevice();
// The report's default font: Tahoma as the windows ask for, with fonts that carry Persian
// glyphs where Tahoma is missing.
QFont reportFont();

// Every element below (and including) root, in document order.
void collectElements(const QDomElement &root, QList<QDomElement> &out);
QList<QDomElement> elementsWithAttribute(const QDomDocument &doc, const QString &attribute);
bool hasTag(const QDomElement &e, const QString &tag); // case-insensitive
// Replaces an element's content with text; line breaks become <br/>.
void setElementText(QDomElement &e, const QString &text);
// A field's value as a report shows it: whole numbers without decimals, others with two.
QString variantText(const QVariant &v);

} // namespace reportparts
