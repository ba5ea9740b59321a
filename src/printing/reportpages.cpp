#include "printing/reportpages.h"

#include "printing/reportparts.h"

#include "data/rowsource.h"
#include "data/transaction.h"
#include "data/wholelist.h"

#include <QAbstractTextDocumentLayout>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <list>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;
using namespace reportparts;

namespace {

const QString kStopped = u"چاپ گزارش متوقف شد"_s;

// Rows read from a list in one go while pages are learned ahead of them.
constexpr int kReadChunk = 1000;
// The rows a page's layout is first tried with: more than a page holds, so that the next page
// begins inside them.
constexpr int kFirstCandidates = 48;
// A page's layout beyond this many rows means the rows do not fall into pages of their own
// (a row taller than a page, a page that starts inside text): the report is laid out whole.
constexpr int kMostCandidates = 4096;
// Page layouts kept laid out at once; others are laid out again when painted.
constexpr int kProbesKept = 12;
// Single-line cell texts kept shaped per cell, for values that repeat.
constexpr int kShapedKept = 2048;

// ---------------------------------------------------------------------------------------------
// The texts of a band's rows, in order, as its cells show them. Kept in memory up to a
// megabyte and then in a temporary file, so that a list of any length costs no more memory
// than its first rows.
class RowSpool
{
public:
    void append(const QStringList &texts)
    {
        if (m_count % kCheckpoint == 0)
            m_checkpoints << size();
        const auto put = [this](const void *data, qsizetype bytes) {
            m_memory.append(static_cast<const char *>(data), bytes);
        };
        for (const QString &text : texts) {
            const quint32 length = quint32(text.size());
            put(&length, sizeof length);
            put(text.constData(), qsizetype(length) * qsizetype(sizeof(QChar)));
        }
        ++m_count;
        if (m_memory.size() >= kInMemory)
            spill();
    }

    int count() const { return m_count; }

    // Rows [first, first + count), each as many texts as it was written with.
    QList<QStringList> read(int first, int count, int cells) const
    {
        QList<QStringList> rows;
        if (count <= 0)
            return rows;
        rows.reserve(count);
        qint64 at = m_checkpoints.at(first / kCheckpoint);
        const int skip = first % kCheckpoint;
        for (int row = 0; row < skip + count; ++row) {
            QStringList texts;
            for (int c = 0; c < cells; ++c) {
                quint32 length = 0;
                bytes(at, &length, sizeof length);
                at += sizeof length;
                const qint64 size = qint64(length) * qint64(sizeof(QChar));
                if (row >= skip) {
                    QString text(qsizetype(length), Qt::Uninitialized);
                    bytes(at, text.data(), size);
                    texts << text;
                }
                at += size;
            }
            if (row >= skip)
                rows << texts;
        }
        return rows;
    }

private:
    static constexpr int kCheckpoint = 64;
    static constexpr qsizetype kInMemory = 1024 * 1024;
    static constexpr qint64 kReadBlock = 256 * 1024;

    qint64 size() const { return m_onFile + m_memory.size(); }

    void spill()
    {
        if (m_memoryOnly)
            return;
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(u"quillon-print"_s));
            if (!m_file->open()) {
                // No room for the spool on disk: the rows stay in memory.
                m_file.reset();
                m_memoryOnly = true;
                return;
            }
        }
        // Reading a page may have moved the file's position: the rows go at its end.
        if (!m_file->seek(m_onFile) || m_file->write(m_memory) != m_memory.size())
            throw ReportError(u"فایل موقت چاپ نوشته نشد: %1"_s.arg(m_file->errorString()));
        m_onFile += m_memory.size();
        m_memory.clear();
        m_block.clear();
        m_blockAt = -1;
    }

    // Copies bytes of the spool, from the file through a read block or from memory.
    void bytes(qint64 at, void *out, qint64 count) const
    {
        char *to = static_cast<char *>(out);
        while (count > 0) {
            if (at >= m_onFile) {
                std::memcpy(to, m_memory.constData() + (at - m_onFile), size_t(count));
                return;
            }
            if (m_blockAt < 0 || at < m_blockAt || at >= m_blockAt + m_block.size()) {
                m_blockAt = at;
                if (!m_file->seek(at))
                    throw ReportError(u"فایل موقت چاپ خوانده نشد: %1"_s.arg(m_file->errorString()));
                m_block = m_file->read(std::min(kReadBlock, m_onFile - at));
                if (m_block.isEmpty())
                    throw ReportError(u"فایل موقت چاپ خوانده نشد: %1"_s.arg(m_file->errorString()));
            }
            const qint64 offset = at - m_blockAt;
            const qint64 part = std::min(count, qint64(m_block.size()) - offset);
            std::memcpy(to, m_block.constData() + offset, size_t(part));
            to += part;
            at += part;
            count -= part;
        }
    }

    QByteArray m_memory;
    std::unique_ptr<QTemporaryFile> m_file;
    bool m_memoryOnly = false;
    qint64 m_onFile = 0;
    QList<qint64> m_checkpoints; // where every kCheckpoint-th row starts
    int m_count = 0;
    mutable QByteArray m_block;
    mutable qint64 m_blockAt = -1;
};

// ---------------------------------------------------------------------------------------------
// The template's bands as the page layouts need them.

// A piece of a cell's text: literal text of the template, or a field.
struct Piece
{
    bool field = false;
    QString text; // the literal, or the field's name
    int column = -1;
};

// A cell of a band row that shows a field.
struct BandCell
{
    int cell = 0;        // its place among the row's cells, in the template's order
    QList<Piece> pieces; // its text: a cell bound itself is one field
};

struct Band
{
    QString dataset;
    TReport::Source source;
    int table = 0; // in Engine::m_tables
    int item = 0;  // among the table's rows below its titles
    QList<BandCell> cells;
};

// A table holding bands: its rows below the column titles, each a row of the template or a
// band.
struct BandTable
{
    int domTable = 0; // among the template's tables, in document order
    int headerRows = 0;
    QList<int> itemBand; // per row below the titles: the band it is, or -1
};

// How one of a band's cells shows its text, taken from its blank cell in a laid-out page.
struct CellLook
{
    QFont font;
    QTextOption option;
    double lineWidth = 0;
    bool leadingIncluded = false;
    QColor color = Qt::black;
    std::array<double, 128> advances{}; // of the first characters, for a quick "it fits"
};

// What a page's layout holds: the rows of each band from where the page starts, each band's
// rows by the number of lines its cells take (0: one line each), and whether a band's rows
// run to its end.
struct ProbePlan
{
    int cutTable = -1; // the page starts with this band table's titles; -1: the report's start
    int cutItem = 0;   // and its rows from this one
    struct Rows
    {
        int band = 0;
        int first = 0; // the band's row the first blank row stands for (not part of the key)
        QList<quint16> shapes;
        bool complete = false;
    };
    QList<Rows> bands; // every band from the cut on

    QByteArray key() const
    {
        QByteArray k;
        const auto put = [&k](int v) { k.append(reinterpret_cast<const char *>(&v), sizeof v); };
        put(cutTable);
        put(cutItem);
        for (const Rows &rows : bands) {
            put(rows.band);
            put(rows.complete ? 1 : 0);
            put(int(rows.shapes.size()));
            // Runs of equal shapes: pages of alike rows share one key.
            for (qsizetype i = 0; i < rows.shapes.size();) {
                qsizetype j = i;
                while (j < rows.shapes.size() && rows.shapes.at(j) == rows.shapes.at(i))
                    ++j;
                put(rows.shapes.at(i));
                put(int(j - i));
                i = j;
            }
        }
        return k;
    }
};

