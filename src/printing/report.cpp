#include "printing/report.h"

#include "data/datamodu.h"
#include "data/dataset.h"
#include "data/rowsource.h"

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

namespace {

const QString kName = u"data-name"_s;
const QString kBand = u"data-band"_s;
const QString kField = u"data-field"_s;
const QString kDataset = u"data-dataset"_s;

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

// Every element below (and including) root, in document order.
void collectElements(const QDomElement &root, QList<QDomElement> &out)
{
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
    QList<QDomElement> result;
    for (const QDomElement &e : std::as_const(all))
        if (e.hasAttribute(attribute))
            result.append(e);
    return result;
}

bool insideBand(QDomElement e)
{
    for (QDomNode n = e; !n.isNull(); n = n.parentNode())
        if (n.isElement() && n.toElement().hasAttribute(kBand))
            return true;
    return false;
}

// Replaces an element's content with text; line breaks become <br/>.
void setElementText(QDomElement &e, const QString &text)
{
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    QDomDocument doc = e.ownerDocument();
    const QStringList lines = text.split(u'\n');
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
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'f', 2);
    }
    return v.toString();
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
        out += node.nodeValue().toHtmlEscaped();
        return;
    }
    if (!node.isElement()) {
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
        for (QDomNode n = tr; !n.isNull(); n = n.parentNode())
            if (n.isElement() &&
                n.toElement().tagName().compare(u"table"_s, Qt::CaseInsensitive) == 0) {
                ltr = n.toElement().attribute(u"dir"_s).compare(u"ltr"_s, Qt::CaseInsensitive) == 0;
                break;
            }
        if (ltr)
            continue;
        QList<QDomNode> cells;
        for (QDomNode c = tr.firstChild(); !c.isNull(); c = c.nextSibling())
            cells.append(c);
        for (qsizetype i = cells.size() - 1; i >= 0; --i)
            tr.appendChild(cells.at(i)); // appending an existing child moves it to the end
    }
}

// Reports are laid out as for a device of this resolution (dots per inch), the PDF's own.
constexpr int kLayoutDpi = 300;

// The device whose metrics the layout takes: it is never painted on.
QPaintDevice &layoutDevice()
{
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
    // Tahoma as the windows ask for; the others carry Persian glyphs where Tahoma is missing.
    QFont font(u"Tahoma"_s);
    font.setFamilies(
        {u"Tahoma"_s, u"Noto Sans Arabic"_s, u"Noto Naskh Arabic"_s, u"DejaVu Sans"_s});
    font.setPointSizeF(10);
    return font;
}

} // namespace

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
    if (!reader.canRead())
        return false;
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
    m_rows.clear();
    m_template.clear();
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
    removeDataset(name);
    Source source;
    source.dataSet = dataSet;
    m_sources.insert(name, source);
    if (!dataSet)
        return;
    // Rows read for a band stand for the list as it was: any change to it drops them.
    const auto forget = [this, name] { m_rows.remove(name); };
    QList<QMetaObject::Connection> &watches = m_watches[name];
    watches << connect(dataSet, &TRowSource::aboutToReset, this, forget)
            << connect(dataSet, &TRowSource::rowsInserted, this, forget)
            << connect(dataSet, &TRowSource::rowsRemoved, this, forget)
            << connect(dataSet, &TRowSource::rowChanged, this, forget)
            << connect(dataSet, &QObject::destroyed, this, forget);
}

void TReport::addCalcField(const QString &datasetName, const QString &fieldName, CalcField value)
{
    m_rows.remove(datasetName);
    m_sources[datasetName].calcFields.insert(fieldName.toLower(), std::move(value));
}

