/*
 * Reads the stock figures and paints them as five bar charts, each of which can be saved as a
 * picture or printed. openFigures runs on show and on refresh: it fills m_overview and m_ageing,
 * then the draw methods build new charts through freshChart. One chart index ties together the
 * titles, views, menu actions and drawing, so it has to mean the same chart everywhere. Saving
 * grabs the view as it stands, and printing saves the same picture into a temporary folder before
 * filling a report.
 */
#include "reports/Tickoverviewu.h"

#include "base/datau.h"
#include "data/datamodu.h"
#include "data/filingDatau.h"
#include "locale/FarDialogs.h"
#include "printing/report.h"
#include "printing/reportpreview.h"
#include "widgets/dialogprompt.h"
#include "widgets/statustext.h"
#include "widgets/stripedrows.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSaveFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QValueAxis>

using namespace Qt::StringLiterals;

namespace {

// The window's own colours: the blue of the operations launcher and three companions.
const QColor kBarColours[] = {QColor(0x2f, 0x6d, 0xb5), QColor(0x1f, 0x8a, 0x70),
                              QColor(0xc2, 0x7c, 0x0e), QColor(0xa2, 0x3b, 0x3b),
                              QColor(0x6b, 0x5b, 0x95)};

const QLocale &persian()
{
    // Built at the first call, then shared by persianNumber and the charts.
    static const QLocale locale(QLocale::Persian, QLocale::Iran);
    return locale;
}

// A category's label: a name cut to what a bar's label can hold.
QString shortName(const QString &name)
{
    // A name of 24 characters stays whole; one of 25 becomes its first 23 and the ellipsis, so a
    // label never exceeds 24.
    return name.size() > 24 ? name.left(23) + u'…' : name;
}

// A value axis counted in whole tickets, with Persian digits; reversed where bars grow from the
// right (horizontal bars, right to left).
QValueAxis *ticketAxis(qint64 largest, bool reversed)
{
    auto *axis = new QValueAxis;
    // At least 1, so that the axis keeps a range when there are no tickets. The extra tenth leaves
    // room beyond the longest bar: 200 gives 220.
    axis->setRange(0, double(qMax<qint64>(largest, 1)) * 1.1);
    axis->setLabelFormat(u"%.0f"_s);
    // Rounds the range set above to even steps, so it has to come after setRange.
    axis->applyNiceNumbers();
    axis->setMinorTickCount(0);
    axis->setReverse(reversed);
    return axis;
}

// The names under (or beside) the bars, in a smaller type: Qt Charts cuts a label short that
// is larger than its bar's room.
QBarCategoryAxis *categoryAxis(const QStringList &names)
{
    auto *axis = new QBarCategoryAxis;
    axis->append(names);
    // labelsFont returns a copy, so the smaller font has to be set back on the axis. A size of 10
    // points becomes 8.
    QFont small = axis->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    axis->setLabelsFont(small);
    return axis;
}

} // namespace

QString persianNumber(qint64 value)
{
    // The locale also groups the thousands: 12345 becomes ۱۲٬۳۴۵.
    return persian().toString(value);
}