struct Decoration;

// A page layout laid out: the small document and where its blank rows are.
struct Probe
{
    std::unique_ptr<QTextDocument> doc;
    int pages = 1;
    struct Rows
    {
        int band = 0;
        QTextTable *table = nullptr;
        int firstRow = 0; // the table row of the first blank row
        int count = 0;
        QList<int> columns; // per band cell
    };
    QList<Rows> rows;
    // Each band table of the layout with what each of its rows below the titles stands for.
    struct TableRows
    {
        int table = 0; // in Engine::m_tables
        QTextTable *text = nullptr;
        int headerRows = 0;
        struct Row
        {
            int item = 0;
            int bandRow = -1; // the blank row's place among the band's rows in the layout
        };
        QList<Row> rows;
    };
    QList<TableRows> tables;
    // Per page, recorded when the page is first painted.
    mutable std::vector<std::unique_ptr<Decoration>> decorations;

    // Where things are, read from the layout once.
    struct Cell
    {
        QPointF origin;       // of the blank cell's lines
        QList<QPointF> lines; // each line's position
    };
    struct RowPlaces
    {
        QList<double> tops, bottoms; // of each blank row's first cell
        QList<QList<Cell>> cells;    // per blank row, per band cell
    };
    mutable std::vector<std::unique_ptr<RowPlaces>> places; // per entry of rows
    mutable QHash<const QTextTable *, QList<double>> tops;  // each table row's top

    const QList<double> &rowTops(const QTextTable *table) const;
    const RowPlaces &placesOf(qsizetype rowsIndex) const;
};

// What a page of a layout paints besides its text, recorded once and painted again for every
// page of that layout in a few strokes: the rectangles of one colour (borders, backgrounds)
// go out together, not one by one with a change of colour between each. The text of the page
// (its headings and titles) is painted from the layout's own lines.
struct Decoration
{
    struct Group
    {
        bool rects = true; // rectangles filled with one colour; else one path as it was drawn
        QColor color;
        QList<QRectF> fills; // in the document's coordinates
        QRectF bounds;
        QPainterPath path;
        QPen pen;
        QBrush brush;
        QTransform transform;
        bool clipped = false;
        QRectF clip; // in the document's coordinates
    };
    QList<Group> groups;
    // Whether everything painted could be recorded; if not, the page is painted as laid out.
    bool faithful = true;
    struct Text
    {
        QTextBlock block;
        QPointF offset; // where the block's lines are drawn from
    };
    QList<Text> texts;

    void fill(const QRectF &rect, const QColor &color, const std::optional<QRectF> &clip)
    {
        const QRectF shown = clip ? rect & *clip : rect;
        if (shown.isEmpty())
            return;
        // Into the latest group of its colour that nothing painted since overlaps.
        for (qsizetype g = groups.size() - 1; g >= 0; --g) {
            Group &group = groups[g];
            if (group.rects && group.color == color) {
                group.fills << shown;
                group.bounds |= shown;
                return;
            }
            if (!group.bounds.intersects(shown))
                continue;
            if (!group.rects)
                break;
            const bool covers =
                std::any_of(group.fills.cbegin(), group.fills.cend(),
                            [&shown](const QRectF &r) { return r.intersects(shown); });
            if (covers)
                break;
        }
        Group group;
        group.color = color;
        group.fills << shown;
        group.bounds = shown;
        groups << group;
    }

    // Rectangles of one group that lie one on another's edge, the same width or height, become
    // one: the same pixels in fewer strokes (the left borders of a column of cells, say).
    void merge()
    {
        for (Group &group : groups) {
            if (!group.rects || group.fills.size() < 2)
                continue;
            for (int pass = 0; pass < 2; ++pass) {
                const bool down = pass == 0;
                QList<QRectF> &rects = group.fills;
                std::sort(rects.begin(), rects.end(), [down](const QRectF &a, const QRectF &b) {
                    const auto key = [down](const QRectF &r) {
                        return down ? std::make_tuple(r.left(), r.width(), r.top())
                                    : std::make_tuple(r.top(), r.height(), r.left());
                    };
                    return key(a) < key(b);
                });
                QList<QRectF> merged;
                for (const QRectF &r : std::as_const(rects)) {
                    if (!merged.isEmpty()) {
                        QRectF &last = merged.last();
                        if (down && last.left() == r.left() && last.width() == r.width() &&
                            last.bottom() == r.top()) {
                            last.setBottom(r.bottom());
                            continue;
                        }
                        if (!down && last.top() == r.top() && last.height() == r.height() &&
                            last.right() == r.left()) {
                            last.setRight(r.right());
                            continue;
                        }
                    }
                    merged << r;
                }
                rects = merged;
            }
        }
    }

    void paint(QPainter &painter) const
    {
        for (const Group &group : groups) {
            if (group.rects) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(group.color);
                painter.drawRects(group.fills.constData(), int(group.fills.size()));
                continue;
            }
            painter.save();
            if (group.clipped)
                painter.setClipRect(group.clip, Qt::IntersectClip);
            painter.setTransform(group.transform, true);
            painter.setPen(group.pen);
            painter.setBrush(group.brush);
            painter.drawPath(group.path);
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
    }
};