void TReport::removeDataset(const QString &name)
{
    for (const QMetaObject::Connection &c : m_watches.take(name))
        disconnect(c);
    m_rows.remove(name);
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

ReportObject TReport::FindObject(const QString &name) const
{
    const QList<QDomElement> named = elementsWithAttribute(m_template, kName);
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

const TReport::Rows &TReport::rowsOf(const QString &name, const Source &source, int done,
                                     int total) const
{
    const auto kept = m_rows.constFind(name);
    if (kept != m_rows.cend())
        return *kept;
    // Read in the list's order, a page at a time as a paged list serves them; a failed read
    // throws rather than printing empty rows.
    constexpr int step = 500;
    TRowSource *list = source.dataSet;
    const int count = list->active() ? list->recordCount() : 0;
    const int fields = list->fieldCount();
    Rows rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        if (row % step == 0 && m_progress && !m_progress(done + row, total))
            throw ReportCancelled(u"چاپ گزارش متوقف شد"_s);
        QVariantList values;
        values.reserve(fields);
        for (int field = 0; field < fields; ++field)
            values << list->fetchValue(row, field);
        rows << values;
    }
    if (m_progress && !m_progress(done + count, total))
        throw ReportCancelled(u"چاپ گزارش متوقف شد"_s);
    return *m_rows.insert(name, rows);
}

int TReport::columnOf(const Source &source, const QString &field) const
{
    const int column = source.dataSet->fieldIndex(field);
    if (column < 0)
        throw ReportError(
            u"قالب گزارش %1 ستون «%2» را می‌خواهد که در داده‌ها نیست"_s
                .arg(QDir::toNativeSeparators(m_fileName), field));
    return column;
}

QVariant TReport::fieldValue(const Source &source, const Rows &rows, int row,
                             const QString &field) const
{
    if (field == u"@row"_s)
        return row + 1;
    const auto calc = source.calcFields.constFind(field.toLower());
    if (calc != source.calcFields.cend())
        return (*calc)(row);
    return rows.value(row).value(columnOf(source, field));
}

QList<TReport::Source> TReport::bandSources(const QList<QDomElement> &bands, int *unread) const
{
    // Every band's list is checked before any is read, and the progress counts all their rows.
    QList<Source> sources;
    *unread = 0;
    QStringList counted;
    for (const QDomElement &band : bands) {
        const QString name = band.attribute(kBand);
        const std::optional<Source> found = source(name);
        if (!found || found->dataSet.isNull())
            throw ReportError(
                u"داده‌های «%1» که قالب گزارش %2 می‌خواهد در دسترس نیست"_s
                    .arg(name, QDir::toNativeSeparators(m_fileName)));
        sources << *found;
        if (!m_rows.contains(name) && !counted.contains(name) && found->dataSet->active())
            *unread += found->dataSet->recordCount();
        counted << name;
    }
    return sources;
}

void TReport::readBandRows() const
{
    if (!loaded())
        throw ReportError(u"هیچ قالب گزارشی بار نشده است"_s);
    const QList<QDomElement> bands = elementsWithAttribute(m_template, kBand);
    int total = 0;
    const QList<Source> sources = bandSources(bands, &total);
    int done = 0;
    for (qsizetype b = 0; b < bands.size(); ++b) {
        const QString name = bands.at(b).attribute(kBand);
        if (!m_rows.contains(name))
            done += int(rowsOf(name, sources.at(b), done, total).size());
    }
}

void TReport::expandBands(QDomDocument &doc) const
{
    const QList<QDomElement> bands = elementsWithAttribute(doc, kBand);
    int total = 0;
    const QList<Source> sources = bandSources(bands, &total);
    int done = 0;
    for (qsizetype b = 0; b < bands.size(); ++b) {
        QDomElement band = bands.at(b);
        const QString name = band.attribute(kBand);
        const Source &source = sources.at(b);
        const bool readNow = !m_rows.contains(name);
        const Rows &rows = rowsOf(name, source, done, total);
        if (readNow)
            done += int(rows.size());
        QDomNode parent = band.parentNode();
        for (int row = 0; row < rows.size(); ++row) {
            QDomElement copy = band.cloneNode(true).toElement();
            copy.removeAttribute(kBand);
            QList<QDomElement> cells;
            collectElements(copy, cells);
            for (QDomElement cell : std::as_const(cells))
                if (cell.hasAttribute(kField))
                    setElementText(
                        cell, variantText(fieldValue(source, rows, row, cell.attribute(kField))));
            parent.insertBefore(copy, band);
        }
        parent.removeChild(band);
    }
}

void TReport::fillUnboundFields(QDomDocument &doc) const
{
    // A field outside a band names its dataset with data-dataset and shows its current row.
    const QList<QDomElement> fields = elementsWithAttribute(doc, kField);
    for (QDomElement e : fields) {
        if (insideBand(e) || !e.hasAttribute(kDataset))
            continue;
        const std::optional<Source> it = source(e.attribute(kDataset));
        if (!it || it->dataSet.isNull() || !it->dataSet->active() || it->dataSet->isEmpty())
            continue;
        const int row = std::max(0, it->dataSet->recNo() - 1);
        const QString field = e.attribute(kField);
        const auto calc = it->calcFields.constFind(field.toLower());
        const QVariant value = calc != it->calcFields.cend()
                                   ? (*calc)(row)
                                   : it->dataSet->fetchValue(row, columnOf(*it, field));
        setElementText(e, variantText(value));
    }
}

std::unique_ptr<QTextDocument> TReport::prepare() const
{
    if (!loaded())
        throw ReportError(u"هیچ قالب گزارشی بار نشده است"_s);

    QDomDocument doc = m_template.cloneNode(true).toDocument();
    expandBands(doc);
    fillUnboundFields(doc);

    auto text = std::make_unique<QTextDocument>();
    text->setDefaultFont(reportFont());
    text->setDocumentMargin(0);

    // Pictures go in as resources of the document: a missing one is left out, not drawn broken.
    const QString templateDir = QFileInfo(m_fileName).absolutePath();
    const QDomNodeList images = doc.elementsByTagName(u"img"_s);
    QList<QDomElement> imageList;
    for (int i = 0; i < images.count(); ++i)
        imageList.append(images.at(i).toElement());
    int imageNo = 0;
    for (QDomElement img : imageList) {
        const QString src = img.attribute(u"src"_s);
        QImage image;
        if (!src.isEmpty())
            image.load(QDir(templateDir).absoluteFilePath(src));
        if (image.isNull()) {
            img.parentNode().removeChild(img);
            continue;
        }
        const QUrl url(u"report-image:%1"_s.arg(++imageNo));
        text->addResource(QTextDocument::ImageResource, url, image);
        img.setAttribute(u"src"_s, url.toString());
    }

    const QDomElement root = doc.documentElement();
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
        collectElements(root, all);
        for (const QDomElement &e : std::as_const(all))
            if (e.tagName().compare(u"table"_s, Qt::CaseInsensitive) == 0)
                domTables.append(e);
    }
    QList<QTextTable *> tables;
    collectTables(text->rootFrame(), tables);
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
            if (!format.hasProperty(QTextFormat::LayoutDirection)) {
                format.setLayoutDirection(Qt::RightToLeft);
                frame->setFrameFormat(format);
            }
        }
        QTextCursor cursor(text.get());
        for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().hasProperty(QTextFormat::LayoutDirection))
                continue;
            QTextBlockFormat format;
            format.setLayoutDirection(Qt::RightToLeft);
            cursor.setPosition(block.position());
            cursor.mergeBlockFormat(format);
        }
    }
    return text;
}

