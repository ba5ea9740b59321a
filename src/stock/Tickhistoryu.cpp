/*
 * Lists the recorded operations on stock movements, narrowed by date range, user and movement
 * number. The constructor lays the filter row and the grid over one paged dataset but reads no
 * rows; formShow runs the first query, and later the buttons and Enter go through applyTyped to
 * applyFilter. The shared state is m_life: formShow sets it to hold the list to the opened
 * movement's own rows, and applyTyped zeroes it before the boxes are read again. Title clicks
 * reorder the open dataset and leave its filter alone.
 */
#include "stock/Tickhistoryu.h"

#include "base/datau.h"
#include "base/strtools.h"
#include "data/pageddataset.h"
#include "locale/FarDialogs.h"
#include "stock/history.h"
#include "stock/historylist.h"
#include "widgets/dialogprompt.h"
#include "widgets/numberbox.h"
#include "widgets/statustext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLineEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    // The blank after the semicolon is the mask's filler, so an empty box displays "    /  /  "
    // and each typed digit keeps its place.
    box->setInputMask(u"9999/99/99; "_s);
    box->setAlignment(Qt::AlignCenter);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 24);
    return box;
}

// The width is measured on nine zeros to match the 9 passed to makeNumericSearch; change the two
// together.
QLineEdit *numberBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    makeNumericSearch(box, 9);
    box->setAlignment(Qt::AlignCenter);
    box->setLayoutDirection(Qt::LeftToRight);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(u"000000000"_s) + 16);
    return box;
}

} // namespace

TTickhistoryform::TTickhistoryform(const WindowContext &context, QWidget *owner, qint32 artid)
    : TListWindow(owner), m_context(context)
{
    setObjectName(u"Tickhistoryform"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    history = new TPagedDataSet(m_context.connection(), this);
    history->setObjectName(u"DataSet1"_s);
    setHistorySource(*history);

    auto *panel = new QFrame(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);
    fromDateBox = dateBox(u"fromdate"_s, panel);
    toDateBox = dateBox(u"todate"_s, panel);
    userBox = numberBox(u"useredit"_s, panel);
    userBox->setToolTip(u"F1: فهرست کاربران"_s);
    userNameBox = new QLineEdit(panel);
    userNameBox->setObjectName(u"username"_s);
    userNameBox->setReadOnly(true);
    userNameBox->setFocusPolicy(Qt::NoFocus);
    userNameBox->setFixedWidth(userNameBox->fontMetrics().averageCharWidth() * 24);
    movementBox = numberBox(u"artidedit"_s, panel);
    // The id is only stored here; formShow looks up its life. With 0 the box stays empty and the
    // list opens on every movement.
    m_pickedArtid = artid;
    if (artid > 0)
        movementBox->setText(QString::number(artid));
    applyButton = new QPushButton(u"اعمال فيلتر"_s, panel);
    applyButton->setObjectName(u"Button1"_s);
    clearButton = new QPushButton(u"حذف فيلتر"_s, panel);
    clearButton->setObjectName(u"Button2"_s);
    // In a dialog, Enter would otherwise click an auto-default button; here Enter belongs to the
    // filter boxes.
    for (QPushButton *b : {applyButton, clearButton})
        b->setAutoDefault(false);
    const auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    row->addWidget(label(u"از تاريخ"_s));
    row->addWidget(fromDateBox);
    row->addSpacing(8);
    row->addWidget(label(u"تا تاريخ"_s));
    row->addWidget(toDateBox);
    row->addSpacing(16);
    row->addWidget(label(u"کاربر"_s));
    row->addWidget(userBox);
    row->addWidget(userNameBox);
    row->addSpacing(16);
    row->addWidget(label(u"شماره حرکت"_s));
    row->addWidget(movementBox);
    row->addSpacing(16);
    row->addWidget(applyButton);
    row->addWidget(clearButton);
    row->addStretch(1);

    historyGrid = makeGrid(this, u"DBGrid"_s, Selection::SingleRow, RowColours{});
    setGridColour(historyGrid, stripedrows::evenColour);
    QList<TGridColumn> columns;
    for (const HistoryListColumn &c : historyListColumns())
        columns.append({c.field, c.title, c.width, c.centred});
    showRows(historyGrid, history, columns);
    // The view's own sorting stays off because the title click handler below orders the dataset
    // itself.
    historyGrid->setSortingEnabled(false);
    // The values before and after take the width left and wrap onto three lines: a movement's
    // every field is read whole.
    historyGrid->setWordWrap(true);
    historyGrid->setTextElideMode(Qt::ElideNone);
    historyGrid->verticalHeader()->setDefaultSectionSize(
        historyGrid->fontMetrics().lineSpacing() * 3 + 6);
    // The grid's columns were appended in the order of historyListColumns(), so one index serves
    // both the list and the header.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field == u"oldvalues"_s || columns.at(i).field == u"newvalues"_s)
            historyGrid->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
    connect(historyGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                // value() yields an empty field for a column outside the list, which ends the
                // click here, as does a closed dataset.
                const QString field = historyListColumns().value(column).field;
                if (field.isEmpty() || !history->active())
                    return;
                guarded([this, &field] {
                    // A click on the title already sorted upwards turns it round: "oldvalues ASC"
                    // becomes "oldvalues DESC". After any other order, including that DESC, the
                    // clicked field starts at ASC again.
                    const bool down = history->sort() == field + u" ASC"_s;
                    history->setSort(field + (down ? u" DESC"_s : u" ASC"_s));
                });
            });

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(u"StatusBar1"_s);
    statusBar->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(panel);
    layout->addWidget(historyGrid, 1);
    layout->addWidget(statusBar);

    connect(applyButton, &QPushButton::clicked, this, [this] { applyTyped(); });
    connect(clearButton, &QPushButton::clicked, this, [this] {
        // All four boxes are emptied before the single applyTyped, so clearing costs one query.
        // Emptying the user box also refreshes the name beside it through textChanged.
        for (QLineEdit *box : {fromDateBox, toDateBox, userBox, movementBox})
            box->clear();
        applyTyped();
    });
    // Following textChanged keeps the name in step however the code arrives: typed, picked with F1
    // or cleared.
    connect(userBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded([this, &text] { userNameBox->setText(m_context.userName(text.trimmed())); });
    });
    setSearchBox(movementBox, historyGrid);
    watchKeys();
    designScreenSize(QSize(1280, 640));
}