// Records a layout's painting into a Decoration: rectangles and paths, not text (painted from
// the lines) nor pictures (painted with the text, where they stand in it).
class DecorationEngine : public QPaintEngine
{
public:
    explicit DecorationEngine(Decoration &out) : QPaintEngine(AllFeatures), m_out(out) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &changed) override
    {
        const DirtyFlags dirty = changed.state();
        if (dirty & DirtyTransform)
            m_transform = changed.transform();
        if (dirty & DirtyBrush)
            m_brush = changed.brush();
        if (dirty & DirtyPen)
            m_pen = changed.pen();
        if (dirty & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
            m_clip.reset();
            if (painter()->hasClipping()) {
                const QPainterPath clip = painter()->clipPath();
                const QRectF bounds = clip.boundingRect();
                QPainterPath box;
                box.addRect(bounds);
                if (!m_transform.isIdentity() && m_transform.type() > QTransform::TxTranslate)
                    m_out.faithful = false;
                else if ((clip - box).isEmpty() && (box - clip).isEmpty())
                    m_clip = m_transform.mapRect(bounds);
                else
                    m_out.faithful = false;
            }
        }
        if (dirty & (DirtyOpacity | DirtyCompositionMode | DirtyBackgroundMode)) {
            if (painter()->opacity() < 1.0 ||
                painter()->compositionMode() != QPainter::CompositionMode_SourceOver)
                m_out.faithful = false;
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        const bool plain = m_pen.style() == Qt::NoPen && m_brush.style() == Qt::SolidPattern &&
                           m_transform.type() <= QTransform::TxScale;
        for (int i = 0; i < count; ++i) {
            if (plain) {
                m_out.fill(m_transform.mapRect(rects[i]), m_brush.color(), m_clip);
            } else {
                QPainterPath path;
                path.addRect(rects[i]);
                other(path);
            }
        }
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    void drawLines(const QLineF *lines, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        other(path);
    }
    void drawLines(const QLine *lines, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        other(path);
    }
    void drawEllipse(const QRectF &rect) override
    {
        QPainterPath path;
        path.addEllipse(rect);
        other(path);
    }
    void drawPath(const QPainterPath &path) override { other(path); }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        const QBrush brush = m_brush;
        if (mode == PolylineMode)
            m_brush = Qt::NoBrush;
        other(path);
        m_brush = brush;
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QList<QPointF> real;
        for (int i = 0; i < count; ++i)
            real << QPointF(points[i]);
        drawPolygon(real.constData(), count, mode);
    }
    void drawPoints(const QPointF *, int) override { m_out.faithful = false; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &,
                   Qt::ImageConversionFlags) override
    {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override
    {
        m_out.faithful = false;
    }
    void drawTextItem(const QPointF &, const QTextItem &) override {}

private:
    void other(const QPainterPath &path)
    {
        Decoration::Group group;
        group.rects = false;
        group.path = path;
        group.pen = m_pen;
        group.brush = m_brush;
        group.transform = m_transform;
        group.clipped = m_clip.has_value();
        if (m_clip)
            group.clip = *m_clip;
        group.bounds = m_transform.mapRect(path.controlPointRect()).adjusted(-4, -4, 4, 4);
        m_out.groups << group;
    }

    Decoration &m_out;
    QTransform m_transform;
    QBrush m_brush;
    QPen m_pen;
    std::optional<QRectF> m_clip;
};

// A device that records what is painted on it, at the layouts' resolution.
class DecorationDevice : public QPaintDevice
{
public:
    explicit DecorationDevice(Decoration &out) : m_engine(out) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1 << 24;
        case PdmWidthMM:
        case PdmHeightMM:
            return int((1 << 24) * 25.4 / kLayoutDpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kLayoutDpi;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    mutable DecorationEngine m_engine;
};

// A known page: which layout's which page, and the band row the layout's first blank row of
// the band it starts in stands for.
struct PageRef
{
    int probe = 0;
    int page = 0;
    int cutFirst = 0;
};

QList<QDomElement> childElements(const QDomElement &parent)
{
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out << e;
    return out;
}

bool isCell(const QDomElement &e)
{
    return hasTag(e, u"td"_s) || hasTag(e, u"th"_s);
}

// The rows of a table itself (not of tables inside it), in document order, with whether each
// is a column title.
QList<QPair<QDomElement, bool>> tableRows(const QDomElement &table)
{
    QList<QPair<QDomElement, bool>> rows;
    for (const QDomElement &part : childElements(table)) {
        if (hasTag(part, u"tr"_s)) {
            rows << qMakePair(part, false);
        } else if (hasTag(part, u"thead"_s) || hasTag(part, u"tbody"_s) ||
                   hasTag(part, u"tfoot"_s)) {
            for (const QDomElement &tr : childElements(part))
                if (hasTag(tr, u"tr"_s))
                    rows << qMakePair(tr, hasTag(part, u"thead"_s));
        }
    }
    return rows;
}

QList<QDomElement> tablesOf(const QDomDocument &doc)
{
    QList<QDomElement> all;
    if (!doc.documentElement().isNull())
        collectElements(doc.documentElement(), all);
    QList<QDomElement> tables;
    for (const QDomElement &e : std::as_const(all))
        if (hasTag(e, u"table"_s))
            tables << e;
    return tables;
}

int spanOf(const QDomElement &cell, const QString &attribute)
{
    bool ok = false;
    const int span = cell.attribute(attribute).toInt(&ok);
    return ok && span > 0 ? span : 1;
}

// A cell's text as the report shows it: white space run together as in the template's HTML,
// a line break where the value has one.
QString shownText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    bool lineStart = true;
    for (const QChar c : text) {
        if (c == u'\n') {
            out += QChar::LineSeparator;
            space = false;
            lineStart = true;
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f') {
            space = !lineStart;
        } else {
            if (space)
                out += u' ';
            out += c;
            space = false;
            lineStart = false;
        }
    }
    return out;
}

// The lines a text takes in a cell.
int linesOf(const CellLook &look, const QString &text)
{
    if (text.isEmpty())
        return 1;
    if (!text.contains(QChar::LineSeparator)) {
        // Most texts are short numbers and codes that fit easily: summing the advances of
        // their characters says so without shaping them.
        double width = 0;
        bool simple = true;
        for (const QChar c : text) {
            if (c.unicode() >= 128) {
                simple = false;
                break;
            }
            width += look.advances[c.unicode()];
        }
        if (simple && width + 4 <= look.lineWidth)
            return 1;
    }
    QTextLayout layout(text, look.font, &layoutDevice());
    layout.setTextOption(look.option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(look.lineWidth);
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

double rowTop(QTextDocument &doc, QTextTable *table, int row)
{
    double top = std::numeric_limits<double>::max();
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (!cell.isValid() || cell.row() != row || cell.column() != c)
            continue;
        const QTextBlock block = cell.firstCursorPosition().block();
        top = std::min(top, doc.documentLayout()->blockBoundingRect(block).top());
    }
    return top;
}

// What a blank cell of a page layout holds until the document is built.
constexpr char16_t kMark = u'X';

const QList<double> &Probe::rowTops(const QTextTable *table) const
{
    auto found = tops.find(table);
    if (found != tops.end())
        return *found;
    QList<double> list;
    for (int row = 0; row < table->rows(); ++row)
        list << rowTop(*doc, const_cast<QTextTable *>(table), row);
    return *tops.insert(table, list);
}

const Probe::RowPlaces &Probe::placesOf(qsizetype rowsIndex) const
{
    if (places.size() < size_t(rows.size()))
        places.resize(size_t(rows.size()));
    std::unique_ptr<RowPlaces> &place = places[size_t(rowsIndex)];
    if (place)
        return *place;
    place = std::make_unique<RowPlaces>();
    const Rows &of = rows.at(rowsIndex);
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const int firstColumn = of.columns.isEmpty() ? 0 : of.columns.first();
    for (int r = 0; r < of.count; ++r) {
        const QRectF box = layout->blockBoundingRect(
            of.table->cellAt(of.firstRow + r, firstColumn).firstCursorPosition().block());
        place->tops << box.top();
        place->bottoms << box.bottom();
        QList<Cell> cells;
        for (const int column : of.columns) {
            const QTextBlock block =
                of.table->cellAt(of.firstRow + r, column).firstCursorPosition().block();
            Cell cell;
            cell.origin = layout->blockBoundingRect(block).topLeft();
            for (int l = 0; l < block.layout()->lineCount(); ++l)
                cell.lines << block.layout()->lineAt(l).position();
            cells << cell;
        }
        place->cells << cells;
    }
    return *place;
}

// Why a band engine gives up on a template: the report is laid out whole.
struct NotByBands
{
};

} // namespace

// ---------------------------------------------------------------------------------------------

class TReportPages::Engine
{
public:
    Engine(const TReport &report, const QPageLayout &pageLayout, Layout preferred);

    Layout layout() const { return m_layout; }
    QString title;

    bool learn(const QDeadlineTimer &deadline, const ReportProgressFunction &progress);
    // Begins reading the bands' lists, so that how many rows they hold is known.
    void beginReading()
    {
        if (m_layout == Layout::Bands && !m_complete)
            startReading();
    }
    bool complete() const { return m_complete; }
    int pageCount() const { return int(m_pages.size()); }
    // The printed area's width to its height.
    double aspect() const { return m_width / (m_body + m_footer); }
    int rowsRead() const;
    int rowsExpected() const;
    void paintPage(QPainter &painter, int page, const QRectF &target) const;
    QPageLayout pageLayout;

private:
    // Bands.
    void readTemplate();
    void measureCells();
    void startReading();
    bool readChunk(int band, int rows);
    void ensureRows(int band, int upTo);
    ProbePlan planFor(int cutTable, int cutItem, int cutFirst, int candidates);
    int probeId(const ProbePlan &plan);
    Probe &probe(int id) const;
    std::unique_ptr<Probe> buildProbe(const ProbePlan &plan, bool keepMarks = false) const;
    void paginateOnce();
    void paintRows(QPainter &painter, const Probe &probe, const PageRef &ref,
                   const QRectF &view) const;
    const Decoration &decorationOf(const Probe &layoutOfPage, int page) const;
    // The whole document.
    void learnWhole(const ReportProgressFunction &progress);

    const TReport &m_report;
    Layout m_layout = Layout::Bands;
    double m_width = 0;  // of the printed area, in layout pixels
    double m_body = 0;   // height of the text of one page
    double m_footer = 0; // height of the page number's strip below it
    QDomDocument m_filled;
    QList<BandTable> m_tables;
    QList<Band> m_bands;
    QList<QList<CellLook>> m_looks; // per band, per band cell
    std::vector<RowSpool> m_spools;
    QList<QList<quint16>> m_shapes;    // per band, per row read: 0 one line a cell, else 1 + index
    QList<QList<quint8>> m_shapeLines; // the lines per cell of each other shape
    QList<bool> m_readAll;             // per band: its list read to its end
    // While the lists are read: the read they are read in, and a reader per band.
    bool m_readingStarted = false;
    std::vector<std::unique_ptr<ReadTransaction>> m_snapshots;
    std::vector<std::unique_ptr<TWholeList>> m_readers;
    int m_rowsExpected = -1;
    mutable QHash<QString, QImage> m_pictures;

    QList<ProbePlan> m_plans;
    QHash<QByteArray, int> m_planIds;
    mutable std::list<std::pair<int, std::unique_ptr<Probe>>> m_probes; // most recent first

    QList<PageRef> m_pages;
    bool m_complete = false;
    // Where the next page starts.
    int m_cutTable = -1;
    int m_cutItem = 0;
    int m_cutFirst = 0;
    int m_candidates = kFirstCandidates;
    QHash<QPair<int, int>, bool> m_verified; // layout -> next layout: its start matches

    // Single-line texts shaped, per band, per band cell.
    mutable QList<QList<QHash<QString, std::shared_ptr<QTextLayout>>>> m_shaped;
};

TReportPages::Engine::Engine(const TReport &report, const QPageLayout &layoutOfPages,
                             Layout preferred)
    : pageLayout(layoutOfPages), m_report(report), m_layout(preferred)
{
    if (!report.loaded())
        throw ReportError(u"هیچ قالب گزارشی بار نشده است"_s);
    title = report.title();
    const QRect area = pageLayout.paintRectPixels(kLayoutDpi);
    m_width = area.width();
    m_footer = kLayoutDpi * 0.4; // room for the page number at each page's foot
    m_body = std::max(1.0, area.height() - m_footer);
    m_filled = report.filledTemplate();

    // Every band's list and field is checked before anything is read.
    const QList<QDomElement> bands = elementsWithAttribute(m_filled, kBand);
    for (const QDomElement &band : bands) {
        const TReport::Source source = report.bandSource(band.attribute(kBand));
        QList<QDomElement> cells;
        collectElements(band, cells);
        for (const QDomElement &cell : std::as_const(cells))
            if (cell.hasAttribute(kField))
                report.columnOf(source, cell.attribute(kField));
    }
    if (m_layout == Layout::Bands) {
        try {
            readTemplate();
            measureCells();
        } catch (const NotByBands &) {
            m_layout = Layout::WholeDocument;
            m_tables.clear();
            m_bands.clear();
            m_looks.clear();
            m_spools.clear();
            m_shapes.clear();
            m_readAll.clear();
        }
    }
}

int TReportPages::Engine::rowsRead() const
{
    int rows = 0;
    for (const RowSpool &spool : m_spools)
        rows += spool.count();
    return rows;
}

int TReportPages::Engine::rowsExpected() const
{
    return m_rowsExpected;
}

void TReportPages::Engine::readTemplate()
{
    const QList<QDomElement> domTables = tablesOf(m_filled);
    const QList<QDomElement> bands = elementsWithAttribute(m_filled, kBand);
    if (bands.isEmpty())
        throw NotByBands(); // nothing repeats: the whole document is the page layout
    for (const QDomElement &tr : bands) {
        // A band is a row of a table that stands in the report's body itself.
        const QDomElement group = tr.parentNode().toElement();
        const QDomElement table =
            hasTag(group, u"table"_s) ? group : group.parentNode().toElement();
        if (!hasTag(tr, u"tr"_s) || !hasTag(table, u"table"_s) ||
            !(hasTag(group, u"table"_s) || hasTag(group, u"tbody"_s)) ||
            !hasTag(table.parentNode().toElement(), u"body"_s))
            throw NotByBands();
        QList<QDomElement> inside;
        collectElements(tr, inside);
        for (qsizetype i = 1; i < inside.size(); ++i)
            if (inside.at(i).hasAttribute(kBand) || hasTag(inside.at(i), u"table"_s))
                throw NotByBands();
        const int domTable = int(domTables.indexOf(table));
        auto found = std::find_if(m_tables.begin(), m_tables.end(), [domTable](const BandTable &t) {
            return t.domTable == domTable;
        });
        if (found == m_tables.end()) {
            BandTable bandTable;
            bandTable.domTable = domTable;
            bool titles = true;
            for (const auto &[row, header] : tableRows(table)) {
                if (hasTag(row.parentNode().toElement(), u"tfoot"_s))
                    throw NotByBands();
                if (header && !titles)
                    throw NotByBands(); // titles below rows: not where the layout repeats them
                titles = header;
                QList<QDomElement> cells;
                collectElements(row, cells);
                for (const QDomElement &cell : std::as_const(cells))
                    if (isCell(cell) && spanOf(cell, u"rowspan"_s) > 1)
                        throw NotByBands();
                if (header)
                    ++bandTable.headerRows;
                else
                    bandTable.itemBand << (row.hasAttribute(kBand) ? -2 : -1);
            }
            m_tables << bandTable;
            found = m_tables.end() - 1;
        }
        Band band;
        band.dataset = tr.attribute(kBand);
        band.source = m_report.bandSource(band.dataset);
        band.table = int(found - m_tables.begin());
        // Its place among the table's rows below the titles.
        int item = 0;
        for (const auto &[row, header] : tableRows(table)) {
            if (header)
                continue;
            if (row == tr)
                break;
            ++item;
        }
        band.item = item;
        found->itemBand[item] = int(m_bands.size());
        const QList<QDomElement> cells = childElements(tr);
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!isCell(cells.at(c)))
                throw NotByBands();
            BandCell cell;
            cell.cell = int(c);
            if (cells.at(c).hasAttribute(kField)) {
                const QString field = cells.at(c).attribute(kField);
                cell.pieces << Piece{true, field, m_report.columnOf(band.source, field)};
            } else {
                // Fields inside the cell: its text with theirs in place.
                bool any = false;
                std::function<void(const QDomNode &)> walk = [&](const QDomNode &node) {
                    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling()) {
                        if (n.isText() || n.isCDATASection()) {
                            cell.pieces << Piece{false, n.nodeValue(), -1};
                        } else if (n.isElement()) {
                            const QDomElement e = n.toElement();
                            if (e.hasAttribute(kField)) {
                                const QString field = e.attribute(kField);
                                cell.pieces
                                    << Piece{true, field, m_report.columnOf(band.source, field)};
                                any = true;
                            } else if (hasTag(e, u"br"_s)) {
                                cell.pieces << Piece{false, u"\n"_s, -1};
                            } else if (hasTag(e, u"img"_s)) {
                                throw NotByBands();
                            } else {
                                walk(e);
                            }
                        }
                    }
                };
                walk(cells.at(c));
                if (!any)
                    continue; // the cell shows the template's own content on every row
            }
            band.cells << cell;
        }
        m_bands << band;
    }
    m_spools.resize(size_t(m_bands.size()));
    m_shapes.resize(m_bands.size());
    m_readAll.fill(false, m_bands.size());
    m_shaped.resize(m_bands.size());
}

