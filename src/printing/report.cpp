/*
 * Turns an XML template and rows of data into a rich-text document that can be split into pages.
 * LoadFromFile() keeps the parsed template, and callers may then change its named objects. For
 * each run the template is cloned, fields outside bands are filled, each band is repeated once per
 * row, and the result is written as HTML and imported into a QTextDocument. Since the filling
 * works on the clone, one loaded template serves many runs. print() and exportToPdf() leave the
 * paging to TReportPages, which works from this report.
 */
#include "printing/report.h"

#include "printing/reportpages.h"
#include "printing/reportparts.h"

#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/rowsource.h"
#include "data/transaction.h"
#include "data/wholelist.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace reportparts;

namespace {

// Deeper than any report layout (a real template is a dozen levels deep), shallow enough for
// the recursive walks over the document on any stack.
constexpr int kMaxTemplateDepth = 200;

// The deepest nesting of elements in an XML text, read as a stream (nothing is built, no
// recursion). It stops counting once past the limit; a text that is not well-formed gives the
// depth reached so far, and the parser that follows reports the fault.
int nestingDepth(const QByteArray &content)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    int deepest = 0;
    while (!reader.atEnd() && deepest <= kMaxTemplateDepth) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // For a root holding two sibling elements the result is 2: the first sibling raises
            // the depth to 2, its end lowers it to 1, and the second reaches 2 again.
            deepest = std::max(deepest, ++depth);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

bool insideBand(QDomElement e)
{
    // The walk starts at the element itself, so the element that carries the band attribute counts
    // as inside.
    for (QDomNode n = e; !n.isNull(); n = n.parentNode())
        if (n.isElement() && n.toElement().hasAttribute(kBand))
            return true;
    return false;
}

bool isVoidElement(const QString &tag)
{
    static const QStringList voids = {u"img"_s, u"br"_s, u"hr"_s, u"meta"_s, u"link"_s};
    return voids.contains(tag.toLower());
}

// Writes the DOM as HTML for the rich-text importer: explicit end tags everywhere (the
// importer misreads "<td/>"), the program's own data-* attributes left out.
void writeHtml(const QDomNode &node, QString &out)
{
    if (node.isText() || node.isCDATASection()) {
        // Escaped because the text may come from data: a value such as "a<b" would otherwise be
        // read as the start of a tag.
        out += node.nodeValue().toHtmlEscaped();
        return;
    }
    if (!node.isElement()) {
        // A document node passes its children through. A comment has none and so disappears from
        // the output.
        for (QDomNode c = node.firstChild(); !c.isNull(); c = c.nextSibling())
            writeHtml(c, out);
        return;
    }
    const QDomElement e = node.toElement();
    const QString tag = e.tagName();
    out += u'<' + tag;
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        if (a.name().startsWith(u"data-"_s) || a.name() == u"xmlns"_s)
            continue;
        out += u' ' + a.name() + u"=\""_s + a.value().toHtmlEscaped() + u'"';
    }
    if (isVoidElement(tag)) {
        out += u" />"_s;
        return;
    }
    out += u'>';
    if (tag.compare(u"style"_s, Qt::CaseInsensitive) == 0) {
        // Escaping would turn the ">" of a selector into "&gt;" and spoil the rule.
        out += e.text(); // style sheets are taken verbatim
    } else {
        for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
            writeHtml(c, out);
    }
    out += u"</"_s + tag + u'>';
}

void collectTables(QTextFrame *frame, QList<QTextTable *> &out)
{
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children) {
        // A table is added before the tables nested in it, the same order collectElements() gives
        // for the DOM. textDocument() pairs the two lists by index and depends on this.
        if (auto *table = qobject_cast<QTextTable *>(child))
            out.append(table);
        collectTables(child, out);
    }
}

void collectFrames(QTextFrame *frame, QList<QTextFrame *> &out)
{
    out.append(frame);
    const QList<QTextFrame *> children = frame->childFrames();
    for (QTextFrame *child : children)
        collectFrames(child, out);
}

// Number of rows inside <thead> of a table element (only its own, not nested tables').
int headerRowsOf(const QDomElement &table)
{
    int rows = 0;
    for (QDomElement part = table.firstChildElement(); !part.isNull();
         part = part.nextSiblingElement()) {
        if (part.tagName().compare(u"thead"_s, Qt::CaseInsensitive) != 0)
            continue;
        for (QDomElement tr = part.firstChildElement(); !tr.isNull(); tr = tr.nextSiblingElement())
            if (tr.tagName().compare(u"tr"_s, Qt::CaseInsensitive) == 0)
                ++rows;
    }
    return rows;
}

