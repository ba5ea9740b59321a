#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class TDataMod;
class TRowSource;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;
class QRectF;
class QTextDocument;

// A print that cannot go on: a missing or malformed template, a named object the program needs
// and the template lacks, an output file that cannot be written. The message is for the user.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message);
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A print the user stopped (see ReportProgress): nothing was written.
class ReportCancelled : public ReportError
{
public:
    using ReportError::ReportError;
};

// How far a long print has come: rows read from the bands' lists, pages laid out, pages
// written. total is -1 while it is not known yet (a list that learns its length as it is read,
// pages still being counted).
struct ReportProgress
{
    enum Step
    {
        ReadingRows,
        LayingOut,
        WritingPages
    };
    Step step = ReadingRows;
    int done = 0;
    int total = -1;
};

// Told as a print goes on; false stops it (ReportCancelled).
using ReportProgressFunction = std::function<bool(const ReportProgress &)>;

// A named object of a loaded template: an element carrying data-name. A text object ("memo")
// shows its text, or, when it carries data-field, the value of that field of the band's row.
// A picture is an img element. The handle stays valid while the template stays loaded.
class ReportObject
{
public:
    ReportObject() = default;
    explicit ReportObject(QDomElement element) : m_element(std::move(element)) {}

    bool isNull() const { return m_element.isNull(); }
    QString name() const;
    bool isPicture() const;

    QString text() const;
    void setText(const QString &text);
    QString dataField() const;
    void setDataField(const QString &field);

    // Loads a picture file into a picture object. False (object unchanged) when the file is
    // missing or is not a readable picture.
    bool loadPicture(const QString &fileName);
    QString pictureFile() const;

private:
    QDomElement m_element;
};

// The report component: loads an XHTML template, offers datasets under their names, fills
// named objects and prints the filled report page by page, right to left (TReportPages).
//
// Template conventions: an element with data-name is a named object; a table row with
// data-band="<dataset>" is repeated once per row of that dataset, its cells taking their text
// from data-field (data-field="@row" is the one-based row number); rows inside <thead> are
// column titles and repeat at the top of every page the table reaches.
class TReport : public QObject
{
    Q_OBJECT

public:
    // The value of a calculated field for one row (in the dataset's current order).
    using CalcField = std::function<QVariant(int row)>;

    explicit TReport(QObject *parent = nullptr);
    ~TReport() override;

    // Replaces the loaded template. Throws ReportError for a missing or unreadable file and for
    // a file that is not well-formed (naming the file, line and column).
    void LoadFromFile(const QString &fileName);
    bool loaded() const { return !m_template.isNull(); }
    const QString &fileName() const { return m_fileName; }
    // The text of the template's <title>, used as the preview's caption.
    QString title() const;

    // Offers a list to templates under a name; the report does not own it. Offering a name
    // again replaces the earlier list and its calculated fields. A print reads each band's list
    // once, from its first row to its last, when the print starts (TReportPages): a preview,
    // its print and its export show the same rows. A failed read throws DbError.
    void addDataset(const QString &name, TRowSource *dataSet);
    void addCalcField(const QString &datasetName, const QString &fieldName, CalcField value);
    void removeDataset(const QString &name);
    TRowSource *dataset(const QString &name) const;

    // The named object, or a null handle when the template has none of that name.
    ReportObject FindObject(const QString &name) const;
    // The named object; throws ReportError naming the object and the template when absent.
    ReportObject object(const QString &name) const;

    // The filled report as one text document: bands expanded with every row of their lists,
    // fields and pictures in place, right to left. For reading a report's text; prints are
    // laid out by bands (TReportPages). Throws ReportError when no template is loaded, DbError
    // when a list cannot be read.
    std::unique_ptr<QTextDocument> prepare() const;

    // Prints on the device's pages (its page layout decides the size), a page number at the
    // foot of each; returns the number of pages. Throws ReportError, ReportCancelled, DbError.
    int print(QPagedPaintDevice *device, const ReportProgressFunction &progress = {}) const;
    // Writes a PDF file on reportPageLayout(), without any window, whole or not at all: an old
    // file of that name stays until the new one is complete. Returns the number of pages.
    int exportToPdf(const QString &fileName, const ReportProgressFunction &progress = {}) const;

    // The name a saved copy of the filled report is offered under (without folder or
    // extension), set by whoever fills the report: what the document is, for whom, of which
    // day. Empty after LoadFromFile; the preview then offers the template's file name.
    const QString &suggestedFileName() const { return m_suggestedFileName; }
    void setSuggestedFileName(const QString &name) { m_suggestedFileName = name; }

    // A list as the report reads it, with its calculated fields.
    struct Source
    {
        QPointer<TRowSource> dataSet;
        QHash<QString, CalcField> calcFields; // by lower-case field name
    };

private:
    friend class TReportPages;

    // The dataset offered under a name.
    std::optional<Source> source(const QString &name) const;
    // The band's list, checked: offered and still there (ReportError otherwise).
    Source bandSource(const QString &name) const;
    int columnOf(const Source &source, const QString &field) const; // throws for a missing one
    // The text one field shows for one row (values: the row read from the list); column is
    // columnOf's answer for a list field and ignored for "@row" and calculated fields.
    QString fieldText(const Source &source, int row, const QString &field, int column,
                      const QVariantList &values) const;
    // The template copied, with the fields outside bands filled from their lists' current rows.
    QDomDocument filledTemplate() const;
    void fillUnboundFields(QDomDocument &doc) const;
    // Bands expanded with every row of their lists, telling the progress.
    void expandBands(QDomDocument &doc, const ReportProgressFunction &progress) const;
    std::unique_ptr<QTextDocument> wholeDocument(const ReportProgressFunction &progress) const;
    // A filled template as the text document the pages are painted from: pictures loaded
    // (looked up in pictures first, and kept there), rows mirrored for right to left, header
    // rows marked, directions set.
    std::unique_ptr<QTextDocument> textDocument(QDomDocument doc,
                                                QHash<QString, QImage> *pictures = nullptr) const;

    QDomDocument m_template;
    QString m_fileName;
    QString m_suggestedFileName;
    QHash<QString, Source> m_sources; // by dataset name
};

// The page a report is exported and previewed on, and the printer's first choice: A4 with
// the margins the receipts were designed for.
QPageLayout reportPageLayout();

// Creates the data module's report component AgencyReports (once) and offers it the data
// module's report datasets: "frdatasetTmp" (queryTmp) and "frquerydataset" (query).
TReport *attachReports(TDataMod &dataModule);