void TReportPages::Engine::measureCells()
{
    // A layout of the report's start with one blank row in every band: where the cells are and
    // how each shows its text.
    ProbePlan plan;
    for (qsizetype b = 0; b < m_bands.size(); ++b)
        plan.bands << ProbePlan::Rows{int(b), 0, {0}, false};
    const std::unique_ptr<Probe> layout = buildProbe(plan, true);
    for (const Probe::TableRows &table : std::as_const(layout->tables)) {
        const QList<QTextLength> widths = table.text->format().columnWidthConstraints();
        if (widths.size() != table.text->columns())
            throw NotByBands();
        for (const QTextLength &width : widths)
            if (width.type() == QTextLength::VariableLength)
                throw NotByBands(); // its columns would follow the widths of the rows' texts
    }
    m_looks.resize(m_bands.size());
    for (const Probe::Rows &rows : std::as_const(layout->rows)) {
        QList<CellLook> &looks = m_looks[rows.band];
        for (const int column : rows.columns) {
            const QTextBlock block =
                rows.table->cellAt(rows.firstRow, column).firstCursorPosition().block();
            const QTextLayout *text = block.layout();
            if (text->lineCount() != 1)
                throw NotByBands();
            CellLook look;
            // The format of the text where the field's text goes.
            const QTextCharFormat format = block.begin().fragment().charFormat();
            look.font = QFont(format.font().resolve(layout->doc->defaultFont()), &layoutDevice());
            look.option = text->textOption();
            look.lineWidth = text->lineAt(0).width();
            look.leadingIncluded = text->lineAt(0).leadingIncluded();
            if (format.foreground().style() != Qt::NoBrush)
                look.color = format.foreground().color();
            const QFontMetricsF metrics(look.font, &layoutDevice());
            for (int c = 0; c < 128; ++c)
                look.advances[size_t(c)] = metrics.horizontalAdvance(QChar(c));
            looks << look;
        }
    }
    m_shaped.resize(m_bands.size());
    for (qsizetype b = 0; b < m_bands.size(); ++b)
        m_shaped[b].resize(m_bands.at(b).cells.size());
}