// The text layout puts a table's first cell on the left whatever the direction; a right-to-left
// report wants it on the right, so each row's cells are written in mirrored order. Spans
// travel with their cells. A table marked dir="ltr" keeps its order.
void mirrorTableRows(const QDomElement &root)
{
    QList<QDomElement> all;
    collectElements(root, all);
    for (QDomElement tr : all) {
        if (tr.tagName().compare(u"tr"_s, Qt::CaseInsensitive) != 0)
            continue;
        bool ltr = false;
        // The nearest enclosing table decides, so a left-to-right table nested in a mirrored one
        // keeps its order, and the other way round.
        for (QDomNode n = tr; !n.isNull(); n = n.parentNode())
            if (n.isElement() &&
                n.toElement().tagName().compare(u"table"_s, Qt::CaseInsensitive) == 0) {
                ltr = n.toElement().attribute(u"dir"_s).compare(u"ltr"_s, Qt::CaseInsensitive) == 0;
                break;
            }
        if (ltr)
            continue;
        QList<QDomNode> cells;
        // The children are listed first, because moving nodes while following nextSibling() would
        // lose the way through the row.
        for (QDomNode c = tr.firstChild(); !c.isNull(); c = c.nextSibling())
            cells.append(c);
        // For cells A, B, C this appends C, then B, then A. Each append takes the node from its
        // old place, which leaves C, B, A.
        for (qsizetype i = cells.size() - 1; i >= 0; --i)
            tr.appendChild(cells.at(i)); // appending an existing child moves it to the end
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace reportparts {

QPaintDevice &layoutDevice()
{
    // Only the resolution of this one-pixel image matters: layouts measured against it don't
    // depend on the screen or printer. At 96 dots per inch, for example, 96 / 0.0254 rounds to
    // 3780 dots per metre.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

QFont reportFont()
{
    QFont font(u"Tahoma"_s);
    // Families are tried in this order, so a machine without Tahoma falls back to the next one it
    // has.
    font.setFamilies(
        {u"Tahoma"_s, u"Noto Sans Arabic"_s, u"Noto Naskh Arabic"_s, u"DejaVu Sans"_s});
    font.setPointSizeF(10);
    return font;
}

void collectElements(const QDomElement &root, QList<QDomElement> &out)
{
    // Parents come before children, in document order. expandBands() matches the elements of a
    // band with those of its copies by position, so this order must stay the same for equal trees.
    out.append(root);
    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        collectElements(child, out);
}

QList<QDomElement> elementsWithAttribute(const QDomDocument &doc, const QString &attribute)
{
    QList<QDomElement> all;
    if (!doc.documentElement().isNull())
        collectElements(doc.documentElement(), all);
    // The result is a plain list, not a live DOM query, so callers can insert and remove nodes
    // while they go through it.
    QList<QDomElement> result;
    for (const QDomElement &e : std::as_const(all))
        if (e.hasAttribute(attribute))
            result.append(e);
    return result;
}

bool hasTag(const QDomElement &e, const QString &tag)
{
    return e.tagName().compare(tag, Qt::CaseInsensitive) == 0;
}

void setElementText(QDomElement &e, const QString &text)
{
    // Everything inside the element goes, nested elements included, not just its text.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    QDomDocument doc = e.ownerDocument();
    const QStringList lines = text.split(u'\n');
    // "a\nb" becomes the text "a", a br element and the text "b". An empty string still yields one
    // empty text node.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            e.appendChild(doc.createElement(u"br"_s));
        e.appendChild(doc.createTextNode(lines.at(i)));
    }
}

QString variantText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Whole numbers lose their decimals and others get two: 12.0 prints as "12" and 12.5 as
        // "12.50". The limit keeps the cast within qint64, and larger values take the two-decimal
        // form.
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'f', 2);
    }
    return v.toString();
}

} // namespace reportparts

ReportError::ReportError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

// ---------------------------------------------------------------------------------------------

QString ReportObject::name() const
{
    return m_element.attribute(kName);
}

bool ReportObject::isPicture() const
{
    return m_element.tagName().compare(u"img"_s, Qt::CaseInsensitive) == 0;
}