TTickhistoryform::~TTickhistoryform() = default;

// Works in two stages: the boxes and m_life become a condition, and only an accepted condition
// touches the dataset. Callers set m_life first, since it is copied into the filter here.
void TTickhistoryform::applyFilter()
{
    HistoryFilter filter;
    // displayText keeps the unfilled places as blanks, where text() would drop them: a half-typed
    // month stays "1403/1 /05" and does not shrink to "1403/1/05".
    filter.fromDate = fromDateBox->displayText();
    filter.toDate = toDateBox->displayText();
    filter.userid = userBox->text();
    filter.artid = movementBox->text();
    filter.lifeid = m_life;
    const HistoryCondition condition = historyCondition(filter);
    // This check has to come before close(), so that a refused filter leaves the rows on screen.
    if (!condition.refusal.isEmpty()) {
        MessageDlg(condition.refusal, mtError, {mbOK}, 0, mbOK);
        return;
    }
    // The new condition is set while the dataset is closed and takes effect with open(); the row
    // count is read only after that.
    history->close();
    history->setFilter(condition.where, condition.params);
    history->open();
    history->last();
    showStatusText(this, u"%1 رديف"_s.arg(countText(history->recordCount())));
}

void TTickhistoryform::applyTyped()
{
    m_life = 0;
    guarded([this] { applyFilter(); });
}

void TTickhistoryform::formShow()
{
    setWindowTitle(m_context.caption(u"تاريخچه عمليات بليت"_s));
    // The life must be known before applyFilter copies it. If the lookup throws, the query is not
    // run either.
    guarded([this] {
        // The movement's own life; where it has none, every row of its id.
        m_life = m_pickedArtid > 0 ? movementLife(history->connection(), m_pickedArtid) : 0;
        applyFilter();
    });
    historyGrid->setFocus(Qt::TabFocusReason);
}

// The dataset is closed before the dialog handles its own closing.
void TTickhistoryform::closeEvent(QCloseEvent *event)
{
    history->close();
    QDialog::closeEvent(event);
}

// Returning true consumes the key. Enter in the movement box is not handled here: that box was
// registered with setSearchBox and reaches searchEntered.
bool TTickhistoryform::keyPreview(QObject *watched, QKeyEvent *key)
{
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // F1 fills in the picked user but does not apply the filter. An empty pick leaves the box as
    // it was, and the key is consumed either way.
    if (watched == userBox && key->key() == Qt::Key_F1) {
        const QString picked = m_context.windows().pickUser();
        if (!picked.isEmpty())
            userBox->setText(picked);
        return true;
    }
    // Enter in a filter box applies the filter.
    if (enter && (watched == fromDateBox || watched == toDateBox || watched == userBox)) {
        applyTyped();
        return true;
    }
    return false;
}

// Goes through applyTyped so that the typed number is not still tied to the life of the movement
// the window opened with.
bool TTickhistoryform::searchEntered()
{
    applyTyped();
    return true;
}