void TReportPages::Engine::startReading()
{
    if (m_readingStarted)
        return;
    m_readingStarted = true;
    // Every band's list read whole, in its order, from one state of the database: one read
    // for all of them, ended as soon as the last row is read.
    QList<TConnection *> connections;
    for (const Band &band : std::as_const(m_bands)) {
        if (!band.source.dataSet)
            throw ReportError(u"داده‌های «%1» گزارش در دسترس نیست"_s.arg(
                band.dataset));
        TConnection *connection = band.source.dataSet->connection();
        if (connection && !connections.contains(connection)) {
            connections << connection;
            m_snapshots.push_back(std::make_unique<ReadTransaction>(connection));
        }
    }
    for (const Band &band : std::as_const(m_bands))
        m_readers.push_back(std::make_unique<TWholeList>(*band.source.dataSet));
    m_rowsExpected = 0;
    for (const auto &reader : m_readers)
        m_rowsExpected += int(reader->count());
}

bool TReportPages::Engine::readChunk(int band, int rows)
{
    if (m_readAll.at(band))
        return false;
    startReading();
    const Band &readBand = m_bands.at(band);
    TWholeList &reader = *m_readers.at(size_t(band));
    RowSpool &spool = m_spools[size_t(band)];
    QStringList texts;
    QList<quint8> lines(readBand.cells.size());
    const QList<CellLook> &looks = m_looks.at(band);
    for (int n = 0; n < rows; ++n) {
        const int row = spool.count();
        if (!reader.next()) {
            m_readAll[band] = true;
            if (!m_readAll.contains(false)) {
                m_readers.clear();
                m_snapshots.clear();
            }
            return false;
        }
        texts.clear();
        bool single = true;
        for (qsizetype c = 0; c < readBand.cells.size(); ++c) {
            QString text;
            for (const Piece &piece : readBand.cells.at(c).pieces)
                text += piece.field ? m_report.fieldText(readBand.source, row, piece.text,
                                                         piece.column, reader.row())
                                    : piece.text;
            text = shownText(text);
            const int count = std::min(255, linesOf(looks.at(c), text));
            lines[c] = quint8(count);
            single = single && count == 1;
            texts << text;
        }
        spool.append(texts);
        quint16 shape = 0;
        if (!single) {
            qsizetype index = m_shapeLines.indexOf(lines);
            if (index < 0) {
                index = m_shapeLines.size();
                m_shapeLines << lines;
            }
            shape = quint16(std::min<qsizetype>(index + 1, 65535));
        }
        m_shapes[band] << shape;
    }
    return true;
}

void TReportPages::Engine::ensureRows(int band, int upTo)
{
    while (m_spools.at(size_t(band)).count() < upTo &&
           readChunk(band, std::min(kReadChunk, upTo - m_spools.at(size_t(band)).count())))
        ;
}

ProbePlan TReportPages::Engine::planFor(int cutTable, int cutItem, int cutFirst, int candidates)
{
    ProbePlan plan;
    plan.cutTable = cutTable;
    plan.cutItem = cutItem;
    bool reached = true;
    for (qsizetype b = 0; b < m_bands.size(); ++b) {
        const Band &band = m_bands.at(b);
        if (cutTable >= 0 &&
            (band.table < cutTable || (band.table == cutTable && band.item < cutItem)))
            continue; // on earlier pages
        ProbePlan::Rows rows;
        rows.band = int(b);
        if (reached) {
            rows.first = band.table == cutTable && band.item == cutItem ? cutFirst : 0;
            ensureRows(int(b), rows.first + candidates + 1);
            const int read = m_spools.at(size_t(b)).count();
            const int count = std::clamp(read - rows.first, 0, candidates);
            rows.shapes = m_shapes.at(b).mid(rows.first, count);
            rows.complete = m_readAll.at(b) && rows.first + count == read;
            reached = rows.complete;
        }
        plan.bands << rows;
    }
    return plan;
}

int TReportPages::Engine::probeId(const ProbePlan &plan)
{
    const QByteArray key = plan.key();
    const auto found = m_planIds.constFind(key);
    if (found != m_planIds.cend())
        return *found;
    const int id = int(m_plans.size());
    m_plans << plan;
    m_planIds.insert(key, id);
    return id;
}

Probe &TReportPages::Engine::probe(int id) const
{
    for (auto it = m_probes.begin(); it != m_probes.end(); ++it) {
        if (it->first == id) {
            m_probes.splice(m_probes.begin(), m_probes, it);
            return *m_probes.front().second;
        }
    }
    m_probes.emplace_front(id, buildProbe(m_plans.at(id)));
    while (m_probes.size() > size_t(kProbesKept))
        m_probes.pop_back();
    return *m_probes.front().second;
}