int TReport::print(QPagedPaintDevice *device) const
{
    const TReportPages pages(*this, device->pageLayout());

    QPainter painter;
    if (!painter.begin(device))
        throw ReportError(u"چاپگر یا فایل خروجی آماده نیست"_s);
    const QRectF target(0, 0, device->width(), device->height());
    for (int page = 0; page < pages.pageCount(); ++page) {
        if (page > 0)
            device->newPage();
        pages.paintPage(painter, page, target);
    }
    painter.end();
    return pages.pageCount();
}

int TReport::exportToPdf(const QString &fileName) const
{
    // Prepare first: a template fault must not leave an empty file behind.
    (void)prepare();
    QPdfWriter writer(fileName);
    writer.setResolution(kLayoutDpi);
    writer.setPageLayout(reportPageLayout());
    writer.setTitle(title());
    writer.setCreator(u"Quillon"_s);
    const int pages = print(&writer);
    return pages;
}

// ---------------------------------------------------------------------------------------------

QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 8),
                       QPageLayout::Millimeter);
}

TReportPages::TReportPages(const TReport &report, const QPageLayout &pageLayout)
    : m_doc(report.prepare())
{
    // Fonts take their sizes from the layout device: at a fixed resolution every output gets
    // the same lines, whatever its own resolution.
    m_doc->documentLayout()->setPaintDevice(&layoutDevice());
    const QRect area = pageLayout.paintRectPixels(kLayoutDpi);
    m_width = area.width();
    m_footer = kLayoutDpi * 0.4; // room for the page number at each page's foot
    m_body = std::max(1.0, area.height() - m_footer);
    m_doc->setPageSize(QSizeF(m_width, m_body));
    m_pages = std::max(1, m_doc->pageCount());
}

TReportPages::~TReportPages() = default;

void TReportPages::paintPage(QPainter &painter, int page, const QRectF &target) const
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_width, target.height() / (m_body + m_footer));

    painter.save();
    painter.translate(0, -page * m_body);
    const QRectF view(0, page * m_body, m_width, m_body);
    painter.setClipRect(view, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();

    QFont footerFont = reportFont();
    footerFont.setPointSizeF(8);
    painter.setFont(QFont(footerFont, &layoutDevice()));
    painter.setPen(Qt::black);
    const QString number = u"صفحه %1 از %2"_s.arg(page + 1).arg(m_pages);
    painter.drawText(QRectF(0, m_body, m_width, m_footer), Qt::AlignCenter, number);
    painter.restore();
}