QString persianDigits(const QString &text)
{
    QString out = text;
    // A digit is moved by its distance from zero: '7' lies 7 past '0' and becomes U+06F7. Other
    // characters, such as the slashes of a date, stay, and nothing is grouped, which is why dates
    // come here and not to persianNumber.
    for (QChar &c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(0x06F0 + (c.unicode() - u'0'));
    return out;
}

TTickoverviewform::TTickoverviewform(const WindowContext &context, QWidget *owner)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Tickoverviewform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    // In the order of ChartIndex: the loop below and the draw methods pick a title by that index.
    m_titles = {u"مانده بليت نزد آژانس ها"_s, u"مانده بليت هر صاحب امتياز"_s,
                u"مانده بليت هر نوع"_s, u"بليت هاي جابجا شده در دوازده ماه گذشته"_s,
                u"سن بليت هاي نزد آژانس ها"_s};

    menus = new QMenuBar(this);
    menus->setObjectName(u"MainMenu1"_s);
    QMenu *save = menus->addMenu(u"ذخيره تصوير"_s);
    QMenu *print = menus->addMenu(u"چاپ"_s);
    QAction *refresh = menus->addAction(u"بازخواني"_s);
    refresh->setObjectName(u"refreshAction"_s);
    connect(refresh, &QAction::triggered, this, [this] { guarded([this] { openFigures(); }); });

    auto *charts = new QGridLayout;
    charts->setSpacing(4);
    for (int i = 0; i < ciCount; ++i) {
        auto *view = new QChartView(this);
        view->setObjectName(u"chart%1"_s.arg(i + 1));
        view->setRenderHint(QPainter::Antialiasing);
        // The charts lay themselves out right to left through their axes (categories on the
        // right, values growing leftwards); a mirrored view would elide every label.
        view->setLayoutDirection(Qt::LeftToRight);
        view->setMinimumSize(300, 220);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Appended in step with i, so a view's place in the list is its ChartIndex.
        m_views.append(view);

        QAction *saveOne = save->addAction(m_titles.at(i));
        saveOne->setObjectName(u"saveChart%1"_s.arg(i + 1));
        // i is captured by value, so each action keeps the number of its own chart after the loop
        // has ended.
        connect(saveOne, &QAction::triggered, this, [this, i] { saveChartAs(i); });
        QAction *printOne = print->addAction(m_titles.at(i));
        printOne->setObjectName(u"printChart%1"_s.arg(i + 1));
        connect(printOne, &QAction::triggered, this, [this, i] { printChart(i); });
        connect(view, &QWidget::customContextMenuRequested, this, [this, i](const QPoint &at) {
            // The menu can live on the stack because exec returns only when it has closed. The
            // position arrives relative to the view and is turned into a screen position for exec.
            QMenu menu(this);
            menu.addAction(u"ذخيره تصوير (PNG)"_s, this, [this, i] { saveChartAs(i); });
            menu.addAction(u"چاپ نمودار"_s, this, [this, i] { printChart(i); });
            menu.exec(m_views.at(i)->mapToGlobal(at));
        });
    }
    // Agencies across the top, the months beside them; holders, kinds and ageing below.
    charts->addWidget(m_views.at(ciAgencies), 0, 0, 1, 2);
    charts->addWidget(m_views.at(ciMonths), 0, 2);
    charts->addWidget(m_views.at(ciHolders), 1, 0);
    charts->addWidget(m_views.at(ciKinds), 1, 1);
    charts->addWidget(m_views.at(ciAgeing), 1, 2);
    // Equal stretch for the three columns, so the agencies' chart gets about two thirds of the
    // width.
    for (int c = 0; c < 3; ++c)
        charts->setColumnStretch(c, 1);

    statusBar = makeStatusBar(this, u"StatusBar1"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setMenuBar(menus);
    layout->addLayout(charts, 1);
    layout->addWidget(statusBar);
    watchKeys();
    designScreenSize(QSize(1280, 700));
}

TTickoverviewform::~TTickoverviewform() = default;

void TTickoverviewform::formShow()
{
    setWindowTitle(m_context.caption(u"نمای کلی موجودی"_s));
    guarded([this] { openFigures(); });
}

void TTickoverviewform::openFigures()
{
    TConnection *connection = m_context.connection();
    const QString today = m_context.today();
    // Read first, because the ageing below is read for the agencies found here. Both reads come
    // before any drawing, so a read that throws leaves the charts on the screen as they were.
    m_overview = readStockOverview(connection, today);
    m_ageing =
        readTicketAgeing(connection, m_context.session().companycode, today, m_overview.agencies);
    drawAgencies();
    // Ten bars at most, the rest as one: beyond that no name can be read.
    drawParties(ciHolders, largestWithRest(m_overview.holders, u"ساير (%1 صاحب امتياز)"_s),
                m_titles.at(ciHolders));
    drawParties(ciKinds, largestWithRest(m_overview.kinds, u"ساير (%1 نوع)"_s),
                m_titles.at(ciKinds));
    drawMonths();
    drawAgeing();
    // Summed over all holders, not over the bars drawn, so the total does not depend on how the
    // chart was shortened.
    qint64 held = 0;
    for (const PartyRemainder &h : std::as_const(m_overview.holders))
        held += h.remaining;
    showStatusText(this, u"مانده کل: %1 بليت، نزد آژانس ها: %2 بليت، تاريخ: %3"_s.arg(
                             persianNumber(held), persianNumber(m_overview.agencyTotal()),
                             persianDigits(today)));
}

// Puts an empty chart with the common look into the view and returns it; the caller adds the
// series and then the axes.
QChart *TTickoverviewform::freshChart(int index, const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setBold(true);
    chart->setTitleFont(font);
    // Together with the locale this gives the numbers on the value axes Persian digits.
    chart->setLocalizeNumbers(true);
    chart->setLocale(persian());
    chart->setBackgroundBrush(stripedrows::evenColour);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Fetched before setChart, which hands the old chart back to the caller. Without the delete
    // below, each refresh would leave five charts behind.
    QChart *old = m_views.at(index)->chart();
    m_views.at(index)->setChart(chart);
    delete old;
    return chart;
}

void TTickoverviewform::drawAgencies()
{
    // A copy, so the added bar does not end up in m_overview. The list comes already cut to the
    // largest agencies, which is why largestWithRest is not used here.
    QList<PartyRemainder> bars = m_overview.topAgencies;
    if (m_overview.otherAgencyCount > 0)
        bars.append({QString(),
                     u"ساير (%1 آژانس)"_s.arg(persianNumber(m_overview.otherAgencyCount)),
                     m_overview.otherAgencies});
    drawParties(ciAgencies, bars, m_titles.at(ciAgencies));
}

QList<PartyRemainder> largestWithRest(QList<PartyRemainder> parties, const QString &restName)
{
    constexpr int shown = 10;
    // Eleven stay as they are, since ten and a rest of one would be eleven bars as well. A list
    // returned here keeps its order and is not sorted.
    if (parties.size() <= shown + 1)
        return parties;
    // Stable, so parties with equal remainders keep the order they came in.
    std::stable_sort(
        parties.begin(), parties.end(),
        [](const PartyRemainder &a, const PartyRemainder &b) { return a.remaining > b.remaining; });
    // Of 25 parties, ten stay and the name says 15. The empty code marks the sum for drawParties.
    PartyRemainder rest{QString(), restName.arg(persianNumber(parties.size() - shown)), 0};
    for (qsizetype i = shown; i < parties.size(); ++i)
        rest.remaining += parties.at(i).remaining;
    // Cut only after the loop has added up the parties that fall away here.
    parties.resize(shown);
    parties.append(rest);
    return parties;
}

void TTickoverviewform::drawParties(int index, const QList<PartyRemainder> &parties,
                                    const QString &title)
{
    QChart *chart = freshChart(index, title);
    chart->legend()->hide();
    auto *set = new QBarSet(u"مانده"_s);
    // The remainder keeps the index within the five colours.
    set->setColor(kBarColours[index % 5]);
    QStringList names;
    qint64 largest = 0;
    // The first party at the top: horizontal bars are drawn from the axis's lowest category.
    for (qsizetype i = parties.size() - 1; i >= 0; --i) {
        const PartyRemainder &p = parties.at(i);
        *set << double(p.remaining);
        // A party without a name shows its code. The category axis takes no duplicates, so a
        // repeated label would be dropped and later labels would slip off their bars; a second
        // equal label gets one space at its end, a third two.
        QString label = shortName(p.name.isEmpty() ? p.code : p.name);
        // Two parties of one name stay two bars.
        while (names.contains(label))
            label += u' ';
        names << label;
        largest = qMax(largest, p.remaining);
    }
    set->setLabelColor(Qt::black);
    // The sum of the others (the last bar, drawn first) stands apart in grey.
    if (!parties.isEmpty() && parties.last().code.isEmpty()) {
        // A set has one colour for its bars, so the selection colour is used to paint a single bar
        // differently. The loop started from the end of the list, which makes the last party bar
        // 0.
        set->setSelectedColor(QColor(0x9a, 0x9a, 0x9a));
        set->selectBar(0);
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    // The series has to be in the chart, and each axis too, before attachAxis can join them.
    chart->addSeries(series);
    QBarCategoryAxis *categories = categoryAxis(names);
    chart->addAxis(categories, Qt::AlignRight);
    series->attachAxis(categories);
    // Reversed, so zero lies at the right beside the names and the bars grow leftwards.
    QValueAxis *values = ticketAxis(largest, true);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
}

void TTickoverviewform::drawMonths()
{
    QChart *chart = freshChart(ciMonths, m_titles.at(ciMonths));
    // The same order as figures in the loop below and as the first four colours; a change in one
    // has to be made in the others.
    const QString names[] = {u"ورود"_s, u"ارسال"_s, u"برگشت"_s, u"تحويل"_s};
    QBarSet *sets[4];
    auto *series = new QBarSeries;
    for (int s = 0; s < 4; ++s) {
        sets[s] = new QBarSet(names[s]);
        sets[s]->setColor(kBarColours[s]);
        series->append(sets[s]);
    }
    QStringList months;
    qint64 largest = 0;
    // Right to left: the newest month on the left, where a Persian reader ends.
    for (qsizetype i = m_overview.months.size() - 1; i >= 0; --i) {
        // Each month adds one value to each of the four sets and one label, so the nth value of a
        // set belongs to the nth label. The months are stored oldest first and walked backwards.
        const MonthMovements &m = m_overview.months.at(i);
        const qint64 figures[] = {m.entered, m.sent, m.returned, m.delivered};
        for (int s = 0; s < 4; ++s) {
            *sets[s] << double(figures[s]);
            largest = qMax(largest, figures[s]);
        }
        months << persianDigits(m.month);
    }
    chart->addSeries(series);
    QBarCategoryAxis *categories = categoryAxis(months);
    // Turned upright, so that twelve months fit side by side.
    categories->setLabelsAngle(-90);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    QValueAxis *values = ticketAxis(largest, false);
    chart->addAxis(values, Qt::AlignRight);
    series->attachAxis(values);
}

void TTickoverviewform::drawAgeing()
{
    QChart *chart = freshChart(ciAgeing, m_titles.at(ciAgeing));
    chart->legend()->hide();
    // Starts at zero and sums each band over the agencies: 5 and 7 tickets in one band make a bar
    // of 12.
    std::array<qint64, abBandCount> bands{};
    for (const AgencyAgeing &a : std::as_const(m_ageing))
        for (int b = 0; b < abBandCount; ++b)
            bands[b] += a.tickets[b];
    auto *set = new QBarSet(u"بليت"_s);
    set->setColor(kBarColours[ciAgeing]);
    set->setLabelColor(Qt::black);
    QStringList names;
    qint64 largest = 0;
    // The youngest band on the right.
    for (int b = abBandCount - 1; b >= 0; --b) {
        // Tickets without a date get a bar only if there are some. Skipping before both the value
        // and the name keeps the two lists in step.
        if (b == abUnknown && bands[b] == 0)
            continue;
        *set << double(bands[b]);
        // The bands run 0 to 30, 31 to 90, 91 to 180 and over 180 days. The last branch takes
        // whatever band is not named before it, so a new band needs its own case or it would be
        // labelled 91 to 180.
        names << (b == abUnknown   ? u"بدون تاريخ"_s
                  : b == abOver180 ? u"بيش از ۱۸۰"_s
                                   : u"%1 تا %2"_s.arg(persianNumber(b == abUpTo30   ? 0
                                                                     : b == abUpTo90 ? 31
                                                                                     : 91),
                                                       persianNumber(b == abUpTo30   ? 30
                                                                     : b == abUpTo90 ? 90
                                                                                     : 180)));
        largest = qMax(largest, bands[b]);
    }
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    QBarCategoryAxis *categories = categoryAxis(names);
    categories->setTitleText(u"روز از تاريخ ارسال"_s);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    QValueAxis *values = ticketAxis(largest, false);
    chart->addAxis(values, Qt::AlignRight);
    series->attachAxis(values);
}

bool TTickoverviewform::saveChart(int index, const QString &fileName) const
{
    // A picture of the widget at its present size, so a larger window gives a larger image.
    const QPixmap picture = m_views.at(index)->grab();
    // QSaveFile writes to a temporary file and puts it in place only at commit. Leaving early
    // drops that file, and an existing picture of this name stays untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, "PNG"))
        return false;
    return file.commit();
}

void TTickoverviewform::saveChartAs(int index)
{
    // The chart's title is the name proposed; the same variable then serves as the target. A false
    // answer from the prompt ends the method without a message.
    QString fileName = m_titles.at(index) + u".png"_s;
    if (!PromptForFileName(fileName, u"PNG|*.png"_s, u"png"_s, u"ذخيره تصوير"_s, QString(), true))
        return;
    if (!saveChart(index, fileName))
        MessageDlg(u"تصوير در فايل %1 ذخيره نشد"_s.arg(fileName), mtError, {mbOK}, 0, mbOK);
}

void TTickoverviewform::printChart(int index)
{
    // The chart as a picture on the overview's print template, through the report preview.
    QTemporaryDir folder;
    const QString picture = folder.filePath(u"chart.png"_s);
    // The folder is checked first; without a valid one no chart is saved.
    if (!folder.isValid() || !saveChart(index, picture)) {
        MessageDlg(u"تصوير نمودار براي چاپ ساخته نشد"_s, mtError, {mbOK}, 0, mbOK);
        return;
    }
    TReport report;
    try {
        // The path is joined without a separator, so apppath has to end with one. The template is
        // loaded before its objects are filled by name.
        report.LoadFromFile(m_context.session().apppath + u"Reports/frchartrep.html"_s);
        report.object(u"companymemo"_s).setText(m_context.session().companyname);
        report.object(u"titlememo"_s).setText(m_titles.at(index));
        report.object(u"datememo"_s).setText(m_context.today());
        report.object(u"chartpicture"_s).loadPicture(picture);
        ShowReport(report, this);
    } catch (const ReportError &e) {
        ShowMessage(e.message());
    }
}