QString ReportObject::text() const
{
    return m_element.text();
}

void ReportObject::setText(const QString &text)
{
    if (m_element.isNull())
        return;
    // The element is a handle on a node of the loaded template, not a copy. The new text therefore
    // shows in every later run until a template is loaded again.
    setElementText(m_element, text);
}

QString ReportObject::dataField() const
{
    return m_element.attribute(kField);
}

void ReportObject::setDataField(const QString &field)
{
    if (!m_element.isNull())
        m_element.setAttribute(kField, field);
}

bool ReportObject::loadPicture(const QString &fileName)
{
    if (m_element.isNull() || !QFileInfo(fileName).isFile())
        return false;
    QImageReader reader(fileName);
    // A file that is missing or in no readable format leaves the present picture in place.
    if (!reader.canRead())
        return false;
    // Stored as an absolute path, because textDocument() resolves relative ones against the
    // template's folder.
    m_element.setAttribute(u"src"_s, QFileInfo(fileName).absoluteFilePath());
    return true;
}

QString ReportObject::pictureFile() const
{
    return m_element.attribute(u"src"_s);
}

// ---------------------------------------------------------------------------------------------

TReport::TReport(QObject *parent) : QObject(parent) {}

TReport::~TReport() = default;

TReport *attachReports(TDataMod &dataModule)
{
    // A repeated call returns the report already attached, with any datasets and calculated fields
    // added since.
    if (dataModule.AgencyReports)
        return dataModule.AgencyReports;
    auto *report = new TReport(&dataModule);
    report->setObjectName(u"AgencyReports"_s);
    report->addDataset(u"frdatasetTmp"_s, dataModule.queryTmp);
    report->addDataset(u"frquerydataset"_s, dataModule.query);
    dataModule.AgencyReports = report;
    return report;
}