std::unique_ptr<Probe> TReportPages::Engine::buildProbe(const ProbePlan &plan, bool keepMarks) const
{
    QDomDocument doc = m_filled.cloneNode(true).toDocument();
    const QList<QDomElement> domTables = tablesOf(doc);
    const QList<QDomElement> bandRows = elementsWithAttribute(doc, kBand);
    // The rows below the titles of each band table, before anything is taken out.
    QList<QList<QDomElement>> items;
    for (const BandTable &table : m_tables) {
        QList<QDomElement> rows;
        for (const auto &[row, header] : tableRows(domTables.at(table.domTable)))
            if (!header)
                rows << row;
        items << rows;
    }
    if (plan.cutTable >= 0) {
        // The page starts with this table: what comes before it is on earlier pages.
        const QDomElement table = domTables.at(m_tables.at(plan.cutTable).domTable);
        QDomNode body = table.parentNode();
        while (!body.firstChild().isNull() && body.firstChild() != table)
            body.removeChild(body.firstChild());
        for (int i = 0; i < plan.cutItem; ++i)
            items[plan.cutTable][i].parentNode().removeChild(items[plan.cutTable][i]);
    }
    auto probe = std::make_unique<Probe>();
    // Each band's blank rows, in place of its row of the template.
    QList<int> bandCount(m_bands.size(), 0);
    for (const ProbePlan::Rows &rows : plan.bands) {
        QDomElement tr = bandRows.at(rows.band);
        QDomNode parent = tr.parentNode();
        const QList<BandCell> &cells = m_bands.at(rows.band).cells;
        for (const quint16 shape : rows.shapes) {
            QDomElement copy = tr.cloneNode(true).toElement();
            copy.removeAttribute(kBand);
            const QList<QDomElement> tds = childElements(copy);
            for (qsizetype c = 0; c < cells.size(); ++c) {
                QDomElement td = tds.at(cells.at(c).cell);
                while (!td.firstChild().isNull())
                    td.removeChild(td.firstChild());
                // A mark where the text goes, taken out again once the document is built: an
                // empty cell would not take the cell's formats as one with text does.
                td.appendChild(doc.createTextNode(QString(kMark)));
                const int lines = shape == 0 ? 1 : m_shapeLines.at(shape - 1).at(c);
                for (int l = 1; l < lines; ++l)
                    td.appendChild(doc.createElement(u"br"_s));
            }
            parent.insertBefore(copy, tr);
        }
        parent.removeChild(tr);
        bandCount[rows.band] = int(rows.shapes.size());
    }
    // Bands before the cut went with their rows; the rows of a band that is not reached yet
    // are left out.
    for (qsizetype b = 0; b < m_bands.size(); ++b)
        if (!bandRows.at(b).parentNode().isNull())
            bandRows.at(b).parentNode().removeChild(bandRows.at(b));

    // Which text tables the band tables became: the tables left, in document order.
    const QList<QDomElement> remaining = tablesOf(doc);
    QList<int> textIndex(m_tables.size(), -1);
    for (qsizetype t = 0; t < m_tables.size(); ++t)
        textIndex[t] = int(remaining.indexOf(domTables.at(m_tables.at(t).domTable)));
    // Whether a table is mirrored decides the columns of the band cells.
    const bool rtl = doc.documentElement()
                         .attribute(u"dir"_s, u"rtl"_s)
                         .compare(u"ltr"_s, Qt::CaseInsensitive) != 0;
    QList<QList<int>> columns(m_bands.size());
    for (qsizetype b = 0; b < m_bands.size(); ++b) {
        const QDomElement table = domTables.at(m_tables.at(m_bands.at(b).table).domTable);
        const bool mirrored =
            rtl && table.attribute(u"dir"_s).compare(u"ltr"_s, Qt::CaseInsensitive) != 0;
        QList<int> spans;
        for (const QDomElement &td : childElements(bandRows.at(b)))
            spans << spanOf(td, u"colspan"_s);
        for (const BandCell &cell : m_bands.at(b).cells) {
            int column = 0;
            for (int c = 0; c < int(spans.size()); ++c)
                if (mirrored ? c > cell.cell : c < cell.cell)
                    column += spans.at(c);
            columns[b] << column;
        }
    }

    probe->doc = m_report.textDocument(doc, &m_pictures);
    QTextDocument &text = *probe->doc;

    QList<QTextTable *> textTables;
    // In document order: a depth-first walk.
    std::function<void(QTextFrame *)> walk = [&](QTextFrame *frame) {
        for (QTextFrame *child : frame->childFrames()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                textTables << table;
            walk(child);
        }
    };
    walk(text.rootFrame());
    if (textTables.size() != remaining.size())
        throw NotByBands();

    for (qsizetype t = 0; t < m_tables.size(); ++t) {
        if (textIndex.at(t) < 0)
            continue;
        const BandTable &table = m_tables.at(t);
        Probe::TableRows rows;
        rows.table = int(t);
        rows.text = textTables.at(textIndex.at(t));
        rows.headerRows = table.headerRows;
        const int firstItem = plan.cutTable == int(t) ? plan.cutItem : 0;
        int textRow = table.headerRows;
        for (int item = firstItem; item < int(table.itemBand.size()); ++item) {
            const int band = table.itemBand.at(item);
            if (band < 0) {
                rows.rows << Probe::TableRows::Row{item, -1};
                ++textRow;
                continue;
            }
            Probe::Rows bandRowsOfProbe;
            bandRowsOfProbe.band = band;
            bandRowsOfProbe.table = rows.text;
            bandRowsOfProbe.firstRow = textRow;
            bandRowsOfProbe.count = bandCount.at(band);
            bandRowsOfProbe.columns = columns.at(band);
            for (int r = 0; r < bandRowsOfProbe.count; ++r)
                rows.rows << Probe::TableRows::Row{item, r};
            textRow += bandRowsOfProbe.count;
            if (bandRowsOfProbe.count > 0)
                probe->rows << bandRowsOfProbe;
        }
        if (rows.text->rows() != textRow || (textRow == 0 && !rows.rows.isEmpty()))
            throw NotByBands();
        for (const Probe::Rows &bandRowsOfProbe : std::as_const(probe->rows)) {
            if (bandRowsOfProbe.table != rows.text)
                continue;
            for (const int column : bandRowsOfProbe.columns) {
                const QTextTableCell cell = rows.text->cellAt(bandRowsOfProbe.firstRow, column);
                if (!cell.isValid() || cell.column() != column ||
                    cell.row() != bandRowsOfProbe.firstRow)
                    throw NotByBands();
            }
        }
        probe->tables << rows;
    }
    if (!keepMarks) {
        for (const Probe::Rows &rows : std::as_const(probe->rows)) {
            for (int r = 0; r < rows.count; ++r) {
                for (const int column : rows.columns) {
                    QTextCursor cursor =
                        rows.table->cellAt(rows.firstRow + r, column).firstCursorPosition();
                    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                    if (cursor.selectedText() != QString(kMark))
                        throw NotByBands();
                    cursor.removeSelectedText();
                }
            }
        }
    }
    text.documentLayout()->setPaintDevice(&layoutDevice());
    text.setPageSize(QSizeF(m_width, m_body));
    probe->pages = std::max(1, text.pageCount());
    return probe;
}

