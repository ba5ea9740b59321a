#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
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

// A print the user stopped while its rows were read (see TReport::setProgress).
class ReportCancelled : public ReportError
{
public:
    using ReportError::ReportError;
};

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
// named objects and renders the filled document page by page, right to left.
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
    // How far reading a print's rows has come: rows read of all the bands' rows. False stops
    // the print (ReportCancelled).
    using Progress = std::function<bool(int done, int total)>;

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
    // again replaces the earlier list and its calculated fields. A band reads its list's rows
    // once, in pages, and keeps them until the list changes or the report is loaded or offered
    // lists anew: a preview, its print and its export show the same rows, and a paged list is
    // not read again for each of them. A failed read throws DbError.
    void addDataset(const QString &name, TRowSource *dataSet);
    void addCalcField(const QString &datasetName, const QString &fieldName, CalcField value);
    void removeDataset(const QString &name);
    TRowSource *dataset(const QString &name) const;

    // Reads the rows of every band of the loaded template now (telling the progress), so that
    // the preview that follows lays them out without reading the lists again. Throws
    // ReportError (a band's list is not offered, ReportCancelled) or DbError.
    void readBandRows() const;
    // Told as the bands' rows are read; empty: nobody is told. The report is shared: whoever
    // sets it takes it away again when the print ends.
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The named object, or a null handle when the template has none of that name.
    ReportObject FindObject(const QString &name) const;
    // The named object; throws ReportError naming the object and the template when absent.
    ReportObject object(const QString &name) const;

    // The filled document: bands expanded, fields and pictures in place, right to left.
    // Throws ReportError when no template is loaded.
    std::unique_ptr<QTextDocument> prepare() const;

    // Lays the document out on the device's pages (TReportPages) and paints them with a page
    // number at the foot of each; returns the number of pages. The device's page layout
    // decides the size.
    int print(QPagedPaintDevice *device) const;
    // Renders straight to a PDF file on reportPageLayout(), without any window; returns the
    // number of pages.
    int exportToPdf(const QString &fileName) const;

    // The name a saved copy of the filled report is offered under (without folder or
    // extension), set by whoever fills the report: what the document is, for whom, of which
    // day. Empty after LoadFromFile; the preview then offers the template's file name.
    const QString &suggestedFileName() const { return m_suggestedFileName; }
    void setSuggestedFileName(const QString &name) { m_suggestedFileName = name; }

private:
    struct Source
    {
        QPointer<TRowSource> dataSet;
        QHash<QString, CalcField> calcFields; // by lower-case field name
    };
    using Rows = QList<QVariantList>;

    // The dataset offered under a name.
    std::optional<Source> source(const QString &name) const;
    // The rows of the list offered under a name, read now unless they were read already.
    const Rows &rowsOf(const QString &name, const Source &source, int done, int total) const;
    int columnOf(const Source &source, const QString &field) const; // throws for a missing one
    QVariant fieldValue(const Source &source, const Rows &rows, int row,
                        const QString &field) const;
    void expandBands(QDomDocument &doc) const;
    // The bands' lists, checked, and how many of their rows are still to be read.
    QList<Source> bandSources(const QList<QDomElement> &bands, int *unread) const;
    void fillUnboundFields(QDomDocument &doc) const;

    QDomDocument m_template;
    QString m_fileName;
    QString m_suggestedFileName;
    QHash<QString, Source> m_sources;    // by dataset name
    mutable QHash<QString, Rows> m_rows; // the rows a band read, by dataset name
    QHash<QString, QList<QMetaObject::Connection>> m_watches; // a list's changes drop its rows
    Progress m_progress;
};

// The page a report is exported and previewed on, and the printer's first choice: A4 with
// the margins the receipts were designed for.
QPageLayout reportPageLayout();

// A filled report laid out on the pages of one page layout. The layout is made once, at a
// fixed resolution, whatever the report is painted on; the printer, the PDF file and the
// preview's pages are all painted from it, so they break lines and pages alike and show the
// same text in the same places.
class TReportPages
{
public:
    // Throws ReportError when the report cannot be prepared (no template loaded).
    TReportPages(const TReport &report, const QPageLayout &pageLayout);
    ~TReportPages();
    TReportPages(const TReportPages &) = delete;
    TReportPages &operator=(const TReportPages &) = delete;

    int pageCount() const { return m_pages; }

    // Paints one page (0-based): its printed area, inside the margins, fills target (in the
    // painter's coordinates), its number at the foot.
    void paintPage(QPainter &painter, int page, const QRectF &target) const;

private:
    std::unique_ptr<QTextDocument> m_doc;
    double m_width = 0;  // of the printed area, in layout pixels
    double m_body = 0;   // height of the text of one page
    double m_footer = 0; // height of the page number's strip below it
    int m_pages = 1;
};

// Creates the data module's report component AgencyReports (once) and offers it the data
// module's report datasets: "frdatasetTmp" (queryTmp) and "frquerydataset" (query).
TReport *attachReports(TDataMod &dataModule);
