/*
 * Holds the pieces the report windows share: a captioned panel, the widening of serial columns,
 * and a frame that runs a step and turns its exceptions into messages. showStockPrint lets its
 * exceptions through, so a caller needs a frame such as runReportStep around it.
 */
#include "reports/reportwindows.h"

#include "base/errorreport.h"
#include "data/dberror.h"
#include "data/rowsource.h"
#include "data/tablemodel.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "widgets/dialogprompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

using namespace Qt::StringLiterals;

TCaptionPanel::TCaptionPanel(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 4, 8, 4);
    m_caption = new QLabel(this);
    m_caption->setObjectName(name + u"Caption"_s);
    m_caption->setAlignment(Qt::AlignCenter);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // The stretch gives the caption all width the controls leave free, and it is centred in that
    // width.
    m_row->addWidget(m_caption, 1);
}

QString TCaptionPanel::caption() const
{
    return m_caption->text();
}

void TCaptionPanel::setCaption(const QString &text)
{
    m_caption->setText(text);
}

void widenSerialColumns(QTableView *grid)
{
    // A grid without a model, or with one of another type, is left as it is, so call this after
    // the model is set.
    const auto *model = qobject_cast<const TDataSetModel *>(grid->model());
    if (!model)
        return;
    QHeaderView *header = grid->horizontalHeader();
    const int wanted = grid->fontMetrics().horizontalAdvance(u"0000000000000"_s) + 16;
    for (int c = 0; c < model->columnCount(); ++c) {
        // The list's field list says which columns hold serials.
        if (model->dataSet()->isSerialField(model->fieldNameOf(c)))
            header->resizeSection(c, qMax(header->sectionSize(c), wanted));
    }
}

void runReportStep(const std::function<void()> &work)
{
    // The inner handlers see an exception first; what they don't catch goes on to guarded.
    guarded([&work] {
        try {
            work();
        } catch (const DbError &e) {
            reportDatabaseError(e.providerErrors());
        } catch (const ReportCancelled &) {
            // The user stopped the print: nothing more to say.
        }
    });
}

void showStockPrint(TReport &report, QWidget *owner)
{
    // The preview reads the rows itself, showing how far it is, and can be stopped.
    ShowReport(report, owner);
}