void TReportPages::Engine::paginateOnce()
{
    const ProbePlan plan = planFor(m_cutTable, m_cutItem, m_cutFirst, m_candidates);
    const int id = probeId(plan);
    Probe &layoutOfPage = probe(id);
    bool whole = true;
    const ProbePlan::Rows *open = nullptr;
    for (const ProbePlan::Rows &rows : plan.bands) {
        if (!rows.complete) {
            whole = false;
            open = &rows;
            break;
        }
    }
    if (whole) {
        // Every row left is in this layout: its pages are the report's last.
        for (int page = 0; page < layoutOfPage.pages; ++page)
            m_pages << PageRef{id, page, m_cutFirst};
        m_complete = true;
        return;
    }
    const auto grow = [this] {
        if (m_candidates >= kMostCandidates)
            throw NotByBands();
        m_candidates *= 2;
    };
    // The page where the layout's rows run out is not known whole: the pages before it are.
    int lastPage = 0;
    for (const Probe::Rows &rows : std::as_const(layoutOfPage.rows)) {
        if (rows.band == open->band && rows.count > 0) {
            const double top = layoutOfPage.rowTops(rows.table).at(rows.firstRow + rows.count - 1);
            lastPage = int(std::floor(top / m_body));
        }
    }
    if (open->shapes.isEmpty() || lastPage == 0) {
        grow();
        return;
    }
    // The next page must start at a row of a band table, with the table's titles above it.
    const double pageTop = lastPage * m_body;
    int nextTable = -1;
    int nextItem = 0;
    int nextFirst = 0;
    double offset = 0;
    for (const Probe::TableRows &table : std::as_const(layoutOfPage.tables)) {
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            const double top = layoutOfPage.rowTops(table.text).at(table.headerRows + int(r));
            if (top < pageTop - 0.01)
                continue;
            const Probe::TableRows::Row &row = table.rows.at(r);
            nextTable = table.table;
            nextItem = row.item;
            if (row.bandRow >= 0) {
                const int band = m_tables.at(table.table).itemBand.at(row.item);
                const ProbePlan::Rows *of = nullptr;
                for (const ProbePlan::Rows &rows : plan.bands)
                    if (rows.band == band)
                        of = &rows;
                nextFirst = of->first + row.bandRow;
            }
            offset = top - pageTop;
            break;
        }
        if (nextTable >= 0)
            break;
    }
    if (nextTable < 0) {
        grow();
        return;
    }
    // The next page laid out on its own starts as it does here (its titles and first row in
    // the same places), or the rows do not fall into pages this way.
    const ProbePlan next = planFor(nextTable, nextItem, nextFirst, m_candidates);
    const int nextId = probeId(next);
    const QPair<int, int> pair(id, nextId);
    if (!m_verified.contains(pair)) {
        Probe &nextLayout = probe(nextId);
        bool same = false;
        for (const Probe::TableRows &table : std::as_const(nextLayout.tables)) {
            if (table.table != nextTable || table.rows.isEmpty())
                continue;
            const double top = nextLayout.rowTops(table.text).at(table.headerRows);
            same = std::abs(top - offset) < 0.01 && top < m_body;
        }
        m_verified.insert(pair, same);
        probe(id); // keep this layout the most recent: its pages are painted first
    }
    if (!m_verified.value(pair)) {
        grow();
        return;
    }
    for (int page = 0; page < lastPage; ++page)
        m_pages << PageRef{id, page, m_cutFirst};
    m_cutTable = nextTable;
    m_cutItem = nextItem;
    m_cutFirst = nextFirst;
}

void TReportPages::Engine::learnWhole(const ReportProgressFunction &progress)
{
    auto whole = std::make_unique<Probe>();
    whole->doc = m_report.wholeDocument(progress);
    whole->doc->documentLayout()->setPaintDevice(&layoutDevice());
    whole->doc->setPageSize(QSizeF(m_width, m_body));
    whole->pages = std::max(1, whole->doc->pageCount());
    m_plans = {ProbePlan()};
    m_probes.clear();
    m_probes.emplace_front(0, std::move(whole));
    m_pages.clear();
    for (int page = 0; page < m_probes.front().second->pages; ++page)
        m_pages << PageRef{0, page, 0};
    m_complete = true;
}

bool TReportPages::Engine::learn(const QDeadlineTimer &deadline,
                                 const ReportProgressFunction &progress)
{
    if (m_layout == Layout::WholeDocument) {
        if (!m_complete)
            learnWhole(progress);
        return true;
    }
    try {
        while (!m_complete) {
            // Reading runs ahead of the pages, so that the lists are read through soon.
            for (qsizetype b = 0; b < m_bands.size(); ++b) {
                if (!m_readAll.at(b)) {
                    readChunk(int(b), kReadChunk);
                    break;
                }
            }
            paginateOnce();
            if (deadline.hasExpired())
                break;
        }
    } catch (const NotByBands &) {
        m_layout = Layout::WholeDocument;
        m_probes.clear();
        learnWhole(progress);
    }
    return m_complete;
}

void TReportPages::Engine::paintRows(QPainter &painter, const Probe &probe, const PageRef &ref,
                                     const QRectF &view) const
{
    const ProbePlan &plan = m_plans.at(ref.probe);
    const int cutBand =
        plan.cutTable >= 0 ? m_tables.at(plan.cutTable).itemBand.value(plan.cutItem) : -1;
    for (qsizetype index = 0; index < probe.rows.size(); ++index) {
        const Probe::Rows &rows = probe.rows.at(index);
        const Band &band = m_bands.at(rows.band);
        if (band.cells.isEmpty())
            continue;
        const int first = rows.band == cutBand ? ref.cutFirst : 0;
        const Probe::RowPlaces &places = probe.placesOf(index);
        // The blank rows on this page: those whose cells reach into it.
        const auto from =
            std::lower_bound(places.bottoms.cbegin(), places.bottoms.cend(), view.top()) -
            places.bottoms.cbegin();
        const auto to = std::upper_bound(places.tops.cbegin(), places.tops.cend(), view.bottom()) -
                        places.tops.cbegin();
        if (from >= to)
            continue;
        const QList<QStringList> texts =
            m_spools.at(size_t(rows.band))
                .read(first + int(from), int(to - from), int(band.cells.size()));
        for (qsizetype r = from; r < to; ++r) {
            const QStringList &row = texts.at(r - from);
            for (qsizetype c = 0; c < band.cells.size(); ++c) {
                const QString &text = row.at(c);
                if (text.isEmpty())
                    continue;
                const CellLook &look = m_looks.at(rows.band).at(c);
                const Probe::Cell &blank = places.cells.at(r).at(c);
                painter.setPen(look.color);
                if (blank.lines.size() == 1 && !text.contains(QChar::LineSeparator)) {
                    // One line: shaped once per distinct value of the cell.
                    auto &shaped = m_shaped[rows.band][c];
                    if (shaped.size() > kShapedKept && !shaped.contains(text))
                        shaped.clear();
                    std::shared_ptr<QTextLayout> &layout = shaped[text];
                    if (!layout) {
                        layout = std::make_shared<QTextLayout>(text, look.font, &layoutDevice());
                        layout->setTextOption(look.option);
                        layout->setCacheEnabled(true);
                        layout->beginLayout();
                        QTextLine line = layout->createLine();
                        line.setLineWidth(look.lineWidth);
                        line.setLeadingIncluded(look.leadingIncluded);
                        line.setPosition(QPointF(0, 0));
                        layout->endLayout();
                    }
                    layout->draw(&painter, blank.origin + blank.lines.first());
                    continue;
                }
                QTextLayout layout(text, look.font, &layoutDevice());
                layout.setTextOption(look.option);
                layout.beginLayout();
                double y = 0;
                for (int l = 0;; ++l) {
                    QTextLine line = layout.createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(look.lineWidth);
                    line.setLeadingIncluded(look.leadingIncluded);
                    // Each line where the blank cell has its line (across a page break too).
                    double x = 0;
                    if (l < blank.lines.size()) {
                        x = blank.lines.at(l).x();
                        y = blank.lines.at(l).y();
                    }
                    line.setPosition(QPointF(x, y));
                    y += line.height();
                }
                layout.endLayout();
                layout.draw(&painter, blank.origin);
            }
        }
    }
}