void TReport::LoadFromFile(const QString &fileName)
{
    m_template.clear();
    // Emptied before any check, so after a failed load the previous report cannot be printed by
    // mistake. The new document is stored only once it has parsed completely.
    m_template = QDomDocument();
    m_fileName = fileName;
    m_suggestedFileName.clear();
    QFile file(fileName);
    if (!file.exists())
        throw ReportError(u"فایل گزارش پیدا نشد: %1"_s.arg(QDir::toNativeSeparators(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(u"فایل گزارش خوانده نشد: %1 (%2)"_s.arg(
            QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray content = file.readAll();
    // Filling and writing a template walk its elements recursively: a template nested beyond
    // any real layout would exhaust the stack, so it is refused before it is built.
    if (nestingDepth(content) > kMaxTemplateDepth)
        throw ReportError(u"فایل گزارش %1 معتبر نیست: بیش از %2 سطح تو در تو دارد"_s.arg(
            QDir::toNativeSeparators(fileName), QString::number(kMaxTemplateDepth)));
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(content, &message, &line, &column))
        throw ReportError(u"فایل گزارش %1 معتبر نیست: سطر %2، ستون %3: %4"_s.arg(
            QDir::toNativeSeparators(fileName), QString::number(line), QString::number(column),
            message));
    m_template = doc;
}

QString TReport::title() const
{
    const QDomNodeList titles = m_template.elementsByTagName(u"title"_s);
    return titles.isEmpty() ? QString() : titles.at(0).toElement().text().trimmed();
}

void TReport::addDataset(const QString &name, TRowSource *dataSet)
{
    Source source;
    source.dataSet = dataSet;
    // Replaces an entry of the same name together with its calculated fields, so addCalcField()
    // has to come after this call.
    m_sources.insert(name, source);
}

void TReport::addCalcField(const QString &datasetName, const QString &fieldName, CalcField value)
{
    // Field names are stored in lower case, and lookups lower theirs too. An unknown dataset name
    // creates an entry without a dataset, which bandSource() refuses.
    m_sources[datasetName].calcFields.insert(fieldName.toLower(), std::move(value));
}

void TReport::removeDataset(const QString &name)
{
    m_sources.remove(name);
}

TRowSource *TReport::dataset(const QString &name) const
{
    const std::optional<Source> found = source(name);
    return found ? found->dataSet.data() : nullptr;
}

std::optional<TReport::Source> TReport::source(const QString &name) const
{
    const auto it = m_sources.constFind(name);
    if (it != m_sources.cend())
        return *it;
    return std::nullopt;
}

TReport::Source TReport::bandSource(const QString &name) const
{
    const std::optional<Source> found = source(name);
    // An entry whose dataset pointer is null is refused just like a name that was never added.
    if (!found || found->dataSet.isNull())
        throw ReportError(
            u"داده‌های «%1» که قالب گزارش %2 می‌خواهد در دسترس نیست"_s
                .arg(name, QDir::toNativeSeparators(m_fileName)));
    return *found;
}

ReportObject TReport::FindObject(const QString &name) const
{
    const QList<QDomElement> named = elementsWithAttribute(m_template, kName);
    // Names are compared with case, and the first match in document order wins. No match gives a
    // null object, on which the setters do nothing; object() throws instead.
    for (const QDomElement &e : named)
        if (e.attribute(kName) == name)
            return ReportObject(e);
    return {};
}

ReportObject TReport::object(const QString &name) const
{
    if (!loaded())
        throw ReportError(u"هیچ قالب گزارشی بار نشده است"_s);
    ReportObject found = FindObject(name);
    if (found.isNull())
        throw ReportError(
            u"در قالب گزارش %1 شیء «%2» نیست"_s.arg(QDir::toNativeSeparators(m_fileName), name));
    return found;
}

int TReport::columnOf(const Source &source, const QString &field) const
{
    // -1 marks a value that is computed rather than read from the row. A calculated field is
    // looked for first, so it hides a real column of the same name.
    if (field == kRowNumber || source.calcFields.contains(field.toLower()))
        return -1;
    const int column = source.dataSet->fieldIndex(field);
    if (column < 0)
        throw ReportError(
            u"قالب گزارش %1 ستون «%2» را می‌خواهد که در داده‌ها نیست"_s
                .arg(QDir::toNativeSeparators(m_fileName), field));
    return column;
}

QString TReport::fieldText(const Source &source, int row, const QString &field, int column,
                           const QVariantList &values) const
{
    if (field == kRowNumber)
        return QString::number(row + 1);
    const auto calc = source.calcFields.constFind(field.toLower());
    if (calc != source.calcFields.cend())
        return variantText((*calc)(row));
    // value() returns an invalid variant for a position outside the list, and variantText() turns
    // that into empty text.
    return variantText(values.value(column));
}

void TReport::expandBands(QDomDocument &doc, const ReportProgressFunction &progress) const
{
    const QList<QDomElement> bands = elementsWithAttribute(doc, kBand);
    // Every band's list and field is checked before any is read.
    QList<Source> sources;
    for (const QDomElement &band : bands) {
        const Source source = bandSource(band.attribute(kBand));
        QList<QDomElement> cells;
        collectElements(band, cells);
        for (const QDomElement &cell : std::as_const(cells))
            if (cell.hasAttribute(kField))
                columnOf(source, cell.attribute(kField));
        sources << source;
    }
    // Every band's list read whole, in its order, from one state of the database.
    std::vector<std::unique_ptr<ReadTransaction>> snapshots;
    QList<TConnection *> connections;
    for (const Source &source : std::as_const(sources)) {
        TConnection *connection = source.dataSet->connection();
        // Bands on the same connection share one transaction, so their lists agree with each
        // other. A source without a connection has nothing to hold open.
        if (connection && !connections.contains(connection)) {
            connections << connection;
            snapshots.push_back(std::make_unique<ReadTransaction>(connection));
        }
    }
    // Declared after the snapshots, so the readers are destroyed first and the transactions
    // outlive the reading, also when an exception leaves the function.
    std::vector<std::unique_ptr<TWholeList>> readers;
    ReportProgress told{ReportProgress::ReadingRows, 0, 0};
    for (const Source &source : std::as_const(sources)) {
        readers.push_back(std::make_unique<TWholeList>(*source.dataSet));
        // The total covers all bands, so the progress runs once from start to end instead of
        // starting over for each band.
        told.total += int(readers.back()->count());
    }
    constexpr int step = 500;
    for (qsizetype b = 0; b < bands.size(); ++b) {
        QDomElement band = bands.at(b);
        const Source &source = sources.at(b);
        TWholeList &rows = *readers.at(size_t(b));
        QList<QDomElement> elements;
        collectElements(band, elements);
        // Columns are looked up once per band, not once per row. Entry c belongs to element c of
        // the band and so to element c of every copy.
        QList<QPair<QString, int>> fields; // by element of the band, in document order
        for (const QDomElement &e : std::as_const(elements))
            fields << qMakePair(e.attribute(kField), e.hasAttribute(kField)
                                                         ? columnOf(source, e.attribute(kField))
                                                         : -1);
        QDomNode parent = band.parentNode();
        for (int row = 0; rows.next(); ++row) {
            // Asked at rows 0, 500, 1000 and so on of each band. A false answer stops the run by
            // exception, and the half-filled document is dropped with it.
            if (row % step == 0 && progress && !progress(told))
                throw ReportCancelled(u"چاپ گزارش متوقف شد"_s);
            QDomElement copy = band.cloneNode(true).toElement();
            // The copy is now ordinary content and must not be taken for a band again.
            copy.removeAttribute(kBand);
            QList<QDomElement> cells;
            collectElements(copy, cells);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                QDomElement cell = cells[c];
                if (cell.hasAttribute(kField))
                    setElementText(cell, fieldText(source, row, fields.at(c).first,
                                                   fields.at(c).second, rows.row()));
            }
            // Inserting before the band keeps the copies in row order, as the band itself stays
            // last until it is removed. A list without rows leaves nothing in its place.
            parent.insertBefore(copy, band);
            ++told.done;
        }
        parent.removeChild(band);
    }
    // A last call reports the full count, which the calls at every 500th row can miss, and gives
    // one more chance to cancel.
    if (progress && !progress(told))
        throw ReportCancelled(u"چاپ گزارش متوقف شد"_s);
}

void TReport::fillUnboundFields(QDomDocument &doc) const
{
    // A field outside a band names its dataset with data-dataset and shows its current row.
    const QList<QDomElement> fields = elementsWithAttribute(doc, kField);
    for (QDomElement e : fields) {
        // Fields in bands belong to expandBands(). One that names no dataset keeps the text
        // written in the template, as does one whose dataset is closed or empty.
        if (insideBand(e) || !e.hasAttribute(kDataset))
            continue;
        const std::optional<Source> it = source(e.attribute(kDataset));
        if (!it || it->dataSet.isNull() || !it->dataSet->active() || it->dataSet->isEmpty())
            continue;
        // recNo() counts from 1 and rows from 0. The lower bound turns a record number of 0 into
        // the first row.
        const int row = std::max(0, it->dataSet->recNo() - 1);
        const QString field = e.attribute(kField);
        const int column = columnOf(*it, field);
        QVariantList values;
        if (column >= 0) {
            // fieldText() looks values up by column, so the list is made just long enough and one
            // slot is filled. For column 3 it has four entries, three of them invalid.
            values = QVariantList(column + 1);
            values[column] = it->dataSet->fetchValue(row, column);
        }
        setElementText(e, fieldText(*it, row, field, column, values));
    }
}

QDomDocument TReport::filledTemplate() const
{
    if (!loaded())
        throw ReportError(u"هیچ قالب گزارشی بار نشده است"_s);
    // A deep copy: filling changes the tree, and the loaded template must keep its bands and
    // fields for the next run.
    QDomDocument doc = m_template.cloneNode(true).toDocument();
    fillUnboundFields(doc);
    return doc;
}

std::unique_ptr<QTextDocument> TReport::wholeDocument(const ReportProgressFunction &progress) const
{
    QDomDocument doc = filledTemplate();
    // Has to follow the filling of unbound fields. The row copies no longer carry the band mark,
    // so filling afterwards could overwrite their fields with the dataset's current row.
    expandBands(doc, progress);
    return textDocument(doc);
}

std::unique_ptr<QTextDocument> TReport::prepare() const
{
    return wholeDocument({});
}

// Passing a QDomDocument by value shares its nodes, so the caller's tree is changed too: picture
// sources are rewritten, missing pictures removed and rows mirrored. A second conversion would
// mirror the rows back, so pass a document made for one use.
std::unique_ptr<QTextDocument> TReport::textDocument(QDomDocument doc,
                                                     QHash<QString, QImage> *pictures) const
{
    auto text = std::make_unique<QTextDocument>();
    text->setDefaultFont(reportFont());
    text->setDocumentMargin(0);

    // Pictures go in as resources of the document: a missing one is left out, not drawn broken.
    const QString templateDir = QFileInfo(m_fileName).absolutePath();
    const QDomNodeList images = doc.elementsByTagName(u"img"_s);
    // elementsByTagName() gives a live list that would shrink as missing pictures are removed, so
    // the elements are copied out first.
    QList<QDomElement> imageList;
    for (int i = 0; i < images.count(); ++i)
        imageList.append(images.at(i).toElement());
    int imageNo = 0;
    for (QDomElement img : imageList) {
        const QString src = img.attribute(u"src"_s);
        QImage image;
        if (!src.isEmpty()) {
            // A source that is already absolute, as set by loadPicture(), comes through unchanged.
            const QString path = QDir(templateDir).absoluteFilePath(src);
            if (pictures && pictures->contains(path)) {
                image = pictures->value(path);
            } else {
                image.load(path);
                if (pictures)
                    pictures->insert(path, image);
            }
        }
        if (image.isNull()) {
            img.parentNode().removeChild(img);
            continue;
        }
        const QUrl url(u"report-image:%1"_s.arg(++imageNo));
        text->addResource(QTextDocument::ImageResource, url, image);
        img.setAttribute(u"src"_s, url.toString());
    }

    const QDomElement root = doc.documentElement();
    // A template without a direction counts as right to left; only an explicit "ltr" on the root
    // element turns this off.
    const bool rtl = root.attribute(u"dir"_s, u"rtl"_s).compare(u"ltr"_s, Qt::CaseInsensitive) != 0;
    if (rtl)
        mirrorTableRows(root);

    QString html;
    writeHtml(root, html);
    // A filled report is never edited: no undo steps for the formats set below.
    text->setUndoRedoEnabled(false);
    text->setHtml(html);
    if (!title().isEmpty())
        text->setMetaInformation(QTextDocument::DocumentTitle, title());

    // Column titles repeat on every page: <thead> rows become the table's header rows.
    QList<QDomElement> domTables;
    {
        QList<QDomElement> all;
        // Gathered after the mirroring, because nested tables change places along with the cells
        // that hold them and the order must match that of the imported document.
        collectElements(root, all);
        for (const QDomElement &e : std::as_const(all))
            if (hasTag(e, u"table"_s))
                domTables.append(e);
    }
    QList<QTextTable *> tables;
    collectTables(text->rootFrame(), tables);
    // Table i of the document is taken to be table i of the DOM. The double bound keeps the access
    // in range should the counts differ.
    for (qsizetype i = 0; i < tables.size() && i < domTables.size(); ++i) {
        const int header = headerRowsOf(domTables.at(i));
        if (header > 0) {
            QTextTableFormat format = tables.at(i)->format();
            format.setHeaderRowCount(header);
            tables.at(i)->setFormat(format);
        }
    }

    if (rtl) {
        // The report reads right to left: tables put their first column on the right and every
        // paragraph without a direction of its own starts on the right.
        QTextOption option = text->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        text->setDefaultTextOption(option);
        QList<QTextFrame *> frames;
        collectFrames(text->rootFrame(), frames);
        for (QTextFrame *frame : std::as_const(frames)) {
            QTextFrameFormat format = frame->frameFormat();
            // A frame or table with a direction of its own keeps it, so a part marked left to
            // right stays that way.
            if (!format.hasProperty(QTextFormat::LayoutDirection)) {
                format.setLayoutDirection(Qt::RightToLeft);
                frame->setFrameFormat(format);
            }
        }
        QTextCursor cursor(text.get());
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().hasProperty(QTextFormat::LayoutDirection))
                continue;
            // The format holds nothing but the direction, so merging it leaves the paragraph's
            // alignment, margins and other settings alone.
            QTextBlockFormat format;
            format.setLayoutDirection(Qt::RightToLeft);
            cursor.setPosition(block.position());
            cursor.mergeBlockFormat(format);
        }
    }
    return text;
}

int TReport::print(QPagedPaintDevice *device, const ReportProgressFunction &progress) const
{
    // The pages follow the paper and margins already set on the device, whereas exportToPdf()
    // always uses reportPageLayout().
    TReportPages pages(*this, device->pageLayout());
    return pages.print(*device, progress);
}

int TReport::exportToPdf(const QString &fileName, const ReportProgressFunction &progress) const
{
    TReportPages pages(*this, reportPageLayout());
    return pages.exportPdf(fileName, progress);
}

// ---------------------------------------------------------------------------------------------

QPageLayout reportPageLayout()
{
    // Margins are given as left, top, right and bottom. On A4, 210 by 297 mm, they leave 186 mm of
    // width and 277 mm of height for the content.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 8),
                       QPageLayout::Millimeter);
}