const Decoration &TReportPages::Engine::decorationOf(const Probe &layoutOfPage, int page) const
{
    if (layoutOfPage.decorations.size() < size_t(layoutOfPage.pages))
        layoutOfPage.decorations.resize(size_t(layoutOfPage.pages));
    std::unique_ptr<Decoration> &decoration = layoutOfPage.decorations[size_t(page)];
    if (decoration)
        return *decoration;
    decoration = std::make_unique<Decoration>();
    if (page > 0) {
        // A table that runs on from the page before repeats its titles here, drawn where its
        // blocks are not: the page is painted by the layout itself. Pages of alike rows all
        // use the first page of their layout.
        decoration->faithful = false;
        return *decoration;
    }
    const QRectF view(0, page * m_body, m_width, m_body);
    QTextDocument &doc = *layoutOfPage.doc;
    {
        DecorationDevice device(*decoration);
        QPainter recorder(&device);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&recorder, context);
    }
    decoration->merge();
    // The blocks with text on the page; the blank cells hold none.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (std::all_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c == QChar::LineSeparator; }) &&
            !block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            continue;
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        if (!box.intersects(view))
            continue;
        if (block.textList())
            decoration->faithful = false; // its markers are painted by the layout alone
        decoration->texts << Decoration::Text{block, box.topLeft() - block.layout()->position()};
    }
    return *decoration;
}

void TReportPages::Engine::paintPage(QPainter &painter, int page, const QRectF &target) const
{
    const PageRef &ref = m_pages.at(page);
    const Probe &layoutOfPage = probe(ref.probe);
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_width, target.height() / (m_body + m_footer));

    painter.save();
    painter.translate(0, -ref.page * m_body);
    const QRectF view(0, ref.page * m_body, m_width, m_body);
    painter.setClipRect(view, Qt::IntersectClip);
    const Decoration &decoration = decorationOf(layoutOfPage, ref.page);
    if (decoration.faithful) {
        decoration.paint(painter);
        painter.setPen(Qt::black);
        for (const Decoration::Text &text : decoration.texts) {
            painter.setPen(Qt::black);
            text.block.layout()->draw(&painter, text.offset, {}, view);
        }
    } else {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        layoutOfPage.doc->documentLayout()->draw(&painter, context);
    }
    paintRows(painter, layoutOfPage, ref, view);
    painter.restore();

    QFont footerFont = reportFont();
    footerFont.setPointSizeF(8);
    painter.setFont(QFont(footerFont, &layoutDevice()));
    painter.setPen(Qt::black);
    const QString number = m_complete ? u"صفحه %1 از %2"_s.arg(page + 1).arg(m_pages.size())
                                      : u"صفحه %1"_s.arg(page + 1);
    painter.drawText(QRectF(0, m_body, m_width, m_footer), Qt::AlignCenter, number);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

TReportPages::TReportPages(const TReport &report, const QPageLayout &pageLayout, Layout preferred)
    : m_engine(std::make_unique<Engine>(report, pageLayout, preferred))
{}

TReportPages::~TReportPages() = default;

TReportPages::Layout TReportPages::layout() const
{
    return m_engine->layout();
}

QString TReportPages::title() const
{
    return m_engine->title;
}

bool TReportPages::learn(int milliseconds)
{
    return m_engine->learn(QDeadlineTimer(milliseconds), {});
}

void TReportPages::learnAll(const ReportProgressFunction &progress)
{
    m_engine->beginReading(); // the rows to read are known from the start
    while (!m_engine->complete()) {
        const bool reading = m_engine->rowsExpected() != m_engine->rowsRead();
        if (progress) {
            const ReportProgress told =
                reading ? ReportProgress{ReportProgress::ReadingRows, rowsRead(), rowsExpected()}
                        : ReportProgress{ReportProgress::LayingOut, pageCount(), -1};
            if (!progress(told))
                throw ReportCancelled(kStopped);
        }
        m_engine->learn(QDeadlineTimer(0), progress); // one step at a time, each told
    }
}

bool TReportPages::complete() const
{
    return m_engine->complete();
}

int TReportPages::pageCount() const
{
    return m_engine->pageCount();
}

int TReportPages::rowsRead() const
{
    return m_engine->rowsRead();
}

int TReportPages::rowsExpected() const
{
    return m_engine->rowsExpected();
}

void TReportPages::paintPage(QPainter &painter, int page, const QRectF &target) const
{
    m_engine->paintPage(painter, page, target);
}

int TReportPages::print(QPagedPaintDevice &device, const ReportProgressFunction &progress,
                        const std::function<void()> &abort)
{
    learnAll(progress);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(u"چاپگر یا فایل خروجی آماده نیست"_s);
    // The printed area fills the device's; on other paper its proportions are kept.
    QSizeF size(device.width(), device.height());
    const double aspect = m_engine->aspect();
    if (std::abs(size.width() / size.height() - aspect) > 0.005) {
        if (size.width() / size.height() > aspect)
            size.setWidth(size.height() * aspect);
        else
            size.setHeight(size.width() / aspect);
    }
    const QRectF target(QPointF((device.width() - size.width()) / 2, 0), size);
    const int pages = pageCount();
    for (int page = 0; page < pages; ++page) {
        if (progress && !progress({ReportProgress::WritingPages, page, pages})) {
            if (abort)
                abort();
            painter.end();
            throw ReportCancelled(kStopped);
        }
        if (page > 0 && !device.newPage()) {
            painter.end();
            throw ReportError(u"صفحه %1 به چاپگر یا فایل خروجی نرسید"_s.arg(page + 1));
        }
        paintPage(painter, page, target);
    }
    if (progress && !progress({ReportProgress::WritingPages, pages, pages})) {
        if (abort)
            abort();
        painter.end();
        throw ReportCancelled(kStopped);
    }
    if (!painter.end())
        throw ReportError(u"چاپ به پایان نرسید"_s);
    return pages;
}

namespace {

// What went wrong with a file, in the user's words.
QString fileFault(const QFileDevice &file)
{
    switch (file.error()) {
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return u"در پوشه آن نمی‌توان فایل ساخت (پوشه نیست یا اجازه نوشتن در آن نیست)"_s;
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        return u"نوشتن روی دیسک ممکن نشد (دیسک پر است یا خطا دارد)"_s;
    case QFileDevice::RenameError:
        return u"فایل نوشته شد ولی جای فایل قبلی را نگرفت"_s;
    default:
        return u"خطای فایل"_s;
    }
}

} // namespace

int TReportPages::exportPdf(const QString &fileName, const ReportProgressFunction &progress)
{
    // Every page is known before the file is opened: a fault of the template or of reading
    // the rows leaves no file behind.
    learnAll(progress);
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    const auto failed = [&shown](const QFileDevice &file) {
        return ReportError(u"فایل PDF نوشته نشد: \u2068%1\u2069\n%2 (%3)"_s.arg(
            shown, fileFault(file), file.errorString()));
    };
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file);
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setResolution(kLayoutDpi);
        writer.setPageLayout(m_engine->pageLayout);
        writer.setTitle(title());
        writer.setCreator(u"Quillon"_s);
        try {
            pages = print(writer, progress);
        } catch (...) {
            file.cancelWriting();
            throw;
        }
    }
    if (!file.commit())
        throw failed(file);
    return pages;
}
